// The kept active material: after every kind of change it is the material a fresh look-up finds, and
// render threads that fill it at once all get the active material.

#include "materials/shadetoggle/tests/switcher_fixtures.h"
#include "platform/zkernel/hold.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// The answer to compare with: this overload takes a time and a validity interval, while the tests'
// other call takes neither.
Mtl* LookedUp(MtlSwitcher& m) {
    Interval valid = FOREVER;
    return m.GetActiveMaterial(GetCOREInterface()->GetTime(), valid);
}

TEST(SwitcherActiveCache, FollowsEveryChangeOfTheBlock) {
    theHold.Reset();
    SwitcherFixture f(5);
    MtlSwitcher& m = *f.m.get();
    IParamBlock2* block = m.Block();
    // The edits run in this order on one switcher, each starting from the state the last one left.
    // Undo and redo act on the insert just before them, so entries cannot be moved freely.
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"select", [&] { f.Select(3); }},
        {"replace the active material", [&] { m.SetSubMtl(2, new KnownMtl(30)); }},
        {"empty the active slot", [&] { block->SetValue(switcher_materialList, 0, static_cast<Mtl*>(nullptr), 2); }},
        {"insert before it", [&] {
             theHold.Begin();
             m.InsertSlot(0);
             theHold.Accept(u"insert");
         }},
        {"undo", [&] { theHold.Undo(); }},
        {"redo", [&] { theHold.Redo(); }},
        {"delete the active slot", [&] { m.DeleteSlot(m.GetActiveIndex()); }},
        {"shrink below it", [&] { m.SetNumMaterials(2); }},
        {"select unheard", [&] {
             // With notifications off the switcher is not told of the new selection, yet its
             // answer must still follow it.
             block->EnableNotifications(false);
             f.Select(1);
             block->EnableNotifications(true);
         }},
        {"a new block", [&] { m.SetReference(0, f.m->Block()->Clone()); }},
        {"select in the new block", [&] { f.Select(2); }},
    };
    for (const auto& [name, edit] : edits) {
        // Asking before the edit also makes sure that an answer is already kept, so the edit has
        // something to make stale.
        EXPECT_EQ(m.GetActiveMaterial(), LookedUp(m)) << "before: " << name;
        edit();
        EXPECT_EQ(m.GetActiveMaterial(), LookedUp(m)) << "after: " << name;
    }
    theHold.Reset();
}

TEST(SwitcherActiveCache, RenderThreadsFillingItTogetherAllGetTheActiveMaterial) {
    SwitcherFixture f(8);
    for (int number = 1; number <= 8; ++number) {
        f.Select(number); // between frames: no thread is shading
        std::atomic<int> wrong{0};
        std::vector<std::thread> readers;
        for (int r = 0; r < 3; ++r) {
            readers.emplace_back([&] {
                // All three threads start reading right after a selection, so their first calls
                // compete to fill the kept material.
                for (int i = 0; i < 5000; ++i)
                    if (f.m->GetShininess() != float(number + 1)) // slot i answers i + 2
                        wrong.fetch_add(1);
            });
        }
        // The threads must be finished before the next round selects another slot.
        for (auto& t : readers)
            t.join();
        EXPECT_EQ(wrong.load(), 0) << number;
    }
}

} // namespace
