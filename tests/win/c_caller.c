/* A plain C caller: compiles against velmora.h and links against the
 * import library; calls exports of every family with a handle that is no
 * printer, which must give the documented errors without any I/O. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "velmora.h"

int main(void) {
    int failures = 0;
    char *text = GetError(-4);
    /* "参数错误或超出取值范围" in GBK starts with B2 CE */
    if (text == NULL || (unsigned char)text[0] != 0xB2 || strlen(text) != 22) failures++;
    /* the block goes back to the library, whatever runtime this caller uses */
    if (uniFreeError(text) != 1 || uniFreeError(NULL) != 0) failures++;
    if (uniWrite(-1, "x", 1) != -1) failures++;
    if (uniOpenComA("LPT1", 9600) != -4) failures++;
    if (uniOpenUsbEx(-1) != -4) failures++;
    if (uniClose(-1) != 0) failures++;
    printf("%d passed, %d failed\n", 6 - failures, failures);
    return failures == 0 ? 0 : 1;
}
