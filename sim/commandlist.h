// The command tables of the two printers as text, for the command list of
// sim/README.md (`velmora-sim --commands` prints it; a test keeps the two
// the same).
#pragma once

#include <string>
#include <vector>

namespace velmora::sim {

struct CommandListing {
    std::string bytes;   // what introduces it: "1B 21", or a TSPL word
    std::string sets;    // receipt: "both", "own" or "common"; labels: ""
    std::string length;  // how its length is known
    std::string what;    // what this printer does with it
};

// Both tables as the Markdown of the README's command list.
std::string CommandListMarkdown();

}  // namespace velmora::sim
