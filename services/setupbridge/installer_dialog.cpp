/*
 * Builds the dialog in one pass of the constructor: a grid with the icon beside the message and
 * the detail below it, then a row with the optional box, a stretch and the buttons. The buttons
 * end the dialog through accept and reject, so a caller reads the choice from the dialog's result
 * and the tick from IsDontDisplayChecked. The widgets carry object names, by which the tests find
 * them.
 */
#include "services/setupbridge/installer_dialog.h"

#include "platform/ZarnQtBridge/translation_loader.h"
#include "platform/ZarnQtBridge/zarnqtbridge.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The library's catalogues, installed for the host's language when it loads.
ZarnSDK::QzarnTranslationLoader g_translations(QStringLiteral("setupbridge"));

} // namespace

InstallerDialog::InstallerDialog(const QString& message, const QString& title, const QString& detail,
                                 bool showOpenInstaller, bool showDontDisplay, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("InstallerDialog"));
    setWindowTitle(title);
    // Clears one hint and keeps the other flags; done before the first show, since changing the
    // flags hides a visible window.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(30);
    grid->setVerticalSpacing(15);
    grid->setContentsMargins(20, 5, 5, 35);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("iconLabel"));
    // The cast drops any fraction: at a scale of 1.5 the side is 24 * 1.5 = 36.
    const int side = static_cast<int>(24 * ZarnSDK::GetUIScaleFactor(-1));
    // The style may hold the icon only in smaller sizes, which it does not enlarge itself.
    QPixmap pixmap = style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side, side);
    // A null pixmap stays as it is. An icon that is not square is fitted inside the square: 32 by
    // 16 with a side of 36 becomes 36 by 18.
    if (!pixmap.isNull() && pixmap.size() != QSize(side, side))
        pixmap = pixmap.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    icon->setPixmap(pixmap);
    icon->setAlignment(Qt::AlignCenter);
    grid->addWidget(icon, 0, 0);
    auto* text = new QLabel(message, this);
    text->setObjectName(QStringLiteral("messageLabel"));
    text->setWordWrap(true);
    // Tags are rendered whatever the text looks like, so a literal '<' has to arrive escaped.
    text->setTextFormat(Qt::RichText);
    grid->addWidget(text, 0, 1);
    auto* second = new QLabel(detail, this);
    second->setObjectName(QStringLiteral("detailLabel"));
    grid->addWidget(second, 1, 1);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(5);
    // Without the box dontDisplay_ stays null, which IsDontDisplayChecked relies on.
    if (showDontDisplay) {
        dontDisplay_ = new QCheckBox(tr("Don't display this message"), this);
        dontDisplay_->setObjectName(QStringLiteral("dontDisplayCheckBox"));
        buttons->addWidget(dontDisplay_);
    }
    // Takes up the free width, so the buttons stay at the far end with or without the box.
    buttons->addStretch();
    if (showOpenInstaller) {
        auto* open = new QPushButton(tr("Open Installer"), this);
        open->setObjectName(QStringLiteral("openInstallerButton"));
        connect(open, &QPushButton::clicked, this, &QDialog::accept);
        buttons->addWidget(open);
    }
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

bool InstallerDialog::IsDontDisplayChecked() const {
    return dontDisplay_ && dontDisplay_->isChecked();
}
