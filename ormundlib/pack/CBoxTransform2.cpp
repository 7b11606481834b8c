/*
 * Scales about the centre of one box and moves that centre onto the other's, with separate factors
 * for x and y.
 */
#include "ormundlib/pack/CBoxTransform2.h"

namespace NOMD {

CBoxTransform2::CBoxTransform2(const CBox3D& a, const CBox3D& b) {
    const double aw = a.xmax - a.xmin, ah = a.ymax - a.ymin;
    const double sx = (b.xmax - b.xmin) / (aw != 0 ? aw : 1);
    const double sy = (b.ymax - b.ymin) / (ah != 0 ? ah : 1);
    const CVector2 ca((a.xmin + a.xmax) / 2, (a.ymin + a.ymax) / 2);
    const CVector2 cb((b.xmin + b.xmax) / 2, (b.ymin + b.ymax) / 2);
    // p -> diag(sx, sy) (p - ca) + cb.
    matrix = CMatrix2(CVector2(sx, 0), CVector2(0, sy));
    // For x from 0..2 to 10..14: sx = 2, centres 1 and 12, so tx = 10.
    tx = cb.x - sx * ca.x;
    ty = cb.y - sy * ca.y;
    scale = (sx + sy) / 2;
}

} // namespace NOMD
