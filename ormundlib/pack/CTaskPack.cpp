/*
 * Checks the pack settings when the task is made, then lays out islands and groups box by box when
 * it runs. DoPack works from the deepest chosen group level up to the root, and each set of items
 * goes through PackItemsInBox, which asks the packer for placements, fits the finished layout to
 * its box and moves each item once. With several tiles, STileGrid decides by box centre which
 * items share a tile. Do wraps this run: it clears the warnings, packs, tells the mesh, saves, and
 * reports the first warning in the result table.
 */
#include "ormundlib/pack/CTaskPack.h"

#include "ormundlib/engine/COrmund.h"
#include "ormundlib/engine/TaskRegistry.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/islands/CSubMeshGroup.h"
#include "ormundlib/pack/CBoxTransform2.h"
#include "ormundlib/pack/FinalPacker.h"
#include "ormundlib/pack/PackUnits.h"
#include "ormundlib/params/CTaskPackParams.h"
#include "ormundlib/transform/CTransform3.h"

#include <cmath>

namespace NOMD {

NOMD_REGISTER_TASK(kPackTask, CTaskPack)

namespace {

int TileCount(const CVal& params, const char* key) {
    const int n = params.Exists(key) ? params.GetInt(key) : 1;
    return n < 1 ? 1 : n; // 0 counts as 1; negatives are refused when the task is made
}

CBox3D Box3(double x0, double x1, double y0, double y1) {
    CBox3D b;
    b.Grow(CVector3(x0, y0, 0));
    b.Grow(CVector3(x1, y1, 0));
    return b;
}

CVector2 CentreOf(const SIslandOrGroup& item) {
    const CBox3D b = item.GetBox3D("BBoxUV");
    return {(b.xmin + b.xmax) / 2, (b.ymin + b.ymax) / 2};
}

} // namespace

// Counts below 1 are raised to 1, so there is at least one cell. The box runs from the tile's
// lower left corner: a unit tile at 0 with U = 3 and V = 2 gives 0..3 by 0..2 and six cells.
STileGrid::STileGrid(int u, int v, const CBox2D& tile) : U(u < 1 ? 1 : u), V(v < 1 ? 1 : v) {
    const double w = tile.xmax - tile.xmin, h = tile.ymax - tile.ymin;
    box = CBox2D(tile.xmin, tile.xmin + U * w, tile.ymin, tile.ymin + V * h);
    cells.resize(std::size_t(U) * std::size_t(V));
}

// Cells are stored row by row, i + U * j. In a 3 x 2 grid of unit tiles the point (1.5, 1.2) has i
// = 1 and j = 1, so cell 4. The upper edges belong to no tile: x = 3 gives i = 3 and lands in
// outside.
std::vector<int>& STileGrid::GetCell(const CVector2& p) {
    const double i = std::floor(U * (p.x - box.xmin) / (box.xmax - box.xmin));
    const double j = std::floor(V * (p.y - box.ymin) / (box.ymax - box.ymin));
    // The range is tested on the doubles, before the cast to an index: a NaN fails the comparisons
    // and goes to outside too.
    if (i >= 0 && i < U && j >= 0 && j < V)
        return cells[std::size_t(i) + std::size_t(U) * std::size_t(j)];
    return outside;
}

CTaskPack::CTaskPack(const CRef& params) : CTask(kUndoUVW, "Pack", true) {
    const CRef p = MakeParams<CTaskPackParams>(params);
    NFinalPack::CheckPackParams(*p);
    const CBox2D box = p->GetBox2D("Box");
    const double w = box.xmax - box.xmin, h = box.ymax - box.ymin;
    // Written as !(w > 0) so that a NaN extent is refused along with zero and negative ones.
    if (!std::isfinite(box.xmin) || !std::isfinite(box.xmax) || !std::isfinite(box.ymin) ||
        !std::isfinite(box.ymax) || !(w > 0) || !(h > 0))
        throw CEx("Pack: The parameter 'Box' must be a finite box with a width and a height.");
    for (const char* key : {"MultiTile.SizeU", "MultiTile.SizeV"})
        if (p->Exists(key) && p->GetInt(key) < 0)
            throw CEx(std::string("Pack: The parameter '") + key + "' cannot be negative.");
    const double margin = p->Exists("MarginSize") ? p->GetDouble("MarginSize") : 0;
    // DoPack takes the margin off both sides of each tile, so twice the margin must leave
    // something over. For a box of 1 x 0.5 a margin of 0.25 is already refused.
    if (!std::isfinite(margin) || margin < 0 || 2 * margin >= std::min(w, h))
        throw CEx("Pack: The parameter 'MarginSize' must be from 0 to less than half the box.");
    if (p->Exists("LayoutScalingMode"))
        p->GetInt("LayoutScalingMode"); // a value of another type is refused here, before any move
    SetParams(p);
}

CTaskPack::CTaskPack(const CTaskPack& other) = default;
CTaskPack::~CTaskPack() = default;

CTaskPack* CTaskPack::Clone() const {
    return std::make_unique<CTaskPack>(*this).release();
}

void CTaskPack::Do(COrmund& engine) {
    CTask::Do(engine);
    // Without this a second Do of the same task would report the warnings of the first.
    warnings.clear();
    DoPack(engine);
    // The islands were told of their moves one by one; what else keeps UV measures learns it here.
    engine.GetMesh().OnUVsChanged();
    SaveAfter(engine);
    if (!warnings.empty()) {
        CVal& r = NewResultTable();
        r.Add("Warning.Code", CRef(1, none));
        r.Add("Warning.Msg", CRef(warnings.front(), none));
    }
}

namespace {

// The XY box of the item's vertices once moved by t.
CBox2D MovedBox(const SIslandOrGroup& item, const CTransform2& t) {
    // Measures where the item would end up without moving it. The box stays unset for an item
    // without vertices, which the caller checks.
    CBox2D b;
    for (const CSubMesh* island : NFinalPack::IslandsOf(item))
        for (unsigned v = 0; v < island->GetVertNB(); ++v)
            b.Grow(t.Apply(island->GetVert(v).UVW.GetXY()));
    return b;
}

// fit after move, with W centred on 0 before the fit scales it: one move of every vertex.
CTransform3 Combined(const CTransform2& fit, const CTransform2& move, double wCentre) {
    const CTransform2 xy = fit.Compose(move);
    CTransform3 t(CVector3(1, 1, 1), CVector3());
    // The four plane entries go into the upper left block of the 3x3 matrix, and W gets the scale
    // of the plane.
    t.matrix.m[0] = xy.matrix.m[0], t.matrix.m[1] = xy.matrix.m[1];
    t.matrix.m[3] = xy.matrix.m[2], t.matrix.m[4] = xy.matrix.m[3];
    t.matrix.m[8] = xy.scale;
    // W becomes scale * (w - wCentre). For W from 2 to 6 and a scale of 0.5 the shift is -2, so
    // the ends land on -1 and 1.
    t.translation = CVector3(xy.tx, xy.ty, -xy.scale * wCentre);
    return t;
}

} // namespace

void CTaskPack::PackItemsInBox(COrmund& engine, const std::vector<SIslandOrGroup>& items, const CBox3D& box) {
    const CVal& params = GetParams();
    // The placements, the centring of W and the final fit are made as one move of each item.
    std::vector<CTransform2> moves;
    // Passing moves makes PackItems hand back the placements instead of applying them. Its turns
    // and scalings are already made when it returns, so the boxes below have to be read after this
    // call.
    NFinalPack::PackItems(engine, params, items, CBox2D(box.xmin, box.xmax, box.ymin, box.ymax), &warnings,
                          &moves);
    std::vector<double> wCentres;
    CBox2D B;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const SIslandOrGroup& item = items[k];
        if (!item.isGroup) {
            auto& island = dynamic_cast<CSubMesh&>(*item.item);
            island.SetFlags(island.GetFlags() & ~CSubMesh::kTopoChanged);
        }
        const CBox3D b = item.GetBox3D("BBoxUV");
        wCentres.push_back((b.zmin + b.zmax) / 2);
        const CBox2D moved = MovedBox(item, moves[k]);
        if (moved.GetIsSet())
            B.Grow(moved);
    }
    const int mode = params.Exists("LayoutScalingMode") ? params.GetInt("LayoutScalingMode") : 0;
    CTransform2 fit;
    if (!items.empty() && B.GetIsSet()) {
        const double bw = B.xmax - B.xmin, bh = B.ymax - B.ymin;
        const double tw = box.xmax - box.xmin, th = box.ymax - box.ymin;
        // Mode 1 only shifts the layout to the box's lower left corner, 2 scales it evenly, 3
        // stretches it over the whole box; with another value the placements stay as packed.
        if (mode == 1) {
            fit = CTransl2(box.xmin - B.xmin, box.ymin - B.ymin);
        } else if (mode == 2 || mode == 3) {
            CBox3D from, target = box;
            from.Grow(CVector3(B.xmin, B.ymin, 0)), from.Grow(CVector3(B.xmax, B.ymax, 0));
            if (mode == 2) {
                // The target is cut down to the layout's proportions. A 2 x 1 layout in a unit box
                // keeps the full width and gets a height of 0.5. A zero width counts as 1 so that
                // the division below is defined.
                const double bwid = bw != 0 ? bw : 1;
                if (bh != 0 && bwid / bh < tw / th)
                    target.xmax = box.xmin + th * bwid / bh;
                else
                    target.ymax = box.ymin + tw * bh / bwid;
            }
            fit = CBoxTransform2(from, target);
        }
    }
    for (std::size_t k = 0; k < items.size(); ++k)
        NFinalPack::MoveItem(items[k], Combined(fit, moves[k], wCentres[k]));
}

void CTaskPack::DoPack(COrmund& engine) {
    const CVal& params = GetParams();
    CMultiMeshUV& mesh = engine.GetMesh();
    const double margin = params.Exists("MarginSize") ? params.GetDouble("MarginSize") : 0;
    const CBox2D box = params.GetBox2D("Box");
    auto& root = dynamic_cast<CSubMeshGroup&>(*mesh.SetRef(params.GetString("RootGroup")));
    const bool selection = params.Enabled("ProcessIslandSelection");
    const unsigned depth = unsigned(root.GetMaxDepth(0));
    // A selection goes through the full depth, otherwise RecursionDepth decides and its absence
    // means the root only. The min below caps it: 5 in a tree of depth 3 gives 3.
    unsigned levels = selection                         ? depth
                      : params.Exists("RecursionDepth") ? unsigned(params.GetInt("RecursionDepth"))
                                                        : 0;
    levels = std::min(levels, depth);

    // A group's inside is settled before the group itself is packed as an item one level up. The
    // root is left to the code after the loop.
    for (unsigned d = levels; d >= 1; --d) {
        std::vector<CSubMeshGroup*> groups;
        root.GetGroupsAtDepth(groups, int(d));
        for (CSubMeshGroup* g : groups) {
            const auto items = NFinalPack::CollectUnits(SIslandOrGroup(g), selection, true, "", false);
            PackItemsInBox(engine, items, g->GetBox3D("BBoxUV"));
            // A stop skips the remaining groups and the root's layout; Do still saves what has
            // been moved so far.
            if (engine.ShouldStop())
                return;
        }
    }

    const auto items = NFinalPack::CollectUnits(SIslandOrGroup(&root), selection, true, "", false);
    const std::string mode = params.GetString("TileAssignMode");
    const int U = TileCount(params, "MultiTile.SizeU"), V = TileCount(params, "MultiTile.SizeV");
    const bool tiled = U > 1 || V > 1;
    const double w = box.xmax - box.xmin, h = box.ymax - box.ymin;
    // Tile (i, j) less the margin on each side: for a unit box at 0 and a margin of 0.05, tile (2,
    // 0) spans 2.05 to 2.95 across.
    const auto inner = [&](int i, int j) {
        return Box3(box.xmin + i * w + margin, box.xmin + (i + 1) * w - margin, box.ymin + j * h + margin,
                    box.ymin + (j + 1) * h - margin);
    };
    const auto subset = [&](const std::vector<int>& ids) {
        std::vector<SIslandOrGroup> out;
        for (const int i : ids)
            out.push_back(items[std::size_t(i)]);
        return out;
    };
    const auto packTiles = [&](STileGrid& grid) {
        for (int i = 0; i < grid.U; ++i)
            for (int j = 0; j < grid.V; ++j) {
                const auto& cell = grid.cells[std::size_t(i) + std::size_t(grid.U) * std::size_t(j)];
                if (!cell.empty())
                    PackItemsInBox(engine, subset(cell), inner(i, j));
                if (engine.ShouldStop())
                    return false;
            }
        return true;
    };
    if (mode == "BBoxCenter" && tiled) {
        STileGrid grid(U, V, box);
        // Every item gets its tile before the first tile is packed, because packing moves the
        // centres this choice rests on.
        for (std::size_t k = 0; k < items.size(); ++k)
            grid.GetCell(CentreOf(items[k])).push_back(int(k));
        if (!packTiles(grid))
            return;
        // Items outside the grid share the tile directly below the first one, where no cell of the
        // grid lies.
        if (!grid.outside.empty())
            PackItemsInBox(engine, subset(grid.outside), inner(0, -1));
    } else if (items.size() >= 2 && mode == "Distribute" && tiled) {
        // One layout of everything comes first; the centres it gives are then shifted by whole
        // tiles to choose the cells.
        PackItemsInBox(engine, items, inner(0, 0));
        STileGrid grid(U, V, box);
        const std::size_t n = items.size();
        const std::size_t C = std::min(std::size_t(U) * std::size_t(V), n);
        // Consecutive items go to a tile in runs. Seven items on four tiles give runs of (7 + 1) /
        // 4 = 2, so 2, 2, 2 and 1. Ten give runs of 11 / 4 = 2, and the last two wrap round to the
        // first tile.
        const std::size_t chunk = std::max<std::size_t>(1, n % C == 0 ? n / C : (n + 1) / C);
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t tile = (k / chunk) % (std::size_t(U) * std::size_t(V));
            const int ti = int(tile % std::size_t(U)), tj = int(tile / std::size_t(U));
            const CVector2 c = CentreOf(items[k]) + CVector2(ti * w, tj * h);
            std::vector<int>& cell = grid.GetCell(c);
            if (&cell != &grid.outside)
                cell.push_back(int(k));
        }
        packTiles(grid);
    } else {
        PackItemsInBox(engine, items, inner(0, 0));
    }
}

} // namespace NOMD
