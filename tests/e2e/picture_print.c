/* Prints picture files on a network receipt printer through the library,
 * one connection per file, and prints each call's result on a line:
 *
 *   picture_print IP PORT WIDTH TONE BANDROWS FILE...
 *
 * A FILE named "pixel" prints one white-and-black caller pixel (8-bit grey,
 * level 0) with uniPrintPixels instead.  Built against libvelmora.so and
 * against both DLLs: tests/e2e/picture_builds.py compares what they send.
 * Exit status 0 when every connection opened. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "velmora.h"

int main(int argc, char **argv) {
    if (argc < 7) return fprintf(stderr, "usage: picture_print IP PORT WIDTH TONE BANDROWS FILE...\n"), 2;
    if (!uniInitNetSev()) return 1;
    const int width = atoi(argv[3]), tone = atoi(argv[4]), band = atoi(argv[5]);
    for (int i = 6; i < argc; ++i) {
        int p = uniConnectNetPortByIp(argv[1], atoi(argv[2]), 0);
        if (p < 0) return fprintf(stderr, "connect: %d\n", p), 1;
        int r;
        if (strcmp(argv[i], "pixel") == 0) {
            static const unsigned char kBlack = 0;
            r = uniPrintPixels(p, &kBlack, VELMORA_PIXELS_GREY8, 1, 1, 1, width, tone, band);
        } else {
            r = uniPrintPicture(p, argv[i], width, tone, band);
        }
        uniClose(p);
        printf("%d\n", r);
        fflush(stdout);
    }
    return 0;
}
