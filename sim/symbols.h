// Barcodes and QR codes: zint encodes the data into modules, this code
// turns the modules into dots with the printer's module widths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap.h"

namespace velmora::sim {

struct LinearSymbol {
    bool ok = false;
    std::string error;                            // zint's message when !ok
    int width = 0;                                // modules per row
    std::vector<std::vector<std::uint8_t>> rows;  // 1 = bar module
    std::vector<float> row_heights;               // relative, one per row
    std::string text;                             // human-readable text (UTF-8)
};

// Encodes `data` with the zint symbology `symbology` (a BARCODE_ value).
// option_2 is passed to zint (check digit options and the like);
// input_mode is zint's (DATA_MODE, or GS1_MODE for GS1 application
// identifiers).
LinearSymbol EncodeLinear(int symbology, const std::string &data, int option_2 = 0, int input_mode = 0);

// PDF417: `columns` data columns (0: chosen by the encoder), error
// correction level 0..8 (-1: chosen by the encoder).
LinearSymbol EncodePdf417(const std::string &data, int columns, int level);

// Bars `height` dots high.  With two_widths (symbologies built from narrow
// and wide elements) every element of one module is `narrow` dots and every
// longer element `wide` dots; otherwise every module is `narrow` dots.
// Rows of multi-row symbols (postal codes) share the height by their
// relative heights.  Sizes are clamped to keep the bitmap bounded.
Bitmap RenderBars(const LinearSymbol &symbol, int narrow, int wide, bool two_widths, int height);

struct MatrixSymbol {
    bool ok = false;
    std::string error;
    int size = 0;                       // modules per side
    std::vector<std::uint8_t> modules;  // size * size, row by row, 1 = dark
};

// QR code (model 2).  ecc 1..4 = L, M, Q, H; version 0 chooses the
// smallest that fits, 1..40 asks for one; mask -1 automatic, 0..7 fixed.
MatrixSymbol EncodeQr(const std::string &data, int ecc, int version = 0, int mask = -1);

// Data Matrix (ECC 200, square).
MatrixSymbol EncodeDataMatrix(const std::string &data);

// Every module becomes a cell x cell block of dots.
Bitmap RenderMatrix(const MatrixSymbol &symbol, int cell);

}  // namespace velmora::sim
