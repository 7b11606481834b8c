/*
 * Translates two integer export settings into framework enums through stateless lookups that
 * accept every integer, so a caller needs no range check and never sees a failure.
 */
#include "export/convhost/unit_mapping.h"

namespace Convhost {

QVX::UnitTypeEnum FrameworkUnitForShippedUnit(int32_t unitCode) {
    switch (unitCode) {
    case 1:
        return QVX::kFoot;
    case 2:
        return QVX::kMile;
    case 3:
        return QVX::kMillimeter;
    case 4:
        return QVX::kCentimeter;
    case 5:
        return QVX::kMeter;
    case 6:
        return QVX::kKilometer;
    default:
        return QVX::kInch;
    }
}

QVX::IUniverse::TextureUVOriginTypeEnum UvOriginForShippedFlag(int32_t uvOriginFlag) {
    // Any other value, 2 or -1 included, means lower left.
    return uvOriginFlag == 1 ? QVX::IUniverse::kUVOriginUpperLeft : QVX::IUniverse::kUVOriginLowerLeft;
}

} // namespace Convhost
