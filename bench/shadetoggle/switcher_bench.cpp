// Shading and colour queries through a 9,999-slot switcher against the same calls on its active
// sub-material; a name sort of the 9,999 slots against std::sort of the names.

#include "bench/ratio_reporter.h"
#include "materials/shadetoggle/mtl_switcher.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/shadecontext.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Also places the active slot: 9,999 / 2 = 4,999, the middle one.
constexpr int kSlots = 9999;

// Does next to nothing in either method, so what the switcher adds to a call stands out in the
// ratio.
class PlainMtl : public Mtl {
public:
    Color GetDiffuse(int, BOOL) override { return Color(0.2f, 0.4f, 0.6f); }
    void Shade(ShadeContext& sc) override { sc.out.c = Color(float(sc.mtlNum), 0.5f, 0.5f); }
};

struct Fixture {
    Fixture() : switcher(new MtlSwitcher(FALSE)) {
        switcher->SetNumMaterials(kSlots);
        // A fixed seed gives the same names, and so the same sorting work, on every run.
        std::mt19937 random(7);
        for (int i = 0; i < kSlots; ++i) {
            switcher->SetSubMtl(i, new PlainMtl);
            names.push_back(WStr::Format(u"slot%08u", unsigned(random())));
            switcher->SetSlotName(i, names.back());
        }
        // The selection is set before the active material is read, as `active` is not refreshed
        // afterwards.
        switcher->Block()->SetValue(switcher_selection, 0, kSlots / 2);
        active = switcher->GetActiveMaterial();
    }
    RefHolder<MtlSwitcher> switcher;
    // A bare pointer to a sub-material of the switcher above, which the fixture holds for as long
    // as it lives.
    Mtl* active = nullptr;
    std::vector<WStr> names;
};

// Built on first use, which comes from the benchmarks and so after main has started the core.
Fixture& Scene() {
    static Fixture f;
    return f;
}

template <class Target>
void Queries(benchmark::State& state, Target target) {
    Scene(); // built before the timing
    ShadeContext sc;
    for (auto _ : state) {
        // Asked for in each iteration on both sides, so both pay for the call to Scene() and the
        // ratio shows the difference in the material calls.
        Mtl* m = target();
        m->Shade(sc);
        benchmark::DoNotOptimize(m->GetDiffuse());
        benchmark::DoNotOptimize(sc.out.c);
    }
}

void SwitcherQueries(benchmark::State& state) {
    Queries(state, [] { return static_cast<Mtl*>(Scene().switcher.get()); });
}
void ActiveQueries(benchmark::State& state) {
    Queries(state, [] { return Scene().active; });
}

void SwitcherNameSort(benchmark::State& state) {
    Scene();
    for (auto _ : state)
        Scene().switcher->SortDisplayOrder(MtlSwitcher::SortKind::Record, false, CompareSlotNames);
}

void StdSortNames(benchmark::State& state) {
    Scene(); // built before the timing
    for (auto _ : state) {
        // A fresh copy each time, since sorting in place would leave the next iteration sorted
        // input. The copy is part of the time.
        std::vector<WStr> names = Scene().names;
        std::sort(names.begin(), names.end());
        benchmark::DoNotOptimize(names.data());
    }
}

BENCHMARK(SwitcherQueries);
BENCHMARK(ActiveQueries);
BENCHMARK(SwitcherNameSort)->Unit(benchmark::kMillisecond);
BENCHMARK(StdSortNames)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    StartCOREInterface();
    return bench::RunWithRatios(argc, argv,
                                {{"SwitcherQueries", "ActiveQueries", bench::AtMost(2)},
                                 {"SwitcherNameSort", "StdSortNames", bench::AtMost(2)}});
}
