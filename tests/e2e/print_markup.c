/* Prints a receipt markup file on a network receipt printer through a
 * document:  print_markup IP PORT own|common PAPER_DOTS FILE
 * The markup is composed into a document of that paper width, which is
 * then printed in one write.  Exit status 0 when every call succeeded. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "velmora.h"

int main(int argc, char **argv) {
    if (argc != 6) return fprintf(stderr, "usage: print_markup IP PORT own|common PAPER_DOTS FILE\n"), 2;
    FILE *f = fopen(argv[5], "rb");
    if (!f) return fprintf(stderr, "cannot open %s\n", argv[5]), 1;
    static char markup[1 << 20];
    size_t n = fread(markup, 1, sizeof markup - 1, f);
    fclose(f);
    markup[n] = '\0';
    int set = strcmp(argv[3], "common") == 0 ? VELMORA_COMMANDS_COMMON : VELMORA_COMMANDS_NATIVE;
    int doc = uniDocCreate(set, atoi(argv[4]));
    if (doc < 0) return fprintf(stderr, "document: %d\n", doc), 1;
    char why[256];
    int composed = uniPrintMarkup(doc, markup, why, sizeof why);
    if (composed != 1) return fprintf(stderr, "markup: %d %s\n", composed, why), 1;
    if (!uniInitNetSev()) return 1;
    int p = uniConnectNetPortByIp(argv[1], atoi(argv[2]), 0);
    if (p < 0) return fprintf(stderr, "connect: %d\n", p), 1;
    int printed = uniDocPrint(doc, p);
    uniClose(p);
    uniDocFree(doc);
    printf("printed: %d\n", printed);
    return printed == 1 ? 0 : 1;
}
