/*
 * Checks the names used in material documents, and the texture files copied next to them. The
 * first tests cover plain functions: the next candidate for a taken name, the clean-up of names
 * for MaterialX, and unique node names. The TextureCopies tests begin a document in a scratch
 * folder, pass image paths to CopyTextureToMaterialFolder and compare the returned names with the
 * files on disk. Those copies are remembered in shared state, which the fixture clears around each
 * test.
 */
#include "scratch_folder.h"

#include "export/sceneship/materials/document_names.h"
#include "export/sceneship/materials/translation_state.h"
#include "export/sceneship/unique_names.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace sceneship;

TEST(CandidateNames, TrailingNumbersCountUp) {
    // Only digits after an underscore count as a number, so Box01 gets a new suffix. Leading zeros
    // keep the width, as from 009 to 010, and the number grows when it has to, as from 0999 to
    // 1000. The largest number is 4294967295, the 32-bit unsigned limit; from there on the count
    // restarts at a plain 0. Twenty digits with a small value are still counted, padding included.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"Box", u"Box_1"},
        {u"Box_1", u"Box_2"},
        {u"Box_9", u"Box_10"},
        {u"Box_09", u"Box_10"},
        {u"Box_009", u"Box_010"},
        {u"Box_099", u"Box_100"},
        {u"Box_0", u"Box_1"},
        {u"Box_00", u"Box_01"},
        {u"Box01", u"Box01_1"},
        {u"123", u"123_1"},
        {u"", u"_1"},
        {u"Box_", u"Box__1"},
        {u"Item_0099", u"Item_0100"},
        {u"Item_0999", u"Item_1000"},
        {u"_5", u"_6"},
        {u"a_99999999999", u"a_0"},
        {u"a_4294967295", u"a_0"},
        {u"a_4294967294", u"a_4294967295"},
        {u"a_00000000000000000001", u"a_00000000000000000002"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(NextCandidateName(WStr(in)), WStr(out)) << WStr(in).ToUTF8();
}

TEST(MaterialXNames, InvalidCharactersAndShortNames) {
    // Invalid characters are replaced byte by byte, so the two UTF-8 bytes of one umlaut give two
    // underscores. A result of one character or with a leading digit then gets M_ in front: a
    // single space becomes an underscore and then M__. The fallback is used for an empty name.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"", "krvlMat", "krvlMat"},  {"W", "f", "M_W"},           {" ", "f", "M__"},
        {"9lives", "f", "M_9lives"}, {"my wood", "f", "my_wood"}, {"Wood", "f", "Wood"},
        {"_a", "f", "_a"},           {":a", "f", ":a"},           {"Str\xC3\xB6h", "f", "Str__h"},
        {"\xC3\xB6", "f", "__"},     {"a.b-c", "f", "a_b_c"},
    };
    for (auto [name, fallback, out] : cases)
        EXPECT_EQ(MakeMaterialXName(name, fallback), out) << name;
}

TEST(MaterialXNames, NamedNodesAreUniqueInTheDocument) {
    MaterialX::DocumentPtr doc = MaterialX::createDocument();
    EXPECT_EQ(AddNamedNode(doc, "tiledimage", "Map", "color3")->getName(), "Map");
    // The type does not set nodes apart: a float node collides with a color3 node of the same
    // name. The numbers start at 2 and follow without an underscore.
    EXPECT_EQ(AddNamedNode(doc, "tiledimage", "Map", "float")->getName(), "Map2");
    EXPECT_EQ(AddNamedNode(doc, "tiledimage", "Map", "float")->getName(), "Map3");
    MaterialX::NodePtr unnamed = AddNamedNode(doc, "heighttonormal", "", "vector3");
    // A node without a name gets one generated from the word node, whatever its category.
    EXPECT_EQ(unnamed->getName(), "node1");
    EXPECT_EQ(unnamed->getCategory(), "heighttonormal");
    EXPECT_EQ(unnamed->getType(), "vector3");
    EXPECT_EQ(AddNamedNode(doc, "standard_surface", "my wood_surface", "surfaceshader")->getName(),
              "my_wood_surface");
}

class TextureCopies : public ::testing::Test {
protected:
    void SetUp() override {
        // The memory of copied textures outlives a single test, so it is emptied before the
        // document begins and again at the end.
        ClearCopiedTextures();
        // Sets the folder that receives the copies, so it has to come before the first copy. The
        // document file itself is not written here.
        BeginMaterialDocument(documents.file("Mat.mtlx"));
    }
    void TearDown() override { ClearCopiedTextures(); }

    // The path is both input and output: a successful copy replaces it with the bare file name in
    // the document folder, a failed one leaves it as it was.
    std::string copy(const QString& source) {
        std::string path = source.toStdString();
        CopyTextureToMaterialFolder(path);
        return path;
    }

    ScratchFolder sources{"src"};
    ScratchFolder documents{"doc"};
};

TEST_F(TextureCopies, EachSourceIsCopiedOnceUnderAFreeName) {
    const QString a = sources.write("a/Wood Grain.PNG", "A");
    const QString b = sources.write("b/Wood Grain.PNG", "B");
    EXPECT_EQ(copy(a), "Wood_Grain.PNG");
    EXPECT_EQ(copy(b), "Wood_Grain_1.PNG");
    // Asking again for the first source returns its earlier name and adds no file. The source is
    // recognised by its full path, since both files are called Wood Grain.PNG.
    EXPECT_EQ(copy(a), "Wood_Grain.PNG");
    EXPECT_EQ(copy(b), "Wood_Grain_1.PNG");
    EXPECT_EQ(documents.read("Wood_Grain.PNG"), "A");
    EXPECT_EQ(documents.read("Wood_Grain_1.PNG"), "B");
    EXPECT_EQ(TranslationState().TranslationReport, "");

    // Names of other shapes.
    EXPECT_EQ(copy(sources.write(".png", "C")), "krvlBmp.png");
    // A file without an extension still gets the separating dot.
    EXPECT_EQ(copy(sources.write("noext", "D")), "noext.");
    EXPECT_EQ(copy(sources.write("1st.tga", "E")), "M_1st.tga");
    // Only the last dot starts the extension; the one before it is an invalid character and
    // becomes an underscore.
    EXPECT_EQ(copy(sources.write("x.tar.gz", "F")), "x_tar.gz");
    // Eight calls leave six files, because two of them were repeats. Sets are compared, so the
    // listing order does not matter.
    const QStringList entries = documents.entries();
    EXPECT_EQ(QSet<QString>(entries.begin(), entries.end()),
              (QSet<QString>{"M_1st.tga", "Wood_Grain.PNG", "Wood_Grain_1.PNG", "krvlBmp.png", "noext.",
                             "x_tar.gz"}));
}

TEST_F(TextureCopies, LetterCaseTellsFilesApart) {
    // Both files have to exist side by side, so this test needs a file system that tells letter
    // case apart.
    const QString upper = sources.write("Tex.png", "upper");
    const QString lower = sources.write("tex.png", "lower");
    EXPECT_EQ(copy(upper), "Tex.png");
    EXPECT_EQ(copy(lower), "tex.png");
    EXPECT_EQ(documents.read("Tex.png"), "upper");
    EXPECT_EQ(documents.read("tex.png"), "lower");
}

TEST_F(TextureCopies, CopiesNeverReplaceFilesAlreadyThere) {
    // This file is on disk but was not copied by this run, so a free name has to be looked for in
    // the folder as well as among the remembered copies.
    documents.write("Wood.png", "old export");
    const QString source = sources.write("Wood.png", "new");
    EXPECT_EQ(copy(source), "Wood_1.png");
    EXPECT_EQ(documents.read("Wood.png"), "old export");
    EXPECT_EQ(documents.read("Wood_1.png"), "new");
}

TEST_F(TextureCopies, FailedCopiesAreReportedAndNotRemembered) {
    const QString missing = sources.file("gone.png");
    // The full source path comes back unchanged, and the failure goes into the report.
    EXPECT_EQ(copy(missing), missing.toStdString());
    EXPECT_EQ(TranslationState().TranslationReport, "Texture copy failed: " + missing.toStdString() + "\n");
    EXPECT_FALSE(QFileInfo::exists(documents.file("gone.png")));
    // Once the image exists, the next reference copies it.
    sources.write("gone.png", "back");
    // Had the failure been remembered, this call would return the full path again.
    EXPECT_EQ(copy(missing), "gone.png");
    EXPECT_EQ(documents.read("gone.png"), "back");
}
