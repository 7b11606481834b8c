/*
 * Computes flat triangle normals and stores each distinct one once. FaceNormal turns three corners
 * into a direction and falls back to +Z through IsUsableNormal when none can be found. Intern
 * hashes a normal into a slot table whose entries are indices into the caller's vector, and calls
 * Grow before the table gets more than half full.
 */
#include "export/meshsink/face_normals.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace QVX {

namespace {

constexpr uint32_t kEmpty = 0xFFFFFFFFu;

uint64_t Bits(double value) {
    return std::bit_cast<uint64_t>(value + 0.0); // -0 and +0 are equal, so they hash alike
}

uint64_t Hash(const Normal& n) {
    uint64_t h = Bits(n.x) * 0x9E3779B97F4A7C15ull;
    h ^= Bits(n.y) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
    h ^= Bits(n.z) + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
    return h ^ (h >> 31);
}

// Divides by the largest absolute component, so (3e-200, 4e-200, 0) becomes (0.75, 1, 0); a zero
// vector comes back unchanged.
Vector ScaledToUnitRange(const Vector& v) {
    const double m = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    return m > 0 ? v * (1.0 / m) : v;
}

} // namespace

uint32_t ComputedNormalTable::Intern(const Normal& normal) {
    // Keeps at least half the slots free, so the probe below always meets an empty one and ends.
    // With 16 slots the ninth normal triggers growth to 32.
    if ((m_normals.size() + 1) * 2 > m_slots.size())
        Grow();
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = Hash(normal) & mask;; slot = (slot + 1) & mask) {
        if (m_slots[slot] == kEmpty) {
            m_slots[slot] = static_cast<uint32_t>(m_normals.size());
            m_normals.push_back(normal);
            return m_slots[slot];
        }
        if (m_normals[m_slots[slot]] == normal)
            return m_slots[slot];
    }
}

void ComputedNormalTable::Grow() {
    // Sizes run 16, 32, 64 and so on; the masks work only with powers of two.
    m_slots.assign(std::max<std::size_t>(16, m_slots.size() * 2), kEmpty);
    const std::size_t mask = m_slots.size() - 1;
    for (uint32_t i = 0; i < m_normals.size(); ++i) {
        std::size_t slot = Hash(m_normals[i]) & mask;
        // The stored normals are already distinct, so only a free slot is sought.
        while (m_slots[slot] != kEmpty)
            slot = (slot + 1) & mask;
        m_slots[slot] = i;
    }
}

Normal FaceNormal(const PolygonVertex& p0, const PolygonVertex& p1, const PolygonVertex& p2,
                  int orientation) {
    Vector e1(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
    Vector e2(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
    // Swapping the factors negates the cross product: edges along +X and +Y give +Z, swapped they
    // give -Z.
    if (orientation != 0)
        std::swap(e1, e2);
    Vector n = e1.Cross(e2);
    // Very large or very small edges: the direction survives scaling, the squared length would not.
    const double length = n.Length();
    // Edges of length 1e-100 have a cross product near 1e-200, whose square underflows to zero.
    // Scaling each edge by its own positive factor keeps the direction.
    if (!std::isfinite(length) || length < 1e-150)
        n = ScaledToUnitRange(e1).Cross(ScaledToUnitRange(e2));
    MathUtil::Normalize(n.x, n.y, n.z);
    const Normal result(n.x, n.y, n.z);
    return IsUsableNormal(result) ? result : Normal(0, 0, 1);
}

bool IsUsableNormal(const Normal& n) {
    // Length is not tested, so (0, 0, 5) passes; a normal is refused as zero only when all three
    // components are.
    return std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z) &&
           !(MathUtil::IsEqual(n.x, 0) && MathUtil::IsEqual(n.y, 0) && MathUtil::IsEqual(n.z, 0));
}

} // namespace QVX
