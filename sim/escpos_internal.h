// Constants and small helpers shared by the receipt printer's layout
// (escpos.cpp) and its command table (escpos_commands.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace velmora::sim::escpos {

constexpr std::uint8_t ESC = 0x1B, GS = 0x1D, FS = 0x1C, DLE = 0x10, DC2 = 0x12;
constexpr int kCellW = 12, kCellH = 24;  // font A
constexpr int kWideW = 24;               // double-byte characters
constexpr int kDefaultGap = 6;           // 24 + 6 dots = 30 dots per line

// Parameters given either as a number or as its ASCII digit ('0'..'9').
inline int Digit(std::uint8_t v) { return (v >= '0' && v <= '9') ? v - '0' : v; }

inline std::string Num(int v) { return std::to_string(v); }

inline const char *AlignName(int a) { return a == 1 ? "centre" : a == 2 ? "right" : "left"; }

}  // namespace velmora::sim::escpos
