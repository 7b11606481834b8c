/*
 * Scales lists of bone weights to sum to one and cuts them to their largest entries, with threads
 * working on separate lists.
 */
#include "meshtools/weightkit/binding/weight_lists.h"

#include <omp.h>

#include <algorithm>

namespace ZarnSDK::shapecoreBind {

int bindThreads() {
    return omp_get_num_procs();
}

void normalizeWeights(std::vector<BoneWeight>& list) {
    double s = 0.0;
    for (const auto& w : list)
        s += w.weight;
    // An empty or all-zero list stays as it is, since dividing by its sum would give no finite
    // factor.
    if (s == 0.0)
        return;
    const double inv = 1.0 / s;
    for (auto& w : list)
        w.weight *= inv;
}

void truncateWeights(int influenceLimit, WeightLists& weights) {
    if (weights.empty() || influenceLimit < 1)
        return;
    const auto limit = static_cast<size_t>(influenceLimit);
    const auto n = static_cast<long>(weights.size());
#pragma omp parallel for schedule(static) num_threads(bindThreads())
    for (long i = 0; i < n; ++i) {
        auto& list = weights[static_cast<size_t>(i)];
        if (list.size() <= limit)
            continue;
        // Equal weights keep their order, so the cut is repeatable. With a limit of 2, weights
        // 0.5, 0.3 and 0.2 become 0.5 and 0.3, then 0.625 and 0.375.
        std::stable_sort(list.begin(), list.end(),
                         [](const BoneWeight& a, const BoneWeight& b) { return a.weight > b.weight; });
        list.resize(limit);
        normalizeWeights(list);
    }
}

void normalizeAllWeights(WeightLists& weights) {
    const auto n = static_cast<long>(weights.size());
#pragma omp parallel for schedule(static) num_threads(omp_get_max_threads())
    for (long i = 0; i < n; ++i)
        normalizeWeights(weights[static_cast<size_t>(i)]);
}

} // namespace ZarnSDK::shapecoreBind
