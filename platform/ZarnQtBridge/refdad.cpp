/*
 * Runs a drag that carries a reference target: the source names its object, which is wrapped in
 * mime data and handed to a QDrag.
 */
#include "platform/ZarnQtBridge/refdad.h"

#include <QDrag>
#include <QWidget>

namespace ZarnSDK {

QzarnRefDADMimeData::QzarnRefDADMimeData(ReferenceTarget* target, int flag) : target_(target), flag_(flag) {
    // The entry only announces the format; the object itself travels in target_, so a drop target
    // has to cast the mime data to this class.
    setData(MimeType(), QByteArray());
}

QString QzarnRefDADMimeData::MimeType() {
    return QStringLiteral("application/x-zarn-reftarget");
}

QzarnRefDADSource::~QzarnRefDADSource() = default;

Qt::DropAction QzarnRefDADSource::StartRefDrag(QWidget* from) {
    ReferenceTarget* target = GetDragReferenceTarget();
    if (!target || !from)
        return Qt::IgnoreAction;
    auto* drag = new QDrag(from);
    drag->setMimeData(new QzarnRefDADMimeData(target));
    return drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
}

} // namespace ZarnSDK
