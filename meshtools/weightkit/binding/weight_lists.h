#pragma once
// Operations on per-vertex weight lists that both binding strategies share.

#include "meshtools/weightkit/binding/bind_interface.h"

#include <vector>

namespace ZarnSDK::shapecoreBind {

// Lists longer than the limit are sorted by weight, largest first, cut to the limit and normalised;
// shorter ones are left as they are. A limit below 1 keeps everything.
void truncateWeights(int influenceLimit, WeightLists& weights);
// Scales the list to sum 1; a list summing to exactly 0 stays as it is.
void normalizeWeights(std::vector<BoneWeight>& list);
void normalizeAllWeights(WeightLists& weights);

// Threads for one parallel loop of a bind: one per processor.
int bindThreads();

} // namespace ZarnSDK::shapecoreBind
