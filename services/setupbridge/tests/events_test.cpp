/*
 * Checks the bridge's text helpers alone, with no service, dialog or registry. Lists and single
 * texts go in as raw bytes and come out as UTF-16, and count formats are judged by IsCountFormat
 * and filled by FormatCount. The tests share no state, so their order does not matter.
 */
#include "services/setupbridge/installer_reactor.h"
#include "services/setupbridge/message_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Korvell::Installer::FormatCount;
using Korvell::Installer::IsCountFormat;
using Korvell::Installer::ServiceList;
using Korvell::Installer::ServiceText;

// Unwraps the WStr items so that whole lists can be compared at once.
std::vector<std::u16string> Items(const char* text) {
    std::vector<std::u16string> items;
    for (const auto& item : ServiceList(text))
        items.push_back(item.str());
    return items;
}

TEST(ServiceEvents, BarListsKeepEmptyItemsButNotATrailingOne) {
    using List = std::vector<std::u16string>;
    EXPECT_EQ(Items(nullptr), List{});
    EXPECT_EQ(Items(""), List{});
    EXPECT_EQ(Items("a"), (List{u"a"}));
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(Items("a|b"), (List{u"a", u"b"}));
    EXPECT_EQ(Items("a|"), (List{u"a"}));
    EXPECT_EQ(Items("|"), (List{u""}));
    EXPECT_EQ(Items("||"), (List{u"", u""}));
    EXPECT_EQ(Items("|a"), (List{u"", u"a"}));
    EXPECT_EQ(Items("a||b|"), (List{u"a", u"", u"b"}));
    // Cutting at the byte '|' cannot split a character, since the bytes of a multi-byte UTF-8
    // sequence are all 0x80 or above.
    EXPECT_EQ(Items("\xF0\x9F\x93\xA6 box|caf\xC3\xA9"), (List{u"\U0001F4E6 box", u"caf\u00E9"}));
}

TEST(ServiceEvents, TextsThatAreNotUtf8BecomeReplacementCharacters) {
    EXPECT_EQ(ServiceText(nullptr).str(), u"");
    EXPECT_EQ(ServiceText("\xF0\x9F\x98\x80").str(), u"\U0001F600"); // a surrogate pair
    // The literal is in two parts because "\xFFb" would be read as a single hex escape.
    EXPECT_EQ(ServiceText("a\xFF"
                          "b")
                  .str(),
              u"a\uFFFDb");
    EXPECT_EQ(ServiceText("\xED\xA0\x80").str(), u"\uFFFD\uFFFD\uFFFD"); // an encoded surrogate
    EXPECT_EQ(ServiceText("\xC0\xAF").str(), u"\uFFFD\uFFFD");           // overlong
    // The two bytes begin a valid three-byte sequence, so together they give one replacement
    // character.
    EXPECT_EQ(ServiceText("end\xE2\x82").str(), u"end\uFFFD");           // cut short
    // The list is cut before it is decoded, so a bad byte spoils only its own item.
    EXPECT_EQ(Items("ok|\xFE|"), (std::vector<std::u16string>{u"ok", u"\uFFFD"}));
}

TEST(MessageFormat, OnlyOneIntegerPlaceholderIsFilled) {
    struct Case {
        const char16_t* format;
        bool fills;
        const char16_t* text; // with a count of 2
    };
    // Where fills is false, the expected text is the format itself, unchanged.
    const Case cases[] = {
        {u"%d materials need the library", true, u"2 materials need the library"},
        {u"%i", true, u"2"},
        {u"%03u%%", true, u"002%"},
        {u"%-4d|", true, u"2   |"},
        {u"100%% of %x", true, u"100% of 2"},
        {u"no placeholder", false, u"no placeholder"},
        {u"%d and %d", false, u"%d and %d"},
        {u"%s", false, u"%s"},
        {u"%n", false, u"%n"},
        {u"%ld", false, u"%ld"},
        {u"%*d", false, u"%*d"},
        {u"%.2f", false, u"%.2f"},
        {u"trailing %", false, u"trailing %"},
        {u"", false, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WStr(c.format).ToUTF8());
        EXPECT_EQ(IsCountFormat(c.format), c.fills);
        EXPECT_EQ(FormatCount(c.format, 2).str(), std::u16string(c.text));
    }
}

} // namespace
