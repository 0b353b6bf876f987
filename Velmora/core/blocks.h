// Receipt blocks: laid-out text (layout.h) with the commands that style,
// align and print it, and a rule across the paper.  Each block is whole:
// it sets what it needs and returns the printer to plain, left-aligned
// Font A text at its end, so blocks can follow each other, and other
// commands, in any order.  Every command comes from the one table of
// intents and command sets (receipt_sets.h) for the printer's profile;
// the layout exports and the receipt markup both compose through here.
// Pure.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout.h"
#include "profile.h"
#include "receipt_sets.h"

namespace velmora::blocks {

// How the text of a block looks.  `width` and `height` are the
// magnifications (1..8); text magnified across takes `width` cells a
// character, so fewer characters fit a line.
struct Style {
    bool bold = false;
    bool underline = false;
    int width = 1;
    int height = 1;
};

// Whether the style's values are in range.
bool Valid(const Style &style);

// One command of the table for the profile, or nullopt when the command
// set refuses the arguments or has no command for the intent.
std::optional<std::string> Command(const PrinterProfile &profile, receipt::Intent intent, const receipt::Args &args);

// The commands that switch the style on (bold: the character format's
// emphasis; underline; size: the character size), and those that switch
// it off again (plain text).  Empty for the plain style.
std::string StyleOn(const PrinterProfile &profile, const Style &style);
std::string StyleOff(const PrinterProfile &profile, const Style &style);

// The alignment command (1B 61 n in both sets).
std::string AlignCommand(const PrinterProfile &profile, layout::Align align);

// The cells of a line in this style on this paper; 0 when the paper width
// or the style is out of range.
int LineCells(const PrinterProfile &profile, const Style &style);

// Lines (encoded text, each at most a line wide) printed in the style:
// the style on, the alignment (left needs none), every line with a line
// feed, the alignment back to left, the style off.
std::string Lines(const PrinterProfile &profile, const Style &style, layout::Align align,
                  const std::vector<std::string> &lines);

// A rule across the paper: a raster line (GS v 0, read the same way by
// both sets) `thickness` dots high (1..24) and `paperDots` wide, with
// `thickness` blank rows above and below.  nullopt for a thickness or
// paper width out of range.
std::optional<std::string> Rule(int paperDots, int thickness);

}  // namespace velmora::blocks
