#pragma once
// A packing unit: an island (a property set counts as one) or a whole island group, read, moved and
// measured the same way. A plain value that owns nothing.

#include "ormundlib/math/CBox3D.h"
#include "ormundlib/math/CVector2.h"
#include "ormundlib/uvsolve_export.h"
#include "ormundlib/value/CVal.h"

#include <string>
#include <vector>

namespace NOMD {

class CTransform2;

struct UVSOLVE_EXPORT SIslandOrGroup {
    CVal* item = nullptr;
    bool isGroup = false;

    // A CSubMeshGroup or a CSubMesh; anything else raises.
    explicit SIslandOrGroup(CVal* node);

    bool Exists(const std::string& path) const { return item->Exists(path); }
    bool GetBool(const std::string& path) const { return item->GetBool(path); }
    int GetInt(const std::string& path) const { return item->GetInt(path); }
    double GetDouble(const std::string& path) const { return item->GetDouble(path); }
    CBox3D GetBox3D(const std::string& path) const { return item->GetBox3D(path); }

    void Transform(const CTransform2& t) const;
    void GetOutline(std::vector<CVector2>& out) const;
    // True for a group.
    bool HasConstrainedEdge() const;
    // 0 for a group, else the island's symmetry kind.
    int GetSymType() const;
    // Area of the XY part of "BBoxUV" plus "SurfUV".
    double GetUVAreaMeasure() const;
    // Signed UV angle of the first edge (origin minus destination); 0 for a group or without edges.
    double GetFirstEdgeAngle() const;
    // Rotation between the island's 3D shape, seen across its mean normal with the reference
    // direction, and its UV layout; 0 for a group.
    double GetUVTo3DAngle(const CVector3& reference) const;
    // Appends the packing units below a group: its islands passing the tests, then each child that
    // passes followed (with recursive) by what is collected below it. Nothing for an island.
    void CollectChildren(std::vector<SIslandOrGroup>& out, bool selectedOnly, bool shownOnly,
                         const std::string& key, bool recursive) const;
};

// Union of the boxes at the path of every item, in list order.
UVSOLVE_EXPORT CBox3D GetItemsBox3D(const std::vector<SIslandOrGroup>& items, const std::string& path);
UVSOLVE_EXPORT void TransformItems(const std::vector<SIslandOrGroup>& items, const CTransform2& t);

} // namespace NOMD
