#include "ormundlib/pack/CSlicedArea.h"

#include "ormundlib/pack/SPackShape.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace NOMD::NFinalPack {

namespace {

SInterval RightOpen(double a, double b) {
    return {a, b, SInterval::kLowerClosed};
}

} // namespace

CSlicedArea::CSlicedArea(const CVector2& origin, double width) : CVal(VT_NONE, none), sliceWidth(width) {
    box.Grow(origin);
}

CSlicedArea::CSlicedArea(const CSlicedArea& other) = default;

CSlicedArea& CSlicedArea::operator=(const CSlicedArea& other) {
    if (this != &other) {
        CVal::operator=(other);
        sliceLimit = other.sliceLimit;
        sliceWidth = other.sliceWidth;
        box = other.box;
        slices = other.slices;
    }
    return *this;
}

CSlicedArea::~CSlicedArea() = default;

CSlicedArea* CSlicedArea::Clone() const {
    return std::make_unique<CSlicedArea>(*this).release();
}

namespace {

struct SRange {
    double lo, hi;
};

// The y range of the segment from a to b (a.x <= b.x) within the strip [sx0, sx1], which it meets.
SRange Clip(const CVector2& a, const CVector2& b, double sx0, double sx1) {
    const auto yAt = [&](double x) { return a.y + (b.y - a.y) * ((x - a.x) / (b.x - a.x)); };
    // The ends within the strip: the segment's own, else where it leaves the strip.
    const double ya = sx0 <= a.x ? a.y : yAt(sx0), yb = b.x <= sx1 ? b.y : yAt(sx1);
    return {std::min(ya, yb), std::max(ya, yb)};
}

// The slices [first, last] of count from x0 that the x range [xa, xb] reaches into; false for none.
// What ends on a slice's left side leaves that slice free, so that outlines placed side by side with
// no margin may touch there (a margin reaches into the next slice); a range of no width on a slice's
// side goes to the slice on its left, or to the first.
bool SliceSpan(double xa, double xb, double x0, double w, std::size_t count, std::size_t& first,
               std::size_t& last) {
    const double top = double(count) - 1;
    double f0 = std::floor((xa - x0) / w), f1 = std::ceil((xb - x0) / w) - 1;
    if (f0 > f1 && f1 >= 0)
        f0 = f1;
    else if (f0 > f1)
        f1 = f0;
    if (!(f1 >= 0) || !(f0 <= top)) // NaN or outside every slice
        return false;
    first = std::size_t(std::max(f0, 0.0)), last = std::size_t(std::min(f1, top));
    return true;
}

// The covered parts of count slices of width w from x0, each the y values the shape reaches within
// the whole slice, however thin it is there; gaps narrower than w are closed. With triangles, what
// they cover (a triangle meets a slice in a convex piece: its y range is that of its clipped
// edges). Without, the inside of the segments: the y ranges of the segments clipped to the slice
// and the inside spans on one line across it (a point of the inside that neither covers lies
// between them on a horizontal line, which would have to cross a segment within the slice). Whether
// such a line crossed the segments an odd number of times.
bool CoverSlices(const SPackShape& shape, double x0, double w, std::size_t count,
                 std::vector<CIntervalSet>& out) {
    struct SPiece {
        std::size_t slice;
        double lo, hi;
        bool operator<(const SPiece& o) const { return slice != o.slice ? slice < o.slice : lo < o.lo; }
    };
    // Reused: an outline is rasterised at every trial angle of every item.
    thread_local std::vector<SPiece> pieces, crossings;
    pieces.clear(), crossings.clear();
    out.assign(count, CIntervalSet());
    // The pieces of a slice mostly overlap: added as they come, a slice holds few members.
    const auto add = [&](std::size_t slice, double lo, double hi) {
        out[slice].Add({lo, hi, std::uint8_t(hi > lo ? SInterval::kLowerClosed : 0x3)});
    };
    std::size_t first, last;
    for (const SPackShape::Triangle& t : shape.triangles) {
        const double xa = std::min({t[0].x, t[1].x, t[2].x}), xb = std::max({t[0].x, t[1].x, t[2].x});
        if (!SliceSpan(xa, xb, x0, w, count, first, last))
            continue;
        for (std::size_t i = first; i <= last; ++i) {
            const double sx0 = x0 + double(i) * w, sx1 = sx0 + w;
            SRange r{HUGE_VAL, -HUGE_VAL};
            for (int e = 0; e < 3; ++e) {
                const CVector2 &p = t[std::size_t(e)], &q = t[std::size_t((e + 1) % 3)];
                const CVector2 &a = p.x <= q.x ? p : q, &b = p.x <= q.x ? q : p;
                if (b.x < sx0 || a.x > sx1)
                    continue;
                const SRange c = Clip(a, b, sx0, sx1);
                r.lo = std::min(r.lo, c.lo), r.hi = std::max(r.hi, c.hi);
            }
            if (r.lo <= r.hi)
                add(i, r.lo, r.hi);
        }
    }
    if (shape.triangles.empty())
        for (const SPackShape::Segment& seg : shape.segments) {
            const CVector2 &a = seg.first.x <= seg.second.x ? seg.first : seg.second,
                           &b = seg.first.x <= seg.second.x ? seg.second : seg.first;
            if (!SliceSpan(a.x, b.x, x0, w, count, first, last))
                continue;
            for (std::size_t i = first; i <= last; ++i) {
                const double sx0 = x0 + double(i) * w;
                const SRange c = Clip(a, b, sx0, sx0 + w);
                add(i, c.lo, c.hi);
                // Half open along x, so that a line through a corner counts its two segments once.
                const double xc = sx0 + w / 2;
                if (a.x <= xc && xc < b.x) {
                    const double y = a.y + (b.y - a.y) * ((xc - a.x) / (b.x - a.x));
                    crossings.push_back({i, y, y});
                }
            }
        }
    bool odd = false;
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t k = 0; k < crossings.size();) {
        std::size_t end = k;
        while (end < crossings.size() && crossings[end].slice == crossings[k].slice)
            ++end;
        if ((end - k) % 2)
            odd = true;
        else
            for (; k + 1 < end; k += 2)
                add(crossings[k].slice, crossings[k].lo, crossings[k + 1].lo);
        k = end;
    }
    // Gaps narrower than a slice are closed; every member is [lower, upper) again (a flat piece that
    // met nothing keeps its one y).
    for (CIntervalSet& slice : out) {
        const auto& m = slice.GetMembers();
        bool closedTop = false;
        pieces.clear();
        for (std::size_t k = 0; k < m.size(); ++k) {
            closedTop = closedTop || (m[k].UpperClosed() && m[k].upper > m[k].lower);
            if (k + 1 < m.size() && m[k + 1].lower - m[k].upper < w)
                pieces.push_back({0, m[k].upper, m[k + 1].lower});
        }
        if (pieces.empty() && !closedTop)
            continue;
        for (const SPiece& gap : pieces)
            slice.Add({gap.lo, gap.hi, SInterval::kLowerClosed});
        CIntervalSet open;
        for (const SInterval& i : slice.GetMembers())
            open.Add({i.lower, i.upper, i.upper > i.lower ? SInterval::kLowerClosed : i.bounds});
        slice = std::move(open);
    }
    return odd;
}

} // namespace

bool SampleShape(CIntervalSet& out, SPackShape& shape, double x, double width) {
    shape.GetBox();
    std::vector<CIntervalSet> one;
    const bool odd = CoverSlices(shape, x - width / 2, width, 1, one);
    out = std::move(one.front());
    return odd;
}

void CSlicedArea::Rasterize(SPackShape& shape, double width, double margin) {
    sliceWidth = width;
    box = shape.GetBox();
    slices.clear();
    if (!box.GetIsSet() || !(width > 0))
        return;
    const double count = std::trunc((box.xmax - box.xmin) / width) + 1;
    if (CoverSlices(shape, box.xmin, width, std::size_t(count), slices))
        for (CIntervalSet& s : slices) {
            s.Clear();
            s.Add(RightOpen(box.ymin, box.ymax));
        }
    if (margin == 0)
        return;
    for (CIntervalSet& s : slices)
        s.GrowUpper(margin);
    box.SetYMax() += margin;
    // Every slice the margin reaches into, so that outlines side by side keep it between them. From
    // the right, so that each slice is read before anything is added to it.
    const std::size_t n = slices.size(), k = std::size_t(std::ceil(margin / width)) + 1;
    slices.resize(n + k);
    for (std::size_t j = n; j-- > 0;)
        for (std::size_t d = 1; d < k; ++d)
            slices[j + d].AddAll(slices[j]);
    box.SetXMax() += margin;
}

void CSlicedArea::Resize(std::size_t count, bool fillFree) {
    const std::size_t old = slices.size();
    slices.resize(count);
    if (fillFree)
        for (std::size_t i = old; i < count; ++i)
            slices[i].Add(RightOpen(box.ymin, kFreeTop));
}

void CSlicedArea::ReserveSlices(const CSlicedArea& outline) {
    const double nA = double(slices.size());
    if ((outline.box.xmax - outline.box.xmin) + (box.xmax - box.xmin) + sliceWidth >= nA * sliceWidth) {
        const std::size_t want = outline.slices.size() + slices.size();
        Resize(std::min(want, std::size_t(std::max<std::int32_t>(sliceLimit, 0))), true);
    }
}

void CSlicedArea::FitSliceCount() {
    const double fit = std::trunc((box.xmax - box.xmin) / sliceWidth) + 1;
    slices.resize(std::size_t(std::min(double(std::max<std::int32_t>(sliceLimit, 0)), fit)));
}

void CSlicedArea::FitSliceCountFree() {
    const std::size_t old = slices.size();
    FitSliceCount();
    const std::size_t now = slices.size();
    slices.resize(old < now ? old : now);
    Resize(now, true);
}

namespace {

// The covered hull of each slice of an outline.
struct SHulls {
    std::vector<double> lo, hi;
    std::vector<std::size_t> used; // the slices that cover anything
};

// The slices in the order they are tried: the one reaching lowest first, as it bounds a position's
// height best.
SHulls HullsOf(const CSlicedArea& outline) {
    SHulls h;
    const std::size_t n = outline.slices.size();
    h.lo.resize(n), h.hi.resize(n);
    std::size_t lowest = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (outline.slices[k].Empty())
            continue;
        const SInterval hull = outline.slices[k].GetHull();
        h.lo[k] = hull.lower, h.hi[k] = hull.upper;
        if (h.used.empty() || hull.lower < h.lo[h.used[lowest]])
            lowest = h.used.size();
        h.used.push_back(k);
    }
    std::rotate(h.used.begin(), h.used.begin() + std::ptrdiff_t(lowest), h.used.end());
    return h;
}

constexpr double kNoFit = std::numeric_limits<double>::infinity();

// The lowest move t' >= t that puts [lo, hi) into one free interval: [lower - lo, upper - hi) is
// the range of moves a free interval allows, empty unless it is longer than the hull.
double Raise(const CIntervalSet& free, double lo, double hi, double t) {
    const auto& m = free.GetMembers();
    // The first member that ends high enough; most slices have few.
    auto it = m.begin();
    if (m.size() > 8)
        it = std::upper_bound(m.begin(), m.end(), t,
                              [hi](double v, const SInterval& f) { return v < f.upper - hi; });
    else
        while (it != m.end() && !(t < it->upper - hi))
            ++it;
    for (; it != m.end(); ++it)
        if (it->upper - it->lower > hi - lo)
            return std::max(t, it->lower - lo);
    return kNoFit;
}

// The lowest move of the outline at that offset, found by raising a move until every covered slice
// takes it (the smallest point of the intersection of every slice's ranges of moves); kNoFit when
// there is none, or once stop(t) says no higher move can matter.
// The lowest move of the outline at that offset, found by raising a move until every covered slice
// ks takes it (the smallest point of the intersection of every slice's ranges of moves); kNoFit
// when there is none, or once stop(t) says no higher move can matter.
// The rounds start at ks[start]; raisedAt is left at the place in ks of the last slice that raised
// the move (the one to try first at the next offset, where an obstacle usually stands again).
template <class Stop>
double LowestFit(const std::vector<CIntervalSet>& area, const SHulls& h, const std::vector<std::size_t>& ks,
                 long offset, double t, Stop stop, std::size_t start, std::size_t& raisedAt) {
    // Round the slices until as many in a row as there are took the move unchanged.
    std::size_t accepted = 0;
    for (std::size_t j = start; accepted < ks.size(); j = j + 1 == ks.size() ? 0 : j + 1) {
        const std::size_t k = ks[j];
        const double raised = Raise(area[std::size_t(offset + long(k))], h.lo[k], h.hi[k], t);
        if (raised == kNoFit)
            return kNoFit;
        if (raised > t) {
            t = raised;
            accepted = 1;
            raisedAt = j;
            if (stop(t))
                return kNoFit;
        } else {
            ++accepted;
        }
    }
    return t;
}

} // namespace

double CSlicedArea::FindLowestFit(const CSlicedArea& outline, long offset) const {
    const SHulls h = HullsOf(outline);
    std::vector<std::size_t> ks;
    for (const std::size_t k : h.used) {
        const long i = offset + long(k);
        if (i >= 0 && i < long(slices.size()))
            ks.push_back(k);
    }
    std::size_t raisedAt = 0;
    const double t = LowestFit(
        slices, h, ks, offset, box.ymin - outline.box.ymax, [](double) { return false; }, 0, raisedAt);
    // No fit at this offset: never a position that would overlap what is placed.
    return t == kNoFit ? kFreeTop : t;
}

CVector2 CSlicedArea::FindBestPosition(const CSlicedArea& outline, double aspect) const {
    CBox2D r;
    r.Grow(CVector2(box.xmin, box.ymin));
    r.ContainsBoxEnlargedToRatio(box, aspect);
    const long n = std::max(0L, long(slices.size()) - long(outline.slices.size()) + 1);
    if (n == 0)
        return {box.xmin - outline.box.xmin, kFreeTop};
    const SHulls hulls = HullsOf(outline);
    const double sw = outline.box.xmax - outline.box.xmin, height = box.ymax - box.ymin;
    const double t0 = box.ymin - outline.box.ymax;
    // Inside the aspect box a position costs the height of its bottom over the area's; one that
    // makes the used region grow costs the area's height and its overflow.
    const auto cost = [&](double ox, double t) {
        const double oy = outline.box.ymax + t - r.ymax;
        if (ox <= 0 && oy <= 0)
            return outline.box.ymin + t - box.ymin;
        return height + (ox > 0 ? ox : 0) + (oy > 0 ? oy : 0);
    };
    // The least cost any move from t up can have: the cost grows with the move, except where it
    // drops back to the region's height as the outline leaves the aspect box.
    const auto leastFrom = [&](double ox, double t) {
        const double c = cost(ox, t);
        return ox <= 0 && outline.box.ymax + t <= r.ymax ? std::min(c, height) : c;
    };
    if (hulls.used.empty()) // covers nothing: anywhere will do, the leftmost lowest
        return {box.xmin - outline.box.xmin, t0};
    // Where each covered slice stands in the order tried (the lowest first).
    std::vector<std::size_t> place(outline.slices.size(), 0);
    for (std::size_t j = 0; j < hulls.used.size(); ++j)
        place[hulls.used[j]] = j;
    const std::size_t lowest = hulls.used.front();
    const double lowestLo = hulls.lo[lowest];
    // Offsets are tried from the left: a later one must cost strictly less.
    long best = -1, blocker = -1;
    double bestCost = kNoFit, bestY = kFreeTop;
    for (long i = 0; i < n; ++i) {
        const double ox = box.xmin + sw + double(i) * sliceWidth - r.xmax;
        const auto hopeless = [&](double t) { return leastFrom(ox, t) >= bestCost; };
        // The outline's lowest slice never goes below the lowest free y of the area slice under it.
        const CIntervalSet& under = slices[std::size_t(i) + lowest];
        if (hopeless(under.Empty() ? t0 : std::max(t0, under.GetMembers().front().lower - lowestLo)))
            continue;
        // The slice over the area slice that stopped the last offset goes first: an obstacle there
        // usually stops this one too.
        const long k = blocker - i;
        const std::size_t start = k >= 0 && std::size_t(k) < place.size() ? place[std::size_t(k)] : 0;
        std::size_t raisedAt = start;
        const double y = LowestFit(slices, hulls, hulls.used, i, t0, hopeless, start, raisedAt);
        blocker = i + long(hulls.used[raisedAt]);
        if (y != kNoFit && cost(ox, y) < bestCost)
            best = i, bestCost = cost(ox, y), bestY = y;
    }
    if (best < 0)
        return {box.xmin - outline.box.xmin, kFreeTop};
    return {box.xmin + double(best) * sliceWidth - outline.box.xmin, bestY};
}

void CSlicedArea::GrowBox(const CSlicedArea& outline, const CVector2& offset) {
    box.Grow(std::max(outline.box.xmax + offset.x, box.xmin),
             std::max(outline.box.ymax + offset.y, box.ymin));
}

template <class Done>
void CSlicedArea::OccupySlices(const CSlicedArea& outline, const CVector2& offset, Done done) {
    const long i0 = long(std::floor((outline.box.xmin + offset.x - box.xmin) / sliceWidth + 0.5));
    const long nA = long(slices.size());
    for (long j = 0; j < long(outline.slices.size()); ++j) {
        const long i = i0 + j;
        if (i < 0)
            continue;
        if (i >= nA)
            break;
        for (const SInterval& a : outline.slices[std::size_t(j)].GetMembers())
            slices[std::size_t(i)].Subtract(RightOpen(a.lower + offset.y, a.upper + offset.y));
        done(slices[std::size_t(i)]);
    }
}

void CSlicedArea::Occupy(const CSlicedArea& outline, const CVector2& offset) {
    OccupySlices(outline, offset, [](CIntervalSet&) {});
}

void CSlicedArea::OccupyClosingGaps(const CSlicedArea& outline, const CVector2& offset) {
    OccupySlices(outline, offset, [w = sliceWidth](CIntervalSet& free) { free.EraseShorter(w); });
}

} // namespace NOMD::NFinalPack
