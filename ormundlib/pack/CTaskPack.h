#pragma once
// The Pack task: packs the children of every chosen group level inside the group's box, deepest
// first, then the root's children into the target box, as one layout or over a grid of tiles, and
// fits each finished layout to its box. Undone through the UVW of the shown islands.

#include "ormundlib/engine/CTask.h"
#include "ormundlib/islands/SIslandOrGroup.h"
#include "ormundlib/math/CBox2D.h"

#include <string>
#include <vector>

namespace NOMD {

class CTaskPack : public CTask {
public:
    // Refuses, before any island moves, the settings no layout can come from (see CheckPackParams,
    // and a "Box" that is empty or not finite, a negative tile count, a margin of half the box or
    // more).
    explicit CTaskPack(const CRef& params);
    CTaskPack(const CTaskPack& other);
    ~CTaskPack() override;
    CTaskPack* Clone() const override;

    void Do(COrmund& engine) override;

private:
    void DoPack(COrmund& engine);
    void PackItemsInBox(COrmund& engine, const std::vector<SIslandOrGroup>& items, const CBox3D& box);

    std::vector<std::string> warnings;
};

// Items whose box centre lies in tile (i, j) of a U x V grid of copies of a box, and those outside.
struct STileGrid {
    int U = 1, V = 1;
    CBox2D box;
    std::vector<std::vector<int>> cells;
    std::vector<int> outside;

    STileGrid(int u, int v, const CBox2D& tile);
    std::vector<int>& GetCell(const CVector2& p);
};

} // namespace NOMD
