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
// "MaxResolution"): about 16 across a row of items, so that many small items are outlined as finely
// as a few large ones, from 128 to 512.
int DefaultResolution(std::size_t items);
// Trial angles per item at most, whatever the step.
inline constexpr int kMaxAngleTrials = 720;
// Times the slices are made twice as wide for an item wider than "MaxResolution" slices, at most.
inline constexpr int kMaxCoarserSlices = 8;

using Order = std::vector<std::pair<int, double>>;

// Refuses with CEx the packer settings no layout can come from: a slice count or width that is not a
// positive finite number, a scaling mode above 3.
void CheckPackParams(const CVal& params);

// An item wider than "MaxResolution" slices makes the whole layout start again with slices twice as
// wide (kMaxCoarserSlices times at most); warnings (items that still found no room in the slices and
// were laid beside the layout) are appended to warnings. With moves, the items are turned and scaled
// but not moved: their moves come back there, one per item in item order.
void PackItems(COrmund& engine, const CVal& params, const std::vector<SIslandOrGroup>& items,
               const CBox2D& box, std::vector<std::string>* warnings = nullptr,
               std::vector<CTransform2>* moves = nullptr);

double PlaceItemsInOrder(COrmund& engine, const CVal& params, CSlicedArea& area, double aspect,
                         const Order& order, const std::vector<SIslandOrGroup>& items,
                         std::vector<CTransform2>& placements, double margin,
                         std::vector<std::string>* warnings = nullptr);

// The next placing order (keys compared only); false when there is none.
bool MutateOrder(Order& order);

} // namespace NFinalPack
} // namespace NOMD
