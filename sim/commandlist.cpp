/*
 * Builds the Markdown command list in one string. The receipt table, the code pages, the
 * international sets and the label table follow one another, taken from the listings and lookups
 * that the parsers and the code page module supply.
 */
#include "commandlist.h"

#include "codepage.h"
#include "escpos.h"
#include "tspl.h"

namespace velmora::sim {

std::string CommandListMarkdown() {
    std::string md =
        "Receipt printer (`sim/escpos_commands.cpp`); the set is `own`, `common` or both:\n\n"
        "| Bytes | Set | Length | Here |\n|---|---|---|---|\n";
    for (const CommandListing &c : EscPos::Listing())
        md += "| `" + c.bytes + "` | " + c.sets + " | " + c.length + " | " + c.what + " |\n";
    md += "\nCode pages of `1B 74 n`:";
    const char *sep = " ";
    for (const ReceiptCodePage &p : ReceiptCodePages()) {
        md += sep + std::to_string(p.number) + " " + p.name;
        sep = ", ";
    }
    md += ".\nInternational character sets of `1B 52 n`:";
    sep = " ";
    // There is no count to ask for: the sets are numbered from 0 without holes, and the first null
    // name ends the list.
    for (int n = 0; InternationalSetName(n); ++n) {
        md += sep + std::to_string(n) + " " + InternationalSetName(n);
        sep = ", ";
    }
    md += ".\n\nLabel printer (`sim/tspl.cpp`):\n\n| Command | Length | Here |\n|---|---|---|\n";
    for (const CommandListing &c : Tspl::Listing()) md += "| `" + c.bytes + "` | " + c.length + " | " + c.what + " |\n";
    return md;
}

}  // namespace velmora::sim
