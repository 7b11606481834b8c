// A compound of 100 members (50 maps with a texture-map channel each and 50 outputs, output i reading
// map i's channel) answering its output channels, against the same channel queries asked of the maps.

#include "bench/ratio_reporter.h"
#include "materials/compounds/compound_objects.h"
#include "platform/zarnhost/channel_adapters.h"
#include "platform/zkernel/core.h"

#include <vector>

namespace {

// Times fifty channel queries through a compound against the same fifty asked of its member maps
// directly. Both benchmarks share one fixture, so they reach the same map objects and differ only
// in the path to them. main starts the core interface first, then runs the pair and holds the
// compound's time to at most 1.2 times the members'.
constexpr int kMaps = 50;
constexpr int kTextureChannel = 7; // the test map's texture-map channel

struct Fixture {
    Fixture() {
        for (int i = 0; i < kMaps; ++i) {
            auto* map = new TypedChannelsTestMap;
            map->SetChannelValue(kTextureChannel, FPValue::RefTarg(CreateHostMap(u"bitmap")));
            maps.emplace_back(map);
            compound->addMember(map);
        }
        for (int i = 0; i < kMaps; ++i)
            compound->addOutput()->connect(maps[static_cast<size_t>(i)].get(), kTextureChannel);
        // Looked up once here, so the timed loop measures the channel queries and not the
        // interface lookup.
        channels = dynamic_cast<IMultipleOutputChannelsWithChannelValues*>(
            compound->GetInterface(IMULTIPLEOUTPUTCHANNELSWITHVALUES_INTERFACE_ID));
    }
    RefHolder<Compounds::CompoundMap> compound{new Compounds::CompoundMap};
    std::vector<RefHolder<TypedChannelsTestMap>> maps;
    IMultipleOutputChannelsWithChannelValues* channels = nullptr;
};

Fixture& TheFixture() {
    // Built on the first call, which comes after main has started the core interface; a
    // namespace-scope object would be built before main.
    static Fixture f;
    return f;
}

void BM_CompoundQueries(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        for (int i = 0; i < kMaps; ++i) {
            Texmap* map = nullptr;
            Interval valid;
            benchmark::DoNotOptimize(f.channels->GetTexmapValue(i, 0, map, valid));
            benchmark::DoNotOptimize(map);
        }
    }
}
BENCHMARK(BM_CompoundQueries);

void BM_MemberQueries(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        for (int i = 0; i < kMaps; ++i) {
            Texmap* map = nullptr;
            Interval valid;
            // Going through the interface pointer gives the member the same kind of call as the
            // compound gets, but with channel 7 where the compound takes output index i.
            IMultipleOutputChannelsWithChannelValues* member = f.maps[static_cast<size_t>(i)].get();
            benchmark::DoNotOptimize(member->GetTexmapValue(kTextureChannel, 0, map, valid));
            benchmark::DoNotOptimize(map);
        }
    }
}
BENCHMARK(BM_MemberQueries);

} // namespace

int main(int argc, char** argv) {
    StartCOREInterface();
    return bench::RunWithRatios(argc, argv, {{"BM_CompoundQueries", "BM_MemberQueries", bench::AtMost(1.2)}});
}
