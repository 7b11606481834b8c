#pragma once
// Text helpers of the engine's readers and setters.

#include "ormundlib/uvsolve_export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NOMD {

// Pieces between separators: consecutive separators give empty pieces, a separator at the very end
// adds none, an empty text gives none.
UVSOLVE_EXPORT std::vector<std::string> Split(const std::string& text, char separator);
// The number at the start of every piece (leading blanks skipped, the rest ignored); pieces that do
// not start with a number are dropped.
UVSOLVE_EXPORT std::vector<double> SplitToDoubles(const std::string& text, char separator);
// Reads the number at the start of a piece as "%lf" does, in the C locale.
bool ScanDouble(const std::string& piece, double& value);
// Exactly n pieces read into out in order; false with out unchanged for another count, and false at
// the first piece without a number, the values before it kept.
bool ScanPieces(const std::string& text, char separator, double* out, std::size_t n);
// A dotted path with an empty step: "", ".", "a.", ".a", "a..b".
UVSOLVE_EXPORT bool HasEmptyStep(const std::string& path);
// Index of every set bit, each followed by a blank.
UVSOLVE_EXPORT std::string BitMaskToString(std::uint32_t mask);

} // namespace NOMD
