#pragma once
// What polygon meshes of every layout share: the selection of a list of flagged elements as bits, and a
// face's normal from its corners.

#include "geometry/bitarray.h"
#include "geometry/point3.h"
#include "platform/win/wintypes.h"

#include <cstddef>

namespace ZarnSDK::Poly {

inline constexpr DWORD kSelected = 0x1, kDead = 0x2; // MN_SEL, MN_DEAD

// The elements whose selected flag is set (dead ones never).
template <typename List>
void SelectionOf(const List& list, BitArray& sel) {
    sel.SetSize(static_cast<int>(list.size()));
    sel.ClearAll();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].GetFlag(kSelected) && !list[i].GetFlag(kDead))
            sel.Set(static_cast<int>(i));
    }
}

// The selection becomes the bits (elements past the bits are deselected).
template <typename List>
void SelectByBits(List& list, const BitArray& sel) {
    for (size_t i = 0; i < list.size(); ++i)
        list[i].SetFlag(kSelected, static_cast<int>(i) < sel.GetSize() && sel[static_cast<int>(i)]);
}

// Newell's normal of the corners at(0) to at(deg - 1), of the face's size.
template <typename CornerAt>
Point3 NewellNormal(int deg, CornerAt at) {
    Point3 n;
    for (int k = 0; k < deg; ++k) {
        const Point3& p = at(k);
        const Point3& q = at(k + 1 < deg ? k + 1 : 0);
        n.x += (p.y - q.y) * (p.z + q.z);
        n.y += (p.z - q.z) * (p.x + q.x);
        n.z += (p.x - q.x) * (p.y + q.y);
    }
    // Newell's sum is twice the area vector.
    return n * 0.5f;
}

} // namespace ZarnSDK::Poly
