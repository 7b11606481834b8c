#pragma once
// The host's GUIDs: 128 bits written as 8-4-4-4-12 hexadecimal digits, in braces or without, in either
// letter case ("{5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A6B}"). Any other text gives the null GUID.

#include "platform/ZarnQtBridge/ZarnQtBridge_export.h"

#include <QString>
#include <QUuid>

namespace ZarnSDK {

class ZARNQTBRIDGE_EXPORT ZarnGuid {
public:
    ZarnGuid() = default;
    explicit ZarnGuid(const QString& text);

    bool IsNull() const { return uuid_.isNull(); }
    // Upper case, in braces.
    QString ToString() const;

    friend bool operator==(const ZarnGuid&, const ZarnGuid&) = default;
    friend bool operator<(const ZarnGuid& a, const ZarnGuid& b) { return a.uuid_ < b.uuid_; }

private:
    QUuid uuid_;
};

} // namespace ZarnSDK
