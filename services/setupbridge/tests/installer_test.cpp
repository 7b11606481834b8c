// The bridge as the host uses it: its one instance, started once per process (each test runs in a
// process of its own), its dialog answered headless, the registry of the test's own.

#include "platform/ZarnQtBridge/tests/qt_test_app.h"
#include "platform/ZarnQtBridge/translation_loader.h"
#include "platform/ZarnQtBridge/zarnqtbridge.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/prompts.h"
#include "services/setupbridge/installer.h"
#include "services/setupbridge/installer_dialog.h"
#include "services/setupbridge/tests/quillset_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

using nlohmann::json;
using setupbridge_test::ProgramFiles;
using ::testing::Contains;
using ::testing::ElementsAre;

// What an installer dialog showed, taken when it appears.
struct Shown {
    QString title, message, detail;
    Qt::TextFormat format = Qt::AutoText;
    // contextHelp starts at the opposite of what the test expects, so a record that was never
    // filled in cannot pass.
    bool openInstaller = false, close = false, dontDisplay = false, contextHelp = true;
};

// Records each InstallerDialog at the moment it is shown. The tests never hold the dialogs the
// bridge opens, so an event filter on the application is how they get to see them; the records
// stay in shown, in order of appearance.
class DialogWatch : public QObject {
public:
    std::vector<Shown> shown;
    DialogWatch() {
        // The filter goes on qApp, which is null until an application object exists, so the host
        // is set up first.
        zarnqt_test::EnsureHost();
        qApp->installEventFilter(this);
    }
    ~DialogWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sees the events of other objects too; the cast gives null for whatever is not
        // an InstallerDialog.
        auto* dialog = qobject_cast<InstallerDialog*>(watched);
        // By the time of the Show event the constructor has run, so the children are there. Their
        // texts are copied, since the dialog may be gone when the test looks.
        if (dialog && event->type() == QEvent::Show) {
            Shown s;
            s.title = dialog->windowTitle();
            // The constructor makes both labels in every case, so they are used without a null
            // check; the box and the "Open Installer" button depend on its flags and are only
            // tested for presence.
            const auto* message = dialog->findChild<QLabel*>("messageLabel");
            s.message = message->text();
            s.format = message->textFormat();
            s.detail = dialog->findChild<QLabel*>("detailLabel")->text();
            s.openInstaller = dialog->findChild<QPushButton*>("openInstallerButton") != nullptr;
            s.close = dialog->findChild<QPushButton*>("closeButton") != nullptr;
            s.dontDisplay = dialog->findChild<QCheckBox*>("dontDisplayCheckBox") != nullptr;
            s.contextHelp = dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint);
            shown.push_back(s);
        }
        // False passes the event on; true would keep it from the dialog.
        return false;
    }
};

// Gives each test its own program files folder and dialog watch. programs_ is declared first, so
// it is made before watch_ and destroyed after it.
class InstallerBridge : public ::testing::Test {
protected:
    // The prompt service and the log are reached through global accessors, not owned by the
    // fixture, so both are emptied before the test adds to them.
    void SetUp() override {
        ZarnSDK::PromptService::Get().Reset();
        GetCOREInterface()->Log()->Clear();
    }
    // An answer still queued here means that a dialog the test expected never took it.
    void TearDown() override { EXPECT_TRUE(ZarnSDK::PromptService::Get().PendingDialogAnswers().empty()); }
    // Returns void because ASSERT_TRUE leaves the function with a plain return; a failure
    // therefore ends this helper but not the calling test.
    static void Answer(const char16_t* text) {
        ASSERT_TRUE(ZarnSDK::PromptService::Get().QueueDialogAnswer(text));
    }
    // The second line that appears when the caller passes an empty detail.
    static const QString kDefaultDetail;
    ProgramFiles programs_;
    DialogWatch watch_;
};
const QString InstallerBridge::kDefaultDetail =
    QStringLiteral("Please install the required component using the Zarn installer.");

TEST_F(InstallerBridge, WithoutTheServiceOnlyCloseIsOffered) {
    const Installer& installer = Installer::GetInterface();
    // programs_.Install() has not been called, so there is no library to load and the service
    // stays unavailable.
    EXPECT_FALSE(installer.IsTharnAvailable());

    // Queued before the call, because InstallerMessageBox returns only once the dialog has been
    // answered.
    Answer(u"InstallerDialog: set dontDisplayCheckBox true; click Close");
    auto result = installer.InstallerMessageBox(u"<b>The renderer</b> is missing", u"Renderer", u"", true);
    EXPECT_FALSE(result.openInstaller);
    // The tick is reported even though the dialog was left through Close.
    EXPECT_TRUE(result.dontDisplay);
    ASSERT_EQ(watch_.shown.size(), 1u);
    const Shown& s = watch_.shown[0];
    EXPECT_EQ(s.title, "Renderer");
    EXPECT_EQ(s.message, "<b>The renderer</b> is missing");
    EXPECT_EQ(s.format, Qt::RichText);
    EXPECT_EQ(s.detail, kDefaultDetail);
    EXPECT_FALSE(s.openInstaller);
    EXPECT_TRUE(s.close);
    EXPECT_TRUE(s.dontDisplay);
    EXPECT_FALSE(s.contextHelp);

    // No box asked for, a detail given; closed by Escape (nothing queued): {false, false}.
    result = installer.InstallerMessageBox(u"m", u"t", u"Get it from the installer.", false);
    EXPECT_FALSE(result.openInstaller);
    EXPECT_FALSE(result.dontDisplay);
    ASSERT_EQ(watch_.shown.size(), 2u);
    EXPECT_EQ(watch_.shown[1].detail, "Get it from the installer.");
    EXPECT_FALSE(watch_.shown[1].dontDisplay);
    EXPECT_THAT(programs_.Calls(), ElementsAre()); // nothing was there to load
}

TEST_F(InstallerBridge, OpenInstallerLaunchesTheServiceOnce) {
    // The library has to be in place before GetInterface is first called, since the bridge starts
    // only once in a process.
    programs_.Install();
    const Installer& installer = Installer::GetInterface();
    ASSERT_TRUE(installer.IsTharnAvailable());
    Answer(u"InstallerDialog: set dontDisplayCheckBox true; click Open Installer");
    auto result = installer.InstallerMessageBox(u"m", u"t", u"", true);
    EXPECT_TRUE(result.openInstaller);
    EXPECT_TRUE(result.dontDisplay);
    ASSERT_EQ(watch_.shown.size(), 1u);
    EXPECT_TRUE(watch_.shown[0].openInstaller);
    // The box unticked and the dialog closed: no launch.
    Answer(u"InstallerDialog: set dontDisplayCheckBox false; click Close");
    result = installer.InstallerMessageBox(u"m", u"t", u"", true);
    EXPECT_FALSE(result.openInstaller);
    EXPECT_FALSE(result.dontDisplay);
    const auto calls = programs_.Calls();
    // Two dialogs were answered, but only the first with "Open Installer", so a single launch is
    // expected.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Launch"), 1);
    // The recorded call lists the arguments in the order of Initialize: guid, product, year and
    // language. The macro is a string literal, which the compiler joins with its neighbours.
    EXPECT_THAT(calls, Contains("Initialize " SETUPBRIDGE_INSTALLER_GUID " ZARN 2025 en-US"));
}

TEST_F(InstallerBridge, WithoutLaunchTheChoiceIsStillReported) {
    programs_.Install("Quillset_without_launch");
    ASSERT_TRUE(Installer::GetInterface().IsTharnAvailable());
    Answer(u"InstallerDialog: click Open Installer");
    const auto result = Installer::GetInterface().InstallerMessageBox(u"m", u"t", u"", false);
    // The result tells which button was pressed, whether or not a launch could follow.
    EXPECT_TRUE(result.openInstaller);
    EXPECT_FALSE(result.dontDisplay);
}

TEST_F(InstallerBridge, QuietModeWritesTheMessageToTheLogInstead) {
    programs_.Install();
    // No answer is queued, as no dialog may appear. Quiet mode is switched off again before the
    // first expectation, so a failed check cannot leave it on.
    GetCOREInterface()->SetQuietMode(TRUE);
    const auto result = Installer::GetInterface().InstallerMessageBox(u"Install the engine", u"t", u"", true);
    GetCOREInterface()->SetQuietMode(FALSE);
    EXPECT_FALSE(result.openInstaller);
    EXPECT_FALSE(result.dontDisplay);
    EXPECT_TRUE(watch_.shown.empty());
    const auto& entries = GetCOREInterface()->Log()->Entries();
    // Guards the calls of back() below, which are undefined on an empty container.
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().type, SYSLOG_INFO);
    // The caller's title "t" does not reach the log entry; its title stays empty.
    EXPECT_EQ(entries.back().title.str(), u"");
    EXPECT_EQ(entries.back().text.str(), u"Install the engine");
}

TEST_F(InstallerBridge, TheDialogAtAScaleOfOneAndAHalf) {
    // The dialog reads the scale only in its constructor, so the factor can go back to 1 as soon
    // as the object exists.
    ASSERT_TRUE(ZarnSDK::SetUIScaleFactor(1.5f));
    InstallerDialog dialog("message", "title", "detail", true, false);
    ZarnSDK::SetUIScaleFactor(1.0f);
    const auto* icon = dialog.findChild<QLabel*>("iconLabel");
    ASSERT_NE(icon, nullptr);
    // 24 * 1.5 = 36, even where the style delivers a smaller icon, because the constructor
    // enlarges it.
    EXPECT_EQ(icon->pixmap().size(), QSize(36, 36));
    EXPECT_EQ(icon->alignment(), Qt::AlignCenter);
    // The grid is nested in the outer layout; findChild searches all levels and finds it there.
    auto* grid = dialog.findChild<QGridLayout*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->horizontalSpacing(), 30);
    EXPECT_EQ(grid->verticalSpacing(), 15);
    EXPECT_EQ(grid->contentsMargins(), QMargins(20, 5, 5, 35));
    EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), icon);
    EXPECT_EQ(grid->itemAtPosition(1, 1)->widget()->objectName(), "detailLabel");
    EXPECT_FALSE(dialog.IsDontDisplayChecked()); // no box

    auto* open = dialog.findChild<QPushButton*>("openInstallerButton");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), "Open Installer");
    // Shown without exec, so no event loop is needed: click() runs the connected slot at once and
    // the result can be read on the next line. Accepting hides the dialog, hence the second show
    // before "Close" is tried.
    dialog.show();
    open->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    dialog.show();
    dialog.findChild<QPushButton*>("closeButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(InstallerBridge, TheCataloguesTranslateTheDialog) {
    // German has to be installed before the dialog is built, since the constructor calls tr() once
    // and the texts are not renewed afterwards.
    ZarnSDK::QzarnTranslationLoader german(QStringLiteral("setupbridge"));
    ASSERT_TRUE(german.Install(QStringLiteral("de-DE")));
    InstallerDialog dialog("m", "t", "d", true, true);
    EXPECT_EQ(dialog.findChild<QPushButton*>("closeButton")->text(), QString::fromUtf8("Schließen"));
    EXPECT_EQ(dialog.findChild<QPushButton*>("openInstallerButton")->text(), "Installationsprogramm öffnen");
    EXPECT_EQ(dialog.findChild<QCheckBox*>("dontDisplayCheckBox")->text(),
              "Diese Meldung nicht mehr anzeigen");
}

TEST_F(InstallerBridge, MaterialNamesAskOnlyWhenTheImageLibraryIsMissing) {
    // The u prefix of the first literal applies to the whole joined string, so the macro and the
    // year become UTF-16 as well.
    const char16_t* product = u"" SETUPBRIDGE_MATERIAL_LIBRARY_PRODUCT " 2025";
    const std::string productKey = WStr(product).ToUTF8();
    const std::string guid = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
    // An uninstall entry with the product code `code`, and the entry of `guid` itself.
    const auto registry = [&](const json& code) {
        json uninstall;
        // This entry is present in every case, so the outcome depends only on whether the product
        // code leads to it.
        uninstall["keys"][guid] = json::object();
        // A null code leaves out the product's key altogether, which differs from a key with an
        // empty code.
        if (!code.is_null())
            uninstall["keys"][productKey]["values"]["KrvlProductCode"] = code;
        json software;
        // 64-bit Windows keeps the software keys of 32-bit programs under WOW6432Node.
        software["WOW6432Node"]["keys"]["Microsoft"]["keys"]["Windows"]["keys"]["CurrentVersion"]["keys"]
                ["Uninstall"] = uninstall;
        return software;
    };
    // Of the three names, "1\Mats\wood.jpg" and "3\Mats\stone.jpg" count and "maps\a.png" does
    // not, so the message speaks of 2.
    NameTab two;
    for (const char16_t* name : {u"1\\Mats\\wood.jpg", u"maps\\a.png", u"3\\Mats\\stone.jpg"})
        two.AddName(name);
    struct Case {
        const char* name;
        json code;
        bool asks;
    };
    // Only a plain text value holding the braced GUID of an existing entry, in upper or lower
    // case, keeps the dialog away. The right GUID still asks when it comes as an expandable text,
    // at the end of a path, or without its braces, which substr(1, 36) cuts from the 38
    // characters.
    const Case cases[] = {
        {"no uninstall entry", nullptr, true},
        {"installed", guid, false},
        {"installed, the code in lower case", "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}",
         false}, // keys match so
        {"a code naming no entry", "{11111111-2222-3333-4444-555555555555}", true},
        {"a code that is a number", 7, true},
        {"a code as bytes", {{"type", "REG_BINARY"}, {"data", "7b00"}}, true},
        {"a code as an expandable text", {{"type", "REG_EXPAND_SZ"}, {"data", guid}}, true},
        {"a code that is a path", "..\\..\\..\\Uninstall\\" + guid, true},
        {"a code without braces", guid.substr(1, 36), true},
        {"a code longer than the buffer", std::string(1500, 'A'), true},
        {"an empty code", "", true},
    };
    const Installer& installer = Installer::GetInterface();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The registry changes between calls on the same installer object, so the product has to
        // be looked up anew on each call.
        programs_.WriteRegistry(registry(c.code));
        watch_.shown.clear();
        const auto result = installer.MaterialInstallerMessageBox(two, u"%d materials need the library",
                                                                  u"Materials", u"", true);
        // With no answer queued, both values are false whether or not a dialog came up; the number
        // of dialogs shown is what tells the cases apart.
        EXPECT_FALSE(result.openInstaller);
        EXPECT_FALSE(result.dontDisplay);
        // An ASSERT, because shown[0] is read below and must exist.
        ASSERT_EQ(watch_.shown.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(watch_.shown[0].message, "2 materials need the library");
        }
    }

    // Only the three prefixes, exactly: other digits, other letter case, other separators do not count.
    programs_.WriteRegistry(registry(nullptr));
    // "11\Mats\a" holds a prefix only from its second character on, and "1\Mats" lacks the closing
    // separator, so neither counts.
    NameTab none;
    for (const char16_t* name : {u"4\\Mats\\a", u"0\\Mats\\a", u"1\\mats\\a", u"1\\MATS\\a", u"1/Mats/a",
                                 u"11\\Mats\\a", u"Mats\\a", u"1\\Mats", u""})
        none.AddName(name);
    // The registry now has no product entry, so a single matching name would bring up the dialog;
    // an empty list is therefore due to the names alone.
    watch_.shown.clear();
    EXPECT_FALSE(installer.MaterialInstallerMessageBox(none, u"%d", u"t", u"", false).openInstaller);
    EXPECT_TRUE(watch_.shown.empty());
    // A format that would read what is not there is shown as it stands.
    installer.MaterialInstallerMessageBox(two, u"%s needs %d", u"t", u"", false);
    // IsCountFormat refuses the format at "%s", so the 2 is not filled in even for the "%d". The
    // call with none added no record, which leaves this dialog as the only one.
    ASSERT_EQ(watch_.shown.size(), 1u);
    EXPECT_EQ(watch_.shown[0].message, "%s needs %d");
}

} // namespace
