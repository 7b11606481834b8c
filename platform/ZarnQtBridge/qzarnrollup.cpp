/*
 * Builds a collapsible panel from a checkable title button above one content widget, and a scroll
 * area that stacks such panels by category. A click toggles the title button, whose signal calls
 * setOpen, and setOpen brings button, arrow and content in line, so clicks and code take the same
 * path. The container keeps its list and its layout in the same order and watches each rollup's
 * destroyed signal, so that one deleted elsewhere leaves the list.
 */
#include "platform/ZarnQtBridge/qzarnrollup.h"

#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace ZarnSDK {

QzarnRollup::QzarnRollup(QWidget* parent) : QzarnRollup(QString(), ROLLUP_CAT_STANDARD, parent) {}

QzarnRollup::QzarnRollup(const QString& title, int category, QWidget* parent)
    : QWidget(parent), category_(category) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    header_ = new QToolButton(this);
    header_->setObjectName(QStringLiteral("rollupTitle"));
    header_->setText(title);
    header_->setCheckable(true);
    header_->setChecked(true);
    header_->setAutoRaise(true);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setArrowType(Qt::DownArrow);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout_->addWidget(header_);
    connect(header_, &QToolButton::toggled, this, &QzarnRollup::setOpen);
}

QzarnRollup::~QzarnRollup() = default;

QString QzarnRollup::title() const {
    return header_->text();
}

void QzarnRollup::setTitle(const QString& title) {
    header_->setText(title);
}

void QzarnRollup::setWidget(QWidget* content) {
    // Without this check, setting the same content again would delete it and then use it.
    if (content == content_)
        return;
    // The QPointer is null when the content was already deleted elsewhere, and deleting null does
    // nothing.
    delete content_.data();
    content_ = content;
    if (content_) {
        layout_->addWidget(content_);
        content_->setVisible(open_);
    }
}

void QzarnRollup::setOpen(bool open) {
    if (open == open_)
        return;
    // Stored before setChecked, whose toggled signal calls back into setOpen: the state is then
    // equal, the inner call returns and openChanged goes out once.
    open_ = open;
    header_->setChecked(open);
    header_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    if (content_)
        content_->setVisible(open);
    Q_EMIT openChanged(open);
}

QzarnRollupContainer::QzarnRollupContainer(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    body_ = new QWidget;
    layout_ = new QVBoxLayout(body_);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->addStretch(1);
    setWidget(body_);
}

QzarnRollupContainer::~QzarnRollupContainer() {
    // The rollups die with the base class, after the list they would leave.
    for (QzarnRollup* r : rollups_)
        disconnect(r, &QObject::destroyed, this, nullptr);
}

void QzarnRollupContainer::addRollup(QzarnRollup* rollup) {
    if (!rollup || rollups_.contains(rollup))
        return;
    int at = 0;
    // Equal categories are passed too, so a newcomer goes after its peers: 10 added to 5, 10, 20
    // gives at = 2.
    while (at < rollups_.size() && rollups_[at]->category() <= rollup->category())
        ++at;
    rollups_.insert(at, rollup);
    layout_->insertWidget(at, rollup); // before the closing stretch
    connect(rollup, &QObject::destroyed, this, [this, rollup] { rollups_.removeOne(rollup); });
}

bool QzarnRollupContainer::removeRollup(QzarnRollup* rollup) {
    if (!rollups_.removeOne(rollup))
        return false;
    // A rollup given back may be deleted much later, even after the container; it must no longer
    // call into it.
    disconnect(rollup, &QObject::destroyed, this, nullptr);
    layout_->removeWidget(rollup);
    rollup->setParent(nullptr);
    return true;
}

QzarnRollup* QzarnRollupContainer::rollup(int index) const {
    return index >= 0 && index < rollups_.size() ? rollups_[index] : nullptr;
}

QzarnRollup* QzarnRollupContainer::findRollup(const QString& title) const {
    for (QzarnRollup* r : rollups_) {
        if (r->title() == title)
            return r;
    }
    return nullptr;
}

} // namespace ZarnSDK
