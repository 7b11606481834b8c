// UTF-8 and UTF-16 conversions checked against Python's codecs, which replace ill-formed input the
// same way (one U+FFFD per maximal invalid subpart, one per unpaired surrogate).

#include "halvex/hub/src/text/textConversion.h"

#include "halvex/tests/testSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iomanip>
#include <sstream>

using namespace halvex_test;

namespace {

// The bytes are read as unsigned char because a negative char such as 0xc3 would print as
// ffffffc3. The width holds for one output only and is therefore set again for each byte.
std::string hexOf(std::string_view bytes) {
    std::ostringstream hex;
    for (unsigned char c : bytes)
        hex << std::hex << std::setw(2) << std::setfill('0') << int(c);
    return hex.str();
}

// Feeds one hex input per line to Python and returns one hex output per line.
std::vector<std::string> python(const std::string& script, const std::vector<std::string>& inputs) {
    TempDir dir;
    // Both unnamed streams close at the end of their statements, so the files are complete before
    // Python opens them. Each input ends in a line feed, so an empty one still has a line of its
    // own.
    std::ofstream(dir / "in.txt") << [&] {
        std::string all;
        for (const std::string& input : inputs)
            all += input + "\n";
        return all;
    }();
    std::ofstream(dir / "convert.py") << script;
    const ChildResult child =
        runChild({"/usr/bin/python3", (dir / "convert.py").string(), (dir / "in.txt").string()});
    EXPECT_EQ(child.exitCode, 0) << child.err;
    std::vector<std::string> outputs = splitLines(child.out);
    // A script that failed prints fewer lines. Filling up with empty strings lets the callers
    // index an output for each input.
    outputs.resize(inputs.size());
    return outputs;
}

TEST(TextConversion, Utf8ToWideMatchesPythonCodecs) {
    // Mixes well-formed sequences of one to four bytes with cut-off ones, a lone continuation
    // byte, overlong forms, an encoded surrogate and a value above U+10FFFF. The literal with \x80
    // is split before the b, which would otherwise be read as another hex digit.
    const std::vector<std::string> inputs = {"",
                                             "plain ascii",
                                             "\xc3\xa9",
                                             "\xe6\x97\xa5\xe6\x9c\xac",
                                             "\xf0\x9f\x98\x80",
                                             std::string("ab\0cd", 5),
                                             "\xff",
                                             "\xc3",
                                             "\xe2\x82",
                                             "a\x80"
                                             "b",
                                             "\xc0\xaf",
                                             "\xed\xa0\x80",
                                             "\xf4\x90\x80\x80",
                                             "\xe2\x28\xa1",
                                             "\xf0\x9f\x98",
                                             "\xf8\x88\x80\x80\x80",
                                             "\xef\xbf\xbd",
                                             "\xe0\x80\xaf",
                                             "mixed \xc3\xa9\xff\xf0\x9f\x98\x80!"};
    std::vector<std::string> hexInputs;
    for (const std::string& input : inputs)
        hexInputs.push_back(hexOf(input));
    // The script cuts each input at its first NUL because the conversion is expected to stop
    // there: "ab", NUL, "cd" must give just "ab".
    const std::vector<std::string> expected = python(R"(
import sys
for line in open(sys.argv[1]).read().split('\n')[:-1]:
    text = bytes.fromhex(line).split(b'\0')[0].decode('utf-8', 'replace')
    print(text.encode('utf-16-le').hex())
)",
                                                     hexInputs);
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::string units;
        // Writes the low byte of each unit first to match the script's utf-16-le, so U+00E9
        // becomes e900.
        for (char16_t u : Corvane::utf8ToWide(inputs[i]))
            units += hexOf(std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)});
        EXPECT_EQ(units, expected[i]) << "input " << hexInputs[i];
    }
}

TEST(TextConversion, WideToUtf8MatchesPythonCodecs) {
    // The ill-formed inputs are a lone high and a lone low surrogate, a high one followed by a
    // letter, and a pair in the wrong order. DBFF DFFF is a valid pair, the last code point
    // U+10FFFF. U+FFFF and U+FFFE are no characters but still convert and are not replaced.
    const std::vector<std::u16string> inputs = {
        u"",
        u"plain",
        u"\u00e9",
        u"\u65e5\u672c",
        u"\U0001F600",
        std::u16string(u"ab\0cd", 5),
        std::u16string(1, char16_t(0xD800)),
        std::u16string(1, char16_t(0xDC00)),
        std::u16string{char16_t(0xD800), u'A'},
        std::u16string{char16_t(0xDE00), char16_t(0xD83D)},
        std::u16string{u'x', char16_t(0xDBFF), char16_t(0xDFFF), u'y'},
        u"\uFFFF\uFFFE"};
    std::vector<std::string> hexInputs;
    for (const std::u16string& input : inputs) {
        std::string bytes;
        for (char16_t u : input) {
            bytes += static_cast<char>(u & 0xFF);
            bytes += static_cast<char>(u >> 8);
        }
        hexInputs.push_back(hexOf(bytes));
    }
    // Here the cut at NUL comes after the decoding, since a zero byte is half of an ordinary
    // letter in UTF-16: "p" is 70 00.
    const std::vector<std::string> expected = python(R"(
import sys
for line in open(sys.argv[1]).read().split('\n')[:-1]:
    text = bytes.fromhex(line).decode('utf-16-le', 'replace').split('\0')[0]
    print(text.encode('utf-8').hex())
)",
                                                     hexInputs);
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(hexOf(Corvane::wideToUtf8(inputs[i])), expected[i]) << "input " << hexInputs[i];
}

TEST(TextConversion, RoundTripAndSeparator) {
    // The literal is split because the e would be taken as a further digit of \x9f.
    const std::string text = "Gr\xc3\xbc\xc3\x9f"
                             "e \xf0\x9f\x98\x80";
    const std::u16string wide = Corvane::utf8ToWide(text);
    // G, r, the two German letters, e and the blank take six units, and the emoji takes the other
    // two.
    EXPECT_EQ(wide.size(), 8u); // the emoji is a surrogate pair
    EXPECT_EQ(Corvane::wideToUtf8(wide), text);
    EXPECT_EQ(Corvane::getPathListSeparator(), ";");
}

} // namespace
