/* Prints a sample label on a network TSPL label printer (or the virtual
 * printer):  label.exe [ip [port [picture.bmp]]]   defaults 127.0.0.1 9100 logo.bmp */
#include <stdio.h>
#include <stdlib.h>

#include "velmora.h"

/* Counts failed commands; main turns a non-zero count into exit status 1. */
static int failures;

/* Negative results are errors. The run goes on after one, so a missing picture, say, does not stop
   the remaining commands from being tried. */
static void check(const char *what, int result) {
    if (result < 0) {
        fprintf(stderr, "%s failed: %d\n", what, result);
        failures++;
    }
}

int main(int argc, char **argv) {
    const char *ip = argc > 1 ? argv[1] : "127.0.0.1";
    int port = argc > 2 ? atoi(argv[2]) : 9100;
    const char *picture = argc > 3 ? argv[3] : "logo.bmp";

    /* Start-up signals failure with zero, unlike the calls below, whose failures are negative. */
    if (!uniInitNetSev()) return fprintf(stderr, "network start-up failed\n"), 1;
    int p = uniConnectNetPortByIp(ip, port, 0);
    if (p < 0) return fprintf(stderr, "connect failed: %d\n", p), 1;

    check("page", TSPL_SetPageSize(p, 60, 40, 2, 0));
    check("params", TSPL_SetPrintParam(p, 3, 12, 1));
    /* TSPL drawing commands collect in the printer's image buffer, so clearing comes before them
       and printing after. */
    check("clear", TSPL_Clear(p));
    check("box", TSPL_DrawRectangle(p, 8, 8, 472, 312, 3));
    /* Starting at 8 with length 464, the line ends at 472, the right edge of the box. */
    check("line", TSPL_DrawLine(p, 8, 120, 464, 3));
    check("picture", TSPL_DrawBitmapFromDisk(p, 20, 16, 0, picture));
    check("title", TSPL_DrawText(p, 24, 136, "3", 0, 1, 1, "SAMPLE LABEL"));
    check("cjk",
          TSPL_DrawText(p, 24, 168, "TSS24.BF2", 0, 1, 1, "\xd1\xf9\xc6\xb7\xb1\xea\xc7\xa9")); /* GBK "sample label" */
    check("barcode", TSPL_DrawBarCode(p, 24, 208, "128", 60, 1, 0, 2, 4, "VM-2026-0042"));
    check("qr", TSPL_DrawQRcode(p, 352, 168, "M", 4, "A", 0, "M2", "S3", "https://example.com/item/42"));
    check("print", TSPL_PRINT(p, 1, 1));
    uniClose(p);
    printf("label sent to %s:%d\n", ip, port);
    return failures ? 1 : 0;
}
