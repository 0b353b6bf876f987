// PNG files of printed paper: one-bit grayscale, black dots black.
#pragma once

#include <string>

#include "bitmap.h"

namespace velmora::sim {

// Writes the bitmap as a 1-bit grayscale PNG; false (and `error` set) on
// failure.  A bitmap without dots is written as one white dot.
// The same PNG file in memory.
bool EncodePng(const Bitmap &bitmap, std::string &out, std::string *error = nullptr);

bool WritePng(const Bitmap &bitmap, const std::string &path, std::string *error = nullptr);

// Reads a PNG written by WritePng (or any PNG: dots darker than the middle
// gray are black).  False when the file is missing or no PNG.
bool ReadPng(const std::string &path, Bitmap &out, std::string *error = nullptr);

}  // namespace velmora::sim
