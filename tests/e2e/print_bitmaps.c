/* Prints one bitmap file on a network receipt printer in one of the
 * library's three ways:  print_bitmaps IP PORT raster|column|logo FILE
 * Exit status 0 when every call returned a write result. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "velmora.h"

int main(int argc, char **argv) {
    if (argc != 5) return fprintf(stderr, "usage: print_bitmaps IP PORT raster|column|logo FILE\n"), 2;
    if (!uniInitNetSev()) return 1;
    int p = uniConnectNetPortByIp(argv[1], atoi(argv[2]), 0);
    if (p < 0) return fprintf(stderr, "connect: %d\n", p), 1;
    int a = 0, b = 1;
    if (strcmp(argv[3], "raster") == 0) {
        a = uniPrintImg1d76(p, argv[4], 0);
    } else if (strcmp(argv[3], "column") == 0) {
        a = uniPrintImg1b2a(p, argv[4]);
    } else {
        a = uniDownLogo(p, argv[4]);
        b = uniprintBmpInFlash(p, 0, 0);
    }
    uniClose(p);
    printf("%s: %d %d\n", argv[3], a, b);
    return a > 0 && b > 0 ? 0 : 1;
}
