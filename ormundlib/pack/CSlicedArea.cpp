#include "ormundlib/pack/CSlicedArea.h"

#include "ormundlib/pack/SPackShape.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace NOMD::NFinalPack {

namespace {

SInterval RightOpen(double a, double b) {
    return {a, b, SInterval::kLowerClosed};
}

// A shifted section stays this many tries, each within the sub-step around its place.
constexpr int kMaxShifts = 12;

// Below this much work (slices times segments, offsets times outline slices) a parallel loop costs
// more in starting threads than it saves.
constexpr long kParallelWork = 200000;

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

bool SampleShape(CIntervalSet& out, SPackShape& shape, double x, double width, int n) {
    out.Clear();
    const double c = n < 1 ? width : width / n;
    const int sections = std::max(n, 0);
    bool odd = false;
    std::vector<double> ys;
    for (int s = 0; s <= sections; ++s) {
        const double x0 = x - width / 2 + c / 2 + s * c;
        double xs = x0, e = width / 100000;
        bool onEnd = shape.CrossSection(xs, ys);
        // Off a segment end point by alternating, growing shifts that never leave the sub-step.
        for (int k = 0; onEnd && k < kMaxShifts; ++k) {
            xs = x0 + e;
            if (std::fabs(xs - x0) >= c / 2)
                break;
            e = -2 * e;
            onEnd = shape.CrossSection(xs, ys);
        }
        if (onEnd)
            continue;
        if (ys.size() % 2) {
            odd = true;
            continue;
        }
        for (std::size_t k = 0; k + 1 < ys.size(); k += 2)
            out.Add(RightOpen(ys[k], ys[k + 1]));
    }
    std::vector<SInterval> gaps;
    const auto& m = out.GetMembers();
    for (std::size_t k = 0; k + 1 < m.size(); ++k)
        if (m[k + 1].lower - m[k].upper < width)
            gaps.push_back(RightOpen(m[k].upper, m[k + 1].lower));
    for (const SInterval& g : gaps)
        out.Add(g);
    return odd;
}

void CSlicedArea::Rasterize(SPackShape& shape, double width, double margin) {
    sliceWidth = width;
    box = shape.GetBox();
    slices.clear();
    if (!box.GetIsSet() || !(width > 0))
        return;
    const double count = std::trunc((box.xmax - box.xmin) / width) + 1;
    slices.resize(std::size_t(count));
    const long n = long(slices.size());
    bool broken = false;
    // Each section reads the shared outline; the box is computed above, so nothing writes it here.
#pragma omp parallel for schedule(dynamic, 16)                                                               \
    reduction(||                                                                                             \
              : broken) if (n * long(shape.segments.size()) > kParallelWork)
    for (long i = 0; i < n; ++i) {
        broken =
            SampleShape(slices[std::size_t(i)], shape, box.xmin + (double(i) + 0.5) * width, width) || broken;
    }
    if (broken)
        for (CIntervalSet& s : slices) {
            s.Clear();
            s.Add(RightOpen(box.ymin, box.ymax));
        }
    if (margin == 0)
        return;
    const std::vector<CIntervalSet> up = slices;
    for (std::size_t i = 0; i < up.size(); ++i)
        for (const SInterval& a : up[i].GetMembers())
            slices[i].Add(RightOpen(a.lower, a.upper + margin));
    box.SetYMax() += margin;
    const std::vector<CIntervalSet> right = slices;
    const std::size_t k = std::size_t(std::trunc(margin / width + 1.5));
    slices.resize(slices.size() + k);
    for (std::size_t d = 1; d < k; ++d)
        for (std::size_t j = 0; j < right.size(); ++j)
            slices[j + d].AddAll(right[j]);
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

double CSlicedArea::FindLowestFit(const CSlicedArea& outline, long offset) const {
    CIntervalSet candidates;
    candidates.Add(RightOpen(box.ymin - outline.box.ymax, kFreeTop));
    const long nS = long(outline.slices.size()), nA = long(slices.size());
    for (long k = 0; k < nS; ++k) {
        const long i = offset + k;
        if (i < 0)
            continue;
        if (i >= nA)
            break;
        const CIntervalSet& covered = outline.slices[std::size_t(k)];
        if (covered.Empty())
            continue;
        const SInterval h = covered.GetHull();
        CIntervalSet moves;
        for (const SInterval& f : slices[std::size_t(i)].GetMembers())
            if (h.upper - h.lower <= f.upper - f.lower)
                moves.Add(RightOpen(f.lower - h.lower, f.upper - h.upper));
        CIntervalSet next;
        for (const SInterval& t : moves.GetMembers())
            candidates.AddIntersection(next, t);
        candidates = std::move(next);
        if (candidates.Empty())
            break;
    }
    // No fit at this offset: never a position that would overlap what is placed.
    return candidates.Empty() ? kFreeTop : candidates.GetMembers().front().lower;
}

CVector2 CSlicedArea::FindBestPosition(const CSlicedArea& outline, double aspect) const {
    CBox2D r;
    r.Grow(CVector2(box.xmin, box.ymin));
    r.ContainsBoxEnlargedToRatio(box, aspect);
    const long n = std::max(0L, long(slices.size()) - long(outline.slices.size()) + 1);
    if (n == 0)
        return {box.xmin - outline.box.xmin, kFreeTop};
    std::vector<double> ys(static_cast<std::size_t>(n)), costs(static_cast<std::size_t>(n));
    const double sw = outline.box.xmax - outline.box.xmin;
#pragma omp parallel for schedule(dynamic, 8) if (n * long(outline.slices.size()) > kParallelWork)
    for (long i = 0; i < n; ++i) {
        const double y = FindLowestFit(outline, i);
        const double ox = box.xmin + sw + double(i) * sliceWidth - r.xmax;
        const double oy = outline.box.ymax + y - r.ymax;
        double cost;
        if (y >= kFreeTop)
            cost = kFreeTop;
        else if (ox <= 0 && oy <= 0)
            cost = outline.box.ymin + y;
        else
            cost = (box.ymax - box.ymin) + (ox > 0 ? ox : 0) + (oy > 0 ? oy : 0);
        ys[std::size_t(i)] = y;
        costs[std::size_t(i)] = cost;
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < costs.size(); ++i)
        if (costs[i] < costs[best])
            best = i;
    return {box.xmin + double(best) * sliceWidth - outline.box.xmin, ys[best]};
}

void CSlicedArea::GrowBox(const CSlicedArea& outline, const CVector2& offset) {
    box.Grow(std::max(outline.box.xmax + offset.x, box.xmin),
             std::max(outline.box.ymax + offset.y, box.ymin));
}

void CSlicedArea::Occupy(const CSlicedArea& outline, const CVector2& offset) {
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
    }
}

} // namespace NOMD::NFinalPack
