/*
 * Checks that names handed out for export stay unique within one generator. UniqueNameGenerator
 * remembers what it has given and moves on to the next candidate when a name is taken;
 * MaterialObjectNameGenerator adds prefixes on top, with one pool for objects and materials. The
 * result depends on the order of the requests, so each case starts with a new generator.
 */
#include "export/sceneship/name_generators.h"

#include "export/sceneship/unique_names.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_set>

using namespace sceneship;

namespace {

// Sends the requests in order to the same generator, so each answer depends on those before it.
std::vector<std::string> Unique(UniqueNameGenerator& names, const std::vector<std::string>& asked) {
    std::vector<std::string> given;
    for (const auto& name : asked)
        given.push_back(names.MakeUnique(WStr::FromUTF8(name)).ToUTF8());
    return given;
}

TEST(UniqueNames, TakenNamesCountUp) {
    // A name given out as a candidate is taken like any other. In the mixed case the second Box
    // receives Box_1, so the later request for Box_1 passes the taken Box_2 and Box_3 and ends at
    // Box_4.
    const struct {
        std::vector<std::string> asked;
        std::vector<std::string> given;
    } cases[] = {
        {{"Box", "Box", "Box", "Box", "Box", "Box", "Box", "Box", "Box", "Box", "Box"},
         {"Box", "Box_1", "Box_2", "Box_3", "Box_4", "Box_5", "Box_6", "Box_7", "Box_8", "Box_9", "Box_10"}},
        {{"Box_1", "Box", "Box"}, {"Box_1", "Box", "Box_2"}},
        {{"Item_0099", "Item_0099"}, {"Item_0099", "Item_0100"}},
        {{"Item_0999", "Item_0999"}, {"Item_0999", "Item_1000"}},
        {{"a_99999999999", "a_99999999999"}, {"a_99999999999", "a_0"}},
        {{"Box", "box"}, {"Box", "box"}},
        {{"Box", "Box", "Box_2", "Box", "Box_1", "Box"},
         {"Box", "Box_1", "Box_2", "Box_3", "Box_4", "Box_5"}},
        {{"", ""}, {"", "_1"}},
    };
    for (const auto& c : cases) {
        UniqueNameGenerator names;
        EXPECT_EQ(Unique(names, c.asked), c.given);
        EXPECT_TRUE(names.Contains(WStr::FromUTF8(c.given.back())));
    }
}

// Requests that cross each other's candidate chains get what trying candidate after candidate gives.
TEST(UniqueNames, RepeatedRequestsGoOnWhereTheirChainStopped) {
    // The words are chosen so that their chains meet: Box counts up into Box_1, Box_09 into
    // Box_10, and the empty name into _1.
    const std::vector<std::u16string> words = {u"Box",    u"Box_1",   u"Box_3", u"Box_09", u"Box_9",
                                               u"Box_10", u"Box_1_1", u"",      u"_1",     u"Box_0"};
    // The fixed seed repeats the same requests in every run, so a failing request number can be
    // reproduced.
    std::mt19937 rng(7);
    UniqueNameGenerator names;
    std::unordered_set<std::u16string> taken;
    for (int i = 0; i < 3000; ++i) {
        const WStr asked(words[rng() % words.size()]);
        WStr expected = asked;
        // The plain reference: walk from the asked name until a free one turns up. The generator
        // may take a shortcut but has to arrive at the same name.
        while (taken.count(expected.str()))
            expected = NextCandidateName(expected);
        taken.insert(expected.str());
        ASSERT_EQ(names.MakeUnique(asked), expected) << "request " << i << ": " << asked.ToUTF8();
    }
}

TEST(UniqueNames, ObjectKeysAndMaterialsShareOnePoolAndArePrefixedFirst) {
    MaterialObjectNameGenerator names;
    EXPECT_EQ(names.MaterialName(u"Box001", false), WStr(u"Box001"));
    // The material already holds Box001, so the object gets its prefix first and a counter only
    // when the prefixed name is taken as well.
    EXPECT_EQ(names.ObjectName(u"Box001"), WStr(u"Obj_Box001"));
    EXPECT_EQ(names.ObjectName(u"Box001"), WStr(u"Obj_Box001_1"));
    EXPECT_EQ(names.ObjectName(u"Box"), WStr(u"Box"));
    EXPECT_EQ(names.ObjectName(u"Box"), WStr(u"Obj_Box"));
    // The name Box was taken by an object, and the material has to avoid it too.
    EXPECT_EQ(names.MaterialName(u"Box", false), WStr(u"krvlMatBox"));
    for (const MCHAR* expected : {u"Wood", u"krvlMatWood", u"krvlMatWood_1"})
        EXPECT_EQ(names.MaterialName(u"Wood", true), WStr(expected));
}

TEST(UniqueNames, DocumentMaterialNamesAreValidForTheDocumentLibrary) {
    // For a document, an empty name becomes the bare prefix, a leading digit gets M_ in front and
    // a space turns into an underscore.
    const struct {
        const MCHAR* name;
        const MCHAR* given;
    } cases[] = {
        {u"", u"krvlMat"},
        {u"2Sided", u"M_2Sided"},
        {u"Red Paint", u"Red_Paint"},
    };
    for (const auto& c : cases) {
        MaterialObjectNameGenerator names;
        EXPECT_EQ(names.MaterialName(c.name, true), WStr(c.given)) << WStr(c.name).ToUTF8();
        // Without the document flag the same names pass unchanged, even the empty one. A second
        // generator keeps the names given above out of this check.
        MaterialObjectNameGenerator plain;
        EXPECT_EQ(plain.MaterialName(c.name, false), WStr(c.name)) << WStr(c.name).ToUTF8();
    }
}

} // namespace
