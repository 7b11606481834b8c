/*
 * These tests pin the small helpers down to exact values: the lookups between names and codes,
 * text splitting, bit and colour packing, a two by two solver and the vertex pair containers. Each
 * test stands alone and keeps no shared state. Several expectations fix what a helper answers for
 * input it does not know, so changing such a fallback shows up here.
 */
#include "ormundlib/util/CMesureTimer.h"
#include "ormundlib/util/CVertexPairSet.h"
#include "ormundlib/util/SmallMath.h"
#include "ormundlib/util/TextSplit.h"
#include "ormundlib/value/ValTypes.h"

#include <gtest/gtest.h>

using namespace NOMD;

TEST(Names, TypeNamesBothWays) {
    // The round trip through all 16 codes also proves that no two of them share a name.
    for (int code = 0; code < 16; ++code)
        EXPECT_EQ(NameToType(TypeName(VALTYPES(code))), code) << code;
    EXPECT_EQ(NameToType("matrix3d"), VT_MATRIX3D);
    // Names match exactly: a capital, a trailing space or an empty text gives the unknown type.
    for (const char* bad : {"Ints", "int ", "", "unknown"})
        EXPECT_EQ(NameToType(bad), VT_UNKNOWN) << bad;
    for (int code : {16, 17, -1, 1000})
        EXPECT_STREQ(TypeName(VALTYPES(code)), "unknown") << code;
}

TEST(Names, PropertiesAndPrimitives) {
    EXPECT_EQ(NameToProp("addDefault"), addDefault);
    EXPECT_EQ(NameToProp("alwaysUpdate"), alwaysUpdate);
    EXPECT_EQ(NameToProp("noProp"), noProp);
    // Case counts here too, and an unmatched name gives 0.
    EXPECT_EQ(NameToProp("AddDefault"), 0);
    EXPECT_STREQ(PropName(VALPROPS(3)), "discreet");
    EXPECT_STREQ(PropName(VALPROPS(5)), "unknown");

    for (int t : {0, 7, -1})
        EXPECT_EQ(PrimTypeName(PRIMTYPES(t)), "Default") << t;
    EXPECT_EQ(PrimTypeName(PRIM_ISLANDGROUP), "IslandGroup");
    EXPECT_EQ(NameToPrimType("Polygon"), PRIM_POLYGON);
    for (const char* t : {"vertex", "Default", ""})
        EXPECT_EQ(NameToPrimType(t), PRIM_DEFAULT) << t;
}

TEST(TextSplit, SplitCases) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a||b", {"a", "", "b"}}, {"a|", {"a"}},    {"", {}},
        {"|a", {"", "a"}},        {"||", {"", ""}}, {"abc", {"abc"}},
    };
    // Leading and doubled separators give empty pieces, but a final separator opens no further
    // one: "||" gives two pieces, not three.
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text, '|'), c.pieces) << c.text;
    // A piece with no leading number is dropped, while "2.5abc" keeps its numeric start.
    EXPECT_EQ(SplitToDoubles("1;x;2.5abc; 3", ';'), (std::vector<double>{1, 2.5, 3}));
    EXPECT_EQ(SplitToDoubles("+4;-0.5e1;;", ';'), (std::vector<double>{4, -5}));
}

TEST(SmallHelpers, MasksColoursAndSolves) {
    EXPECT_EQ(BitMaskToString(5), "0 2 ");
    EXPECT_EQ(BitMaskToString(0x80000000u), "31 ");
    EXPECT_EQ(BitMaskToString(0), "");
    // 4278190335 is 0xFF0000FF: the first and last channels fill the two outer bytes.
    EXPECT_EQ(PackRGBA(255, 0, 0, 255), 4278190335u);
    EXPECT_EQ(PackRGBA(256 + 1, 2, 3, 4), PackRGBA(1, 2, 3, 4));

    double x = -1, y = -1;
    // The arguments are the rows x + y = 3 and x - y = 1.
    EXPECT_TRUE(Solve2x2(1, 1, 3, 1, -1, 1, x, y));
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 1);
    // The second row is twice the first, so the determinant 1*4 - 2*2 is 0; both outputs become 0
    // instead of keeping 2 and 1.
    EXPECT_TRUE(Solve2x2(1, 2, 3, 2, 4, 6, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(SmallHelpers, VertexPairs) {
    CVertexPairSet unordered(true), ordered(false);
    unordered.Insert(7, 3);
    ordered.Insert(7, 3);
    EXPECT_TRUE(unordered.Contains(3, 7));
    EXPECT_FALSE(ordered.Contains(3, 7));
    EXPECT_TRUE(ordered.Contains(7, 3));
    EXPECT_EQ(VertexPairKey(7, 3, true), (std::uint64_t(7) << 32) | 3);
    // Without reordering, the second vertex takes the high half and the first the low half, which
    // holds a full 32-bit id.
    EXPECT_EQ(VertexPairKey(0xFFFFFFFFu, 1, false), (std::uint64_t(1) << 32) | 0xFFFFFFFFu);

    CVertexPairMap map(true);
    map.Insert(1, 2, 10);
    map.Insert(2, 1, 20); // the same key keeps its value
    // This has to be an ASSERT, because the next line dereferences the iterator.
    ASSERT_NE(map.Find(2, 1), map.end());
    EXPECT_EQ(map.Find(2, 1)->second, 10);
    EXPECT_EQ(map.Find(1, 3), map.end());

    const CMesureTimer probe(__FILE__, __LINE__, "mesure.txt", 8);
    probe.Write(__FILE__, __LINE__); // switched off: writes nothing
}
