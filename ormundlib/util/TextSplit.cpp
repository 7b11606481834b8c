/*
 * Cuts delimited text into pieces and turns the pieces into numbers. Split does the cutting for
 * both SplitToDoubles and ScanPieces, and ScanDouble reads each piece; the first drops a piece
 * without a number, while the second fails on it. The bit mask and path helpers stand alone.
 */
#include "ormundlib/util/TextSplit.h"

#include "ormundlib/util/TextIO.h"

#include <charconv>

namespace NOMD {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

bool ScanDouble(const std::string& piece, double& value) {
    const char* p = piece.data();
    const char* end = p + piece.size();
    while (p != end && TextIO::IsBlank(*p))
        ++p;
    // from_chars accepts no leading plus, so one is skipped here. In "+-5" the plus stays, which
    // makes the read fail instead of giving -5.
    if (p != end && *p == '+' && p + 1 != end && p[1] != '-')
        ++p;
    return std::from_chars(p, end, value).ec == std::errc();
}

bool ScanPieces(const std::string& text, char separator, double* out, std::size_t n) {
    const std::vector<std::string> pieces = Split(text, separator);
    if (pieces.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!ScanDouble(pieces[i], out[i]))
            return false;
    return true;
}

std::vector<double> SplitToDoubles(const std::string& text, char separator) {
    std::vector<double> values;
    for (const std::string& piece : Split(text, separator)) {
        double v = 0;
        if (ScanDouble(piece, v))
            values.push_back(v);
    }
    return values;
}

// Bits go from low to high: mask 5 gives "0 2 ", and mask 0 gives an empty text.
std::string BitMaskToString(std::uint32_t mask) {
    std::string s;
    for (unsigned bit = 0; bit < 32; ++bit)
        if (mask & (std::uint32_t(1) << bit))
            s += std::to_string(bit) + ' ';
    return s;
}

bool HasEmptyStep(const std::string& path) {
    return path.empty() || path.front() == '.' || path.back() == '.' || path.find("..") != std::string::npos;
}

} // namespace NOMD
