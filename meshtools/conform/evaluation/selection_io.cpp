// What the evaluation reads and writes of triangle meshes, polygon meshes and spline shapes: selection
// weights, vertex-normal directions, the selection handed up the stack, and specified normals.

#include "meshtools/conform/conform_mod.h"
#include "platform/zfacetobj/objectwrapper.h"
#include "platform/zfacetobj/polyobj.h"
#include "platform/zkernel/shape.h"
#include "platform/ztrimesh/triobject.h"

#include <algorithm>

namespace {

// The class ID is compared before the cast, so an object of a derived class with its own ID is not
// taken for the base kind. Null goes in and comes out as null, and callers simply try the three
// helpers in turn.
SplineShape* AsShape(Object* o) {
    return o && o->ClassID() == splineShapeClassID ? dynamic_cast<SplineShape*>(o) : nullptr;
}
TriObject* AsTri(Object* o) {
    return o && o->ClassID() == triObjectClassID ? dynamic_cast<TriObject*>(o) : nullptr;
}
PolyObject* AsPoly(Object* o) {
    return o && o->ClassID() == polyObjectClassID ? dynamic_cast<PolyObject*>(o) : nullptr;
}

// Fills one weight per shape vertex, three in a row for each knot, spline after spline.
// ApplySelection walks the splines in the same order, so the two layouts must stay alike.
void ShapeWeights(BezierShape& shape, std::vector<float>& w) {
    w.assign(size_t(shape.GetNumVerts()), 0.0f);
    // Soft weights are taken as they are, except at object level, where every vertex counts fully
    // whatever the weights say.
    if (shape.VSelectionWeightsSupported() && shape.selLevel != SHAPE_OBJECT) {
        const float* sw = shape.GetVSelectionWeights();
        std::copy(sw, sw + w.size(), w.begin());
        return;
    }
    BitArray closures;
    shape.GetClosures(closures);
    size_t base = 0;
    for (int s = 0; s < shape.SplineCount(); ++s) {
        const Spline3D* spline = shape.GetSpline(s);
        const int knots = spline->KnotCount();
        for (int k = 0; k < knots; ++k) {
            for (int j = 0; j < 3; ++j) {
                float v = 0;
                switch (shape.selLevel) {
                case SHAPE_OBJECT:
                    v = 1;
                    break;
                case SHAPE_VERTEX:
                    v = shape.VertSel(s)[3 * k + j] ? 1.0f : 0.0f;
                    break;
                case SHAPE_SEGMENT: {
                    // An open spline's last knot takes its last segment's value.
                    const int seg = (k == knots - 1 && !(s < closures.GetSize() && closures[s])) ? k - 1 : k;
                    // Knot k takes segment k, the one that starts there. An open spline of 4 knots
                    // has segments 0 to 2, so knot 3 takes segment 2; a closed one has a segment 3
                    // for it. A lone open knot gives -1, and the range test turns that into 0.
                    v = seg >= 0 && seg < shape.SegSel(s).GetSize() && shape.SegSel(s)[seg] ? 1.0f : 0.0f;
                    break;
                }
                default:
                    v = shape.SplineSel()[s] ? 1.0f : 0.0f;
                    break;
                }
                w[base + size_t(3 * k + j)] = v;
            }
        }
        // Moves on to the next spline's block: after a spline of 4 knots the next one starts at
        // 12.
        base += size_t(3 * knots);
    }
}

// Turns the selection of the mesh's current level into vertex weights. They start at 1, which is
// what remains at object level, where no case below applies.
void MeshWeights(Mesh& mesh, std::vector<float>& w) {
    const int nv = mesh.getNumVerts();
    w.assign(size_t(nv), 1.0f);
    auto corner = [&](int f, int k) { return int(mesh.faces[size_t(f)].v[k]); };
    switch (mesh.selLevel) {
    case MESH_VERTEX:
        // Soft selection wins over the plain bits when the channel is both supported and present.
        if (mesh.vDataSupport(VDATA_SELECT) && mesh.vertexFloat(VDATA_SELECT)) {
            std::copy(mesh.vertexFloat(VDATA_SELECT), mesh.vertexFloat(VDATA_SELECT) + nv, w.begin());
        } else {
            BitArray& sel = mesh.VertSel();
            for (int i = 0; i < nv; ++i)
                w[size_t(i)] = sel[i] ? 1.0f : 0.0f;
        }
        break;
    case MESH_FACE: {
        // The vertices of the selected faces, as a polygon mesh's face selection gives them.
        std::fill(w.begin(), w.end(), 0.0f);
        BitArray& sel = mesh.FaceSel();
        for (int f = 0; f < mesh.getNumFaces(); ++f) {
            if (!sel[f])
                continue;
            // A vertex shared with unselected faces still gets 1; one selected face is enough.
            // Corners outside the vertex range are passed over rather than written.
            for (int k = 0; k < 3; ++k)
                if (corner(f, k) >= 0 && corner(f, k) < nv)
                    w[size_t(corner(f, k))] = 1.0f;
        }
        break;
    }
    case MESH_EDGE: {
        // The ends of the selected edges.
        std::fill(w.begin(), w.end(), 0.0f);
        BitArray& sel = mesh.EdgeSel();
        for (int f = 0; f < mesh.getNumFaces(); ++f) {
            for (int k = 0; k < 3; ++k) {
                // Edge bits are numbered three per face, edge k running from corner k to the next
                // one. Bit 8 is face 2, edge 2, which joins corners 2 and 0; the modulo closes the
                // triangle.
                if (!sel[3 * f + k])
                    continue;
                for (int end : {corner(f, k), corner(f, (k + 1) % 3)})
                    if (end >= 0 && end < nv)
                        w[size_t(end)] = 1.0f;
            }
        }
        break;
    }
    default:
        break;
    }
}

// Clears every explicit mark; true when there was one.
template <class Spec>
bool ClearExplicit(Spec& spec) {
    // The answer tells ClearObjectSpecifiedNormals whether the shading really rested on explicit
    // normals, so it has to be taken while the marks are being removed.
    bool any = false;
    for (int i = 0; i < spec.GetNumNormals(); ++i) {
        if (spec.GetNormalExplicit(i)) {
            any = true;
            spec.SetNormalExplicit(i, false);
        }
    }
    return any;
}

// A missing channel is ignored. The values must hold at least n entries; ApplySelection sees to
// that by taking the smaller of the two counts.
void SoftChannel(float* channel, const std::vector<float>& values, int n) {
    if (channel)
        std::copy(values.begin(), values.begin() + n, channel);
}

} // namespace

// Rebuilds the weights and returns true when all of them are exactly 1, which the caller treats as
// the whole object. For an object of none of the three kinds the vector stays empty, and the test
// on an empty range is true as well.
bool ConformParams::BuildSelectionWeights(Object* object) {
    weights.clear();
    if (SplineShape* shape = AsShape(object)) {
        ShapeWeights(shape->GetShape(), weights);
    } else if (TriObject* tri = AsTri(object)) {
        MeshWeights(tri->GetMesh(), weights);
    } else if (PolyObject* poly = AsPoly(object)) {
        MNMesh& mm = poly->GetMesh();
        weights.assign(size_t(mm.VNum()), 0.0f);
        if (mm.vDataSupport(VDATA_SELECT) && mm.vertexFloat(VDATA_SELECT) && mm.selLevel == MNM_SL_VERTEX) {
            std::copy(mm.vertexFloat(VDATA_SELECT), mm.vertexFloat(VDATA_SELECT) + mm.VNum(), weights.begin());
        } else {
            BitArray sel;
            // The mask looks at both flags but asks for the selected one alone, so dead vertices
            // do not match and get weight 0.
            mm.VertexTempSel(sel, MN_DEAD | MN_SEL, MN_SEL);
            for (int i = 0; i < mm.VNum(); ++i)
                weights[size_t(i)] = i < sel.GetSize() && sel[i] ? 1.0f : 0.0f;
        }
    }
    return std::all_of(weights.begin(), weights.end(), [](float w) { return w == 1.0f; });
}

// Stores one world direction per point, pointing against the normal. It reads inverseTm and time,
// so both must be set before the call. If the conversion to a triangle mesh fails, the vector
// stays empty and GetDirection falls back to +Z.
void ConformParams::BuildVertexNormalDirections(ObjectState* os) {
    vertexDirections.clear();
    // Normals need the inverse transpose to stay perpendicular under uneven scale. With x doubled,
    // an edge (1, -1) becomes (2, -1); the normal (1, 1) becomes (0.5, 1), whose dot product with
    // it is still 0, while the plain transform would give (2, 1) and 3.
    const Matrix3 m = AffineTranspose(inverseTm);
    if (SplineShape* shape = AsShape(os->obj)) {
        // A spline has no surface normals, so its points share the negated local z axis, in
        // keeping with the negated mesh normals below.
        vertexDirections.assign(size_t(shape->NumPoints()), m.VectorTransform(Point3(0, 0, -1)));
        return;
    }
    ObjectWrapper wrapper;
    if (!wrapper.Init(time, *os, FALSE, ObjectWrapper::allEnable, ObjectWrapper::triObject) || wrapper.IsEmpty())
        return;
    const int n = wrapper.NumVerts();
    vertexDirections.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        vertexDirections[size_t(i)] = m.VectorTransform(-wrapper.GetVertexNormal(i));
}

// Turns the results of the deformation into a vertex selection. The values stay in outputValues,
// or selectionValue for the first case, because ModifyObject copies them into the cache
// afterwards. The existing-selection mode falls to the default and leaves the object's selection
// as it is.
void ConformParams::WriteSelectionOutput(Object* object) {
    const size_t n = size_t(numPoints);
    auto distances = [&] {
        // Shared by the two distance modes. Distances can be negative, so their size is taken, and
        // the miss marker becomes 0 so that it cannot pass for the largest distance.
        outputValues.assign(n, 0.0f);
        for (size_t i = 0; i < n && i < hitDistance.size(); ++i)
            outputValues[i] = hitDistance[i] == kConformMiss ? 0.0f : std::fabs(hitDistance[i]);
    };
    switch (selectionOutput) {
    case kOutSelection:
        ApplySelection(object, selectionValue, 2);
        break;
    case kOutMissed:
        outputValues.assign(n, 0.0f);
        if (AnyMiss())
            for (size_t i = 0; i < n && i < hitDistance.size(); ++i)
                outputValues[i] = hitDistance[i] == kConformMiss ? 1.0f : 0.0f;
        ApplySelection(object, outputValues, 1);
        break;
    case kOutRayDistance: {
        distances();
        const float top = outputValues.empty() ? 0.0f : *std::max_element(outputValues.begin(), outputValues.end());
        // Scales by the largest distance: 2, 4 and a miss become 0.5, 1 and 0. The test on top
        // avoids dividing by zero when no point moved.
        if (normalizeSelection && top > 0)
            for (float& v : outputValues)
                v /= top;
        ApplySelection(object, outputValues, 2);
        break;
    }
    case kOutMinMax: {
        distances();
        // lo starts at the miss marker, which no hit can have, so finding it unchanged after the
        // loop means there was no hit at all.
        float lo = kConformMiss, hi = 0;
        for (size_t i = 0; i < n && i < hitDistance.size(); ++i) {
            if (hitDistance[i] == kConformMiss)
                continue;
            lo = std::min(lo, outputValues[i]);
            hi = std::max(hi, outputValues[i]);
        }
        // Only the hits are shifted and scaled; a miss stays 0, as it does for the ray distance.
        const bool any = lo != kConformMiss;
        for (size_t i = 0; i < n && any; ++i) {
            if (i < hitDistance.size() && hitDistance[i] == kConformMiss)
                continue;
            // Hits at 2, 4 and 10 become 0, 2 and 8, or 0, 0.25 and 1 when normalized. The span is
            // tested first, so equal hits cause no division by zero.
            float& v = outputValues[i];
            if (!normalizeSelection)
                v -= lo;
            else if (hi - lo > 0 && hi - lo != kConformMiss)
                v = (v - lo) / (hi - lo);
        }
        ApplySelection(object, outputValues, 2);
        break;
    }
    default:
        break;
    }
}

// Puts values on the object as a vertex selection and switches it to vertex level. Kind 1 sets the
// selection bits; kind 2 also writes the values as soft weights. It serves fresh results and
// cached ones alike, so the count is limited to what both the object and the values hold.
void ConformParams::ApplySelection(Object* object, const std::vector<float>& values, int kind) {
    if (kind == 0 || !object)
        return;
    const int n = std::min(object->NumPoints(), static_cast<int>(values.size()));
    if (TriObject* tri = AsTri(object)) {
        Mesh& mesh = tri->GetMesh();
        mesh.selLevel = MESH_VERTEX;
        BitArray& sel = mesh.VertSel();
        for (int i = 0; i < n; ++i)
            sel.Set(i, values[size_t(i)] >= 1.0f);
        if (kind == 2) {
            // The channel has to be switched on before its pointer is fetched, as SoftChannel
            // would quietly drop the values on a null one.
            if (!mesh.vDataSupport(VDATA_SELECT))
                mesh.setVDataSupport(VDATA_SELECT, TRUE);
            SoftChannel(mesh.vertexFloat(VDATA_SELECT), values, n);
        }
    } else if (PolyObject* poly = AsPoly(object)) {
        MNMesh& mm = poly->GetMesh();
        mm.selLevel = MNM_SL_VERTEX;
        BitArray sel(n);
        for (int i = 0; i < n; ++i)
            sel.Set(i, values[size_t(i)] >= 1.0f);
        mm.VertexSelect(sel);
        if (kind == 2) {
            if (!mm.vDataSupport(VDATA_SELECT))
                mm.setVDataSupport(VDATA_SELECT, TRUE);
            SoftChannel(mm.vertexFloat(VDATA_SELECT), values, n);
        }
    } else if (SplineShape* ss = AsShape(object)) {
        BezierShape& shape = ss->GetShape();
        ss->SetSelLevel(SS_VERTEX);
        // Runs on across the splines, because the values form one flat list while each spline
        // keeps its own bits starting at 0.
        int used = 0;
        for (int s = 0; s < shape.SplineCount() && used < n; ++s) {
            BitArray& sel = shape.VertSel(s);
            for (int v = 0; v < sel.GetSize() && used < n; ++v, ++used)
                sel.Set(v, values[size_t(used)] >= 1.0f);
        }
        if (kind == 2) {
            if (!shape.VSelectionWeightsSupported())
                shape.SupportVSelectionWeights();
            // The weight array belongs to the shape, so the copy is also held to the shape's own
            // vertex count.
            const int m = std::min(n, shape.GetNumVerts());
            SoftChannel(shape.GetVSelectionWeights(), values, m);
        }
    }
}

// Removes specified normals from triangle and polygon meshes; other objects, and meshes without
// any, are left alone.
void ConformMod::ClearObjectSpecifiedNormals(Object* object) {
    if (TriObject* tri = AsTri(object)) {
        Mesh& mesh = tri->GetMesh();
        MeshNormalSpec* spec = mesh.GetSpecifiedNormals();
        if (!spec)
            return;
        // Faces without a smoothing group would turn faceted once their explicit normals are gone,
        // so they join group 1. This happens only if there were explicit normals; otherwise a
        // group of 0 is kept, as the faceted look was already there.
        if (ClearExplicit(*spec))
            for (auto& f : mesh.faces)
                if (f.smGroup == 0)
                    f.smGroup = 1;
        mesh.ClearSpecifiedNormals();
    } else if (PolyObject* poly = AsPoly(object)) {
        MNMesh& mm = poly->GetMesh();
        MNNormalSpec* spec = mm.GetSpecifiedNormals();
        if (!spec)
            return;
        if (ClearExplicit(*spec))
            for (int f = 0; f < mm.FNum(); ++f)
                if (mm.F(f)->smGroup == 0)
                    mm.F(f)->smGroup = 1;
        mm.ClearSpecifiedNormals();
        mm.PrepForPipeline();
    }
}
