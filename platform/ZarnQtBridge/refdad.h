#pragma once
// Dragging host objects between Qt widgets: the mime data that carries a reference target, and the
// drag-source side a widget mixes in.

#include "platform/ZarnQtBridge/ZarnQtBridge_export.h"
#include "platform/zkernel/animatable.h"

#include <QMimeData>

namespace ZarnSDK {

class ZARNQTBRIDGE_EXPORT QzarnRefDADMimeData : public QMimeData {
    Q_OBJECT
public:
    // `flag` 0 is a plain drag of the object; other values are the host's own kinds of drag (an
    // instance drag of a node's material, say), which drop targets of objects do not take.
    explicit QzarnRefDADMimeData(ReferenceTarget* target, int flag = 0);
    // Null once the object is gone.
    ReferenceTarget* GetReferenceTarget() const { return target_.get(); }
    int GetFlag() const { return flag_; }
    static QString MimeType();

private:
    RefWatch<ReferenceTarget> target_;
    int flag_;
};

// What a widget that objects are dragged from answers.
class ZARNQTBRIDGE_EXPORT QzarnRefDADSource {
public:
    virtual ~QzarnRefDADSource();
    // The object a drag starting now carries; null for none.
    virtual ReferenceTarget* GetDragReferenceTarget() = 0;
    // The super class drop targets see for it.
    virtual SClass_ID GetDragSuperClassID() = 0;
    // Runs a drag of GetDragReferenceTarget from the widget; the action the drop took (Qt::IgnoreAction
    // for no object).
    Qt::DropAction StartRefDrag(QWidget* from);
};

} // namespace ZarnSDK
