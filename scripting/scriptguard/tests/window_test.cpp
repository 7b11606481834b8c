// The messages window and the status-bar panel, offscreen.

#include "platform/ZarnQtBridge/qthost.h"
#include "platform/ZarnQtBridge/translation_loader.h"
#include "platform/ZarnQtBridge/zarnqtbridge.h"
#include "platform/zkernel/appinternal.h"
#include "platform/zkernel/colormanager.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/coreinterfaces.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/mainthread.h"
#include "platform/zkernel/notify.h"
#include "platform/zkernel/prompts.h"
#include "scripting/scriptguard/message_log.h"
#include "scripting/scriptguard/message_window.h"
#include "scripting/scriptguard/scriptguard.h"
#include "scripting/scriptguard/status_bar.h"
#include "scripting/scriptguard/tests/guard_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QHoverEvent>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>

#include <atomic>
#include <string>
#include <thread>

using namespace ZarnSDK;
using scriptguard_test::GuardFixture;

namespace {

// What the system's browser was asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public Q_SLOTS:
    // QDesktopServices calls its handler by slot name with a QUrl, so the name and the parameter
    // type must match what setUrlHandler is given.
    void open(const QUrl& url) { opened << url.toString(); }
};

// Runs the window and the panel on one QApplication shared by all the tests, and reaches the log,
// the guard and the panel through their singletons.
class Window : public GuardFixture {
protected:
    void SetUp() override {
        GuardFixture::SetUp();
        // QApplication keeps referring to argc and argv for as long as it lives, so they are
        // static like the application itself.
        static int argc = 1;
        static char name[] = "scriptguard_tests";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process. The lambda runs for the first test alone,
        // with PrepareApplication before the constructor, and later tests reuse the object.
        static QApplication* app = [] {
            QtHost::PrepareApplication(false);
            return new QApplication(argc, argv);
        }();
        (void)app;
        QtHost::Start(false);
    }

    static MessageManager& Log() { return *MessageManager::GetInstance(); }
    static IscriptguardEx& Owner() { return *IscriptguardEx::GetInstanceEx(); }
    // Dereferences the cast unchecked, so it may be used only while the panel exists. After the
    // panel is deleted, ask GetStatusBarWidget() directly and compare with null.
    static QSafeScriptExecutionStatusBar& Panel() {
        return *qobject_cast<QSafeScriptExecutionStatusBar*>(Owner().GetStatusBarWidget());
    }
    static void Add(std::uint32_t kind, const MCHAR* text) { Log().AddMessage(kind, text); }
    // Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value. If
    // the window is refused, the dereference after it has nothing to point to, so quiet mode is
    // tested without this helper.
    static QMessageWidget& Shown() {
        EXPECT_TRUE(Log().ShowMessagesWindow());
        return *Log().Window();
    }
    // Needs a window that has been shown before. Closing hides the window but keeps it, so this
    // still works after CloseMessagesWindow().
    static QTextBrowser& Browser() { return *Log().Window()->browser(); }
    // The colours of the shown messages, in order, as #rrggbb.
    static QStringList Colours() {
        QStringList colours;
        // Each message is a text block. Empty blocks, such as the one after the final newline, are
        // skipped, and a message's first fragment stands for its whole colour.
        for (QTextBlock block = Browser().document()->begin(); block.isValid(); block = block.next()) {
            if (!block.text().isEmpty())
                colours << block.begin().fragment().charFormat().foreground().color().name();
        }
        return colours;
    }
    static QString Hex(int colourId) {
        // A COLORREF holds red in its lowest byte, the reverse of #rrggbb, so the channels are
        // taken out one by one: 0x0000FF becomes "#ff0000".
        const COLORREF c = GetColorManager()->GetColor(colourId, 0);
        return QColor(GetRValue(c), GetGValue(c), GetBValue(c)).name();
    }
    // Searches the whole widget tree by object name and returns null if no child has both that
    // name and that type. Renaming a widget in a form breaks the tests here.
    template <typename T>
    static T* Child(QWidget& w, const char* name) {
        return w.findChild<T*>(QLatin1String(name));
    }
};

} // namespace

TEST_F(Window, FormsHoldTheirWidgetsAndTexts) {
    QMessageWidget& widget = Shown();
    QWidget* dialog = widget.window();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Security Messages"));
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog->parentWidget(), static_cast<QWidget*>(GetCOREInterface()->GetZarnMainWindow()));
    ASSERT_NE(Child<QTextBrowser>(widget, "messagesTextBrowser"), nullptr);
    EXPECT_TRUE(Browser().isReadOnly());
    // With openLinks off the browser does not follow a link itself; it just signals the click,
    // which leaves the choice of target to on_anchorClicked.
    EXPECT_FALSE(Browser().openLinks());
    EXPECT_EQ(Child<QCheckBox>(widget, "openOnBlockedCommandsCheckBox")->text(),
              QStringLiteral("Open on blocked commands"));
    EXPECT_TRUE(Child<QCheckBox>(widget, "openOnBlockedCommandsCheckBox")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(widget, "autoScrollCheckBox")->isChecked());
    EXPECT_EQ(Child<QLabel>(widget, "learnMoreLabel")->text(),
              QStringLiteral("<a href=\"idh_safe_scene_script_execution\">Learn More</a>"));
    for (const char* name : {"clearPushButton", "closePushButton"}) {
        auto* button = Child<QPushButton>(widget, name);
        ASSERT_NE(button, nullptr) << name;
        // Push buttons in a QDialog are autoDefault unless told otherwise, and Enter would then
        // press one. Both flags must be off so that a key press cannot clear or close the
        // messages.
        EXPECT_FALSE(button->isDefault() || button->autoDefault()) << name;
    }
    ASSERT_NE(widget.findChild<QLayout*>(QStringLiteral("horizontalLayout_2")), nullptr);

    QSafeScriptExecutionStatusBar& panel = Panel();
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("SafeScriptExecution"));
    EXPECT_EQ(Child<QLabel>(panel, "statusLabel")->text(), QStringLiteral("Enabled:"));
    auto* dot = Child<QLabel>(panel, "statusColor");
    // "enabled" is QWidget's built-in property, so this is the same as asking isEnabled() on the
    // dot.
    EXPECT_TRUE(dot->property("enabled").toBool());
    // A radius of 4 on a square of 9 pixels is just under half its side, which makes the label
    // look like a round dot. Size and radius have to change together.
    EXPECT_EQ(dot->size(), QSize(9, 9));
    EXPECT_TRUE(dot->styleSheet().contains(QStringLiteral("border-radius: 4px")));
    EXPECT_EQ(Child<QToolButton>(panel, "iconButton")->toolTip(),
              QStringLiteral("Opens the Security Preferences dialog."));
    EXPECT_FALSE(Child<QToolButton>(panel, "iconButton")->icon().isNull());
    QTest::mouseClick(Child<QToolButton>(panel, "iconButton"), Qt::LeftButton);
    // Comparing the whole list shows that one click opened one page and no other.
    EXPECT_EQ(GetIAppInternal()->PreferencesPagesOpened(), std::vector<int>{PREFERENCES_PAGE_SECURITY});
    // Made once: the same panel every time.
    EXPECT_EQ(Owner().GetStatusBarWidget(), &panel);
}

TEST_F(Window, CataloguesTranslateTheForms) {
    // The catalogue goes in before this test first asks for the panel and the window, so their
    // texts are set with it in place.
    ASSERT_TRUE(Translations().Install(QStringLiteral("de-DE")));
    EXPECT_EQ(Child<QLabel>(Panel(), "statusLabel")->text(), QStringLiteral("Aktiviert:"));
    QMessageWidget& widget = Shown();
    EXPECT_EQ(widget.window()->windowTitle(), QStringLiteral("Sicherheitsmeldungen"));
    EXPECT_EQ(Child<QPushButton>(widget, "clearPushButton")->text(), QStringLiteral("Löschen"));
    // These languages are loaded into a translator of their own and not installed. translate()
    // returns an empty string for a missing entry, so this proves that the catalogue exists and
    // holds the window title.
    for (const char* language : {"fr-FR", "pt-BR", "zh-CN", "ja-JP", "ko-KR"}) {
        QTranslator translator;
        EXPECT_TRUE(translator.load(Translations().CataloguePath(QLatin1String(language)))) << language;
        EXPECT_FALSE(translator.translate("QMessageDialog", "Security Messages").isEmpty()) << language;
    }
}

TEST_F(Window, KindsTakeTheirColoursAndReadMessagesTheReadColour) {
    // Line() with no text gives just the time prefix. It is taken on both sides of the first Add
    // because the clock may tick in between, and the shown text may start with either.
    const std::u16string before = MessageManager::Line(u"");
    Add(1, u"blocked");
    const std::u16string after = MessageManager::Line(u"");
    for (std::uint32_t kind : {2u, 4u, 8u, 5u})
        Add(kind, WStr::Format(u"kind %u", kind).data());
    // Waits longer than a second, so a time taken when the window is shown would match neither
    // prefix.
    QTest::qWait(1100); // shown later, with the time they were added
    Shown();
    const QString text = Browser().toPlainText();
    EXPECT_TRUE(text.startsWith(QString::fromStdU16String(before)) ||
                text.startsWith(QString::fromStdU16String(after)));
    // Kind 5 is 4 and 1 together and takes the same colour as each of them alone, 134. Kinds 2 and
    // 8 have colours of their own.
    EXPECT_EQ(Colours(), (QStringList{Hex(134), Hex(135), Hex(134), Hex(133), Hex(134)}));

    Log().CloseMessagesWindow();
    // Closing recolours the messages already in the document, so the change can be read without
    // showing the window again.
    EXPECT_EQ(Colours(), QStringList(5, Hex(COLOR_SECURITY_MESSAGE_READ)));
    Add(8, u"new");
    Shown();
    // The five read messages keep the read colour, given here by its number 132, while the one
    // added when the window was closed is still unread and takes 133.
    EXPECT_EQ(Colours(), QStringList(5, Hex(132)) << Hex(133));
    EXPECT_TRUE(Browser().toPlainText().endsWith(QStringLiteral(" - new\n")));
}

TEST_F(Window, WithoutColourManagerMessagesAreBlack) {
    SetColorManagerAvailable(false);
    Add(1, u"plain");
    Shown();
    EXPECT_EQ(Colours(), QStringList{QStringLiteral("#000000")});
    // Closing marks what was seen as read: without colours it stays as it is.
    Log().CloseMessagesWindow();
    EXPECT_EQ(Colours(), QStringList{QStringLiteral("#000000")});
    // The switch outlives the test body, so it is put back for whatever runs next.
    SetColorManagerAvailable(true);
}

TEST_F(Window, AutoScrollFollowsNewMessagesUntilItIsUnchecked) {
    for (int i = 0; i < 200; ++i)
        Add(2, u"line");
    // 200 lines in a window this small cannot fit, which gives the scroll bar a range to move in.
    Shown().window()->resize(400, 200);
    Log().UpdateMessagesWindow();
    QScrollBar* bar = Browser().verticalScrollBar();
    // Scrolling may take a few turns of the event loop, hence the retry. Without maximum() > 0, a
    // bar with no range would pass at once, as 0 equals 0.
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0 && bar->value() == bar->maximum(), 2000);

    Child<QCheckBox>(*Log().Window(), "autoScrollCheckBox")->setChecked(false);
    EXPECT_FALSE(Log().IsAutoScrollEnabled());
    // Starts from the top, so that any scrolling done by the new lines would show as a value other
    // than 0.
    bar->setValue(0);
    for (int i = 0; i < 50; ++i)
        Add(2, u"more");
    Log().UpdateMessagesWindow();
    // There is no condition to wait for when nothing should happen, so a fixed wait gives a late
    // scroll the time to show itself.
    QTest::qWait(400);
    EXPECT_EQ(bar->value(), 0);
    // The choice lasts: the window shown again keeps it.
    Log().CloseMessagesWindow();
    Shown();
    EXPECT_FALSE(Child<QCheckBox>(*Log().Window(), "autoScrollCheckBox")->isChecked());
}

TEST_F(Window, ClearResetsTheCountAndClosingKeepsIt) {
    QSafeScriptExecutionStatusBar& panel = Panel();
    for (int i = 0; i < 3; ++i)
        Add(1, u"blocked");
    QMessageWidget& widget = Shown();
    EXPECT_EQ(panel.messageCount(), 3);
    // Closing keeps the widget, which is why the reference taken above can still be used after the
    // window is shown again.
    Log().CloseMessagesWindow();
    EXPECT_EQ(panel.messageCount(), 3);
    Shown();
    QTest::mouseClick(Child<QPushButton>(widget, "clearPushButton"), Qt::LeftButton);
    EXPECT_EQ(panel.messageCount(), 0);
    EXPECT_TRUE(Browser().toPlainText().isEmpty());

    // The context menu's entries: copy everything, and clear as the button does.
    Add(1, u"again");
    Log().UpdateMessagesWindow();
    // The answer must be queued first: showContextMenu() puts up the menu in the next call and
    // takes the waiting answer.
    PromptService::Get().QueueDialogAnswer(u"QMenu: click \"Copy All to Clipboard\"");
    widget.showContextMenu(QPoint(5, 5), &Browser());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(QStringLiteral(" - again\n")));
    PromptService::Get().QueueDialogAnswer(u"QMenu: click \"Clear Messages\"");
    widget.showContextMenu(QPoint(5, 5));
    EXPECT_EQ(panel.messageCount(), 0);
    EXPECT_TRUE(Browser().toPlainText().isEmpty());
}

// Follows the button through its states: unlit, lit for a time, hovered in two themes, out again,
// and lit until clicked. Hover events are sent by hand, as no real pointer is over the button.
TEST_F(Window, TheCountStopsAtTenAndTheButtonLights) {
    QSafeScriptExecutionStatusBar& panel = Panel();
    QToolButtonHighlight& light = panel.highlighter();
    auto* button = Child<QToolButton>(panel, "messagesButton");
    // Hovering an unlit button changes nothing.
    const QColor unlit = button->palette().color(QPalette::Button);
    QHoverEvent enter(QEvent::HoverEnter, QPointF(2, 2), QPointF(2, 2), QPointF(-1, -1));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(button->palette().color(QPalette::Button), unlit);

    // The calls past the tenth return 10 as well: for i = 12, min(12, 10) is 10. They still count
    // as new messages for the light.
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(panel.incrementMessageCount(), std::min(i, 10));
    // Equal cache keys mean that both icons share the same data, so the button shows the picture
    // for ten and not one that merely looks like it.
    EXPECT_EQ(button->icon().cacheKey(),
              LoadZarnMultiResIcon(QStringLiteral("StatusBar\\SecurityPanel\\MessageCount10")).cacheKey());
    // The window opens on blocked commands: the light lasts 3 seconds from the latest message.
    EXPECT_TRUE(light.highlighted());
    EXPECT_TRUE(light.timer().isActive());
    EXPECT_EQ(light.timer().interval(), 3000);
    QApplication::sendEvent(button, &enter);
    // darker(200) halves the brightness, taking red from 255 to about 127. The light theme uses
    // darker(120) instead, which leaves about 212.
    EXPECT_EQ(button->palette().color(QPalette::Button), QColor(255, 170, 60).darker(200));
    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(2, 2));
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(button->palette().color(QPalette::Button), QColor(255, 170, 60));
    GetColorManager()->SetAppFrameColorTheme(IColorManager::kLightTheme);
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(button->palette().color(QPalette::Button), QColor(255, 170, 60).darker(120));
    // The limit is longer than the 3 seconds of the light. The last event sent was a hover, so the
    // unlit colour must come back even though the button counts as hovered.
    QTRY_VERIFY_WITH_TIMEOUT(!light.highlighted(), 4000);
    EXPECT_EQ(button->palette().color(QPalette::Button), unlit);

    // It does not: the light stays until the button is clicked, which opens the window and keeps the count.
    Owner().SetShowSecurityMessagesWindowOnBlockedCommandsEnabled(false);
    // The count is already at its limit and cannot rise, yet the message must light the button.
    panel.incrementMessageCount();
    EXPECT_TRUE(light.highlighted());
    EXPECT_FALSE(light.timer().isActive());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(light.highlighted());
    EXPECT_TRUE(Log().IsMessagesWindowVisible());
    EXPECT_EQ(panel.messageCount(), 10);
}

TEST_F(Window, BlockedCommandsOpenTheWindowThroughOneMainThreadTask) {
    IMainThreadTaskManager* tasks = IMainThreadTaskManager::GetInstance();
    // The counter runs on across tasks, so the checks compare with its value at the start and not
    // with fixed numbers.
    const auto posted = tasks->PostedTasks();
    Add(2, u"a notice");
    EXPECT_EQ(tasks->PostedTasks(), posted); // only blocked commands open it
    Add(1, u"blocked");
    Add(1, u"blocked again");
    // The second message finds the first one's task still waiting, since no events have run in
    // between, and posts none of its own.
    EXPECT_EQ(tasks->PostedTasks(), posted + 1); // a burst posts one task
    QTRY_VERIFY_WITH_TIMEOUT(Log().IsMessagesWindowVisible(), 2000);
    Add(1, u"while it shows");
    EXPECT_EQ(tasks->PostedTasks(), posted + 1);
    Log().CloseMessagesWindow();
    Owner().SetShowSecurityMessagesWindowOnBlockedCommandsEnabled(false);
    // The box follows the setting while the window is closed, because the widget still exists.
    EXPECT_FALSE(Child<QCheckBox>(*Log().Window(), "openOnBlockedCommandsCheckBox")->isChecked());
    Add(1, u"setting off");
    EXPECT_EQ(tasks->PostedTasks(), posted + 1);
    // The box sets the setting back.
    Shown();
    // Checking the box works in the other direction and writes the setting through to the guard.
    Child<QCheckBox>(*Log().Window(), "openOnBlockedCommandsCheckBox")->setChecked(true);
    EXPECT_TRUE(Owner().IsShowSecurityMessagesWindowOnBlockedCommandsEnabled(SettingState::Pending));
}

TEST_F(Window, SceneNoticesClearOnlyAnExistingWindow) {
    QSafeScriptExecutionStatusBar& panel = Panel();
    Add(2, u"one");
    Add(2, u"two");
    BroadcastNotification(NOTIFY_SYSTEM_POST_NEW);
    EXPECT_EQ(panel.messageCount(), 2); // never shown: nothing to clear
    Shown();
    // The notification carries a pointer to an int that tells the kind of file. With 3 the window
    // is left alone; with 0 it is closed and its count cleared.
    int otherFile = 3;
    BroadcastNotification(NOTIFY_FILE_PRE_OPEN, &otherFile);
    EXPECT_TRUE(Log().IsMessagesWindowVisible());
    int sceneFile = 0;
    BroadcastNotification(NOTIFY_FILE_PRE_OPEN, &sceneFile);
    EXPECT_FALSE(Log().IsMessagesWindowVisible());
    EXPECT_EQ(panel.messageCount(), 0);
    Add(2, u"three");
    // The window is hidden by now but still exists, and that is enough for the notice to clear the
    // count.
    BroadcastNotification(NOTIFY_SCENE_CLOSED);
    EXPECT_EQ(panel.messageCount(), 0);
}

TEST_F(Window, LinksOpenWebAddressesOnlyAndOtherAnchorsAsHelpTopics) {
    UrlRecorder browser;
    // Handlers are registered for the whole process, one per scheme, so both schemes need one to
    // keep a real browser from opening.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    IHelpSystem::GetInstance()->ClearShownTopics();
    QMessageWidget& widget = Shown();
    // Several of these begin with "http" without having the scheme http or https. Matching on the
    // start of the text would send them to the browser, so the scheme has to be compared as a
    // whole.
    for (const char* url : {"http://example.com/a", "HTTPS://example.com/b", "httpx://evil/c",
                            "http-file:///etc/passwd", "idh_blocked_command", "file:///bin/sh"})
        widget.on_anchorClicked(QUrl(QLatin1String(url)));
    // QUrl puts the scheme in lower case, so HTTPS is recorded as https.
    EXPECT_EQ(browser.opened, (QStringList{"http://example.com/a", "https://example.com/b"}));
    Child<QLabel>(widget, "learnMoreLabel")->linkActivated(QStringLiteral("idh_safe_scene_script_execution"));
    std::vector<std::string> topics;
    for (const auto& t : IHelpSystem::GetInstance()->ShownTopics())
        topics.push_back(t.ToUTF8());
    // Anchors clicked in the browser arrive as help topics unchanged, while the link of the label
    // arrives as 17000.
    EXPECT_EQ(topics, (std::vector<std::string>{"httpx://evil/c", "http-file:///etc/passwd",
                                                "idh_blocked_command", "file:///bin/sh", "17000"}));
    // The recorder is a local object and the handlers are global, so they are removed before it
    // goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

TEST_F(Window, OpenOnBlockedCommandsStaysOffWithoutSafeScene) {
    Owner().SetSafeSceneScriptExecutionEnabled(false, SettingState::Current);
    EXPECT_FALSE(Child<QCheckBox>(Shown(), "openOnBlockedCommandsCheckBox")->isEnabled());
    Owner().SetSafeSceneScriptExecutionEnabled(true, SettingState::Current);
    Log().CloseMessagesWindow();
    // Turning safe scene on again and reopening the window does not enable the box: showing a
    // window that already exists does not work its state out anew.
    EXPECT_FALSE(Child<QCheckBox>(Shown(), "openOnBlockedCommandsCheckBox")->isEnabled());
    // The panel shows the state it was made with.
    EXPECT_EQ(Child<QLabel>(Panel(), "statusLabel")->text(), QStringLiteral("Enabled:"));
}

TEST_F(Window, SavedPlacementsAreScaledAndFittedOthersCentred) {
    struct Case {
        const char* value;
        bool placed;
    };
    // A saved value counts only if it is exactly four integers that fit an int, with a usable
    // size. The last row is valid but far off the screen, so it is accepted and then moved into
    // view.
    const Case cases[] = {{"10,20,300,200", true},      {"1,2,3", false},     {"a,b,c,d", false},
                          {"5,5,-300,200", false},      {"1,2,3,4,5", false}, {"0,0,99999999999,5", false},
                          {"20000,20000,300,200", true}};
    SetUIScaleFactor(2.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The size a dialog takes with no placement saved.
        WriteIni("");
        QSize natural;
        {
            QMessageDialog plain(new QMessageWidget(nullptr, &Log(), &Owner()), nullptr);
            plain.show();
            natural = plain.size();
        }
        WriteIni(std::string("[SecurityMessagesWindow]\nDimension=") + c.value + "\n");
        auto* content = new QMessageWidget(nullptr, &Log(), &Owner());
        QMessageDialog dialog(content, nullptr);
        dialog.show();
        // Rows that are not placed are compared by size; their position is taken from the dialog
        // and checked by the screen test below.
        QRect expected(dialog.geometry().topLeft(), natural);
        if (c.placed) {
            int v[4];
            std::sscanf(c.value, "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]);
            // Saved numbers are unscaled. At a factor of 2, "10,20,300,200" becomes position 20,40
            // and size 600 by 400, and is then fitted to the screen in place.
            expected = QRect(v[0] * 2, v[1] * 2, v[2] * 2, v[3] * 2);
            AdjustQWidgetGeometryToAvailableScreen(expected, &dialog, 0);
        }
        EXPECT_EQ(dialog.geometry(), expected);
        const QRect screen = dialog.screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(dialog.geometry()))
            << dialog.geometry().x() << "," << dialog.geometry().y();
    }
    // What the last one left behind: its place and size, unscaled.
    EXPECT_NE(ReadIni().find("Dimension="), std::string::npos);
    SetUIScaleFactor(1.0f);
}

TEST_F(Window, MessagesFromAnotherThreadReachThePanelOnItsOwn) {
    QSafeScriptExecutionStatusBar& panel = Panel();
    std::thread worker([] { Add(2, u"from a worker"); });
    worker.join();
    // The worker has finished, but this thread has run no events since, so the message is still
    // waiting to be counted. The retry below runs the event loop that delivers it.
    EXPECT_EQ(panel.messageCount(), 0); // not touched from there
    QTRY_COMPARE_WITH_TIMEOUT(panel.messageCount(), 1, 2000);
    Shown();
    EXPECT_TRUE(Browser().toPlainText().contains(QStringLiteral("from a worker")));
}

// A worker adds while the owner thread shows, counts and drains: every message arrives once, in order,
// and (under the thread sanitizer) the log's own side shows no race.
TEST_F(Window, ABurstFromAnotherThreadWhileTheWindowShowsArrivesWhole) {
    constexpr int kMessages = 10000;
    QSafeScriptExecutionStatusBar& panel = Panel();
    Shown();
    std::atomic<bool> done{false};
    std::thread worker([&done] {
        for (int i = 0; i < kMessages; ++i) {
            const std::u16string text = u"worker " + QString::number(i).toStdU16String();
            // Every hundredth message is a blocked command, so both kinds pass through the log:
            // 100 of the 10000 are kind 1.
            Add(i % 100 == 0 ? 1 : 2, text.c_str());
        }
        // Set after the last Add has returned, so once the loop below sees it no message is still
        // to come.
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents();
        Log().UpdateMessagesWindow();
    }
    worker.join();
    // Messages may have arrived after the loop's last pass, so one more round counts and draws
    // what is left.
    QCoreApplication::processEvents();
    Log().UpdateMessagesWindow();
    EXPECT_EQ(panel.messageCount(), 10); // counted on the owner thread, up to its limit
    const QStringList lines = Browser().toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The indexing below relies on this number. SkipEmptyParts drops the empty piece after the
    // last newline, which would otherwise make it one too many.
    ASSERT_EQ(lines.size(), kMessages);
    for (int i = 0; i < kMessages; i += 997)
        EXPECT_TRUE(lines[i].endsWith(QStringLiteral(" - worker %1").arg(i))) << lines[i].toStdString();
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral(" - worker %1").arg(kMessages - 1)));
}

TEST_F(Window, ADestroyedPanelIsNotMadeAgain) {
    // Deleting the panel stands for a host that destroys its status bar. From then on the guard
    // answers null, and adding, showing and clearing all have to work without a panel.
    delete &Panel();
    EXPECT_EQ(Owner().GetStatusBarWidget(), nullptr);
    Add(1, u"no panel to count it");
    EXPECT_TRUE(Log().ShowMessagesWindow());
    QTest::mouseClick(Child<QPushButton>(*Log().Window(), "clearPushButton"), Qt::LeftButton);
    EXPECT_EQ(Owner().GetStatusBarWidget(), nullptr);
}

TEST_F(Window, TheWindowsBoxHearsTheSettingEvenWhenNothingChanges) {
    Owner().SetShowSecurityMessagesWindowOnBlockedCommandsEnabled(true);
    // Read after the setting has been written once, so any later difference comes from the second
    // call.
    const std::string saved = ReadIni();
    QMessageWidget& widget = Shown();
    // Puts the box out of step with the setting. A setter that returned early on an equal value
    // would leave it so, which is why the window must be told even then.
    widget.setOpenOnBlockedCommandsChecked(false);
    Owner().SetShowSecurityMessagesWindowOnBlockedCommandsEnabled(true); // the value it has
    EXPECT_TRUE(widget.isOpenOnBlockedCommandsChecked());
    EXPECT_EQ(ReadIni(), saved); // nothing to save
}

TEST_F(Window, QuietHostsShowNoWindow) {
    GetCOREInterface()->SetQuietMode(TRUE);
    EXPECT_FALSE(Log().ShowMessagesWindow());
    // Null shows that the window was not even created, rather than created and kept hidden.
    EXPECT_EQ(Log().Window(), nullptr);
    GetCOREInterface()->SetQuietMode(FALSE);
}

// A picture of both, for people to look at.
TEST_F(Window, PictureOfTheWindowAndThePanel) {
    // Messages are HTML, so quotation marks in a command are written as entities, and the link in
    // the next message shows as a link.
    Add(1, u"Blocked an embedded ZarnScript system command: runProgram &quot;touch&quot; &quot;/tmp/m&quot;");
    Add(2, u"An <a href=\"https://example.com/update\">update</a> is available.");
    Add(8, u"A notice.");
    QSafeScriptExecutionStatusBar& panel = Panel();
    QMessageWidget& widget = Shown();
    // The pictures go into the build tree. QImage::save does not create folders, so this one has
    // to exist already.
    const auto folder = std::filesystem::path(ZARN_BINARY_DIR) / "scripting/scriptguard";
    const QImage window = widget.window()->grab().toImage();
    const QImage bar = panel.grab().toImage();
    EXPECT_TRUE(window.save(QString::fromStdString((folder / "security_messages.png").string())));
    EXPECT_TRUE(bar.save(QString::fromStdString((folder / "status_panel.png").string())));
    // The looks are left to the reader; these lower limits just catch a picture that came out
    // empty or collapsed.
    EXPECT_GT(window.width(), 300);
    EXPECT_GT(bar.width(), 30);
}

#include "window_test.moc"
