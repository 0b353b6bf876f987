/* Prints a sample receipt on a network receipt printer (or the virtual
 * printer):  receipt.exe [--common] [ip [port [logo.bmp [photo.jpg]]]]
 * defaults 127.0.0.1 9100 logo.bmp, and photo.jpg beside the logo.
 * --common: the printer reads the common ESC/POS command set (the library
 * then sends that set's commands for the same receipt); without it, the
 * library's own command set.  The paper is 80 mm (576 dots) either way. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "velmora.h"

static int check(const char *what, int result) {
    if (result < 0) {
        char *text = GetError(result);
        fprintf(stderr, "%s failed: %d\n", what, result);
        uniFreeError(text); /* the block goes back to the library */
    }
    return result;
}

static void text(int printer, const char *s) { check("text", uniWrite(printer, s, (int)strlen(s))); }

/* An item line: the item, then its price at dot 516 of the 576-dot line. */
static void item(int printer, const char *what, const char *price) {
    text(printer, what);
    check("position", SetAbsolutePos(printer, 516));
    text(printer, price);
    text(printer, "\n");
}

int main(int argc, char **argv) {
    int commandSet = VELMORA_COMMANDS_NATIVE;
    if (argc > 1 && strcmp(argv[1], "--common") == 0) {
        commandSet = VELMORA_COMMANDS_COMMON;
        argc--;
        argv++;
    }
    const char *ip = argc > 1 ? argv[1] : "127.0.0.1";
    int port = argc > 2 ? atoi(argv[2]) : 9100;
    const char *logo = argc > 3 ? argv[3] : "logo.bmp";
    char photo[1024];
    if (argc > 4) {
        snprintf(photo, sizeof photo, "%s", argv[4]);
    } else { /* photo.jpg in the logo's folder */
        int folder = 0, i;
        for (i = 0; logo[i]; i++)
            if (logo[i] == '/' || logo[i] == '\\') folder = i + 1;
        snprintf(photo, sizeof photo, "%.*sphoto.jpg", folder, logo);
    }

    if (!uniInitNetSev()) return fprintf(stderr, "network start-up failed\n"), 1;
    int p = check("connect", uniConnectNetPortByIp(ip, port, 0));
    if (p < 0) return 1;

    /* The command set the printer reads and its paper: 80 mm, 576 dots. */
    check("profile", uniSetPrinterProfile(p, commandSet, 576));
    check("reset", factoryReset(p));
    check("align", SetAlignment(p, 1));
    check("logo", uniPrintImg1d76(p, logo, 0));
    check("format", SetCharacterFormat(p, 1, 1, 1));
    check("text GBK", PrintTextUtf8(p, 936, -1, "欢迎光临\n", -1));
    check("format", SetCharacterFormat(p, 0, 0, 0));
    text(p, "Velmora Coffee House\n");
    check("align", SetAlignment(p, 0));
    check("spacing", SetLineSpace(p, 6));
    text(p, "------------------------------------------------\n");
    item(p, "Espresso               2 x 3.50", "7.00");
    item(p, "Croissant              1 x 2.80", "2.80");
    item(p, "Orange juice           1 x 4.20", "4.20");
    text(p, "------------------------------------------------\n");
    check("emphasis", SetCharacterFormat(p, 1, 0, 0));
    check("magnify", Setmagnification(p, 2, 2));
    check("text GBK", PrintTextUtf8(p, 936, -1, "合计 TOTAL 14.00\n", -1));
    check("magnify", Setmagnification(p, 1, 1));
    check("format", SetCharacterFormat(p, 0, 0, 0));
    check("align", SetAlignment(p, 2));
    text(p, "Table 4  12:41\n");
    check("align", SetAlignment(p, 0));
    check("underline", SetUnderline(p, 1));
    text(p, "Paid by card\n");
    check("underline", SetUnderline(p, 0));
    check("highlight", SetHighlight(p, 1));
    text(p, " MEMBER POINTS +14 \n");
    check("highlight", SetHighlight(p, 0));
    check("align", SetAlignment(p, 1));
    check("bar height", SetBarCodeHeight(p, 80));
    check("bar width", SetBarCodeWidth(p, 2));
    check("bar text", SetBarCodeText(p, 2));
    check("barcode", PrintBarCode(p, 0, 2, 0, "690123456789"));
    check("qr size", SetQRcodeMagnification(p, 6));
    check("qr", PrintQRcode(p, 0, 0, 1, 0, "https://example.com/receipt/20261217-0042"));
    /* Text in UTF-8, converted by the library into the printer's tables:
     * Western European (code page 1252), then the Chinese mode (GBK). */
    check("text 1252", PrintTextUtf8(p, 1252, -1, "Crème brûlée, café: 4,50 €\n", -1));
    check("text GBK", PrintTextUtf8(p, 936, -1, "谢谢光临，欢迎再来\n", -1));
    /* A photo, scaled to 384 dots and dithered, in bands of 64 rows. */
    check("photo", uniPrintPicture(p, photo, 384, VELMORA_TONE_FLOYD_STEINBERG, 64));
    check("text GBK", PrintTextUtf8(p, 936, -1, "谢谢惠顾\n", -1));
    check("feed", PrintWithFeed(p, 120));
    check("cut", CutPaper(p, 1, 24));               /* partial cut after a short feed */
    check("drawer", OpenCashDrawer(p, 0, 50, 250)); /* pin 2: 100 ms on, 500 ms off */
    uniClose(p);
    printf("receipt sent to %s:%d\n", ip, port);
    return 0;
}
