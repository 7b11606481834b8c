/*
 * Checks that payloads and file exports are refused while collection is off, and kept with their
 * contents once it is on.
 */
#include "platform/zusage/analytics.h"

#include <gtest/gtest.h>

using ZarnSDK::Analytics;

TEST(Analytics, RecordsOnlyWhileCollectionIsOn) {
    // The recorder is shared by the whole process, so leftovers are dropped first.
    Analytics::ClearRecorded();
    EXPECT_FALSE(Analytics::IsDataCollectionActive());
    EXPECT_FALSE(Analytics::SendPayload({u"GLTF", u"EXPORT"}, {{u"EXPORT_ID", u"x"}}));
    EXPECT_FALSE(ZarnSDK::TrackFileExport(u"/out/a.abc", true, {}, ~0ull));
    EXPECT_TRUE(Analytics::Recorded().empty());

    Analytics::SetDataCollectionActive(true);
    EXPECT_TRUE(Analytics::SendPayload({u"GLTF", u"EXPORT"}, {{u"EXPORT_ID", u"x"}, {u"NODE_COUNT", u"3"}}));
    EXPECT_TRUE(Analytics::SendPayload(u"Security", {{u"k", u"v"}}));
    EXPECT_TRUE(ZarnSDK::TrackFileExport(u"/out/a.abc", false, {{u"EXPORT_TIME", u"1.250"}}, ~0ull));
    // ASSERT ends the test here, before the indexing below could run past a shorter list.
    ASSERT_EQ(Analytics::Recorded().size(), 2u);
    EXPECT_EQ(Analytics::Recorded()[0].categories[1], WStr(u"EXPORT"));
    EXPECT_EQ(Analytics::Recorded()[0].pairs[1].second, WStr(u"3"));
    EXPECT_EQ(Analytics::Recorded()[1].categories, std::vector<WStr>{WStr(u"Security")});
    ASSERT_EQ(ZarnSDK::RecordedFileExports().size(), 1u);
    // An export reported as failed is recorded too: TrackFileExport returns whether it recorded,
    // not whether the export worked.
    EXPECT_FALSE(ZarnSDK::RecordedFileExports()[0].success);
    EXPECT_EQ(ZarnSDK::RecordedFileExports()[0].flags, ~0ull);
    Analytics::SetDataCollectionActive(false);
    Analytics::ClearRecorded();
}
