/* Peak memory of one long text through PrintTextUtf8: builds a text of
 * N MiB (default 64; Latin, Chinese, an emoji and a control character
 * mixed), then prints it once to the printer named on the command line
 * (a FIFO that another program reads on Linux, an LPT port on Windows),
 * and reports the process's peak memory before and after the call.
 *
 *   text_memory PORT [MiB] [CODEPAGE]    CODEPAGE 936 (default) or 1252;
 *                                        0: no call (the baseline)
 *
 * Where the process cannot tell its own peak (Wine keeps no such count),
 * measure it from outside: /usr/bin/time -f %M, against a run with
 * CODEPAGE 0.
 * Built for Linux (bench/run.sh text) against libvelmora.so and for
 * Windows against the DLL; the figure is the growth of the peak during
 * the call, against the size of the text (a baseline in the same run). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "velmora.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
static double PeakMiB(void) {
    PROCESS_MEMORY_COUNTERS c;
    c.cb = sizeof c;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c)) return -1;
    return (double)c.PeakPagefileUsage / (1024.0 * 1024.0);
}
#else
#include <sys/resource.h>
static double PeakMiB(void) {
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (double)u.ru_maxrss / 1024.0; /* kilobytes on Linux */
}
#endif

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: text_memory PORT [MiB] [CODEPAGE]\n");
        return 2;
    }
    const size_t mib = argc > 2 ? (size_t)atoi(argv[2]) : 64;
    const int codePage = argc > 3 ? atoi(argv[3]) : 936;
    static const char unit[] = "Total 12.40 \xE2\x82\xAC caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80\x1B\n";
    const size_t size = mib << 20, unitLength = sizeof unit - 1;
    char *text = malloc(size + 1);
    if (text == NULL) return 1;
    for (size_t at = 0; at < size; at += unitLength)
        memcpy(text + at, unit, size - at < unitLength ? size - at : unitLength);
    text[size] = '\0';
    const int printer = uniOpenLpt(argv[1]);
    if (printer < 0) {
        fprintf(stderr, "cannot open %s: %d\n", argv[1], printer);
        return 1;
    }
    const double before = PeakMiB();
    const int result = codePage == 0 ? 1 : PrintTextUtf8(printer, codePage, -1, text, (int)size);
    const double after = PeakMiB();
    uniClose(printer);
    printf("text %zu MiB, code page %d: result %d; peak before the call %.1f MiB, after %.1f MiB: "
           "the call added %.1f MiB = %.2f x the text\n",
           mib, codePage, result, before, after, after - before, (after - before) / (double)mib);
    free(text);
    return result == 1 ? 0 : 1;
}
