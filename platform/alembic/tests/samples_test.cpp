// How samples are stored: changed-sample slots, archive-wide sharing of equal content, strings,
// shapes, and header encodings for large counts and metadata.

#include "platform/alembic/reader/archive_reader.h"
#include "platform/alembic/tests/test_support.h"

#include <Alembic/AbcCoreOgawa/All.h>
#include <Alembic/AbcGeom/All.h>

#include <optional>

using namespace Alembic::AbcGeom;
namespace AbcOgawa = Alembic::AbcCoreOgawa;

namespace {

using abctest::ReadChecked;

// Looks up a property of the top object. The result is a reference, so the archive has to stay
// alive while it is used.
const abcread::Property& TopProp(const abcread::Archive& iArchive, const std::string& iName) {
    return abctest::Prop(iArchive, "/", iName);
}

} // namespace

TEST(Samples, OnlyChangesAreStored) {
    struct Case {
        std::vector<std::optional<int32_t>> sequence; // nullopt: set from previous
        // The indices of the first and the last sample that differ from the one before, both 0
        // when nothing changes.
        uint64_t first, last;
        // The stored values: sample 0, then every sample from first to last. For 1 1 2 2 2 3 the
        // changes are at 2 and 5, so the slots are sample 0 and samples 2 to 5, which gives 1 2 2
        // 2 3. Repeats before the first change and after the last take no slot, so 5 6 6 6 stores
        // just 5 6.
        std::vector<int32_t> slots;
    };
    const Case cases[] = {
        {{1, 1, 2, 2, 2, 3}, 2, 5, {1, 2, 2, 2, 3}}, {{5, 6, 6, 6}, 1, 1, {5, 6}}, {{7, 7}, 0, 0, {7}},
        {{4, std::nullopt, 9}, 2, 2, {4, 9}},        {{1, 2, 3}, 1, 2, {1, 2, 3}},
    };
    abctest::ScratchDir scratch;
    const std::string file = scratch.file("slots.abc");
    {
        OArchive archive(AbcOgawa::WriteArchive(), file);
        for (size_t c = 0; c < std::size(cases); ++c) {
            OInt32Property prop(archive.getTop().getProperties(), "p" + std::to_string(c));
            for (const auto& value : cases[c].sequence) {
                if (value)
                    prop.set(*value);
                else
                    prop.setFromPrevious();
            }
        }
    }
    const abcread::Archive a = ReadChecked(file);
    for (size_t c = 0; c < std::size(cases); ++c) {
        const Case& expected = cases[c];
        const abcread::Property& p = TopProp(a, "p" + std::to_string(c));
        EXPECT_EQ(p.numSamples, expected.sequence.size()) << c;
        EXPECT_EQ(p.firstChanged, expected.first) << c;
        EXPECT_EQ(p.lastChanged, expected.last) << c;
        std::vector<int32_t> stored;
        // The reader's slots hold the value without its key, so the bytes can be read directly as
        // one int32.
        for (const abcread::Slot& s : p.slots)
            stored.push_back(*reinterpret_cast<const int32_t*>(s.bytes.data()));
        EXPECT_EQ(stored, expected.slots) << c;
        std::optional<int32_t> previous;
        for (uint64_t i = 0; i < expected.sequence.size(); ++i) {
            const int32_t want = expected.sequence[i].value_or(*previous);
            // Reading by sample index has to undo the slot scheme. In p0, samples 0 and 1 both
            // come from slot 0, and sample 5 comes from slot 4.
            EXPECT_EQ(p.values<int32_t>(i), std::vector<int32_t>{want}) << c << " sample " << i;
            previous = want;
        }
    }
    // Repeats between changes refer to the block already written.
    const abcread::Property& p0 = TopProp(a, "p0");
    // These slots belong to samples 2 and 4, both with the value 2.
    EXPECT_EQ(p0.slots[1].dataOffset, p0.slots[3].dataOffset);
}

TEST(Samples, EqualContentIsStoredOnceAcrossTheArchive) {
    abctest::ScratchDir scratch;
    const std::string file = scratch.file("shared.abc");
    // The positions take 12000 bytes, large enough for a second copy to show in the file size.
    const std::vector<V3f> points(1000, V3f(1, 2, 3));
    const std::vector<int32_t> indices{0, 1, 2};
    const std::vector<int32_t> counts{3};
    {
        OArchive archive(AbcOgawa::WriteArchive(), file);
        OCompoundProperty top = archive.getTop().getProperties();
        // The values are picked for their bytes: true and the char 1 are both the single byte 01,
        // while 0.0f and 0u are both four zero bytes. Equal bytes should share a block even though
        // the types differ.
        OBoolProperty(top, "flag").set(bool_t(true));
        OCharProperty(top, "one").set(1);
        OFloatProperty(top, "zeroF").set(0.0f);
        OUInt32Property(top, "zeroU").set(0u);
        OBoolProperty(top, "no").set(bool_t(false));
        OStringProperty(top, "empty").set("");
        for (const char* name : {"a", "b"}) {
            OPolyMesh mesh(archive.getTop(), name);
            // The two meshes set 20 samples with the same content. Repeats inside one mesh and
            // equality between the two must both be recognised.
            for (int frame = 0; frame < 10; ++frame)
                mesh.getSchema().set(OPolyMeshSchema::Sample(points, indices, counts));
        }
    }
    const abcread::Archive a = ReadChecked(file);
    // Two properties share a block exactly when their first slots have the same offset. at()
    // throws if a property stored nothing.
    auto offset = [&](const char* name) { return TopProp(a, name).slots.at(0).dataOffset; };
    EXPECT_EQ(offset("flag"), offset("one"));
    EXPECT_EQ(offset("zeroF"), offset("zeroU"));
    // Same bytes, but strings are their own class.
    EXPECT_NE(offset("no"), offset("empty"));
    EXPECT_EQ(a.object("/a")->property(".geom/P")->slots.at(0).dataOffset,
              a.object("/b")->property(".geom/P")->slots.at(0).dataOffset);
    // flag, zeroF, no, empty, then P, indices, counts and bounds once for both meshes.
    EXPECT_EQ(a.sampleBlocks.size(), 8u);
    // Two copies of the positions alone would take 24000 bytes, so the whole file has to stay
    // below that.
    EXPECT_LT(a.fileSize, 2 * points.size() * sizeof(V3f));
}

TEST(Samples, StringsWideStringsAndShapes) {
    abctest::ScratchDir scratch;
    const std::string file = scratch.file("strings.abc");
    const std::vector<std::string> words{"ab", "", "cde"};
    const std::vector<int32_t> grid{1, 2, 3, 4, 5, 6};
    {
        OArchive archive(AbcOgawa::WriteArchive(), file);
        OCompoundProperty top = archive.getTop().getProperties();
        OStringArrayProperty(top, "words").set(StringArraySample(words));
        OStringArrayProperty(top, "none").set(StringArraySample(std::vector<std::string>()));
        OWstringProperty(top, "wide").set(L"h\u00e9");
        Dimensions dims;
        // Two dimensions of 2 and 3 describe the six values of grid, and their product has to
        // match the data behind the pointer.
        dims.setRank(2);
        dims[0] = 2;
        dims[1] = 3;
        OInt32ArrayProperty(top, "grid").set(Int32ArraySample(grid.data(), dims));
        // Takes just the first value of grid. An array property whose samples all have one element
        // is marked scalar-like and needs no stored dimensions.
        OInt32ArrayProperty(top, "single").set(Int32ArraySample(grid.data(), 1));
        OStringProperty(top, "unused");
    }
    const abcread::Archive a = ReadChecked(file);
    const abcread::Property& w = TopProp(a, "words");
    EXPECT_EQ(w.strings(0), words);
    // The key is the Murmur3 digest of the strings joined with a NUL after each: ab, NUL, NUL,
    // cde, NUL. hash_test.cpp lists the same eight bytes with this digest.
    EXPECT_EQ(w.sample(0).key, "a63e6611db437c7150812f817585909c");
    EXPECT_EQ(w.sample(0).dims, std::vector<uint64_t>{3});
    const abcread::Property& none = TopProp(a, "none");
    // An empty array writes no data block, so its offset is 0. Its dimensions are still kept and
    // say 0 elements, which tells it from a property without samples.
    EXPECT_EQ(none.sample(0).dataOffset, 0u);
    EXPECT_EQ(none.sample(0).dims, std::vector<uint64_t>{0});
    const abcread::Property& wide = TopProp(a, "wide");
    // This is the digest that hash_test.cpp gives for the three bytes 68 00 00. Three is the
    // number of characters with the terminator, while the sample has twelve bytes. Hashing all
    // twelve would give another key.
    EXPECT_EQ(wide.sample(0).key, "081d0f27959476a46efa3095554e9870");
    // Each wide character takes four bytes, lowest first, and a zero character ends the string.
    EXPECT_EQ(wide.sample(0).bytes, (std::vector<uint8_t>{0x68, 0, 0, 0, 0xe9, 0, 0, 0, 0, 0, 0, 0}));
    const abcread::Property& g = TopProp(a, "grid");
    EXPECT_EQ(g.sample(0).dims, (std::vector<uint64_t>{2, 3}));
    EXPECT_EQ(g.values<int32_t>(0), grid);
    EXPECT_FALSE(g.scalarLike);
    EXPECT_TRUE(TopProp(a, "single").scalarLike);
    EXPECT_FALSE(TopProp(a, "single").sample(0).hasDims);
    // A property that was made but not set still appears in the archive, with no samples and no
    // slots.
    EXPECT_EQ(TopProp(a, "unused").numSamples, 0u);
    EXPECT_TRUE(TopProp(a, "unused").slots.empty());
}

TEST(Samples, WideHeadersAndMetadataBeyondTheTable) {
    abctest::ScratchDir scratch;
    const std::string file = scratch.file("wide.abc");
    // With 300 characters the length no longer fits into one byte, so the header needs a wider
    // size field.
    const std::string longValue(300, 'x');
    {
        OArchive archive(AbcOgawa::WriteArchive(), file);
        OCompoundProperty top = archive.getTop().getProperties();
        OInt32Property many(top, "many");
        // 300 different values push the sample count past 255 as well, and sample 299 must still
        // be found below.
        for (int32_t i = 0; i < 300; ++i)
            many.set(i);
        MetaData big;
        big.set("big", longValue);
        OInt32Property(top, "bigmd", big).set(1);
        // More distinct metadata than the shared table has entries.
        for (int i = 0; i < 260; ++i) {
            MetaData md;
            md.set("k", std::to_string(i));
            OObject(archive.getTop(), "o" + std::to_string(i), md);
        }
    }
    const abcread::Archive a = ReadChecked(file);
    EXPECT_EQ(TopProp(a, "many").numSamples, 300u);
    EXPECT_EQ(TopProp(a, "many").values<int32_t>(299), std::vector<int32_t>{299});
    EXPECT_EQ(TopProp(a, "bigmd").metaDataMap.at("big"), longValue);
    // The first and the last of the 260 entries are checked, one from the start of the table and
    // one from beyond its capacity.
    EXPECT_EQ(a.object("/o0")->metaData, "k=0");
    EXPECT_EQ(a.object("/o259")->metaData, "k=259");
}
