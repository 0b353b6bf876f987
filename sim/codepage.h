// The code pages of the receipt printer's single-byte characters, as the
// printers number them (ESC t n): which characters bytes 80..FF print.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace velmora::sim {

// Bytes 80..FF of one page.
using HighHalf = std::array<char32_t, 128>;

struct ReceiptCodePage {
    int number;        // n of ESC t n
    const char *name;  // as the printers' tables name it
};

// Every page this printer draws, in the order of their numbers.
const std::vector<ReceiptCodePage> &ReceiptCodePages();

// The characters of bytes 80..FF of page `number` and its name; false
// (and nothing changed) for a page this printer does not draw.
bool LoadReceiptCodePage(int number, HighHalf &out, std::string &name);

}  // namespace velmora::sim

namespace velmora::sim {

// The international character sets of ESC R n, which replace the
// characters of bytes 23 24 40 5B 5C 5D 5E 60 7B 7C 7D 7E: the set's
// name, or null for a set this printer does not draw.
const char *InternationalSetName(int n);
// What byte `b` prints in set `n` (a set this printer draws).
char32_t InternationalCharacter(int n, unsigned char b);

}  // namespace velmora::sim
