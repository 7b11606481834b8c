#pragma once
// The packing plane cut into vertical slices of one width, each holding a set of y intervals: the
// free parts of the region in a free area, the covered parts in a rasterised outline. Fitting an
// outline is interval arithmetic slice by slice.

#include "ormundlib/math/CBox2D.h"
#include "ormundlib/math/CVector2.h"
#include "ormundlib/pack/CIntervalSet.h"
#include "ormundlib/value/CVal.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace NOMD::NFinalPack {

struct SPackShape;

class CSlicedArea : public CVal {
public:
    // Top of an untouched free slice.
    static constexpr double kFreeTop = std::numeric_limits<double>::max();
    static constexpr std::int32_t kDefaultSliceLimit = 16384;

    CSlicedArea(const CVector2& origin = CVector2(), double width = -1);
    CSlicedArea(const CSlicedArea& other);
    CSlicedArea& operator=(const CSlicedArea& other);
    ~CSlicedArea() override;
    CSlicedArea* Clone() const override;

    // Replaces the content by the slices the outline covers (all of it, however thin), grown by the
    // margin to the right and upward. An outline that a vertical line crosses an odd number of times
    // is open or broken: it covers its whole box instead of nothing.
    void Rasterize(SPackShape& shape, double width, double margin);
    // Lengthens a free area so that the outline can be tried beside everything placed so far.
    void ReserveSlices(const CSlicedArea& outline);
    void FitSliceCount();
    void FitSliceCountFree();
    // The translation of the outline: the lowest position inside the box of the given width/height
    // ratio around the area, else the one that overflows it least. y is kFreeTop when there is no
    // offset at all (the outline is wider than the slices the area may have).
    CVector2 FindBestPosition(const CSlicedArea& outline, double aspect) const;
    // The lowest upward move of the outline at that slice offset where every covered slice fits into
    // the free space; kFreeTop when none does.
    double FindLowestFit(const CSlicedArea& outline, long offset) const;
    void GrowBox(const CSlicedArea& outline, const CVector2& offset);
    void Occupy(const CSlicedArea& outline, const CVector2& offset);
    // Occupy, then the free gaps no taller than a slice is wide left in the slices the outline
    // covers are taken too: few outlines fit them, and every later search would step over them.
    void OccupyClosingGaps(const CSlicedArea& outline, const CVector2& offset);

    std::int32_t sliceLimit = kDefaultSliceLimit;
    double sliceWidth;
    CBox2D box;
    std::vector<CIntervalSet> slices;

private:
    void Resize(std::size_t count, bool fillFree);
    // Takes the outline's covered parts out of the slices under it, handing each slice on to done.
    template <class Done>
    void OccupySlices(const CSlicedArea& outline, const CVector2& offset, Done done);
};

// The covered parts of the slice centred on x: every y at which the outline's inside reaches into
// the slice, gaps narrower than the width closed. Whether the line through the slice's centre crossed
// the outline an odd number of times.
bool SampleShape(CIntervalSet& out, SPackShape& shape, double x, double width);

} // namespace NOMD::NFinalPack
