// The utility shell: the module's entry points and class, its rollup page and the script primitives.

#include "export/realtimeprep/module_resources.h"
#include "export/realtimeprep/realtimeprep_shell.h"
#include "export/realtimeprep/tests/dialog_host.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/zkernel/plugapi.h"

#include <QFile>

#include <dlfcn.h>

using namespace realtimeprep_test;
namespace K = GameExportKey;

namespace {

class Shell : public DialogTest {
protected:
    // Clears the listener first, so the text returned is what this one script printed. A script
    // that fails is reported with its source, and the caller still gets whatever was printed up to
    // then.
    static std::string Run(const std::u16string& script) {
        the_listener.Clear();
        EXPECT_TRUE(ExecuteZarnScriptScript(script.c_str(), ZarnScript::ScriptSource::NonEmbedded))
            << WStr(script).ToUTF8();
        return the_listener.Text().ToUTF8();
    }
};

TEST_F(Shell, TheModuleListsOneUtilityClass) {
    void* module = dlopen(ZARN_PLUGIN_DIR "/realtimeprep.zqu", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    // The entry points are looked up by name in the loaded library, as a host would do it. The
    // assertion below has to come before the first call, since a name that is not exported gives a
    // null pointer.
    const auto classDesc = reinterpret_cast<LibClassDescFn>(dlsym(module, "LibClassDesc"));
    const auto number = reinterpret_cast<LibNumberClassesFn>(dlsym(module, "LibNumberClasses"));
    const auto version = reinterpret_cast<LibVersionFn>(dlsym(module, "LibVersion"));
    const auto defer = reinterpret_cast<CanAutoDeferFn>(dlsym(module, "CanAutoDefer"));
    const auto description = reinterpret_cast<LibDescriptionFn>(dlsym(module, "LibDescription"));
    ASSERT_TRUE(classDesc && number && version && defer && description);
    EXPECT_EQ(number(), 1);
    EXPECT_EQ(version(), 0x69784200UL);
    EXPECT_EQ(defer(), 0UL);
    EXPECT_NE(description(), nullptr);
    // With one class, 0 is the only valid index; its neighbours on both sides give null.
    EXPECT_EQ(classDesc(1), nullptr);
    EXPECT_EQ(classDesc(-1), nullptr);
    ASSERT_NE(classDesc(0), nullptr);
    EXPECT_EQ(classDesc(0), classDesc(0));
    // Its translation catalogues come and go with it.
    const QString german = QStringLiteral(":/__qzarn_translations/RealtimePrep_de-DE.qm");
    EXPECT_TRUE(QFile::exists(german));
    // dlclose returns 0 on success, but the library is unloaded only when no other handle to it is
    // open. The catalogue's disappearance is what shows that the module took its resources with
    // it.
    EXPECT_EQ(dlclose(module), 0);
    EXPECT_FALSE(QFile::exists(german));
}

TEST_F(Shell, TheClassMakesTheOneUtilityObject) {
    RealtimePrepClassDesc& desc = *RealtimePrepClassDesc::GetClassDescInstance();
    // The loading flag makes no difference: both calls give the same object, so a caller must not
    // treat the result as a fresh one of its own.
    EXPECT_EQ(desc.Create(FALSE), desc.Create(TRUE));
    EXPECT_EQ(desc.Create(FALSE), RealtimePrep::GetUtilityInstance());
    EXPECT_EQ(desc.IsPublic(), 1);
    // The class name comes from the string resources, while the two names after it are compared
    // with fixed text.
    EXPECT_EQ(WStr(desc.ClassName()), WStr(GetResourceString(realtimeprep::kClassNameText)));
    EXPECT_EQ(WStr(desc.NonLocalizedClassName()), WStr(u"Real-Time Exporter"));
    EXPECT_EQ(WStr(desc.InternalName()), WStr(u"RealTimeExporter"));
    EXPECT_EQ(desc.SuperClassID(), 0x1020UL);
    EXPECT_EQ(desc.ClassID(), Class_ID(0x89de90af, 0x8fb4346e));
    EXPECT_EQ(desc.HInstance(), realtimeprep::ModuleHandle());
    EXPECT_NE(desc.Category(), nullptr);
}

TEST_F(Shell, TheRollupPageButtonOpensTheDialog) {
    Interface* core = GetCOREInterface();
    ZarnSDK::RollupPanel& panel = core->GetRollupPanel();
    // Opening the utility is what adds the page, so the window handle used below exists only from
    // here until the panel closes.
    ASSERT_TRUE(core->GetUtilityPanel().Open(RealtimePrepClassDesc::GetClassDescInstance()));
    RealtimePrep& utility = *RealtimePrep::GetUtilityInstance();
    const auto* page = panel.Find(utility.rollupPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title, WStr(GetResourceString(realtimeprep::kRollupTitleText)));
    EXPECT_EQ(page->category, 4000);

    // Another command, and the mouse, open nothing; the mouse goes on to the panel.
    EXPECT_EQ(RollupDlgProc(page->hwnd, WM_COMMAND, MAKEWPARAM(1016, BN_CLICKED), 0), 1);
    // The count is taken just before the message, so the check sees this one click being passed
    // on, whatever the panel received earlier.
    const int mouse = panel.MouseMessages();
    EXPECT_EQ(RollupDlgProc(page->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0), 1);
    EXPECT_EQ(panel.MouseMessages(), mouse + 1);
    EXPECT_EQ(RollupDlgProc(page->hwnd, WM_CLOSE, 0, 0), 0);
    // This has to be checked before the press below, which is the first step that may create the
    // dialog.
    EXPECT_EQ(RealtimePrepDialog::Instance(), nullptr);

    EXPECT_TRUE(panel.Press(page->hwnd, 1015));
    EXPECT_TRUE(RealtimePrepDialog::IsShown());
    core->GetUtilityPanel().Close();
    // The page pointer is cleared on closing. Whoever opens the panel again must fetch the page
    // anew and not keep the old one.
    EXPECT_EQ(utility.rollupPage(), nullptr);
    EXPECT_TRUE(panel.Pages().empty());
    EXPECT_TRUE(RealtimePrepDialog::IsShown()) << "the dialog outlives the panel";

    // A person's answer presses the page's button once it shows.
    RealtimePrepDialog::HideDialog();
    Queue(u"Real-Time Export Utility: click 1015");
    ASSERT_TRUE(core->GetUtilityPanel().Open(RealtimePrepClassDesc::GetClassDescInstance()));
    EXPECT_EQ(panel.AnswerPages(), 1);
    EXPECT_TRUE(RealtimePrepDialog::IsShown());
    core->GetUtilityPanel().Close();
}

TEST_F(Shell, ShownFollowsOpenAndHide) {
    // Hiding reports true even when there is nothing to hide.
    EXPECT_EQ(Run(u"print (RealtimePrepShown()); print (RealtimePrepHideDialog())"), "false\ntrue\n");
    EXPECT_EQ(RealtimePrepDialog::Instance(), nullptr) << "hiding makes no dialog";
    EXPECT_EQ(Run(u"print (RealtimePrepOpenDialog()); print (RealtimePrepShown()); RealtimePrepHideDialog(); "
                  u"print (RealtimePrepShown())"),
              "true\ntrue\nfalse\n");
    // Another argument count only opens it.
    EXPECT_EQ(Run(u"print (RealtimePrepOpenDialog \"/out/x.glb\"); print (RealtimePrepShown())"),
              "true\ntrue\n");
}

TEST_F(Shell, OpeningWithAPathFillsTheGltfPreset) {
    // The fixture sets this option to true. Turning it off gives the check at the end of each
    // round a value that can be told apart from the default.
    QVX_GLTF_ExportOptions::GetInstance().SetShellMaterialUseBakedMtl(false);
    const std::string folder = (root / "out dir").string();
    // The extension decides about embedding, whatever its case: .GLB embeds and .gltf does not. It
    // is also taken out of the middle of a name, so my.gltf.take.glb leaves my.take. The second
    // argument gives selection type 1 only when it is true.
    const struct {
        std::string path;
        const char16_t* selected;
        std::string filename;
        bool embed;
        int selectionType;
    } cases[] = {
        {folder + "/scene.GLB", u"true", "scene", true, 1},
        {folder + "/scene.gltf", u"false", "scene", false, 0},
        {folder + "/my.gltf.take.glb", u"false", "my.take", true, 0},
        {folder + "/quote \"a\".glb", u"#yes", "quote \"a\"", true, 0}, // not a Boolean: not selected only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The path goes in as an escaped script literal; otherwise the quotes in the last row
        // would end the string early.
        EXPECT_EQ(Run(u"print (RealtimePrepOpenDialog " +
                      ZarnScript::StringLiteral(WStr::FromUTF8(c.path)).str() + u" " + c.selected + u")"),
                  "true\n");
        // The rounds share one controller and dialog. Each must end on the glTF preset at index 1
        // and replace all that the round before stored there.
        EXPECT_EQ(GameExportController::GetInstance()->GetCurrentPresetIndex(), 1);
        EXPECT_EQ(Ui().fileFormatUI->currentIndex(), 1);
        const GameExportPreset& preset = Current();
        EXPECT_EQ(preset.GetPath().ToUTF8(), folder);
        EXPECT_EQ(preset.GetFilename().ToUTF8(), c.filename);
        EXPECT_EQ(preset.GetInt(K::ModelExportFormat), 1);
        EXPECT_EQ(preset.GetBool(K::EmbedTextures), c.embed);
        EXPECT_EQ(preset.GetInt(K::SelectionType), c.selectionType);
        EXPECT_FALSE(preset.GetBool(K::UseBakedMaterials));
        // The controls show what was stored.
        EXPECT_EQ(Ui().fileNameUI->text().toStdString(), c.filename);
        EXPECT_EQ(Ui().embedTexturesUI->isChecked(), c.embed);
    }
}

} // namespace
