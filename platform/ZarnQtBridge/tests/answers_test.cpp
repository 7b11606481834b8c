/*
 * Checks that queued answers work real Qt dialogs, message boxes, file choosers and menus, and
 * what becomes of these when nothing is queued. A test queues its texts with the prompt service,
 * then runs the dialog's own exec or turns the event loop; the host carries out the steps
 * meanwhile, and the test looks at the result, the widgets and the prompt history. An answer
 * starts with the dialog's object name, class or title and goes on with steps parted by
 * semicolons. The fixture resets the service around each test, so neither answers nor history pass
 * from one to the next.
 */
#include "platform/ZarnQtBridge/qthost.h"
#include "platform/ZarnQtBridge/tests/qt_test_app.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/prompts.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

using ZarnSDK::PromptService;
using ZarnSDK::QtHost;

class Answers : public ::testing::Test {
protected:
    void SetUp() override {
        zarnqt_test::EnsureHost();
        PromptService::Get().Reset();
    }
    void TearDown() override {
        // A leftover answer means that no dialog took it, which a test checking only results could
        // miss.
        EXPECT_TRUE(PromptService::Get().PendingDialogAnswers().empty());
        PromptService::Get().Reset();
    }
    static void Queue(const char16_t* text) {
        WStr error;
        // ASSERT_TRUE leaves only Queue, not the calling test: a text that is refused is reported
        // here and the test goes on without it.
        ASSERT_TRUE(PromptService::Get().QueueDialogAnswer(text, &error)) << error.ToUTF8();
    }
    // Call this only after a prompt has been recorded, since it reads the last entry of the
    // history.
    static std::string LastReply() { return PromptService::Get().History().back().reply.ToUTF8(); }
};

// A small form with one widget of each kind an answer sets.
struct Form {
    // The dialog owns the widgets below as their Qt parent, so the plain pointers need no delete
    // and hold as long as the form does.
    QDialog dialog;
    QLineEdit* name;
    QCheckBox* fast;
    QComboBox* mode;
    QSpinBox* count;
    QPushButton* apply;
    int finished = 0; // editingFinished of the name field
    int applied = 0;

    Form() {
        dialog.setObjectName("testDialog");
        dialog.setWindowTitle("Test Options");
        auto* layout = new QVBoxLayout(&dialog);
        name = new QLineEdit(&dialog);
        name->setObjectName("nameEdit");
        fast = new QCheckBox("Fast", &dialog);
        fast->setObjectName("fastBox");
        mode = new QComboBox(&dialog);
        mode->setObjectName("modeCombo");
        mode->addItems({"First", "Second", "Locked"});
        // Gives the tests an item that exists but cannot be chosen: Locked, at position 2.
        qobject_cast<QStandardItemModel*>(mode->model())->item(2)->setEnabled(false);
        count = new QSpinBox(&dialog);
        count->setObjectName("countSpin");
        count->setRange(0, 10);
        // It gets no object name, so an answer has to find it by its text; the & marks the
        // shortcut key and is not part of what "click Apply" names.
        apply = new QPushButton("&Apply", &dialog);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        // The list's type is spelled out because a braced list of different pointer types has none
        // that the loop could deduce.
        for (QWidget* w : std::initializer_list<QWidget*>{name, fast, mode, count, apply, buttons})
            layout->addWidget(w);
        // A button box only emits signals; without these two connections a click on OK or Cancel
        // would leave the dialog open and exec waiting.
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        QObject::connect(name, &QLineEdit::editingFinished, [this] { ++finished; });
        QObject::connect(apply, &QPushButton::clicked, [this] { ++applied; });
    }
};

TEST_F(Answers, AModalDialogIsWorkedAsAPersonWouldOrCancelled) {
    {
        Form form;
        // The steps run in order on the open dialog. "second" finds the item "Second", so letter
        // case does not matter, and the closing click on OK is what makes exec return Accepted.
        Queue(u"testDialog: set nameEdit Ada Lovelace; set fastBox true; set modeCombo second; "
              u"set countSpin 7; click Apply; click OK");
        EXPECT_EQ(form.dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(form.name->text(), "Ada Lovelace");
        // One signal, as when a person types and leaves the field; setText alone would emit none,
        // and code listening for it would miss the new text.
        EXPECT_EQ(form.finished, 1);
        EXPECT_TRUE(form.fast->isChecked());
        EXPECT_EQ(form.mode->currentText(), "Second");
        EXPECT_EQ(form.count->value(), 7);
        EXPECT_EQ(form.applied, 1);
        EXPECT_EQ(PromptService::Get().History().back().kind, PromptService::Kind::Dialog);
        EXPECT_EQ(PromptService::Get().History().back().caption, WStr(u"Test Options"));
    }
    {
        Form form; // nothing queued
        EXPECT_EQ(form.dialog.exec(), QDialog::Rejected);
        EXPECT_EQ(LastReply(), "cancelled");
    }
    {
        Form form; // by title, quoted values
        // The quotes keep the title's space and the value's semicolon and colon from being read as
        // parts of the answer. Cancel closes the dialog but does not undo the text set before it.
        Queue(u"\"Test Options\": set nameEdit \"a; b: c\"; click Cancel");
        EXPECT_EQ(form.dialog.exec(), QDialog::Rejected);
        EXPECT_EQ(form.name->text(), "a; b: c");
    }
    {
        Form form; // an item by its position
        // No item has the text "1", so it is taken as a position counted from 0: First is 0,
        // Second is 1.
        Queue(u"testDialog: set modeCombo 1; click OK");
        EXPECT_EQ(form.dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(form.mode->currentText(), "Second");
    }
}

TEST_F(Answers, AStepThatCannotBeDoneStopsTheAnswerAndTheDialogIsCancelled) {
    // Each text has one step that must fail: a missing widget; an item that is unknown, disabled
    // (by name, then by position 2) or past the last position (3, where 0 to 2 exist); a word that
    // is no number or no Boolean; a missing button; a value for a push button. The first seven end
    // with a click on OK, so a Rejected result shows that the steps after the failed one are not
    // run.
    const char16_t* bad[] = {
        u"testDialog: set missingEdit x; click OK",
        u"testDialog: set modeCombo Nothing; click OK",
        u"testDialog: set modeCombo Locked; click OK",
        u"testDialog: set modeCombo 2; click OK",
        u"testDialog: set modeCombo 3; click OK",
        u"testDialog: set countSpin many; click OK",
        u"testDialog: set fastBox maybe; click OK",
        u"testDialog: click Nowhere",
        u"testDialog: set nameEdit x; click Apply; set apply 3",
    };
    for (const char16_t* text : bad) {
        Form form;
        form.count->setValue(2);
        // The count runs from the host's start, across tests, so only the difference is checked:
        // one failure for each answer, however many steps were left.
        const int failed = QtHost::FailedAnswers();
        Queue(text);
        EXPECT_EQ(form.dialog.exec(), QDialog::Rejected) << WStr(text).ToUTF8();
        EXPECT_EQ(QtHost::FailedAnswers(), failed + 1) << WStr(text).ToUTF8();
    }
    Form form;
    form.name->setEnabled(false);
    Queue(u"testDialog: set nameEdit x");
    EXPECT_EQ(form.dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(form.name->text().isEmpty()); // a disabled field takes nothing
}

TEST_F(Answers, MessageBoxesTakeTheirAnswerOrTheirSafeOne) {
    const auto ask = [](QMessageBox::StandardButtons buttons) {
        QMessageBox box(QMessageBox::Question, "Question", "Go on?", buttons);
        return box.exec();
    };
    // The first four cases queue nothing and show which button is the safe one: Cancel before No,
    // No before Yes, a lone Ok, and Abort before Retry and Ignore. The other three show how an
    // answer finds its box, by class name, by title or by * for any, and that "&No" and "retry"
    // both find their buttons.
    const struct {
        const char16_t* queued;
        QMessageBox::StandardButtons buttons;
        int expected;
    } cases[] = {
        {nullptr, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel},
        {nullptr, QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
        {nullptr, QMessageBox::Ok, QMessageBox::Ok},
        {nullptr, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Abort},
        {u"QMessageBox: click Yes", QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes},
        {u"Question: click &No", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No},
        {u"*: click retry", QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry},
    };
    for (const auto& c : cases) {
        if (c.queued)
            Queue(c.queued);
        EXPECT_EQ(ask(c.buttons), c.expected) << (c.queued ? WStr(c.queued).ToUTF8() : "nothing queued");
    }
    // Custom buttons, as the viewer launch asks for its location.
    const auto locate = [] {
        QMessageBox box(QMessageBox::Warning, "Real-Time Exporter", "The viewer was not found.");
        QPushButton* set = box.addButton("Set Location", QMessageBox::AcceptRole);
        box.addButton("Download", QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        box.exec();
        // For a button added by text, exec returns no standard button value, so the clicked button
        // itself is compared.
        return box.clickedButton() == set ? QString("set") : box.clickedButton()->text();
    };
    Queue(u"Real-Time Exporter: click Set Location");
    EXPECT_EQ(locate(), "set");
    // The one answer was used up by the first call; this box has two accepting buttons and is
    // still answered with Cancel.
    EXPECT_EQ(locate(), "Cancel");
    EXPECT_EQ(PromptService::Get().History().back().text, WStr(u"The viewer was not found."));
}

TEST_F(Answers, FileAndFolderChoosersTakeAPathOrAreCancelled) {
    QTemporaryDir dir;
    const QString file = dir.filePath("kvxreview");
    // An empty file is enough, but it has to exist, since a chooser for opening refuses a name
    // that is not there.
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_TRUE(QFileDialog::getOpenFileName(nullptr, "Select a valid kvxreview.exe", ".", "kvxreview.exe")
                    .isEmpty());
    EXPECT_EQ(LastReply(), "cancelled");

    // A queued path answers the chooser directly, with no steps and no dialog named.
    PromptService::Get().QueuePath(WStr::FromUTF8(file.toStdString()));
    EXPECT_EQ(QFileDialog::getOpenFileName(nullptr, "Select a valid kvxreview.exe", "."), file);

    // The same choice made through the chooser's own widgets, which works because the host turns
    // native file dialogs off. The joined string is a temporary that lives until Queue returns, so
    // its data pointer is valid for the call.
    Queue(
        (u"Select Files to Import: set fileNameEdit " + WStr::FromUTF8(file.toStdString()) + u"; click Open")
            .data());
    EXPECT_EQ(QFileDialog::getOpenFileName(nullptr, "Select Files to Import"), file);

    // A file that is not there: the chooser's own warning takes its safe answer, the chooser is cancelled.
    Queue((u"QFileDialog: set fileNameEdit " + WStr::FromUTF8(dir.filePath("missing").toStdString()) +
           u"; click Open")
              .data());
    EXPECT_TRUE(QFileDialog::getOpenFileName(nullptr, "Open").isEmpty());

    PromptService::Get().QueuePath(WStr::FromUTF8(dir.path().toStdString()));
    // Compared as QDir, so that a different spelling of the same folder, such as a trailing slash,
    // does not count.
    EXPECT_EQ(QDir(QFileDialog::getExistingDirectory(nullptr, "Select Folder with Material(s)")),
              QDir(dir.path()));
    // The queued path served one chooser only; the same call again finds nothing and is cancelled.
    EXPECT_TRUE(QFileDialog::getExistingDirectory(nullptr, "Select Folder with Material(s)").isEmpty());
}

TEST_F(Answers, ANonModalDialogIsAnsweredWhenTheEventLoopTurns) {
    Form form;
    form.dialog.show();
    EXPECT_TRUE(QtHost::Busy());
    EXPECT_TRUE(form.dialog.isVisible()); // nothing happens before the loop turns
    EXPECT_EQ(form.dialog.findChild<QLineEdit*>("nameEdit"), form.name);
    // Queued after the dialog is shown and still in time, since the answer is looked up when the
    // loop turns. None of its steps closes the dialog.
    Queue(u"testDialog: set nameEdit kept; click Apply");
    QtHost::TurnEventLoop();
    EXPECT_EQ(form.applied, 1);
    EXPECT_EQ(form.name->text(), "kept");
    EXPECT_FALSE(form.dialog.isVisible()); // left open by its answer, then cancelled
    EXPECT_FALSE(QtHost::Busy());

    // The same dialog object shown again counts as a new prompt: the earlier answer is not
    // repeated, and with none queued it is cancelled.
    form.dialog.show();
    QtHost::TurnEventLoop();
    EXPECT_FALSE(form.dialog.isVisible());
    EXPECT_EQ(LastReply(), "cancelled");
}

TEST_F(Answers, NestedDialogsAndMenusAreAnsweredInTurn) {
    Form form;
    QObject::connect(form.apply, &QPushButton::clicked, [&form] {
        // The question runs its own event loop inside the click on Apply, so its answer has to be
        // carried out while the form's answer is still halfway; the form's click on OK comes after
        // the box has closed.
        if (QMessageBox::question(&form.dialog, "Replace", "Replace the file?") == QMessageBox::Yes)
            form.name->setText("replaced");
    });
    // Both answers are queued beforehand because exec blocks the test; each is matched to its
    // dialog by name or title.
    Queue(u"testDialog: click Apply; click OK");
    Queue(u"Replace: click Yes");
    EXPECT_EQ(form.dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(form.name->text(), "replaced");

    QMenu menu("Target");
    menu.addAction("Pick");
    QAction* clear = menu.addAction("Clear");
    Queue(u"Target: click Clear");
    // exec returns the action chosen in the menu; the second call has no answer, so the menu
    // closes and gives null.
    EXPECT_EQ(menu.exec(QPoint(10, 10)), clear);
    EXPECT_EQ(menu.exec(QPoint(10, 10)), nullptr);
}

} // namespace
