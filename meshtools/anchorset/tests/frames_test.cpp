#include "meshtools/anchorset/pivot_data.h"

#include <gtest/gtest.h>

TEST(Frames, Placeholder) {
    anchorset::PivotData d;
    EXPECT_FALSE(d.PivotValid());
}
