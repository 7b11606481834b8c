#pragma once
// One topological defect of a mesh: a table value with its code, fatal flag, primitive type, the
// involved vertex ids and a message recomputed from them whenever it is read.

#include "ormundlib/math/CVector3.h"
#include "ormundlib/uvsolve_export.h"
#include "ormundlib/value/CVal.h"

#include <string>
#include <vector>

namespace NOMD {

class UVSOLVE_EXPORT CTopoError : public CVal {
public:
    enum TOPO_ERRORS : int {
        NonManifoldEdge = 0,
        InconsistentOrientation = 1,
        NonManifoldVertex = 2,
        UntriangulatedPolygon = 3,
        OneVertexPolygon = 4,
        TwoVertexPolygon = 5,
        IsolatedEdge = 6,
        IsolatedPrimitive = 7,
        InconsistentTopology = 8,
        Unrepairable = 9,
    };

    // A triangle's three vertices.
    CTopoError(TOPO_ERRORS code, const std::string& customMsg, int a, int b, int c, bool fatal);
    // An edge's two vertices.
    CTopoError(TOPO_ERRORS code, const std::string& customMsg, int a, int b, bool fatal);
    // One vertex.
    CTopoError(TOPO_ERRORS code, const std::string& customMsg, int a, bool fatal);
    // A polygon's vertices.
    CTopoError(TOPO_ERRORS code, const std::string& customMsg, const std::vector<unsigned>& ids, bool fatal);
    // A primitive type without vertex ids.
    CTopoError(TOPO_ERRORS code, const std::string& customMsg, PRIMTYPES type, bool fatal);
    CTopoError(const CTopoError& other);
    CTopoError& operator=(const CTopoError& other);
    ~CTopoError() override;
    CTopoError* Clone() const override;

    TOPO_ERRORS GetType() const;
    std::vector<int> GetVertIDs() const;
    std::vector<int> GetImportedVertIDs() const;
    std::string Msg() const;
    // Appends the point under "Verts.<n>", creating "Verts" on first use.
    void AddCoord(const CVector3& p);

private:
    CTopoError(TOPO_ERRORS code, const std::string& customMsg, std::vector<int> ids, PRIMTYPES type,
               bool fatal);
    static void UpdateMsg(CVal* msg);
};

} // namespace NOMD
