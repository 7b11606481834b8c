/*
 * Turns and scales items, then searches for a dense layout without overlaps by placing them one
 * after another into a sliced plane. PackItems prepares the items, derives the slice width and
 * sorts by box area. For each order that MutateOrder yields, PlaceItemsInOrder fills a fresh copy
 * of an area already holding the locked obstacles and returns a score, and the highest score wins.
 * Placements run parallel to the order they were made with, not to the item list, so the two must
 * be kept together. Warnings about items that found no room make PackItems repeat the search with
 * wider slices.
 */
#include "ormundlib/pack/FinalPacker.h"

#include "ormundlib/engine/COrmund.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/pack/CSlicedArea.h"
#include "ormundlib/pack/PackUnits.h"
#include "ormundlib/pack/SPackShape.h"
#include "ormundlib/util/CEx.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace NOMD::NFinalPack {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr unsigned kOutlineMask = 0x28;

double XYArea(const CBox3D& b) {
    return (b.xmax - b.xmin) * (b.ymax - b.ymin);
}

CVector2 XYCentre(const CBox3D& b) {
    return {(b.xmin + b.xmax) / 2, (b.ymin + b.ymax) / 2};
}

bool IsLocked(const SIslandOrGroup& item) {
    return item.item->Enabled("TopoStable.Pack.Locked");
}

bool HasLockedParts(const SIslandOrGroup& item) {
    return !CollectUnits(item, false, true, "TopoStable.Pack.Locked", true).empty();
}

bool IsShownIsland(const SIslandOrGroup& item) {
    return !item.isGroup && dynamic_cast<const CSubMesh&>(*item.item).HasFlags(CSubMesh::kShown);
}

// Settings are in degrees and the result in radians, so 90 gives pi / 2; the fallback must already
// be in radians.
double Degrees(const CVal& from, const std::string& key, double fallback) {
    return from.Exists(key) ? from.GetDouble(key) * kPi / 180 : fallback;
}

bool Translates(const CVal& params) {
    // A Pack without the key lays the islands out: that is what the task is for.
    return !params.Exists("Translate") || params.Enabled("Translate");
}

void CheckPositiveFinite(const CVal& params, const char* key) {
    if (params.Exists(key)) {
        const double v = params.GetDouble(key);
        if (!std::isfinite(v) || v <= 0)
            throw CEx(std::string("Pack: The parameter '") + key + "' must be a positive number.");
    }
}

// The transform of the angle about c, then the move.
CTransform2 Placement(double angle, const CVector2& c, const CVector2& move) {
    return CTransform2(angle, c, move.x, move.y);
}

// The UV box of the island's vertices turned by t, as its "BBoxUV" would be after the turn.
CBox3D TurnedBox(const SIslandOrGroup& item, const CTransform2& t) {
    CBox3D b;
    for (const CSubMesh* island : IslandsOf(item))
        for (unsigned v = 0; v < island->GetVertNB(); ++v)
            b.Grow(t.Apply(island->GetVert(v).UVW));
    return b;
}

CSlicedArea Outline(SPackShape& shape, double width, double margin) {
    CSlicedArea out(CVector2(0, 0), -1);
    out.Rasterize(shape, width, margin);
    return out;
}

} // namespace

int DefaultResolution(std::size_t items) {
    // Up to 64 items give 128 slices, 100 give 160, and from 1024 on it stays at 512.
    return std::clamp(int(std::lround(16 * std::sqrt(double(items)))), 128, 512);
}

void CheckPackParams(const CVal& params) {
    CheckPositiveFinite(params, "Resolution");
    CheckPositiveFinite(params, "Accuracy");
    CheckPositiveFinite(params, "MaxResolution");
    const int mode = params.Exists("Scaling.Mode") ? params.GetInt("Scaling.Mode") : 0;
    if (mode < 0 || mode > 3)
        throw CEx("Pack: The parameter 'Scaling.Mode' must be from 0 to 3, not " + std::to_string(mode) +
                  ".");
    if (params.Exists("SpacingSize") && !std::isfinite(params.GetDouble("SpacingSize")))
        throw CEx("Pack: The parameter 'SpacingSize' must be a finite number.");
}

// Steps to the next permutation by size, with the front changing fastest. Sizes 3 2 1 go to 2 3 1,
// 3 1 2, 1 3 2, 2 1 3 and 1 2 3; after that the order is reversed to the descending start and
// false is returned. Strict comparisons keep items of equal size from yielding the same sequence
// of sizes twice.
bool MutateOrder(Order& order) {
    const std::size_t n = order.size();
    if (n < 2)
        return false;
    std::size_t m = 1;
    // Finds the end of the leading run that does not descend; the element at m is the first
    // smaller than its predecessor.
    while (m < n && !(order[m - 1].second > order[m].second))
        ++m;
    if (m == n) {
        std::reverse(order.begin(), order.end());
        return false;
    }
    std::size_t j = 0;
    // Ends before m at the latest, since the element at m - 1 is known to be larger.
    while (!(order[j].second > order[m].second))
        ++j;
    std::swap(order[j], order[m]);
    // The run before m is ascending, even after the swap; reversing it restarts those items from
    // their largest-first order.
    std::reverse(order.begin(), order.begin() + std::ptrdiff_t(m));
    return true;
}

// Places the items greedily, each at the best position among the angles tried, and never revisits
// an earlier one. The area must already hold the obstacles and is changed in place. The result is
// the share of the layout's enclosing box, at the wanted aspect, that the items' UV area fills, or
// 0 for a flat layout or a stop. After a stop, placements may be shorter than the order.
double PlaceItemsInOrder(COrmund& engine, const CVal& params, CSlicedArea& area, double aspect,
                         const Order& order, const std::vector<SIslandOrGroup>& items,
                         std::vector<CTransform2>& placements, double margin,
                         std::vector<std::string>* warnings) {
    double totalUV = 0;
    for (const auto& e : order)
        totalUV += items[std::size_t(e.first)].GetDouble("SurfUV");
    const double step0 = Degrees(params, "Rotate.Step", 0);
    const double lo0 = Degrees(params, "Rotate.Min", 0);
    const double hi0 = Degrees(params, "Rotate.Max", 2 * kPi);
    const int display = params.Exists("DisplayLevel") ? params.GetInt("DisplayLevel") : 0;
    placements.clear();
    double sumUV = 0;
    for (std::size_t j = 0; j < order.size(); ++j) {
        const SIslandOrGroup& p = items[std::size_t(order[j].first)];
        sumUV += p.GetDouble("SurfUV");
        // An item that stays put still gets an identity entry, so that placements keep the same
        // indices as the order. A group with a locked part stays as a whole, as moving it would
        // drag that part along.
        if (IsLocked(p) || HasLockedParts(p) || (!p.isGroup && !IsShownIsland(p))) {
            placements.emplace_back();
            continue;
        }
        double lo = Degrees(*p.item, "TopoStable.Pack.Rotate.Min", lo0);
        double hi = Degrees(*p.item, "TopoStable.Pack.Rotate.Max", hi0);
        double step = Degrees(*p.item, "TopoStable.Pack.Rotate.Step", step0);
        if (lo > hi)
            std::swap(lo, hi);
        // A step of zero or less tries the one angle; a tiny one no more than the cap.
        if (!(step > 0) || !std::isfinite(step))
            step = 0;
        else
            step = std::max(step, (hi - lo) / kMaxAngleTrials);
        SPackShape shape;
        shape.AddItem(p, kOutlineMask);
        if (!shape.GetBox().GetIsSet()) { // nothing to lay out (a group without islands)
            placements.emplace_back();
            continue;
        }
        const CVector2 c = shape.GetBox().GetCenter();
        CTransform2 bestT;
        // The top value means nothing found yet. The comparison below is strict, so among equally
        // low positions the first angle tried is kept.
        CVector2 bestPos(0, CSlicedArea::kFreeTop);
        CSlicedArea bestOutline;
        for (int trial = 0; trial <= kMaxAngleTrials; ++trial) {
            const double angle = lo + trial * step;
            if (angle > hi)
                break;
            // Each trial turns the original shape afresh, so rounding does not build up from one
            // angle to the next.
            SPackShape turned = shape.Transformed(CRot2(angle, c.x, c.y));
            CSlicedArea outline = Outline(turned, area.sliceWidth, margin);
            // Must come before the search, which can only offer positions on slices the area has.
            area.ReserveSlices(outline);
            const CVector2 at = area.FindBestPosition(outline, aspect);
            if (at.y < bestPos.y) {
                bestPos = at;
                // Uses the same angle and centre as the trial, so that applying it to the item
                // reproduces the outline that was tested.
                bestT = Placement(angle, c, at);
                bestOutline = std::move(outline);
            }
            // Checked after the trial, so that even a stopped run has tried one angle for this
            // item.
            if (engine.ShouldStop() || step == 0 || angle >= 2 * kPi)
                break;
        }
        if (bestPos.y >= CSlicedArea::kFreeTop) {
            // Wider than the slices may go: laid beside everything the slices can hold, unturned,
            // so that nothing placed later reaches it.
            SPackShape flat = shape;
            CSlicedArea outline = Outline(flat, area.sliceWidth, margin);
            // The far edge is whichever reaches further, the layout or the slice limit. With a
            // limit of 16384 slices of 0.001 from 0, nothing is put left of 16.384.
            const double right = std::max(area.box.xmax, area.box.xmin + area.sliceLimit * area.sliceWidth);
            bestPos = CVector2(right + margin - outline.box.xmin, area.box.ymin - outline.box.ymin);
            bestT = Placement(0, c, bestPos);
            area.GrowBox(outline, bestPos);
            placements.push_back(bestT);
            if (warnings)
                warnings->push_back(
                    "Pack: an item needs more slices than 'MaxResolution' allows; it was laid "
                    "beside the layout.");
        } else {
            // The box takes in the outline first, then the slice count is fitted, and only then
            // are the covered parts taken out of the slices.
            area.GrowBox(bestOutline, bestPos);
            area.FitSliceCount();
            area.OccupyClosingGaps(bestOutline, bestPos);
            placements.push_back(bestT);
        }
        // This really moves the island; the caller has to put the coordinates back before it
        // applies any placement.
        if (!p.isGroup && display > 1) {
            MoveItem(p, placements.back());
            engine.CallDebugCallback("SubMesh", CRef(p.item->Clone()));
        }
        if (engine.ShouldStop())
            return 0;
        engine.GetRootProgress().SetProgress(0.5 * double(j) / double(order.size()) +
                                             0.5 * sumUV / (totalUV != 0 ? totalUV : 1));
    }
    const CBox2D& u = area.box;
    const double w = u.xmax - u.xmin, h = u.ymax - u.ymin;
    if (!(w > 0) || !(h > 0))
        return 0;
    // The layout's box is widened or heightened to the wanted aspect. A 4 x 2 layout at aspect 1
    // counts as 4 x 4, so a UV area of 6 scores 0.375. The area is the same for each order, so a
    // higher score means a smaller enclosing box.
    return aspect < w / h ? totalUV / (w * w / aspect) : totalUV / (h * h * aspect);
}

// Turning and scaling are always made on the items themselves; only the final placements are
// redirected to moves when it is given. There they are indexed like items, with the identity for
// those that do not move.
void PackItems(COrmund& engine, const CVal& params, const std::vector<SIslandOrGroup>& items,
               const CBox2D& box, std::vector<std::string>* warnings, std::vector<CTransform2>* moves) {
    if (moves)
        moves->assign(items.size(), CTransform2());
    CheckPackParams(params);
    CMultiMeshUV& mesh = engine.GetMesh();
    const int scaling = params.Exists("Scaling.Mode") ? params.GetInt("Scaling.Mode") : 0;
    double totalUV = 0, total3D = 0;
    // Mode 2 takes the totals from the given items, so their summed UV area is kept; mode 3 takes
    // them from the whole mesh and matches its density.
    if (scaling == 2)
        for (const SIslandOrGroup& item : items)
            totalUV += item.GetDouble("SurfUV"), total3D += item.GetDouble("Surf3D");
    else if (scaling == 3)
        totalUV = mesh.GetDouble("SurfUV"), total3D = mesh.GetDouble("Surf3D");
    const int rotateMode = params.Exists("Rotate.Mode") ? params.GetInt("Rotate.Mode") : 2;

    double measure = 0;
    for (const SIslandOrGroup& item : items) {
        double angle = 0, k = 1;
        // The first turn of an island laid out by its edges is kept aside and made with the others
        // in one move; another item takes it at once (its outline is its box, which the turn changes).
        CTransform2 first;
        bool turnAside = false;
        if (!(item.Exists("TopoStable.Pack.Locked") && item.GetBool("TopoStable.Pack.Locked"))) {
            const int g = item.Exists("TopoStable.Pack.Rotate.Mode")
                              ? item.GetInt("TopoStable.Pack.Rotate.Mode")
                              : rotateMode;
            const int sym = item.GetSymType();
            // These conditions rule out the turn only; the scaling below still applies.
            if (g != 0 && !item.HasConstrainedEdge() && sym != 2 && sym != 3) {
                if (g == 1 || g == 2) {
                    const CRot2 turn(-item.GetFirstEdgeAngle(), 0, 0);
                    const auto& island = dynamic_cast<const CSubMesh&>(*item.item);
                    std::vector<CVector2> outline, hull;
                    if (island.IsWNull() && island.HasFrontier()) {
                        item.GetOutline(outline);
                        for (CVector2& p : outline)
                            p = turn.Apply(p);
                        first = turn, turnAside = true;
                    } else {
                        item.Transform(turn);
                        item.GetOutline(outline);
                    }
                    // Both branches leave the outline in the frame after the first turn, so the
                    // angle found here is relative to that turn.
                    ComputeConvexHull(outline, hull);
                    const double o = ComputeMinWidthAngle(hull);
                    // The two modes lie a quarter turn apart.
                    angle = g == 1 ? -o : kPi / 2 - o;
                } else {
                    const CVector3 axis = g == 3   ? CVector3(1, 0, 0)
                                          : g == 5 ? CVector3(0, 0, 1)
                                                   : CVector3(0, 1, 0);
                    angle = item.GetUVTo3DAngle(axis);
                }
            }
            if (scaling != 0) {
                double su = item.GetDouble("SurfUV");
                if (su == 0)
                    su = 1;
                // Brings the UV area to the 3D area: 8 in 3D over 2 in UV gives k = 2, and 2 * 2 *
                // 2 = 8. With totals of 10 in UV and 40 in 3D the factor below is 0.5, so k ends
                // at 1.
                k = std::sqrt(item.GetDouble("Surf3D") / su);
                // A zero 3D total leaves the density as it is rather than making it infinite.
                if (scaling != 1 && total3D > 0)
                    k *= std::sqrt(totalUV / total3D);
                if (!(k > 0) || !std::isfinite(k))
                    k = 1;
            }
            // The centre is that of the box after the first turn, because the second turn and the
            // scale are made about it.
            const CVector2 c = XYCentre(turnAside ? TurnedBox(item, first) : item.GetBox3D("BBoxUV"));
            // A turn kept aside must be made even if nothing else changes. Compose runs from right
            // to left: first turn, second turn, scale.
            if (angle != 0 || k != 1 || turnAside)
                MoveItem(item, CScale2(k, c.x, c.y).Compose(CRot2(angle, c.x, c.y)).Compose(first));
        }
        // Summed after the move, since the slice width must follow the scaled sizes; locked items
        // count too.
        measure += item.GetUVAreaMeasure();
    }
    if (!Translates(params) || items.empty())
        return;

    const double n = double(items.size());
    const double spacing = params.Exists("SpacingSize") ? params.GetDouble("SpacingSize") : 0;
    const double bw = box.xmax - box.xmin, bh = box.ymax - box.ymin;
    const double aspect = bw / (bh != 0 ? bh : 1);
    const int maxResolution =
        params.Exists("MaxResolution") ? params.GetInt("MaxResolution") : CSlicedArea::kDefaultSliceLimit;
    // The width of a box of this aspect with the items' area: aspect 2 and area 0.5 give 1. A
    // Resolution of 200 then makes slices of 0.005. Resolution goes before Accuracy, and both
    // before the default.
    const double span = std::sqrt(aspect * (spacing * spacing * n + measure));
    double w;
    if (params.Exists("Resolution"))
        w = span / params.GetInt("Resolution");
    else if (params.Exists("Accuracy"))
        w = params.GetDouble("Accuracy");
    else
        w = span / std::min(DefaultResolution(items.size()), maxResolution);
    if (!(w > 0) || !std::isfinite(w))
        w = 1; // every item without area: any width lays them out
    // The spacing is relative to the root of the total area: 0.01 with an area of 4 gives a margin
    // of 0.02.
    const double margin = spacing * std::sqrt(measure);

    Order firstOrder;
    for (std::size_t i = 0; i < items.size(); ++i)
        firstOrder.emplace_back(int(i), XYArea(items[i].GetBox3D("BBoxUV")));
    // Descending order is also where the cycle of MutateOrder starts. The stable sort keeps equal
    // items in input order, so the same input gives the same layout.
    std::stable_sort(firstOrder.begin(), firstOrder.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });

    // Taken after the turns and scalings, so restore undoes trial placements only.
    std::vector<CVector3> saved(mesh.GetVertNB());
    for (unsigned v = 0; v < mesh.GetVertNB(); ++v)
        saved[v] = mesh.GetVert(v).UVW;
    const auto restore = [&] {
        for (unsigned v = 0; v < mesh.GetVertNB(); ++v)
            mesh.GetVert(v).UVW = saved[v];
        for (unsigned i = 0; i < mesh.GetIslandNB(); ++i)
            if (CSubMesh* island = mesh.GetIsland(i))
                island->InvalidateUVCoords();
    };
    const auto apply = [&](const Order& o, const std::vector<CTransform2>& pl) {
        // Bounded by both lengths because a stopped trial leaves fewer placements than items.
        for (std::size_t i = 0; i < o.size() && i < pl.size(); ++i)
            MoveItem(items[std::size_t(o[i].first)], pl[i]);
    };
    const int display = params.Exists("DisplayLevel") ? params.GetInt("DisplayLevel") : 0;
    Order bestOrder;
    std::vector<CTransform2> bestPlacements;
    std::vector<std::string> bestWarnings;
    // The best of the placing orders at slice width w; its warnings name the items that found no room.
    const auto packAtWidth = [&](double w) {
        // Obstacles are entered once, where they stand, and each order then starts from a copy. A
        // locked island that is not shown takes up no room.
        CSlicedArea base(CVector2(box.xmin, box.ymin), w);
        base.sliceLimit = maxResolution;
        for (const SIslandOrGroup& q : items) {
            const bool obstacle = (IsLocked(q) || HasLockedParts(q)) && (q.isGroup || IsShownIsland(q));
            if (!obstacle)
                continue;
            SPackShape shape;
            shape.AddItem(q, kOutlineMask);
            const CSlicedArea outline = Outline(shape, w, margin);
            base.GrowBox(outline, CVector2());
            base.FitSliceCountFree();
            base.Occupy(outline, CVector2());
        }
        Order order = firstOrder;
        int remaining = params.Exists("MaxMutations") ? params.GetInt("MaxMutations") : 1;
        // Starts below 0 so that the first trial is kept even when it scores 0, as a stopped one
        // does.
        double best = std::numeric_limits<double>::lowest();
        std::vector<CTransform2> placements;
        bestOrder.clear(), bestPlacements.clear(), bestWarnings.clear();
        for (;;) {
            CSlicedArea area = base;
            std::vector<std::string> trialWarnings;
            const double score = PlaceItemsInOrder(engine, params, area, aspect, order, items, placements,
                                                   margin, &trialWarnings);
            if (display > 1)
                restore(); // the islands shown while placing go back before anything is applied
            if (score > best) {
                bestOrder = order, bestPlacements = placements, bestWarnings = trialWarnings;
                best = score;
            }
            if (display > 0) {
                apply(order, placements);
                engine.CallDebugCallback("Mesh", engine.GetRef("Mesh"));
                restore();
            }
            if (engine.ShouldStop())
                break;
            --remaining;
            placements.clear();
            // MaxMutations counts orders tried, the first included: 3 allows three, and 0 still
            // gives one. The search also ends once the permutations are used up or a trial scores
            // 0.
            if (!MutateOrder(order) || remaining <= 0 || !(score > 0))
                break;
        }
    };
    // An item wider than the slices may go is tried again with the slices twice as wide, so that the
    // whole layout fits the limit; only when that fails too is it laid beside the layout.
    for (int coarser = 0;; ++coarser, w *= 2) {
        packAtWidth(w);
        if (bestWarnings.empty() || coarser == kMaxCoarserSlices || engine.ShouldStop())
            break;
    }
    // Placements follow the winning order, so they are sorted back to the item indices here.
    if (moves)
        for (std::size_t i = 0; i < bestOrder.size() && i < bestPlacements.size(); ++i)
            (*moves)[std::size_t(bestOrder[i].first)] = bestPlacements[i];
    else
        apply(bestOrder, bestPlacements);
    if (warnings)
        warnings->insert(warnings->end(), bestWarnings.begin(), bestWarnings.end());
}

} // namespace NOMD::NFinalPack
