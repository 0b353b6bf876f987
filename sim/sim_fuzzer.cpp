// libFuzzer target for the virtual printer's parsers.  The first input
// byte chooses the set-up: bit 0 paper width (384/576), bits 1-2 the
// language (auto, receipt, label), bits 3-7 the size of the pieces the job
// arrives in (0 = all at once), so that commands split across reads are
// exercised too.  The rest is the job; a second, empty job follows on the
// same printer to use what the first left in its memory.
#include <cstddef>
#include <cstdint>

#include "fonts.h"
#include "job.h"
#include "printer.h"

using namespace velmora::sim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fonts fonts(DefaultFontFiles());
    if (size < 1) return 0;
    const std::uint8_t setup = data[0];
    Settings settings;
    settings.receipt_width = (setup & 1) ? 384 : 576;
    const int lang = (setup >> 1) & 3;
    settings.language = lang == 1 ? Language::EscPos : lang == 2 ? Language::Tspl : Language::Auto;
    // Smaller limits than the program's keep every run quick.
    settings.max_receipt_rows = 1024;
    settings.max_label_side = 800;
    settings.max_log_lines = 1000;
    Printer printer(settings, fonts);

    const std::size_t piece = (setup >> 3) ? static_cast<std::size_t>(setup >> 3) * 3 : size;
    {
        Job job(printer);
        for (std::size_t at = 1; at < size; at += piece) {
            const std::size_t n = size - at < piece ? size - at : piece;
            job.Feed(data + at, n);
            job.TakeReplies();
        }
        job.Finish();
    }
    {
        static const std::uint8_t kReprint[] = {0x1D, 0x2F, 0x00, 0x0A};
        Job again(printer);
        again.Feed(kReprint, sizeof kReprint);
        again.Finish();
    }
    return 0;
}
