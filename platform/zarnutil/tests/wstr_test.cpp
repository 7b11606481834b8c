/*
 * Checks the conversions between UTF-8 and UTF-16, and the WStr class built around them. Valid
 * text must survive the trip both ways, and broken input must turn into U+FFFD instead of failing.
 */
#include "platform/zarnutil/utf.h"
#include "platform/zarnutil/wstr.h"

#include <gtest/gtest.h>

using ZarnSDK::Util::Utf16ToUtf8;
using ZarnSDK::Util::Utf8ToUtf16;

TEST(WStr, ValidTextRoundTrips) {
    // The last string holds values at the edges of the encoded lengths: U+007F, U+0080, U+FFFF and
    // U+10FFFF.
    const char* cases[] = {"", "plain ascii", "caf\xC3\xA9 \xE2\x82\xAC", "\xE6\x9B\xB8\xE3\x81\x8D",
                           "astral \xF0\x9F\x98\x80 \xF0\x90\x8D\x88", "\x7F\xC2\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF"};
    for (const char* utf8 : cases) {
        const WStr w = WStr::FromUTF8(utf8);
        EXPECT_EQ(w.ToUTF8(), utf8);
    }
    EXPECT_EQ(WStr::FromUTF8("\xF0\x9F\x98\x80").str(), std::u16string(u"\U0001F600"));
    // Length counts UTF-16 units, so one character beyond U+FFFF counts as two.
    EXPECT_EQ(WStr::FromUTF8("\xF0\x9F\x98\x80").Length(), 2);
}

TEST(WStr, InvalidUtf8BecomesReplacement) {
    struct Case {
        const char* input;
        std::u16string expected;
    };
    // A sequence cut short gives one replacement for its valid start, so E2 82 gives one. In ED A0
    // 80 the second byte may not follow ED, so each byte is replaced by itself.
    const Case cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},         // overlong
        {"\xE2\x82", u"\uFFFD"},               // truncated
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\x80x", u"\uFFFDx"},                 // stray continuation
        {"\xE2\x82x", u"\uFFFDx"},             // broken sequence keeps the next character
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.input), c.expected) << c.input;
}

TEST(WStr, LoneSurrogatesBecomeReplacement) {
    EXPECT_EQ(Utf16ToUtf8(u"a\xD800"), "a\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'\xDC00', u'b'}), "\xEF\xBF\xBD"
                                                              "b");
    // The first D83D has no partner, while the second pairs with DE00 into U+1F600.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'\xD83D', u'\xD83D', u'\xDE00'}), "\xEF\xBF\xBD\xF0\x9F\x98\x80");
}

TEST(WStr, PrintfFormatsInTheCLocale) {
    WStr s;
    s.printf(u"RealtimePrepOpenDialog @\"%s\" %s", u"/out/scene.glb", u"true");
    EXPECT_EQ(s, WStr(u"RealtimePrepOpenDialog @\"/out/scene.glb\" true"));
    EXPECT_EQ(WStr::Format(u"%d|%5.2f|%x|%hs|%%|%c", -42, 3.14159, 255, "utf8 \xC3\xA9", u'Z'),
              WStr(u"-42| 3.14|ff|utf8 \u00E9|%|Z"));
}

TEST(WStr, EditingHelpers) {
    WStr s(u"Box.Box.Box");
    EXPECT_EQ(s.first(u'.'), 3);
    EXPECT_EQ(s.last(u'.'), 7);
    // The new text contains the old, so the search must go on after each insertion; the result is
    // the number of replacements.
    EXPECT_EQ(s.Replace(u"Box", u"Boxes"), 3);
    EXPECT_EQ(s, WStr(u"Boxes.Boxes.Boxes"));
    EXPECT_TRUE(s.EndsWith(u"Boxes"));
    EXPECT_EQ(s.Substr(6, 5), WStr(u"Boxes"));
    EXPECT_EQ(s.Substr(99, 1), WStr());
    s.toUpper();
    // The search minds case: the text now holds a capital B and no small one.
    EXPECT_EQ(s.first(u'b'), -1);
}
