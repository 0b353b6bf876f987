#include "symbols.h"

#include <zint.h>

#include <algorithm>
#include <memory>

namespace velmora::sim {

namespace {
struct SymbolDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

bool Module(const zint_symbol &s, int row, int col) { return ((s.encoded_data[row][col >> 3] >> (col & 7)) & 1) != 0; }

int EncodeData(zint_symbol &s, const std::string &data) {
    return ZBarcode_Encode(&s, reinterpret_cast<const unsigned char *>(data.data()), static_cast<int>(data.size()));
}

// A new zint symbol for `symbology` in `inputMode`, or null (out of memory).
Symbol NewSymbol(int symbology, int inputMode) {
    Symbol s(ZBarcode_Create());
    if (s) {
        s->symbology = symbology;
        s->input_mode = inputMode;
    }
    return s;
}

// Whether encoding succeeded with a symbol of the expected shape; the
// reason in `error` when not.
bool Encoded(const Symbol &s, int rc, bool square, std::string &error) {
    if (!s) {
        error = "out of memory";
        return false;
    }
    const bool shaped = s->rows > 0 && s->width > 0 && (!square || s->rows == s->width);
    if (rc < ZINT_ERROR && shaped) return true;
    error = s->errtxt[0] ? s->errtxt : "cannot encode";
    return false;
}

// The first `rows` rows of an encoded symbol, one byte a module;
// `zintHeights` keeps zint's row heights, otherwise every row weighs 1.
void CopyRows(const zint_symbol &s, int rows, bool zintHeights, LinearSymbol &out) {
    out.ok = true;
    out.width = s.width;
    for (int r = 0; r < rows; ++r) {
        std::vector<std::uint8_t> row(static_cast<size_t>(s.width));
        for (int c = 0; c < s.width; ++c) row[static_cast<size_t>(c)] = Module(s, r, c) ? 1 : 0;
        out.rows.push_back(std::move(row));
        out.row_heights.push_back(zintHeights && s.row_height[r] > 0 ? s.row_height[r] : 1.0f);
    }
}

// The modules of an encoded square symbol.
void CopyModules(const zint_symbol &s, MatrixSymbol &out) {
    out.ok = true;
    out.size = s.width;
    out.modules.resize(static_cast<size_t>(out.size) * out.size);
    for (int r = 0; r < out.size; ++r)
        for (int c = 0; c < out.size; ++c) out.modules[static_cast<size_t>(r) * out.size + c] = Module(s, r, c) ? 1 : 0;
}

// Keeps every rendered symbol within a size a label or receipt can hold
// (a few megabytes at most, whatever the commands ask for).
constexpr int kMaxBarsWidth = 8192;
constexpr int kMaxBarsHeight = 4096;
constexpr int kMaxMatrixDots = 4096;
}  // namespace

LinearSymbol EncodeLinear(int symbology, const std::string &data, int option_2, int input_mode) {
    LinearSymbol out;
    Symbol s = NewSymbol(symbology, input_mode);
    if (s) s->option_2 = option_2;
    const int rc = s ? EncodeData(*s, data) : ZINT_ERROR;
    if (!Encoded(s, rc, false, out.error)) return out;
    CopyRows(*s, std::min(s->rows, 200), true, out);
    out.text = reinterpret_cast<const char *>(s->text);
    return out;
}

Bitmap RenderBars(const LinearSymbol &symbol, int narrow, int wide, bool two_widths, int height) {
    if (!symbol.ok || symbol.rows.empty()) return Bitmap();
    narrow = std::clamp(narrow, 1, 64);
    wide = two_widths ? std::clamp(wide, narrow, 128) : narrow;
    height = std::clamp(height, 1, kMaxBarsHeight);

    // Dot positions of the module boundaries of row 0 (all rows of the
    // symbols drawn here share one module grid).
    const std::vector<std::uint8_t> &first = symbol.rows[0];
    std::vector<int> start(first.size() + 1, 0);
    int x = 0;
    size_t i = 0;
    while (i < first.size()) {
        size_t j = i;
        while (j < first.size() && first[j] == first[i]) ++j;
        const size_t run = j - i;
        // A one-module element is narrow, a longer one is one wide element.
        const int run_dots = two_widths ? (run == 1 ? narrow : wide) : narrow * static_cast<int>(run);
        for (size_t k = i; k < j; ++k)
            start[k] = x + static_cast<int>(static_cast<long long>(run_dots) * static_cast<long long>(k - i) /
                                            static_cast<long long>(run));
        x += run_dots;
        i = j;
    }
    start[first.size()] = x;
    const int width = std::min(x, kMaxBarsWidth);

    float total = 0;
    for (float h : symbol.row_heights) total += h;
    if (total <= 0) total = 1;
    Bitmap bars(width, height);
    float acc = 0;
    for (size_t r = 0; r < symbol.rows.size(); ++r) {
        const int y0 = static_cast<int>(height * acc / total);
        acc += symbol.row_heights[r];
        const int y1 = r + 1 == symbol.rows.size() ? height : static_cast<int>(height * acc / total);
        const std::vector<std::uint8_t> &row = symbol.rows[r];
        for (size_t c = 0; c < row.size() && c < first.size(); ++c)
            if (row[c]) bars.Fill(start[c], y0, start[c + 1] - start[c], y1 - y0, true);
    }
    return bars;
}

MatrixSymbol EncodeQr(const std::string &data, int ecc, int version, int mask) {
    MatrixSymbol out;
    Symbol s = NewSymbol(BARCODE_QRCODE, DATA_MODE);
    int rc = ZINT_ERROR;
    if (s) {
        s->option_1 = std::clamp(ecc, 1, 4);
        s->option_2 = (version >= 1 && version <= 40) ? version : 0;
        s->option_3 = (mask >= 0 && mask <= 7) ? (mask + 1) << 8 : 0;
        rc = EncodeData(*s, data);
        if (rc >= ZINT_ERROR && s->option_2 != 0) {
            // The asked-for version is too small for the data: let zint choose.
            ZBarcode_Clear(s.get());
            s->option_2 = 0;
            rc = EncodeData(*s, data);
        }
    }
    if (!Encoded(s, rc, true, out.error)) return out;
    CopyModules(*s, out);
    return out;
}

LinearSymbol EncodePdf417(const std::string &data, int columns, int level) {
    LinearSymbol out;
    Symbol s = NewSymbol(BARCODE_PDF417, DATA_MODE);
    if (s) {
        s->option_1 = (level >= 0 && level <= 8) ? level : -1;
        s->option_2 = std::clamp(columns, 0, 30);
    }
    const int rc = s ? EncodeData(*s, data) : ZINT_ERROR;
    if (!Encoded(s, rc, false, out.error)) return out;
    CopyRows(*s, s->rows, false, out);
    return out;
}

MatrixSymbol EncodeDataMatrix(const std::string &data) {
    MatrixSymbol out;
    Symbol s = NewSymbol(BARCODE_DATAMATRIX, DATA_MODE);
    if (s) s->option_3 = DM_SQUARE;
    const int rc = s ? EncodeData(*s, data) : ZINT_ERROR;
    if (!Encoded(s, rc, true, out.error)) return out;
    CopyModules(*s, out);
    return out;
}

Bitmap RenderMatrix(const MatrixSymbol &symbol, int cell) {
    if (!symbol.ok || symbol.size <= 0) return Bitmap();
    cell = std::clamp(cell, 1, std::max(1, kMaxMatrixDots / symbol.size));
    Bitmap out(symbol.size * cell, symbol.size * cell);
    for (int r = 0; r < symbol.size; ++r)
        for (int c = 0; c < symbol.size; ++c)
            if (symbol.modules[static_cast<size_t>(r) * symbol.size + c])
                out.Fill(c * cell, r * cell, cell, cell, true);
    return out;
}

}  // namespace velmora::sim
