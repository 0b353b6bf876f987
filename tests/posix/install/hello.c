/* A small program against the installed library: its header, its results
 * and its GBK texts. */
#include <stdio.h>
#include <string.h>

#include <velmora.h>

static int failures;

/* A mismatch is counted and the run goes on, so one run reports every failing check. */
static void expect(const char *what, int got, int want) {
    if (got != want) {
        printf("%s: %d, expected %d\n", what, got, want);
        ++failures;
    }
}

int main(void) {
    char *text;
    expect("uniOpenLpt(LPT0)", uniOpenLpt("LPT0"), VELMORA_ERR_ARGUMENT);
    expect("uniOpenComA(COM256)", uniOpenComA("COM256", 9600), VELMORA_ERR_ARGUMENT);
    expect("uniOpenUsbEx(-1)", uniOpenUsbEx(-1), VELMORA_ERR_ARGUMENT);
    /* Negative handles name no open printer, so these checks need no device. */
    expect("uniWrite(-1)", uniWrite(-1, "x", 1), VELMORA_ERR_NOT_CONNECTED);
    expect("SetAlignment(-1)", SetAlignment(-1, 1), VELMORA_ERR_NOT_CONNECTED);
    expect("uniInitNetSev", uniInitNetSev(), 1);
    text = GetError(VELMORA_ERR_ARGUMENT);
    /* The NULL test comes first so that strcmp never gets a null pointer; the text is freed only
       after this comparison. */
    expect("GetError(-4)",
           text != NULL &&
               strcmp(text,
                      "\xb2\xce\xca\xfd\xb4\xed\xce\xf3\xbb\xf2\xb3\xac\xb3\xf6\xc8\xa1\xd6\xb5\xb7\xb6\xce\xa7") == 0,
           1);
    expect("uniFreeError", uniFreeError(text), 1);
    if (failures == 0) printf("velmora ok\n");
    /* The status is 0 or 1, not the count. */
    return failures != 0;
}
