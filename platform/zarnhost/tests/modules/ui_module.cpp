// A plug-in module for the host's user-interface tests: script functions that show a modal dialog, a
// non-modal dialog, a message box and file and folder choosers; a utility with two rollup pages; and a
// command mode. Everything it sees goes to the script listener, so that a test can follow it.

#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/ZarnQtBridge/zarnqtbridge.h"
#include "platform/zkernel/classdesc.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/notify.h"
#include "platform/zkernel/plugapi.h"
#include "platform/zresources/resources.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Adds the line end itself, so each call makes one whole line in the listener.
void Say(const QString& text) {
    the_listener.puts(WStr(text.toStdU16String()) + u"\n");
}

// Finds the module from the address of Say, a function that lives in it, so no handle has to be
// passed in by the host. The static keeps the result after the first call. The same handle is used
// to register the dialogs, to add the pages and to unregister, and these must agree.
HINSTANCE Module() {
    static const HINSTANCE module = ZarnSDK::ModuleHandleOf(reinterpret_cast<const void*>(&Say));
    return module;
}

// --- Dialogs ---

Value* ShowModal(Value**, int) {
    // The dialog lives on the stack and owns its widgets and layout, so they are freed on either
    // return.
    QDialog dialog(GetCOREInterface()->GetZarnMainWindow());
    dialog.setObjectName("uiTestDialog");
    dialog.setWindowTitle("UI Test");
    auto* layout = new QVBoxLayout(&dialog);
    auto* name = new QLineEdit(&dialog);
    name->setObjectName("nameEdit");
    auto* fast = new QCheckBox("Fast", &dialog);
    fast->setObjectName("fastBox");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(name);
    layout->addWidget(fast);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // exec runs its own event loop and returns when the dialog is finished. Cancel, Escape and
    // closing the window all end in a result other than Accepted, so they give the same line and
    // false.
    if (dialog.exec() != QDialog::Accepted) {
        Say("modal: cancelled");
        return &false_value;
    }
    // Where the dialog was shown: "offscreen", or a display's platform with --gui.
    Say(QStringLiteral("modal: accepted name=%1 fast=%2 on %3 as a window: %4")
            .arg(name->text(), fast->isChecked() ? "true" : "false", QGuiApplication::platformName(),
                 dialog.windowHandle() ? "yes" : "no"));
    return &true_value;
}

QPointer<QDialog> g_panel; // the host destroys it before it unloads the module

// Builds the panel on the first call and shows the same one afterwards. Closing it merely hides
// it, so text in the note field is still there next time. If the dialog is destroyed, the QPointer
// turns null by itself and the next call builds a new one.
Value* ShowModeless(Value**, int) {
    if (!g_panel) {
        g_panel = new QDialog;
        g_panel->setObjectName("uiTestPanel");
        g_panel->setWindowTitle("UI Test Panel");
        auto* layout = new QVBoxLayout(g_panel);
        auto* note = new QLineEdit(g_panel);
        note->setObjectName("noteEdit");
        auto* apply = new QPushButton("Apply", g_panel);
        apply->setObjectName("applyButton");
        layout->addWidget(note);
        layout->addWidget(apply);
        // Capturing the plain pointer works because note and apply are both children of the panel
        // and go away with it.
        QObject::connect(apply, &QPushButton::clicked, [note] { Say("panel: applied " + note->text()); });
        // Reports the dialog's result code: closing the panel by Escape or its window button
        // rejects it, which gives "panel: closed with 0".
        QObject::connect(g_panel, &QDialog::finished,
                         [](int result) { Say(QStringLiteral("panel: closed with %1").arg(result)); });
        QtHelpers::AttachQWidgetToZarn(g_panel);
    }
    // Unlike exec, show returns at once, so the script goes on while the panel is open.
    g_panel->show();
    return &true_value;
}

Value* ShowMessage(Value**, int) {
    const auto answer = QMessageBox::question(nullptr, "UI Test Question", "Replace the file?",
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Yes and No are named; whatever else comes back, such as Escape, is reported as cancel.
    Say(QStringLiteral("message: %1")
            .arg(answer == QMessageBox::Yes  ? "yes"
                 : answer == QMessageBox::No ? "no"
                                             : "cancel"));
    return &true_value;
}

Value* ChooseFile(Value**, int) {
    const QString file = QFileDialog::getOpenFileName(nullptr, "UI Test Open", ".");
    // Qt returns an empty string when the chooser is dismissed, so that is the test for cancelling
    // here and in ChooseFolder.
    Say("file: " + (file.isEmpty() ? QStringLiteral("cancelled") : file));
    return &true_value;
}

Value* ChooseFolder(Value**, int) {
    const QString folder = QFileDialog::getExistingDirectory(nullptr, "UI Test Folder");
    Say("folder: " + (folder.isEmpty() ? QStringLiteral("cancelled") : folder));
    return &true_value;
}

// --- A command mode and who watches the modes ---

constexpr int kModeId = 0x7E570001;

// Is both the command mode and its own mouse callback, which is why MouseProc can return this.
class TestMode : public CommandMode, public MouseCallBack {
public:
    int Class() override { return VIEWPORT_COMMAND; }
    int ID() override { return kModeId; }
    MouseCallBack* MouseProc(int* numPoints) override {
        *numPoints = 2;
        return this;
    }
    void EnterMode() override { Say("mode: enter"); }
    void ExitMode() override { Say("mode: exit"); }
    int proc(HWND, int msg, int point, int flags, IPoint2 m) override {
        // Indexed by the mouse message, 0 to 8. A message outside that range prints "?" and does
        // not touch the table. For example message 1 for point 0 at 10,20 with Shift held gives
        // "mode: point 0 at 10,20 shift".
        static const char* const names[] = {"abort",  "point",     "move",     "double click",  "init",
                                            "uninit", "free move", "keyboard", "property click"};
        Say(QStringLiteral("mode: %1 %2 at %3,%4%5")
                .arg(msg >= 0 && msg <= 8 ? names[msg] : "?")
                .arg(point)
                .arg(m.x)
                .arg(m.y)
                .arg(flags & MOUSE_SHIFT ? " shift" : ""));
        return TRUE;
    }
};

// Static because the host is given its address and goes on using it after EnterMode has returned.
TestMode g_mode;

class Watcher : public CommandModeChangedCallback {
public:
    // Needs a mode that is not null, as it asks for its ID. This module's own mode is reported as
    // "test", others by their number.
    void OnCommandModeChange(CommandMode* mode) override {
        Say(QStringLiteral("mode changed: %1")
                .arg(mode->ID() == kModeId ? QStringLiteral("test") : QString::number(mode->ID())));
    }
};

// Registered in LibInitialize and taken back in LibShutdown, unlike g_leftWatcher, which
// LeaveHooks registers and the module leaves with the host.
Watcher g_watcher;
std::unique_ptr<Watcher> g_leftWatcher;

Value* EnterMode(Value**, int) {
    GetCOREInterface()->PushCommandMode(&g_mode);
    return &true_value;
}

// Does nothing when called; what counts is that its address lies in this module, so a registration
// that outlived the module would point at unloaded code.
void OnShutdown(void*, NotifyInfo*) {}

// Registers callbacks and never takes them back: the host must, before it unloads the module.
Value* LeaveHooks(Value**, int) {
    g_leftWatcher = std::make_unique<Watcher>();
    GetCOREInterface()->RegisterCommandModeChangedCallback(g_leftWatcher.get());
    RegisterNotification(OnShutdown, nullptr, NOTIFY_SYSTEM_SHUTDOWN);
    return &true_value;
}

// These objects are constructed when the module is loaded, before the host can call LibInitialize.
Primitive g_modal(u"uiTestModal", ShowModal);
Primitive g_modeless(u"uiTestModeless", ShowModeless);
Primitive g_message(u"uiTestMessage", ShowMessage);
Primitive g_file(u"uiTestChooseFile", ChooseFile);
Primitive g_folder(u"uiTestChooseFolder", ChooseFolder);
Primitive g_enterMode(u"uiTestEnterMode", EnterMode);
Primitive g_leaveHooks(u"uiTestLeaveHooks", LeaveHooks);

// --- A utility with two rollup pages ---

constexpr UINT kExportPage = 101;
constexpr UINT kAboutPage = 102;
// Arrives as the low word of wParam when the button is pressed, giving "page Export: command
// 1015".
constexpr UINT kExportButton = 1015;

// Serves both pages and tells them apart by looking up the window in the rollup panel. A window
// the panel does not list gets the title "(gone)", so the lookup may fail without harm.
INT_PTR PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    const auto* page = GetCOREInterface()->GetRollupPanel().Find(hwnd);
    const QString title = page ? QString::fromStdU16String(page->title.str()) : QStringLiteral("(gone)");
    switch (message) {
    case WM_INITDIALOG:
        Say("page " + title + ": init");
        return TRUE;
    case WM_COMMAND:
        Say(QStringLiteral("page %1: command %2").arg(title).arg(LOWORD(wParam)));
        return TRUE;
    case WM_DESTROY:
        // Leaves out the title, so the line reads the same whether or not the panel still lists
        // the page.
        Say("page: destroy");
        return TRUE;
    default:
        return FALSE;
    }
}

class TestUtility : public UtilityObj {
public:
    void BeginEditParams(Interface* ip, IUtil*) override {
        Say("utility: open");
        // The page number and module handle must match a dialog registered in LibInitialize. The
        // returned window is kept because EndEditParams needs it to delete the page.
        exportPage_ = ip->AddRollupPage(Module(), MAKEINTRESOURCE(kExportPage), PageProc, u"Export");
        aboutPage_ = ip->AddRollupPage(Module(), MAKEINTRESOURCE(kAboutPage), PageProc, u"About", 0,
                                       APPENDROLL_CLOSED);
    }
    void EndEditParams(Interface* ip, IUtil*) override {
        ip->DeleteRollupPage(exportPage_);
        ip->DeleteRollupPage(aboutPage_);
        exportPage_ = aboutPage_ = nullptr;
        Say("utility: close");
    }
    void DeleteThis() override {} // the one static object

private:
    HWND exportPage_ = nullptr;
    HWND aboutPage_ = nullptr;
};

TestUtility g_utility;

class TestUtilityDesc : public ClassDesc2 {
public:
    int IsPublic() override { return 1; }
    // Hands out the one static object each time and ignores the flag; the empty DeleteThis is its
    // counterpart, since the object must not be deleted.
    void* Create(BOOL) override { return &g_utility; }
    const MCHAR* ClassName() override { return u"UI Test Utility"; }
    const MCHAR* InternalName() override { return u"UITestUtility"; }
    SClass_ID SuperClassID() override { return UTILITY_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x7E570002, 0x1); }
    const MCHAR* Category() override { return u"Tests"; }
    HINSTANCE HInstance() override { return Module(); }
};

TestUtilityDesc g_desc;

} // namespace

ZARN_PLUGIN_ENTRY const MCHAR* LibDescription() {
    return u"User-interface test module";
}
ZARN_PLUGIN_ENTRY int LibNumberClasses() {
    return 1;
}
ZARN_PLUGIN_ENTRY ClassDesc* LibClassDesc(int i) {
    return i == 0 ? &g_desc : nullptr;
}
ZARN_PLUGIN_ENTRY ULONG LibVersion() {
    return ZARN_SDK_VERSION;
}
ZARN_PLUGIN_ENTRY int LibInitialize() {
    using Kind = ZarnSDK::DialogControl::Kind;
    // Must run before the utility is opened, because BeginEditParams asks for these pages by
    // number.
    ZarnSDK::ResourceManager::RegisterDialog(Module(), kExportPage,
                                             {{Kind::PushButton, kExportButton, u"Open the exporter"}});
    ZarnSDK::ResourceManager::RegisterDialog(Module(), kAboutPage, {{Kind::Label, 1, u"A test utility"}});
    GetCOREInterface()->RegisterCommandModeChangedCallback(&g_watcher);
    return 1;
}
ZARN_PLUGIN_ENTRY int LibShutdown() {
    // Undoes what LibInitialize registered while the watcher still exists. The hooks of LeaveHooks
    // stay registered here. Dialogs are dropped by module handle, so one call covers both pages.
    GetCOREInterface()->UnRegisterCommandModeChangedCallback(&g_watcher);
    ZarnSDK::ResourceManager::UnregisterDialogs(Module());
    return 1;
}
