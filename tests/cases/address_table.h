// Reads tests/cases/addresses.tsv (the address cases that the core, the
// command-line tool and the bindings share): one case a line, the address
// (with \t, \n and \\ escapes) and either its canonical form or "!" and a
// part of the error message.
#pragma once
#include <fstream>
#include <string>
#include <vector>

namespace velmora::cases {

struct AddressCase {
    int line = 0;
    std::string address;
    std::string canonical;  // empty when the address is refused
    std::string error;      // a part of the refusal's message
};

inline std::string Unescape(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

inline std::vector<AddressCase> ReadAddressCases(const std::string &path) {
    std::vector<AddressCase> cases;
    std::ifstream in(path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        AddressCase c;
        c.line = number;
        c.address = Unescape(line.substr(0, tab));
        const std::string want = line.substr(tab + 1);
        if (!want.empty() && want[0] == '!') {
            c.error = want.substr(1);
        } else {
            c.canonical = want;
        }
        cases.push_back(c);
    }
    return cases;
}

}  // namespace velmora::cases
