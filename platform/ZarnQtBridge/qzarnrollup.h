#pragma once
// Rollups: titled panels that roll up to their title bar, and the scrolling container that stacks them.
// The container orders its rollups by category (lower first), rollups of one category in the order
// they were added.

#include "platform/ZarnQtBridge/ZarnQtBridge_export.h"
#include "platform/zkernel/rollupflags.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace ZarnSDK {

class ZARNQTBRIDGE_EXPORT QzarnRollup : public QWidget {
    Q_OBJECT
public:
    explicit QzarnRollup(QWidget* parent = nullptr);
    QzarnRollup(const QString& title, int category, QWidget* parent = nullptr);
    ~QzarnRollup() override;

    QString title() const;
    void setTitle(const QString& title);
    int category() const { return category_; }
    void setCategory(int category) { category_ = category; }
    // The content; the rollup owns it. Setting another deletes the one before.
    QWidget* widget() const { return content_.data(); }
    void setWidget(QWidget* content);
    // Rolled out (the content shows) or rolled up to the title bar.
    bool isOpen() const { return open_; }
    void setOpen(bool open);

Q_SIGNALS:
    void openChanged(bool open);

private:
    QToolButton* header_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QPointer<QWidget> content_;
    int category_ = ROLLUP_CAT_STANDARD;
    bool open_ = true;
};

class ZARNQTBRIDGE_EXPORT QzarnRollupContainer : public QScrollArea {
    Q_OBJECT
public:
    explicit QzarnRollupContainer(QWidget* parent = nullptr);
    ~QzarnRollupContainer() override;

    // Takes the rollup into the container (which then owns it), placed by its category.
    void addRollup(QzarnRollup* rollup);
    // Gives the rollup back, without a parent; false when it is not in the container.
    bool removeRollup(QzarnRollup* rollup);
    int rollupCount() const { return static_cast<int>(rollups_.size()); }
    // Top to bottom; null outside the list.
    QzarnRollup* rollup(int index) const;
    QList<QzarnRollup*> rollups() const { return rollups_; }
    // The first rollup of that title, or null.
    QzarnRollup* findRollup(const QString& title) const;

private:
    QWidget* body_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QList<QzarnRollup*> rollups_;
};

} // namespace ZarnSDK
