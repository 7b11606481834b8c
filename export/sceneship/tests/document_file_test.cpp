/*
 * Saves small material documents built in memory with SaveMaterialDocument, then compares the
 * files left in a scratch folder and the text gathered in the translation report. The report lives
 * in TranslationState(), outside the fixture, so it is emptied before each test and again between
 * two saves within one test. The cases are a clean save, a final path that cannot be written, and
 * a document that fails validation.
 */
#include "scratch_folder.h"

#include "export/sceneship/materials/document_file.h"
#include "export/sceneship/materials/translation_state.h"

#include <MaterialXFormat/XmlIo.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace sceneship;
namespace mx = MaterialX;

namespace {

// importLibrary marks ND_x with the library's source URI, while M and M_surface have none; that
// mark tells the imported definition from the document's own nodes.
mx::DocumentPtr documentWithLibraryElement() {
    mx::DocumentPtr library = mx::createDocument();
    library->setSourceUri("/somewhere/defs.mtlx");
    library->addNodeDef("ND_x", "float", "x");
    mx::DocumentPtr doc = mx::createDocument();
    doc->importLibrary(library);
    mx::NodePtr mat = doc->addNode("surfacematerial", "M", "material");
    mat->setConnectedNode("surfaceshader", doc->addNode("standard_surface", "M_surface", "surfaceshader"));
    return doc;
}

} // namespace

class DocumentFile : public ::testing::Test {
protected:
    void SetUp() override { TranslationState().TranslationReport.clear(); }
    const std::string& report() const { return TranslationState().TranslationReport; }
    ScratchFolder folder;
};

TEST_F(DocumentFile, FinalFileStandsAloneAndTheTemporaryFileGoes) {
    const QString path = folder.file("M.mtlx");
    EXPECT_TRUE(SaveMaterialDocument(documentWithLibraryElement(), path));
    EXPECT_EQ(report(), "");
    // The list must match exactly, so a leftover M.mtlx.tmp would fail here.
    EXPECT_EQ(folder.entries(), QStringList{"M.mtlx"});
    const QByteArray text = folder.read("M.mtlx");
    EXPECT_FALSE(text.contains("<xi:include")) << text.toStdString();
    EXPECT_FALSE(text.contains("ND_x"));
    EXPECT_TRUE(text.contains("<standard_surface name=\"M_surface\" type=\"surfaceshader\" />"));
    // The result is 0 only when xmllint could be run and found the file well formed.
    EXPECT_EQ(std::system(("xmllint --noout '" + path.toStdString() + "'").c_str()), 0);

    mx::DocumentPtr back = mx::createDocument();
    mx::readFromXmlFile(back, path.toStdString());
    EXPECT_TRUE(back->getNode("M"));
    EXPECT_FALSE(back->getNodeDef("ND_x"));
}

TEST_F(DocumentFile, UnwritableFinalFileIsReportedAndTheTemporaryFileStays) {
    // The temporary file can still be written beside that folder; only the last step fails, so the
    // report names the final path.
    QDir().mkpath(folder.file("M.mtlx")); // a folder where the file should go
    EXPECT_FALSE(SaveMaterialDocument(documentWithLibraryElement(), folder.file("M.mtlx")));
    EXPECT_EQ(report(), "Cannot write material document: " + folder.file("M.mtlx").toStdString() + "\n");
    EXPECT_TRUE(QFileInfo::exists(folder.file("M.mtlx.tmp")));

    TranslationState().TranslationReport.clear();
    EXPECT_FALSE(SaveMaterialDocument(documentWithLibraryElement(), folder.file("absent/M.mtlx")));
    // With position 0, rfind matches only at the start, so this tests a prefix and leaves the rest
    // of the message open.
    EXPECT_EQ(report().rfind("Cannot write material document: Failed to open file for writing: ", 0), 0u)
        << report();
}

TEST_F(DocumentFile, InvalidDocumentIsWrittenButReported) {
    mx::DocumentPtr doc = documentWithLibraryElement();
    // setValueString stores the text as it is, so four numbers in a float input come to light only
    // in validation.
    doc->getNode("M_surface")->addInput("base", "float")->setValueString("0.5, 0.5, 0.5, 1");
    EXPECT_FALSE(SaveMaterialDocument(doc, folder.file("M.mtlx")));
    EXPECT_EQ(report(), "Validation failed:\nInvalid value: <input name=\"base\" type=\"float\" value=\"0.5, "
                        "0.5, 0.5, 1\">\n");
    // A false result therefore does not mean that no file was written.
    EXPECT_TRUE(QFileInfo::exists(folder.file("M.mtlx")));
}
