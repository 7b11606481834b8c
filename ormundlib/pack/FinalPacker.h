#pragma once
// The final packer: turns and scales the items in place, then drops their outlines one after
// another, largest first, into a sliced free area, each at the trial angle that lets it sit lowest.
// Locked items stay and are obstacles. Several placing orders may be tried; the one that covers
// the used region best is applied.

#include "ormundlib/islands/SIslandOrGroup.h"
#include "ormundlib/math/CBox2D.h"
#include "ormundlib/transform/CTransform2.h"

#include <string>
#include <utility>
#include <vector>

namespace NOMD {

class COrmund;

namespace NFinalPack {

class CSlicedArea;

// Slices across the layout when neither "Resolution" nor "Accuracy" is given (bounded by
// "MaxResolution").
inline constexpr int kDefaultResolution = 256;
// Trial angles per item at most, whatever the step.
inline constexpr int kMaxAngleTrials = 720;

using Order = std::vector<std::pair<int, double>>;

// Refuses with CEx the packer settings no layout can come from: a slice count or width that is not a
// positive finite number, a scaling mode above 3.
void CheckPackParams(const CVal& params);

// Warnings (items that found no room in the slices and were laid beside the layout) are appended to
// warnings.
void PackItems(COrmund& engine, const CVal& params, const std::vector<SIslandOrGroup>& items,
               const CBox2D& box, std::vector<std::string>* warnings = nullptr);

double PlaceItemsInOrder(COrmund& engine, const CVal& params, CSlicedArea& area, double aspect,
                         const Order& order, const std::vector<SIslandOrGroup>& items,
                         std::vector<CTransform2>& placements, double margin,
                         std::vector<std::string>* warnings = nullptr);

// The next placing order (keys compared only); false when there is none.
bool MutateOrder(Order& order);

} // namespace NFinalPack
} // namespace NOMD
