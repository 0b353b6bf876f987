/* A program as a user of a release writes it: built against the unpacked
 * Windows SDK or the extracted Debian packages, it prints a line of text, a
 * picture and a cut on a network printer.
 *   sdk_hello IPV4 PORT PICTURE */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <velmora.h>

int main(int argc, char **argv) {
    int printer, result;
    if (argc != 4) {
        fprintf(stderr, "usage: sdk_hello IPV4 PORT PICTURE\n");
        return 2;
    }
    printf("velmora.h %s\n", VELMORA_VERSION_STRING);
    if (uniInitNetSev() != 1) return 1;
    printer = uniConnectNetPortByIp(argv[1], atoi(argv[2]), 0);
    if (printer < 0) {
        fprintf(stderr, "open: %d\n", printer);
        return 1;
    }
    result = SetAlignment(printer, 1);
    if (result == 1) result = PrintTextUtf8(printer, 437, -1, "Hello from the release\n", -1);
    if (result == 1) result = uniPrintPicture(printer, argv[3], 128, VELMORA_TONE_FLOYD_STEINBERG, 0);
    if (result == 1) result = CutPaper(printer, 0, 96);
    uniClose(printer);
    if (result != 1) {
        fprintf(stderr, "print: %d\n", result);
        return 1;
    }
    return 0;
}
