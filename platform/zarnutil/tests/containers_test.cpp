/*
 * Checks how Tab and ZarnSDK::Array answer indexes outside their range, and which text the
 * exceptions carry in narrow and wide form. Both containers are given three items, so index 3 is
 * the first one past the end; the removals then show what a refused call leaves behind.
 */
#include "platform/zarnutil/array.h"
#include "platform/zarnutil/tab.h"

#include <gtest/gtest.h>

TEST(Tab, BadIndexThrowsWithTheHostText) {
    Tab<int> tab;
    const int items[] = {1, 2, 3};
    tab.Append(3, items);
    EXPECT_EQ(tab[2], 3);
    for (int bad : {-1, 3, 1000}) {
        try {
            (void)tab[bad];
            FAIL() << "index " << bad << " did not throw";
        } catch (const ZarnSDK::Util::TabOutOfRangeException& e) {
            EXPECT_STREQ(e.what(), "Invalid index passed into a Zarn SDK Tab::operator[]");
            EXPECT_EQ(WStr(e.GetMessage()), WStr(u"Invalid index passed into a Zarn SDK Tab::operator[]"));
        }
    }
    // 2 + 2 passes the count of 3, so this throws before erasing; the next Delete still finds
    // three items and returns 2.
    EXPECT_THROW(tab.Delete(2, 2), ZarnSDK::Util::TabOutOfRangeException);
    EXPECT_EQ(tab.Delete(0, 1), 2);
    EXPECT_EQ(tab[0], 2);
}

TEST(Tab, ErrorWithoutTextReportsItsClassName) {
    for (const MCHAR* text : {static_cast<const MCHAR*>(nullptr), u""}) {
        const ZarnSDK::Util::TabOutOfRangeException e(text);
        EXPECT_STREQ(e.what(), "ZarnSDK::Util::TabOutOfRangeException");
    }
    const ZarnSDK::Util::TabOutOfRangeException given(u"slot 4");
    const ZarnSDK::Util::TabOutOfRangeException copy(given);
    EXPECT_STREQ(copy.what(), "slot 4");
    try {
        // Caught below as the base type, so a handler for OutOfRangeException also receives Tab's
        // errors.
        throw copy;
    } catch (const ZarnSDK::Util::OutOfRangeException& e) {
        EXPECT_EQ(WStr(e.GetMessage()), WStr(u"slot 4"));
    }
}

TEST(Array, BadIndexThrowsWithTheSdkText) {
    ZarnSDK::Array<double> array(2, 0.5);
    array.append(1.5);
    EXPECT_EQ(array.length(), 3u);
    EXPECT_EQ(array[2], 1.5);
    try {
        (void)array[3];
        FAIL() << "index 3 did not throw";
    } catch (const ZarnSDK::Util::OutOfRangeException& e) {
        EXPECT_STREQ(e.what(), "Argument index out of bounds, passed into a ZarnSDK::Array::operator[]");
    }
    // Unlike operator[], removeAt reports a bad index by returning false.
    EXPECT_FALSE(array.removeAt(3));
    EXPECT_TRUE(array.removeAt(0));
    EXPECT_EQ(array.length(), 2u);
}
