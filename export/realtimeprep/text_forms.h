#pragma once
// Numbers and values as preset files and script commands write them, in the C locale.

#include "platform/zarnutil/wstr.h"

#include <optional>
#include <string_view>

namespace realtimeprep {

// Six decimals ("0.500000") when that reads back as the same float, else the shortest text that does
// ("1e-07"); always with a point or an exponent, so that scripts read it as a float.
WStr FloatText(float value);
// A float at the start of the text after blanks, as "%f" reads it; nothing when none is there or it is
// not finite.
std::optional<float> ParseFloatPrefix(std::u16string_view text);
// A decimal integer at the start of the text after blanks, as "%d" reads it; nothing when none is there
// or it does not fit 32 bits. `used` gets the number of characters read.
std::optional<int> ParseIntPrefix(std::u16string_view text, size_t* used = nullptr);

// The text as an ini value that reads back as the same text: a line break becomes a blank (a value
// never makes a line of its own), and a value that would lose blanks or quotes on reading is quoted.
WStr IniValueText(const WStr& text);

bool EndsWithNoCase(const WStr& text, const WStr& suffix);

} // namespace realtimeprep
