/*
 * Answers dialogs, popup menus and plain windows from the answers held by PromptService, so that a
 * run can go on without a person. The event filter notices a window being shown and queues
 * handle(), which applies a matching answer, gives a file dialog its path or, when not
 * interactive, cancels dialogs and menus. A window is in pending_ while its turn is queued. One
 * that will not close goes to givenUp_ and is left alone until it is shown again. What was done to
 * a window is recorded with PromptService.
 */
#include "platform/ZarnQtBridge/dialog_answers.h"

#include "platform/zkernel/core.h"
#include "platform/zkernel/prompts.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>
#include <optional>
#include <type_traits>

namespace ZarnSDK {

namespace {

QString Q(const WStr& s) {
    return QString::fromUtf16(s.data(), s.Length());
}

WStr W(const QString& s) {
    // Both string types hold UTF-16, so the code units are copied as they are, with the length
    // given explicitly.
    return WStr(std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())));
}

// A button's text as read: mnemonic marks gone ("&Open" is "Open", "&&" is "&").
QString Plain(QString text) {
    // A doubled mark is parked as a control character while the single ones are removed, then
    // comes back as one: "Save && &Close" ends as "Save & Close". Removing the marks directly
    // would lose both.
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

bool IsDialog(const QWidget* w) {
    return qobject_cast<const QDialog*>(w) != nullptr;
}

// Windows the answerer looks after: dialogs, plain windows and popup menus (not tooltips, combo box
// lists and the like, nor the host's main window).
bool Answerable(const QWidget* w) {
    if (!w->isWindow() || w == GetCOREInterface()->GetZarnMainWindow())
        return false;
    // Menus are tested before the window type, because a menu is a popup and would fail the
    // comparison below.
    if (qobject_cast<const QMenu*>(w))
        return true;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

// The names an answer may give the window by: its object name, its title, its class and base classes.
std::vector<WStr> NamesOf(const QWidget* w) {
    std::vector<WStr> names;
    if (!w->objectName().isEmpty())
        names.push_back(W(w->objectName()));
    if (!w->windowTitle().isEmpty())
        names.push_back(W(w->windowTitle()));
    if (const auto* menu = qobject_cast<const QMenu*>(w); menu && !menu->title().isEmpty())
        names.push_back(W(menu->title()));
    // The walk stops before QWidget, which would match any window. A message box can be answered
    // as QMessageBox or as QDialog.
    for (const QMetaObject* m = w->metaObject(); m && m != &QWidget::staticMetaObject; m = m->superClass())
        names.push_back(WStr::FromUTF8(m->className()));
    return names;
}

QString Describe(const QWidget* w) {
    // The text of a message box tells more in the log than its class would.
    if (const auto* box = qobject_cast<const QMessageBox*>(w))
        return box->text();
    if (!w->objectName().isEmpty())
        return w->objectName();
    return QString::fromLatin1(w->metaObject()->className());
}

QWidget* Named(QWidget* window, const QString& name) {
    if (window->objectName() == name)
        return window;
    return window->findChild<QWidget*>(name);
}

// No value means that the text is neither true nor false, so the caller can report it and need not
// take it for false.
std::optional<bool> Truth(const QString& value) {
    const QString v = value.trimmed().toLower();
    if (v == u"true" || v == u"on" || v == u"yes" || v == u"1" || v == u"checked")
        return true;
    if (v == u"false" || v == u"off" || v == u"no" || v == u"0" || v == u"unchecked")
        return false;
    return std::nullopt;
}

// Replaces the edit's text as typing would: through its validator and mask, with textEdited.
bool Type(QLineEdit* edit, const QString& value, QString& error) {
    if (edit->isReadOnly()) {
        error = QStringLiteral("is read-only");
        return false;
    }
    // With everything selected, insert() replaces the old text instead of adding to it at the
    // cursor.
    edit->selectAll();
    if (value.isEmpty())
        edit->del();
    else
        edit->insert(value);
    // A validator or mask that turned the text away; the field's own reactions to the text may change it.
    if (edit->text() != value && (edit->validator() || !edit->inputMask().isEmpty())) {
        error = QStringLiteral("does not take \"%1\"").arg(value);
        return false;
    }
    return true;
}

// A number for a spin box, its prefix and suffix optional, within its range.
template <typename Spin, typename Number>
bool Spun(Spin* spin, QString value, QString& error) {
    value = value.trimmed();
    // With the suffix "%", the text "5 %" is cut to "5 " and trimmed again below, so it reads as
    // 5, the same as a bare "5".
    if (!spin->prefix().isEmpty() && value.startsWith(spin->prefix()))
        value.remove(0, spin->prefix().size());
    if (!spin->suffix().isEmpty() && value.endsWith(spin->suffix()))
        value.chop(spin->suffix().size());
    bool ok = false;
    Number v{};
    if constexpr (std::is_same_v<Number, int>)
        v = value.trimmed().toInt(&ok);
    else
        v = value.trimmed().toDouble(&ok);
    // The range is tested here because setValue() would silently move a number outside it to the
    // nearest limit.
    if (!ok || v < spin->minimum() || v > spin->maximum()) {
        error = QStringLiteral("takes a number from %1 to %2").arg(spin->minimum()).arg(spin->maximum());
        return false;
    }
    spin->setValue(v);
    // setValue() reports the change of value but not the end of an edit, so code that waits for
    // editingFinished would miss it.
    Q_EMIT spin->editingFinished();
    return true;
}

// Leaving the edit: editingFinished as the field loses focus, when its text is acceptable.
void Leave(QLineEdit* edit) {
    if (edit->hasAcceptableInput())
        Q_EMIT edit->editingFinished();
}

// Sends a left press and release to the middle of the widget, for widgets that have no click() of
// their own. Both are delivered before the function returns, and straight to this widget, even if
// a child covers the spot.
void MouseClick(QWidget* w) {
    const QPointF local(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

void Key(QWidget* w, int key) {
    // A press without a release is enough, since dialogs and menus act on the press.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

// Tries the object name first, then the visible text, then the name of a standard button. Null if
// none of them fits.
QAbstractButton* ButtonOf(QWidget* window, const QString& name) {
    if (auto* b = qobject_cast<QAbstractButton*>(Named(window, name)))
        return b;
    const QString wanted = Plain(name);
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        // Hidden buttons are passed over, so that a text shared with a button on another page
        // finds the one that can be seen.
        if (b->isVisibleTo(window) && Plain(b->text()).compare(wanted, Qt::CaseInsensitive) == 0)
            return b;
    }
    // A standard button by its name: Ok, Cancel, Yes, No, Save, Open, Apply, ...
    const QMetaEnum standard = QMetaEnum::fromType<QDialogButtonBox::StandardButtons>();
    // Finds a standard button by its role in the button box, whatever its label says: "Ok" finds
    // it even when it reads "Create" or is translated.
    for (int i = 0; i < standard.keyCount(); ++i) {
        if (QString::fromLatin1(standard.key(i)).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const auto which = static_cast<QDialogButtonBox::StandardButton>(standard.value(i));
        for (QDialogButtonBox* box : window->findChildren<QDialogButtonBox*>()) {
            if (QPushButton* b = box->button(which); b && b->isVisibleTo(window))
                return b;
        }
    }
    return nullptr;
}

} // namespace

DialogAnswerer::DialogAnswerer(bool interactive) : interactive_(interactive) {}

bool DialogAnswerer::contains(const std::vector<QPointer<QWidget>>& list, QWidget* window) {
    return std::any_of(list.begin(), list.end(), [&](const QPointer<QWidget>& p) { return p == window; });
}

// Destroyed windows go out together with the given one. Passing null therefore only clears the
// dead entries, as busy() does.
void DialogAnswerer::forget(std::vector<QPointer<QWidget>>& list, QWidget* window) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const QPointer<QWidget>& p) { return !p || p == window; }),
               list.end());
}

// The result is false in every case, so the window still gets its event. The widget test is what
// allows the cast, since events of other objects may pass through here too.
bool DialogAnswerer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (Answerable(w)) {
            forget(givenUp_, w); // shown again: a new turn
            schedule(w);
        }
    }
    return false;
}

void DialogAnswerer::schedule(QWidget* window) {
    // One queued turn for each window. A second show before the first turn has run must not queue
    // another handle(), which could take a further answer for the same window.
    if (contains(pending_, window))
        return;
    pending_.emplace_back(window);
    // The window may be destroyed before the queued call runs; the guarded pointer is then null
    // and handle() returns.
    QPointer<QWidget> guarded(window);
    // After the show has finished: a modal dialog's own event loop runs it.
    QMetaObject::invokeMethod(
        this, [this, guarded] { handle(guarded); }, Qt::QueuedConnection);
}

// Gives a turn to dialogs that are already on screen, whose show event may have passed unseen.
// Those still waiting for a turn are not queued twice, and menus and plain windows are left out.
void DialogAnswerer::takeUpOpenDialogs() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && IsDialog(w) && Answerable(w) && !contains(givenUp_, w))
            schedule(w);
    }
}

// Tells whether a window still has to be dealt with. Dead entries are dropped first, so that a
// destroyed window does not keep the answerer busy.
bool DialogAnswerer::busy() {
    forget(pending_, nullptr);
    if (!pending_.empty())
        return true;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !Answerable(w) || contains(givenUp_, w))
            continue;
        // When interactive, any open window counts, as a person may be working in it. Otherwise
        // plain windows and progress dialogs do not, because handle() does not cancel them and
        // they could stay up for the whole run.
        if (interactive_ || (IsDialog(w) && !qobject_cast<QProgressDialog*>(w)))
            return true;
    }
    return false;
}

// Gives the window one turn: a matching answer comes first, then a path for a file dialog, then
// cancelling. A window that is still open after an answer or a path is queued again and does not
// loop here, so its own events can run in between.
void DialogAnswerer::handle(QPointer<QWidget> window) {
    // Taken off the list before anything else, since schedule() further down would otherwise find
    // the window there and refuse to queue it.
    forget(pending_, window);
    if (!window || !window->isVisible())
        return;
    auto& prompts = PromptService::Get();
    if (auto answer = prompts.TakeDialogAnswer(NamesOf(window))) {
        const bool done = apply(window, *answer);
        record(window, QStringLiteral("%1 \"%2\"").arg(done ? "answered" : "failed answer", Q(answer->text)));
        // The steps may have destroyed the window, which makes the pointer null. A failed answer
        // comes this way too, so the dialog gets another turn and does not hang.
        if (window && window->isVisible())
            schedule(window); // still open: the next answer, or cancelled
        return;
    }
    auto* files = qobject_cast<QFileDialog*>(window.data());
    if (files) {
        // A path that is there but null chooses nothing: the file dialog goes on to be cancelled
        // below or, when interactive, stays open for the person.
        if (auto path = prompts.TakePath(); path && !path->isNull()) {
            files->selectFile(Q(*path));
            // The cast is needed because accept() is protected in QFileDialog but public in
            // QDialog; the call is virtual and still runs the chooser's version.
            static_cast<QDialog*>(files)->accept(); // the chooser's own checks, as for a person
            record(window, QStringLiteral("chose %1").arg(Q(*path)), Q(*path));
            if (window && window->isVisible())
                schedule(window);
            return;
        }
    }
    if (interactive_)
        return;
    const bool dialog = IsDialog(window) || qobject_cast<QMenu*>(window.data());
    // Cancelling a progress dialog would stop the work it reports on, and a plain window is not
    // waiting for a reply, so both stay open.
    if (!dialog || qobject_cast<QProgressDialog*>(window.data()))
        return;
    QString how;
    const bool closed = cancel(window, how);
    record(window, how);
    if (!closed && window) {
        // Without this mark busy() would stay true for good, and takeUpOpenDialogs() would queue
        // the same dialog again and again.
        givenUp_.emplace_back(window);
        GetCOREInterface()->Log()->LogEntry(SYSLOG_WARN, 0, u"prompt", u"%s does not close; it stays open",
                                            W(Describe(window)).data());
    }
}

// Runs the steps in order and stops at the first that fails. The pointer is taken by reference and
// tested before each step, since any step may destroy the window: if a click on OK does, a step
// after it fails with a message of its own.
bool DialogAnswerer::apply(QPointer<QWidget>& window, const DialogAnswer& answer) {
    for (const auto& step : answer.steps) {
        QString error;
        bool ok = false;
        if (!window) {
            error = QStringLiteral("the dialog closed before this step");
        } else if (step.kind == DialogAnswer::Step::Kind::Set) {
            ok = setValue(window, Q(step.widget), Q(step.value), error);
        } else if (step.kind == DialogAnswer::Step::Kind::Click) {
            ok = click(window, Q(step.widget), error);
        } else {
            ok = window->close();
            if (!ok)
                error = QStringLiteral("the window refused to close");
        }
        if (!ok) {
            // Counts failed answers rather than steps, because the rest of the answer is dropped
            // with the first failure.
            ++failed_;
            // A close step is logged by the word "close", as it acts on the window and not on a
            // named widget.
            const WStr what = step.kind == DialogAnswer::Step::Kind::Close ? WStr(u"close") : step.widget;
            GetCOREInterface()->Log()->LogEntry(SYSLOG_ERROR, 0, u"prompt", u"answer \"%s\": %s %s",
                                                answer.text.data(), what.data(), W(error).data());
            return false;
        }
    }
    return true;
}

// Finds the widget by object name and sets it in the way its type asks for. The order of the type
// tests matters: QSpinBox and QDoubleSpinBox must come before their base class QAbstractSpinBox. A
// failure leaves a phrase in `error` that apply() logs after the widget's name.
bool DialogAnswerer::setValue(QWidget* window, const QString& name, const QString& value, QString& error) {
    QWidget* w = Named(window, name);
    if (!w) {
        // A property of the dialog itself: QInputDialog's textValue, intValue, ...
        const int index = window->metaObject()->indexOfProperty(name.toLatin1().constData());
        if (index >= 0 && window->metaObject()->property(index).isWritable()) {
            // The value comes as text and must turn into the property's own type: "42" for an int
            // property becomes 42, while "abc" does not convert and is reported.
            QVariant v(value);
            if (v.convert(window->metaObject()->property(index).metaType()) &&
                window->setProperty(name.toLatin1().constData(), v))
                return true;
            error = QStringLiteral("does not take \"%1\"").arg(value);
            return false;
        }
        error = QStringLiteral("is no widget of the dialog");
        return false;
    }
    if (!w->isEnabled()) {
        error = QStringLiteral("is disabled");
        return false;
    }
    // Visibility is judged relative to the window. A widget on a tab page that is not in front
    // counts as hidden, so an answer has to switch the tab in an earlier step.
    if (w != window && !w->isVisibleTo(window)) {
        error = QStringLiteral("is hidden");
        return false;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (!Type(edit, value, error))
            return false;
        // Comes after the text is in, so that handlers of editingFinished read the new value.
        Leave(edit);
        return true;
    }
    if (auto* spin = qobject_cast<QSpinBox*>(w))
        return Spun<QSpinBox, int>(spin, value, error);
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(w))
        return Spun<QDoubleSpinBox, double>(spin, value, error);
    // Other spin boxes, such as date and time edits, have no common setter for a value. The text
    // goes into their inner edit, and interpretText() makes the box read it.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
        auto* edit = spin->findChild<QLineEdit*>();
        if (!edit || !Type(edit, value, error))
            return false;
        spin->interpretText();
        Q_EMIT spin->editingFinished();
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // The exact match goes first, so that items that differ only in case can be told apart.
        int index = combo->findText(value, Qt::MatchExactly);
        if (index < 0)
            index = combo->findText(value, Qt::MatchFixedString); // without regard to case
        if (index < 0) {
            // An editable box takes unknown text as typed, so a number is a position only in a box
            // that is not editable. There "2" picks the third item, unless an item reads "2".
            if (combo->isEditable() && combo->lineEdit())
                return Type(combo->lineEdit(), value, error);
            // Else an item by its position, from 0.
            bool number = false;
            index = value.trimmed().toInt(&number);
            if (!number || index < 0 || index >= combo->count()) {
                error = QStringLiteral("has no item \"%1\"").arg(value);
                return false;
            }
        }
        // setCurrentIndex() would accept an item that a person cannot pick. The test works only
        // for the standard item model; with other models the item is taken as it is.
        if (const auto* model = qobject_cast<QStandardItemModel*>(combo->model());
            model && model->item(index) && !model->item(index)->isEnabled()) {
            error = QStringLiteral("item \"%1\" is disabled").arg(value);
            return false;
        }
        combo->setCurrentIndex(index);
        // Setting the index from code does not emit the signals of a person's choice, so both are
        // emitted here for handlers that listen only to them.
        Q_EMIT combo->activated(index);
        Q_EMIT combo->textActivated(combo->itemText(index));
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        auto* box = qobject_cast<QCheckBox*>(button);
        const bool partial = value.trimmed().compare(QLatin1String("partial"), Qt::CaseInsensitive) == 0;
        // Each click moves a tri-state box from unchecked to partial to checked and round again,
        // so two clicks at most reach partial. For a box without a third state, "partial" falls
        // through and is refused below.
        if (partial && box && box->isTristate()) {
            for (int i = 0; i < 3 && box->checkState() != Qt::PartiallyChecked; ++i)
                box->click();
            return true;
        }
        const auto want = Truth(value);
        if (!button->isCheckable() || !want) {
            error = button->isCheckable() ? QStringLiteral("takes true or false")
                                          : QStringLiteral("is not checkable");
            return false;
        }
        // Clicking, unlike setChecked(), also emits clicked. More than one click can be needed: a
        // tri-state box on partial counts as checked, so false takes it to checked first and then
        // to unchecked.
        for (int i = 0; i < 3 && button->isChecked() != *want; ++i)
            button->click();
        if (button->isChecked() != *want) {
            error = QStringLiteral("does not change"); // a radio button a click does not uncheck
            return false;
        }
        return true;
    }
    if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
        bool ok = false;
        const int v = value.toInt(&ok);
        if (!ok) {
            error = QStringLiteral("takes a whole number");
            return false;
        }
        // The slider keeps the value within its range itself: 150 on a slider from 0 to 100
        // becomes 100, where a spin box would have refused it.
        slider->setValue(v);
        return true;
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
        text->setPlainText(value);
        return true;
    }
    if (auto* text = qobject_cast<QTextEdit*>(w)) {
        // Markup in the value is shown as plain characters and not read as formatting.
        text->setPlainText(value);
        return true;
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) {
            // Only the label loses its mnemonic marks, so a tab labelled "&General" is named as
            // "General".
            if (Plain(tabs->tabText(i)).compare(value, Qt::CaseInsensitive) == 0) {
                tabs->setCurrentIndex(i);
                return true;
            }
        }
        error = QStringLiteral("has no tab \"%1\"").arg(value);
        return false;
    }
    error = QStringLiteral("is a %1, which takes no value")
                .arg(QString::fromLatin1(w->metaObject()->className()));
    return false;
}

bool DialogAnswerer::click(QWidget* window, const QString& name, QString& error) {
    // Menu entries are actions and not child widgets, so the searches for buttons and widgets
    // below would not find them.
    if (auto* menu = qobject_cast<QMenu*>(window)) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            if (Plain(action->text()).compare(Plain(name), Qt::CaseInsensitive) == 0 ||
                action->objectName() == name) {
                if (!action->isEnabled()) {
                    error = QStringLiteral("is disabled");
                    return false;
                }
                // Return on the active entry does what a person's choice does: it triggers the
                // action and closes the menu. Triggering the action alone would leave the menu
                // open.
                menu->setActiveAction(action);
                Key(menu, Qt::Key_Return);
                return true;
            }
        }
        error = QStringLiteral("is no entry of the menu");
        return false;
    }
    // Buttons go first because click() works on the button itself; other widgets get mouse events
    // in their middle.
    if (QAbstractButton* button = ButtonOf(window, name)) {
        if (!button->isEnabled()) {
            error = QStringLiteral("is disabled");
            return false;
        }
        button->click();
        return true;
    }
    if (QWidget* w = Named(window, name); w && w != window) {
        if (!w->isEnabled()) {
            error = QStringLiteral("is disabled");
            return false;
        }
        MouseClick(w);
        return true;
    }
    error = QStringLiteral("is no button or widget of the dialog");
    return false;
}

// Tries gentle ways first and stronger ones only while the window is still visible. `how` gets the
// words for the record, and the result tells whether the window is gone.
bool DialogAnswerer::cancel(QWidget* window, QString& how) {
    // Handlers that run on the key or the click may delete the window, so after them it is reached
    // only through this pointer.
    QPointer<QWidget> w(window);
    if (auto* menu = qobject_cast<QMenu*>(window)) {
        menu->close();
        how = QStringLiteral("closed");
        return true;
    }
    // What Escape does: a message box presses its escape button, a dialog rejects.
    Key(window, Qt::Key_Escape);
    how = QStringLiteral("cancelled");
    if (w && w->isVisible()) {
        if (auto* box = qobject_cast<QMessageBox*>(w.data())) {
            // No escape button: the box's only way out is its own answer.
            QAbstractButton* answer = box->defaultButton();
            if (!answer && !box->buttons().isEmpty())
                answer = box->buttons().front();
            if (answer) {
                how = QStringLiteral("answered %1").arg(Plain(answer->text()));
                answer->click();
            }
        } else if (auto* dialog = qobject_cast<QDialog*>(w.data())) {
            // Reached when the dialog did not act on Escape, for instance because its own key
            // handling kept the key.
            dialog->reject();
        }
    }
    // When Escape pressed a button of the box, the record names that button, since it is what the
    // caller of the box sees as the reply.
    if (auto* box = qobject_cast<QMessageBox*>(w.data());
        box && how == QLatin1String("cancelled") && box->clickedButton())
        how = QStringLiteral("answered %1").arg(Plain(box->clickedButton()->text()));
    // A destroyed window counts as closed, and so does one that is only hidden.
    return !w || !w->isVisible();
}

// The window may be gone by now. Its caption and text then stay empty, but the reply is recorded
// all the same.
void DialogAnswerer::record(QWidget* window, const QString& reply, const QString& path) {
    PromptService::Prompt prompt;
    prompt.kind = PromptService::Kind::Dialog;
    if (window) {
        prompt.caption =
            W(window->windowTitle().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                              : window->windowTitle());
        prompt.text = W(Describe(window));
    }
    prompt.path = W(path);
    prompt.reply = W(reply);
    PromptService::Get().Record(std::move(prompt));
}

} // namespace ZarnSDK
