/* One picture printed RUNS times through the library (libvelmora.so, or
 * Velmora.dll under Wine) on a loopback network printer, for
 * bench/builds.py: prints each run's time in milliseconds, the first run
 * (a warm-up) included.
 *
 *   picture_runs IP PORT FILE WIDTH RUNS
 *
 * Floyd-Steinberg, one raster command: what bench_pictures times in
 * process, here through the exported function of each build. */
#include <stdio.h>
#include <stdlib.h>

#include "velmora.h"

#ifdef _WIN32
#include <windows.h>
static double NowMs(void) {
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart * 1000.0 / (double)f.QuadPart;
}
#else
#include <time.h>
static double NowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}
#endif

int main(int argc, char **argv) {
    if (argc != 6) return fprintf(stderr, "usage: picture_runs IP PORT FILE WIDTH RUNS\n"), 2;
    if (!uniInitNetSev()) return 1;
    const int p = uniConnectNetPortByIp(argv[1], atoi(argv[2]), 0);
    if (p < 0) return fprintf(stderr, "connect: %d\n", p), 1;
    const int width = atoi(argv[4]), runs = atoi(argv[5]);
    for (int i = 0; i < runs; ++i) {
        const double t0 = NowMs();
        const int r = uniPrintPicture(p, argv[3], width, VELMORA_TONE_FLOYD_STEINBERG, 0);
        const double t1 = NowMs();
        if (r != 1) return fprintf(stderr, "uniPrintPicture: %d\n", r), 1;
        printf("%.3f\n", t1 - t0);
    }
    uniClose(p);
    return 0;
}
