/*
 * Checks the plug-in from outside: the library entry points, the class descriptors they hand out
 * and the exporters these create, then path completion, the dialog command and the translated
 * titles. In the dialog test a script primitive stands in for the dialog and records its arguments
 * in g_dialogCalls, so a path is followed from DoExport through the script interpreter to the
 * values that arrive. That vector is shared, so each case clears it before exporting.
 */
#include "export/sceneship/exporters.h"
#include "export/sceneship/module.h"
#include "export/sceneship/module_translations.h"
#include "export/sceneship/tests/export_host.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/zkernel/plugapi.h"

#include <QTranslator>

using namespace sceneship;
using namespace sceneship_test;

// Declared here so that the tests can call the entry points directly; the signatures have to match
// the definitions they link to.
ZARN_PLUGIN_ENTRY const MCHAR* LibDescription();
ZARN_PLUGIN_ENTRY int LibNumberClasses();
ZARN_PLUGIN_ENTRY ClassDesc* LibClassDesc(int i);
ZARN_PLUGIN_ENTRY ULONG LibVersion();
ZARN_PLUGIN_ENTRY ULONG CanAutoDefer();

namespace {

TEST(ExportModule, OffersTheTwoExporters) {
    EXPECT_EQ(LibNumberClasses(), 2);
    EXPECT_EQ(LibClassDesc(0), &IgesExportClassDesc());
    EXPECT_EQ(LibClassDesc(1), &GltfExportClassDesc());
    // The valid indices are 0 and 1. The first one past the end and a negative one both give null,
    // so neither may reach into a list unchecked.
    EXPECT_EQ(LibClassDesc(2), nullptr);
    EXPECT_EQ(LibClassDesc(-1), nullptr);
    EXPECT_EQ(LibVersion(), 0x69784200u);
    EXPECT_EQ(CanAutoDefer(), 1u);
    ASSERT_NE(LibDescription(), nullptr);
    EXPECT_NE(GetString(kAuthorText), nullptr);
    // An unknown id gives null, not an empty string.
    EXPECT_EQ(GetString(999), nullptr);

    const struct {
        ClassDesc* desc;
        const MCHAR* className;
        const MCHAR* internalName;
        Class_ID id;
        const MCHAR* extensions[2];
    } cases[] = {
        {&GltfExportClassDesc(),
         u"GLTF Export",
         u"GLTF_Export",
         Class_ID(0x4bf358a0, 0x3ccd2797),
         {u"glb", u"gltf"}},
        {&IgesExportClassDesc(),
         u"IGES Export",
         u"IGES_Export",
         Class_ID(0x3bc95280, 0x276a41f1),
         {u"igs", u"iges"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WStr(c.className).ToUTF8());
        EXPECT_TRUE(c.desc->IsPublic());
        // Both sides are wrapped in WStr to compare the text; two bare MCHAR pointers would be
        // compared by address.
        EXPECT_EQ(WStr(c.desc->NonLocalizedClassName()), WStr(c.className));
        EXPECT_EQ(WStr(c.desc->InternalName()), WStr(c.internalName));
        EXPECT_EQ(c.desc->SuperClassID(), SCENE_EXPORT_CLASS_ID);
        EXPECT_EQ(c.desc->ClassID(), c.id);
        EXPECT_NE(c.desc->Category(), nullptr);
        // The cast relies on the superclass id checked above. The unique_ptr deletes the exporter
        // at the end of the round.
        std::unique_ptr<SceneExport> exporter(static_cast<SceneExport*>(c.desc->Create(FALSE)));
        ASSERT_TRUE(exporter);
        EXPECT_EQ(exporter->ExtCount(), 2);
        EXPECT_EQ(WStr(exporter->Ext(0)), WStr(c.extensions[0]));
        EXPECT_EQ(WStr(exporter->Ext(1)), WStr(c.extensions[1]));
        EXPECT_EQ(exporter->Ext(2), nullptr);
        EXPECT_EQ(exporter->Version(), 100u);
        EXPECT_EQ(WStr(exporter->CopyrightMessage()), WStr());
        // Only the selection option, only for the two extensions.
        const struct {
            // Index as Ext() takes it: 0 and 1 exist, 2 and -1 lie outside on either side.
            int ext;
            // The value has to be exactly 1. Both 0 and 3 are refused, though 3 contains the bit
            // of 1, so testing that bit alone would not do.
            DWORD options;
            BOOL supported;
        } options[] = {{0, 1, TRUE},  {1, 1, TRUE},   {0, 0, FALSE},
                       {2, 1, FALSE}, {-1, 1, FALSE}, {0, 3, FALSE}};
        for (const auto& o : options)
            EXPECT_EQ(exporter->SupportsOptions(o.ext, o.options), o.supported) << o.ext << " " << o.options;
    }
}

// Only the part after the last slash decides, and whatever extension it has is kept, even a
// foreign one: "/out/scene.v2" stays as it is, and ".GLTF" keeps its capitals.
TEST(ExportModule, AFileNameWithoutExtensionGetsTheExportersFirst) {
    const struct {
        const MCHAR* path;
        const MCHAR* glb;
    } cases[] = {
        {u"/out/scene", u"/out/scene.glb"},
        {u"/out.d/scene", u"/out.d/scene.glb"}, // a dot in a folder name is not an extension
        {u"/out/scene.GLTF", u"/out/scene.GLTF"},
        {u"/out/scene.v2", u"/out/scene.v2"},
        {u"scene", u"scene.glb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithDefaultExtension(c.path, u"glb"), WStr(c.glb)) << WStr(c.path).ToUTF8();
    EXPECT_EQ(WithDefaultExtension(u"/out/scene", u"igs"), WStr(u"/out/scene.igs"));
}

// Global because RecordDialog is a plain function without captures and has nowhere else to leave
// what it received.
std::vector<WStr> g_dialogCalls;
// Joins the formatted arguments with "|", so a path and a flag become "/out/scene.glb"|false,
// quotes included. A string that ended too early would show up here as different text or as
// further arguments. Returning true lets DoExport report success.
Value* RecordDialog(Value** args, int count) {
    WStr call;
    for (int i = 0; i < count; ++i)
        call += (i ? u"|" : u"") + WStr(args[i]->Format());
    g_dialogCalls.push_back(call);
    return &true_value;
}

TEST(ExportModule, WithPromptsTheGltfExporterOpensTheDialogWithTheEscapedPath) {
    EnsureApplication();
    std::unique_ptr<SceneExport> exporter(static_cast<SceneExport*>(GltfExportClassDesc().Create(FALSE)));
    Interface* core = GetCOREInterface();
    {
        // Lives only in this inner scope. The export after the closing brace depends on the name
        // being gone again.
        Primitive dialog(u"RealtimePrepOpenDialog", RecordDialog);
        const struct {
            const MCHAR* name;
            // 1 reaches the dialog as true, 0 as false.
            DWORD options;
            // The command text before the interpreter parses it; inner quotes carry a backslash.
            const MCHAR* command;
            const MCHAR* received; // the arguments as the dialog got them
        } cases[] = {
            {u"/out/scene.glb", 1, u"RealtimePrepOpenDialog \"/out/scene.glb\" true",
             u"\"/out/scene.glb\"|true"},
            {u"/out/scene", 0, u"RealtimePrepOpenDialog \"/out/scene.glb\" false",
             u"\"/out/scene.glb\"|false"},
            // Text that would end a verbatim string and run a command stays inside the string.
            {u"/out/a\" ; exportFile @\"/tmp/x.glb", 0,
             u"RealtimePrepOpenDialog \"/out/a\\\" ; exportFile @\\\"/tmp/x.glb\" false",
             u"\"/out/a\\\" ; exportFile @\\\"/tmp/x.glb\"|false"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(WStr(c.name).ToUTF8());
            // Checked apart from the export, so that wrong text can be told from a wrong call.
            // DoExport below gets the bare name and has to add the extension itself: "/out/scene"
            // arrives as "/out/scene.glb".
            EXPECT_EQ(ExportDialogCommand(WithDefaultExtension(c.name, u"glb"), c.options), WStr(c.command));
            // Without this the count below would include the calls of earlier cases.
            g_dialogCalls.clear();
            EXPECT_EQ(exporter->DoExport(c.name, nullptr, core, FALSE, c.options), 1);
            // Fatal, since the next line reads element 0.
            ASSERT_EQ(g_dialogCalls.size(), 1u);
            EXPECT_EQ(g_dialogCalls[0], WStr(c.received));
        }
    }
    // Without the dialog's primitive the command fails and so does the export.
    EXPECT_EQ(exporter->DoExport(u"/out/scene.glb", nullptr, core, FALSE, 0), 0);
}

TEST(ExportModule, TheProgressTitleIsTranslatedForEachCatalogue) {
    EnsureApplication();
    const struct {
        const char* language;
        // UTF-8, which is also what toStdString() returns.
        const char* title;
    } cases[] = {
        {"fr-FR", "Exportation au format glTF"},
        {"de-DE", "glTF-Export"},
        {"pt-BR", "Exportação de glTF"},
        {"ja-JP", "glTF 書き出し"},
        {"ko-KR", "glTF 내보내기"},
        {"zh-CN", "glTF 导出"},
    };
    ZarnSDK::QzarnTranslationLoader loader(QStringLiteral("sceneship"));
    for (const auto& c : cases) {
        // A new translator for each language, asked directly and not installed, so no catalogue
        // can answer for another. Context and source text together form the lookup key and must
        // match the catalogue exactly.
        QTranslator translator;
        ASSERT_TRUE(translator.load(loader.CataloguePath(QString::fromLatin1(c.language)))) << c.language;
        EXPECT_EQ(translator.translate("QVXCommuChannel", "glTF export").toStdString(), c.title);
    }
    EXPECT_FALSE(loader.Install(QStringLiteral("xx-XX"))); // no catalogue: texts stay as written
    EXPECT_EQ(Translate("QVXCommuChannel", "glTF export").toStdString(), "glTF export");
}

} // namespace
