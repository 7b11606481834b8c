/*
 * Turns a cut mesh into a CGAL surface mesh, flattens it with LSCM or ARAP, and hands the result
 * back as a layout mesh. The vertex numbering ties the steps together: CGAL vertex i is texture id
 * i, so the solved coordinates can be read back in vertex order and indexed by the cut mesh's own
 * texture ids. Seams need no extra marking, since corners with different texture ids become
 * different CGAL vertices.
 */
#pragma once
// CGAL's LSCM and ARAP parameterizers on a cut mesh, as the reference layouts of the solver tests
// and benchmarks.

#include "UnfoldTestUtil.h"

#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_parameterization/ARAP_parameterizer_3.h>
#include <CGAL/Surface_mesh_parameterization/LSCM_parameterizer_3.h>
#include <CGAL/Surface_mesh_parameterization/parameterize.h>

namespace NOMD::test {

using CgalKernel = CGAL::Simple_cartesian<double>;
using CgalMesh = CGAL::Surface_mesh<CgalKernel::Point_3>;

// The cut mesh with a vertex per texture id.
inline CgalMesh ToCgal(const SCutMesh& m) {
    CgalMesh sm;
    const int n = *std::max_element(m.texIDs.begin(), m.texIDs.end()) + 1;
    std::vector<CgalKernel::Point_3> points(static_cast<std::size_t>(n));
    // Corners sharing a texture id write the same slot and the last one wins, which relies on a
    // texture id standing for a single position.
    for (std::size_t c = 0; c < m.texIDs.size(); ++c) {
        const std::size_t p = 3 * std::size_t(m.tris[c]);
        points[std::size_t(m.texIDs[c])] = {m.xyz[p], m.xyz[p + 1], m.xyz[p + 2]};
    }
    // Vertices are added in id order so that Vertex_index(i) is texture id i; the faces below and
    // the reading back of the layout both depend on it.
    for (const auto& p : points)
        sm.add_vertex(p);
    for (std::size_t t = 0; t < m.texIDs.size(); t += 3)
        sm.add_face(CgalMesh::Vertex_index(unsigned(m.texIDs[t])),
                    CgalMesh::Vertex_index(unsigned(m.texIDs[t + 1])),
                    CgalMesh::Vertex_index(unsigned(m.texIDs[t + 2])));
    return sm;
}

enum class ECgalMethod { LSCM, ARAP };

// The layout CGAL's parameterizer makes of the cut mesh; false when it fails.
inline bool CgalLayout(const SCutMesh& m, ECgalMethod method, SLayoutMesh& out,
                       unsigned arapIterations = 50) {
    namespace SMP = CGAL::Surface_mesh_parameterization;
    CgalMesh sm = ToCgal(m);
    // A cut mesh can have several borders, such as an outline and a hole; the longest one is given
    // to the parameterizer.
    const auto border = CGAL::Polygon_mesh_processing::longest_border(sm).first;
    auto uv = sm.add_property_map<CgalMesh::Vertex_index, CgalKernel::Point_2>("v:uv").first;
    SMP::Error_code err;
    if (method == ECgalMethod::LSCM) {
        err = SMP::parameterize(sm, SMP::LSCM_parameterizer_3<CgalMesh>(), border, uv);
    } else {
        using Border = SMP::Two_vertices_parameterizer_3<CgalMesh>;
        SMP::ARAP_parameterizer_3<CgalMesh, Border> arap(
            Border(), typename SMP::ARAP_parameterizer_3<CgalMesh, Border>::Solver_traits(), 1,
            arapIterations);
        err = SMP::parameterize(sm, arap, border, uv);
    }
    if (err != SMP::OK)
        return false;
    // Reached only on success, so a failed call leaves the caller's layout as it was.
    out = SLayoutMesh();
    out.xyz = m.xyz;
    out.xyzIDs = m.tris;
    out.uvIDs = m.texIDs;
    for (const CgalMesh::Vertex_index v : sm.vertices())
        out.uv.insert(out.uv.end(), {uv[v].x(), uv[v].y()});
    return true;
}

} // namespace NOMD::test
