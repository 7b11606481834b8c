// The host's icons: drawn stand-ins, one picture per name, in the sizes the host's icon sets come in.

#include "platform/ZarnQtBridge/zarnqtbridge.h"

#include "platform/zkernel/core.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSet>

#include <functional>

namespace {

using Draw = std::function<void(QPainter&)>; // draws on a 16 by 16 canvas

// The security panel's message counter: a bubble holding the count, lit from 1 on.
Draw MessageCount(int count) {
    // The count is captured by value because the lambda outlives this call: it stays in the
    // picture table. Counts from 10 up share the text "10", drawn at 6 pixels instead of 8 so that
    // two digits fit the bubble.
    return [count](QPainter& p) {
        p.setBrush(count ? QColor(240, 170, 60) : QColor(150, 150, 150));
        p.drawRoundedRect(QRectF(1.5, 2.5, 13, 9), 2, 2);
        // The tail hangs from the bubble's lower edge: the box starts at y 2.5 and is 9 high, so
        // it ends at 11.5, and the tip reaches 14.5.
        p.drawPolygon(QPolygonF({{4, 11.5}, {7, 11.5}, {4, 14.5}}));
        QFont font = p.font();
        font.setPixelSize(count >= 10 ? 6 : 8);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(20, 20, 20));
        p.drawText(QRectF(1.5, 2.5, 13, 9), Qt::AlignCenter,
                   count >= 10 ? QStringLiteral("10") : QString::number(count));
    };
}

QHash<QString, Draw> SecurityPanelPictures() {
    QHash<QString, Draw> pictures;
    pictures.insert(QStringLiteral("statusbar/securitypanel/safeexecution"), [](QPainter& p) {
        p.setBrush(QColor(70, 130, 200));
        QPainterPath shield;
        shield.moveTo(8, 1.5);
        shield.lineTo(14, 3.5);
        shield.cubicTo(14, 9, 11.5, 12.5, 8, 14.5);
        // The second curve mirrors the first about x = 8 (14 becomes 2, 11.5 becomes 4.5). Move a
        // point on one side and its partner must move too.
        shield.cubicTo(4.5, 12.5, 2, 9, 2, 3.5);
        shield.closeSubpath();
        p.drawPath(shield);
    });
    // Registers messagecount0 to messagecount10, eleven keys. A name with a higher number finds no
    // picture and takes the warning path of the loader.
    for (int count = 0; count <= 10; ++count)
        pictures.insert(QStringLiteral("statusbar/securitypanel/messagecount%1").arg(count),
                        MessageCount(count));
    return pictures;
}

// Keys here must already be in the form Key() produces: lower case, forward slashes, no extension.
// A key with a capital letter would never be found, as every lookup is lowered first.
QHash<QString, Draw> OtherPictures() {
    return {
        {QStringLiteral("realtimeprep/playclip"),
         [](QPainter& p) {
             p.setBrush(QColor(60, 170, 80));
             p.drawPolygon(QPolygonF({{4, 2}, {13, 8}, {4, 14}}));
         }},
        {QStringLiteral("realtimeprep/stopclip"),
         [](QPainter& p) {
             p.setBrush(QColor(200, 60, 60));
             p.drawRect(QRectF(3.5, 3.5, 9, 9));
         }},
        {QStringLiteral("realtimeprep/adjusttimeline"),
         [](QPainter& p) {
             // A time bar between two brackets.
             p.setPen(QPen(QColor(70, 110, 200), 1.6));
             p.drawLine(QPointF(3, 8), QPointF(13, 8));
             p.drawPolyline(QPolygonF({{4.5, 4}, {2.5, 4}, {2.5, 12}, {4.5, 12}}));
             p.drawPolyline(QPolygonF({{11.5, 4}, {13.5, 4}, {13.5, 12}, {11.5, 12}}));
         }},
        {QStringLiteral("realtimeprep/addclip"),
         [](QPainter& p) {
             p.setPen(QPen(QColor(60, 170, 80), 2.2, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(8, 3), QPointF(8, 13));
             p.drawLine(QPointF(3, 8), QPointF(13, 8));
         }},
        {QStringLiteral("common/delete"),
         [](QPainter& p) {
             p.setPen(QPen(QColor(200, 60, 60), 2.2, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(4, 4), QPointF(12, 12));
             p.drawLine(QPointF(12, 4), QPointF(4, 12));
         }},
        {QStringLiteral("common/folder"),
         [](QPainter& p) {
             p.setBrush(QColor(220, 180, 80));
             QPainterPath folder;
             folder.moveTo(1.5, 4);
             folder.lineTo(6, 4);
             folder.lineTo(7.5, 5.5);
             folder.lineTo(14.5, 5.5);
             folder.lineTo(14.5, 13.5);
             folder.lineTo(1.5, 13.5);
             folder.closeSubpath();
             p.drawPath(folder);
         }},
        {QStringLiteral("edituvw/aligntox"),
         [](QPainter& p) {
             p.setPen(QPen(QColor(210, 60, 60), 2));
             p.drawLine(QPointF(4, 3), QPointF(12, 13));
             p.drawLine(QPointF(12, 3), QPointF(4, 13));
         }},
        {QStringLiteral("edituvw/aligntoy"),
         [](QPainter& p) {
             p.setPen(QPen(QColor(60, 170, 60), 2));
             p.drawLine(QPointF(4, 3), QPointF(8, 8));
             p.drawLine(QPointF(12, 3), QPointF(8, 8));
             p.drawLine(QPointF(8, 8), QPointF(8, 13));
         }},
        {QStringLiteral("edituvw/aligntoz"),
         [](QPainter& p) {
             p.setPen(QPen(QColor(60, 90, 210), 2));
             p.drawPolyline(QPolygonF({{4, 3}, {12, 3}, {4, 13}, {12, 13}}));
         }},
    };
}

const QHash<QString, Draw>& Pictures() {
    static const QHash<QString, Draw> pictures = [] {
        QHash<QString, Draw> all = SecurityPanelPictures();
        // On a key present in both tables, the picture from OtherPictures() replaces the earlier
        // one.
        all.insert(OtherPictures());
        return all;
    }();
    return pictures;
}

// "Common\\Delete.png" and "common/delete" name the same icon.
QString Key(QString name) {
    name.replace(u'\\', u'/');
    for (const char* ext : {".png", ".svg", ".ico"}) {
        if (name.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) {
            // One chop serves all three extensions because each has four characters; a longer one
            // such as ".jpeg" would need its own length. The break limits this to one extension:
            // "a.ico.png" becomes "a.ico", not "a".
            name.chop(4);
            break;
        }
    }
    return name.toLower();
}

// Shared by the loader, which fills it, and ForgetIcons(), which empties it. Keys are normalized
// names, so differing spellings of a name share one icon.
QHash<QString, QIcon>& Cache() {
    static QHash<QString, QIcon> cache;
    return cache;
}

void ForgetIcons() {
    Cache().clear(); // pixmaps go before the application that made them
}

QIcon Make(const Draw& draw) {
    QIcon icon;
    // Each size is drawn afresh rather than scaled from a bitmap. At 24 pixels the factor is 1.5,
    // so a point at 8 on the canvas lands at 12 and a pen of width 1 becomes 1.5 pixels wide.
    for (int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 16.0, size / 16.0);
        // The default outline, for pictures that set only a brush. Those made of strokes replace
        // it with their own pen.
        painter.setPen(QPen(QColor(40, 40, 40), 1));
        draw(painter);
        // The painter must let go of the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

namespace ZarnSDK {

QIcon LoadZarnMultiResIcon(const QString& iconName) {
    const QString key = Key(iconName);
    auto& cache = Cache();
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // This empty icon is not cached, so the same name asked for again once a GUI application
    // exists still gets its picture.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QIcon(); // pictures need a GUI application
    const auto picture = Pictures().constFind(key);
    if (picture == Pictures().constEnd()) {
        static QSet<QString> warned;
        // An unknown name is asked for again on each call, since misses are not cached; the set
        // keeps the log to one line per key. The line shows the name as the caller spelled it.
        if (!warned.contains(key)) {
            warned.insert(key);
            GetCOREInterface()->Log()->LogEntry(SYSLOG_WARN, 0, u"icons", u"no icon named \"%s\"",
                                                reinterpret_cast<const MCHAR*>(iconName.utf16()));
        }
        return QIcon();
    }
    // Registered just before the first icon goes in, so the cleanup runs when the application
    // object is destroyed. After that the cache is empty again, and the next icon made registers
    // it anew.
    if (cache.isEmpty())
        qAddPostRoutine(ForgetIcons);
    return *cache.insert(key, Make(*picture));
}

} // namespace ZarnSDK
