// libFuzzer target for the virtual printer's parsers.  The first input
// byte chooses the set-up: bit 0 paper width (384/576), bits 1-2 the
// language (auto, receipt, label; 3: auto with the common receipt command
// set and double-byte characters on, GB18030 on 384-dot paper, Big5 on
// 576), bits 3-7 the size of the pieces the job
// arrives in (0 = all at once), so that commands split across reads are
// exercised too.  The rest is the job; a second, empty job follows on the
// same printer to use what the first left in its memory.
//
// Built twice: sim_fuzzer with small limits that keep every run quick,
// and sim_fuzzer_limits (VELMORA_SIM_FUZZ_REAL_LIMITS) with the limits of
// velmora-sim itself: its page sizes, log, command, file memory and job
// deadline, pages handed out as they are printed.
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "fonts.h"
#include "job.h"
#include "printer.h"

using namespace velmora::sim;

namespace {
#ifdef VELMORA_SIM_FUZZ_REAL_LIMITS
// Shorter than the program's default, long enough for any one command.
constexpr auto kJobTime = std::chrono::seconds(3);

void Limit(Settings &) {}  // the program's own settings

void Start(Job &job) { job.SetDeadline(std::chrono::steady_clock::now() + kJobTime); }

PageHandler Pages() {
    return [](const Page &page) {
        // What the program writes out: every dot is read once.
        volatile long long black = page.image.CountBlack();
        (void)black;
    };
}
#else
void Limit(Settings &settings) {
    // Smaller limits than the program's keep every run quick.
    settings.max_receipt_rows = 1024;
    settings.max_label_side = 800;
    settings.max_log_lines = 1000;
}

void Start(Job &) {}

PageHandler Pages() { return {}; }
#endif
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static Fonts fonts(DefaultFontFiles());
    if (size < 1) return 0;
    const std::uint8_t setup = data[0];
    Settings settings;
    settings.receipt_width = (setup & 1) ? 384 : 576;
    const int lang = (setup >> 1) & 3;
    settings.language = lang == 1 ? Language::EscPos : lang == 2 ? Language::Tspl : Language::Auto;
    if (lang == 3) {
        settings.profile = Profile::Common;
        settings.double_byte = (setup & 1) ? "GB18030" : "BIG5";
        settings.double_byte_on = true;
        settings.drawer_ms = 0;
    }
    Limit(settings);
    Printer printer(settings, fonts);

    const std::size_t piece = (setup >> 3) ? static_cast<std::size_t>(setup >> 3) * 3 : size;
    {
        Job job(printer, Pages());
        Start(job);
        for (std::size_t at = 1; at < size; at += piece) {
            const std::size_t n = size - at < piece ? size - at : piece;
            job.Feed(data + at, n);
            job.TakeReplies();
        }
        job.Finish();
    }
    {
        static const std::uint8_t kReprint[] = {0x1D, 0x2F, 0x00, 0x0A};
        Job again(printer, Pages());
        Start(again);
        again.Feed(kReprint, sizeof kReprint);
        again.Finish();
    }
    return 0;
}
