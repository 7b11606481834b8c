/*
 * Writes a node's evaluated geometry into an Alembic poly mesh, one sample per call of Write. The
 * object is read as a polygon or triangle source, directly, by conversion or through its render
 * mesh, and one template fills the current sample's arrays from either kind. Once the schema has
 * taken them, they are swapped with the previous sample's, so that later positions, uv or normals
 * that are not finite can fall back on them. When no new sample is made, the last one is repeated
 * for the mesh, its parameters and its face sets alike.
 */
#include "cachewrite/writers/mesh_writer.h"

#include "cachewrite/export_options.h"
#include "cachewrite/node_entry.h"
#include "cachewrite/object_attributes.h"
#include "cachewrite/run_state.h"
#include "cachewrite/writers/transform_helpers.h"
#include "platform/zkernel/inode.h"
#include "platform/zpolymath/polyobject.h"
#include "platform/ztrimesh/triobject.h"

#include <map>
#include <memory>
#include <optional>

namespace cachewrite {

using namespace Alembic::AbcGeom;

namespace {

// The view a render mesh is asked for: a 640 x 480 screen that projects nothing.
class DummyView : public View {
public:
    DummyView() {
        screenW = 640.0f;
        screenH = 480.0f;
        worldToView.IdentityMatrix();
        projType = -1;
        fov = 0.0f;
        pixelSize = 0.0f;
        affineTM.IdentityMatrix();
        flags = 1;
    }
    Point2 ViewToScreen(Point3 p) override { return Point2(p.x, p.y); }
};

// An object the writer made (a conversion), deleted when the sample is done.
struct DeleteUnless {
    // The object the conversion started from: ConvertToType may hand back that same object, which
    // is not the writer's to delete.
    Object* keep;
    void operator()(Object* o) const {
        if (o != keep)
            o->DeleteMe();
    }
};
using Converted = std::unique_ptr<Object, DeleteUnless>;

template <class V>
bool SameSize(const std::vector<V>& a, const std::vector<V>& b) {
    return a.size() == b.size();
}

} // namespace

// The schema is held by reference into mesh_, so mesh_ has to be constructed first. Layer,
// material and object id are written here, before any sample.
ZarnMeshWriter::ZarnMeshWriter(ZarnAlembicNode& entry, INode* node, const std::string& name)
    : transformProperties_(entry.GetTransformProperties()), node_(node),
      mesh_(entry.GetParentObject(), name, CurrentRun().timeSamplingIndex), schema_(mesh_.getSchema()),
      log_(node) {
    WriteLayerNameProperty(transformProperties_, node_);
    WriteMaterialNameProperty(schema_.getUserProperties(), node_);
    WriteObjectIdProperty(schema_.getUserProperties(), node_);
    pointMatrix_.IdentityMatrix();
    normalMatrix_.IdentityMatrix();
}

void ZarnMeshWriter::Write(TimeValue t) {
    Interval valid;
    if (!BeginSample(node_, t, schema_.getUserProperties(), transformProperties_, attributes_, last_,
                     valid)) {
        Repeat();
        return;
    }
    // last_ moves on only after a sample was gathered; after a failure it keeps the older
    // interval, so the failed one does not count as written.
    if (WriteMeshSample(t))
        last_ = valid;
    else
        Repeat();
}

void ZarnMeshWriter::Repeat() {
    if (schema_.getNumSamples() == 0) {
        // The first sample is there even when it is empty.
        schema_.set(OPolyMeshSchema::Sample(EmptyArray<P3fArraySample>(), EmptyArray<Int32ArraySample>(),
                                            EmptyArray<Int32ArraySample>()));
        return;
    }
    // Each face set has a schema with its own sample count, so it is repeated too; otherwise it
    // would fall behind the mesh.
    schema_.setFromPrevious();
    params_.Repeat();
    for (Alembic::AbcGeom::OFaceSet& faceSet : faceSets_)
        faceSet.getSchema().setFromPrevious();
}

bool ZarnMeshWriter::WriteMeshSample(TimeValue t) {
    Object* object = node_->EvalWorldState(t, TRUE).obj;
    if (!object)
        return false;
    pointMatrix_.IdentityMatrix();
    normalMatrix_.IdentityMatrix();
    const Matrix3 after = node_->GetObjTMAfterWSM(t);
    if (HasWorldSpaceModifier(node_) && after.IsIdentity()) {
        // A world-space modifier left the mesh in world space: back into the object's own space.
        pointMatrix_ = Inverse(node_->GetObjTMBeforeWSM(t));
        // Normals need the inverse transpose of the point matrix. If the node's matrix scales x by
        // 2, points are scaled by 0.5, back scales by 2, and its columns laid out as rows scale a
        // normal's x by 2. The translation row stays zero.
        const Matrix3 back = Inverse(pointMatrix_);
        for (int r = 0; r < 3; ++r)
            normalMatrix_.SetRow(r, back.GetColumn3(r));
    }
    return WriteSource(object, t);
}

// Goes from the most direct source to the least: polygon mesh, triangle mesh, conversion to
// triangles, render mesh of a particle object. A matching class id with a failed cast falls
// through to the conversion.
bool ZarnMeshWriter::WriteSource(Object* object, TimeValue t) {
    const Class_ID id = object->ClassID();
    if (id == polyObjectClassID || id == EPOLYOBJ_CLASS_ID) {
        if (auto* poly = dynamic_cast<PolyObject*>(object)) {
            if (!GetExportOptions().CleanupMeshes) {
                PolySource src(poly->GetMesh());
                return WriteMesh(src);
            }
            // The cleanup edits the mesh, so it works on a copy and leaves the evaluated object
            // unchanged. The source refers to this copy, which must outlive WriteMesh.
            MNMesh copy = poly->GetMesh();
            copy.EliminateNullEdges();
            copy.OrderVerts();
            copy.CollapseDeadStructs();
            PolySource src(copy);
            return WriteMesh(src);
        }
    }
    const auto writeTri = [&](Mesh& mesh) {
        if (!GetExportOptions().CleanupMeshes) {
            TriSource src(mesh);
            return WriteMesh(src);
        }
        Mesh copy = mesh;
        copy.RemoveDegenerateFaces();
        copy.RemoveIllegalFaces();
        TriSource src(copy);
        return WriteMesh(src);
    };
    if (id == triObjectClassID || id == EDITTRIOBJ_CLASS_ID) {
        if (auto* tri = dynamic_cast<TriObject*>(object))
            return writeTri(tri->GetMesh());
    }
    if (object->CanConvertToType(triObjectClassID)) {
        Converted converted(object->ConvertToType(t, triObjectClassID), DeleteUnless{object});
        auto* tri = dynamic_cast<TriObject*>(converted.get());
        return tri && writeTri(tri->GetMesh());
    }
    if (object->GetInterface(I_PARTICLEOBJ)) {
        Object* again = node_->EvalWorldState(t, TRUE).obj;
        auto* geom = dynamic_cast<GeomObject*>(again);
        const SClass_ID sc = again ? again->SuperClassID() : 0;
        // The order of the tests matters: a geom that is not null proves that again is not null,
        // which the GetInterface call relies on.
        if (!geom || !again->GetInterface(I_PARTICLEOBJ) ||
            (sc != GEOMOBJECT_CLASS_ID && sc != SHAPE_CLASS_ID))
            return false;
        DummyView view;
        BOOL needDelete = FALSE;
        Mesh* mesh = geom->GetRenderMesh(t, node_, view, needDelete);
        if (!mesh)
            return false;
        // Owns the mesh only when the host asks for its deletion, and frees it after writeTri has
        // returned.
        std::unique_ptr<Mesh> owned(needDelete ? mesh : nullptr);
        return writeTri(*mesh);
    }
    return false;
}

// Gathers every array first and hands them to the schema in one set. The only false return comes
// before params_.Begin and schema_.set, so the caller can still add this time's sample by
// repeating.
template <class SRC>
bool ZarnMeshWriter::WriteMesh(SRC& src) {
    const ZarnAlembicOptions& o = GetExportOptions();
    // Read before schema_.set adds a sample, because the material ids are written after it and
    // need the earlier count.
    const size_t before = schema_.getNumSamples();
    LiveFaces& faces = faces_;
    faces.Scan(src);
    if (faces.dropped > 0)
        log_.Warn("faces with a corner off the mesh's vertices are left out");

    now_.positions.resize(size_t(src.NumVerts()));
    const bool moved = !pointMatrix_.IsIdentity();
    ForRange(src.NumVerts(), [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            const Point3 p = moved ? src.Vert(i) * pointMatrix_ : src.Vert(i);
            now_.positions[size_t(i)] = Imath::V3f(p.x, p.y, p.z);
        }
    });
    // The old positions can stand in only when the vertex count is the same, since the new faces
    // index into them. Otherwise the whole sample is given up.
    if (!AllFinite(now_.positions)) {
        if (!hasPrevious_ || !SameSize(previous_.positions, now_.positions)) {
            log_.Warn("a position is not a finite number; the previous sample is kept");
            return false;
        }
        log_.Warn("a position is not a finite number; the previous positions are kept");
        now_.positions = previous_.positions;
    }
    if (faces.live.size() == faces.liveCount) {
        counts_.resize(faces.liveCount);
        ForRange(src.NumFaces(), [&](int begin, int end) {
            for (int f = begin; f < end; ++f)
                counts_[size_t(f)] = int32_t(faces.first[size_t(f) + 1] - faces.first[size_t(f)]);
        });
    } else {
        // With faces left out, a count's place depends on the live faces before it, so this runs
        // in order. A quad, a dead face and a triangle give first = 0, 4, 4, 7 and counts 4, 3.
        counts_.clear();
        for (int f = 0; f < src.NumFaces(); ++f) {
            if (faces.Live(f))
                counts_.push_back(int32_t(faces.first[size_t(f) + 1] - faces.first[size_t(f)]));
        }
    }
    // Each live face fills its own range from first[f], so the pieces never write the same
    // element. Corners 5, 6, 7, 8 come out as 8, 7, 6, 5.
    indices_.resize(faces.corners);
    ForRange(src.NumFaces(), [&](int begin, int end) {
        for (int f = begin; f < end; ++f) {
            if (!faces.Live(f))
                continue;
            int32_t* out = indices_.data() + faces.first[size_t(f)];
            for (int c = int(faces.first[size_t(f) + 1] - faces.first[size_t(f)]) - 1; c >= 0; --c)
                *out++ = src.Corner(f, c);
        }
    });

    params_.Begin(before);
    OCompoundProperty arb;
    if (o.ExportExtraChannels != 0 || o.ExportVertexColors)
        arb = schema_.getArbGeomParams();
    const uint32_t ts = schema_.getTimeSamplingIndex();
    if (!o.ExportUVs) {
        now_.uvValues.clear();
        now_.uvIndices.clear();
    } else {
        ChannelData<Imath::V2f> uv;
        // Lends the storage of now_ to the gathering and takes it back below, without copying.
        uv.values.swap(now_.uvValues);
        uv.indices.swap(now_.uvIndices);
        if (GatherChannel(src, faces, 1, uv, log_) && !AllFinite(uv.values)) {
            const bool keep = hasPrevious_ && SameSize(previous_.uvValues, uv.values) &&
                              SameSize(previous_.uvIndices, uv.indices);
            log_.Warn(keep ? "a uv is not a finite number; the previous uv are kept"
                           : "a uv is not a finite number; the uv are left out");
            uv.values = keep ? previous_.uvValues : std::vector<Imath::V2f>();
            uv.indices = keep ? previous_.uvIndices : std::vector<uint32_t>();
        }
        now_.uvValues.swap(uv.values);
        now_.uvIndices.swap(uv.indices);
    }
    if (o.ExportExtraChannels != 0)
        WriteExtraChannels(src, faces, node_, o.ExportExtraChannels, params_, arb, ts, channels_, log_);
    if (o.ExportNormals)
        GatherNormals(src, faces);
    else
        now_.normals.clear();

    // Alembic array samples point at the caller's memory, so these vectors must not be resized or
    // swapped until schema_.set has run.
    OPolyMeshSchema::Sample sample(Given<P3fArraySample>(now_.positions), Given<Int32ArraySample>(indices_),
                                   Given<Int32ArraySample>(counts_));
    if (!now_.uvValues.empty())
        sample.setUVs(OV2fGeomParam::Sample(V2fArraySample(now_.uvValues), UInt32ArraySample(now_.uvIndices),
                                            kFacevaryingScope));
    if (!now_.normals.empty())
        sample.setNormals(ON3fGeomParam::Sample(N3fArraySample(now_.normals), now_.normalScope));
    // now_ still holds an older sample's arrays after the swap, and GatherVelocities can return
    // without touching them.
    now_.velocities.clear();
    if (o.ExportVelocity)
        GatherVelocities(src);
    if (!now_.velocities.empty())
        sample.setVelocities(V3fArraySample(now_.velocities));
    if (o.ExportVertexColors)
        WriteVertexColors(src, faces, node_, params_, arb, ts, channels_, log_);
    schema_.set(sample);
    params_.End();

    if (o.ExportMaterialIDs) {
        // Faces are numbered as written, not as in the source: with materials 2, 5, 2 and the
        // middle face dead, the table holds 2 with faces 0 and 1.
        std::map<int, std::vector<int>> table;
        int written = 0;
        for (int f = 0; f < src.NumFaces(); ++f) {
            if (faces.Live(f))
                table[src.Material(f)].push_back(written++);
        }
        WriteMaterialIdProperty(schema_, table, before);
    }
    std::vector<std::string> names;
    schema_.getFaceSetNames(names);
    faceSets_.clear();
    for (const std::string& name : names)
        faceSets_.push_back(schema_.getFaceSet(name));
    // The finished sample becomes the fallback, including any pieces it took over itself, and the
    // older arrays become storage for the next one.
    std::swap(now_, previous_);
    hasPrevious_ = true;
    return true;
}

// Normals set on the mesh go first and are computed only when there are none to take. The polygon
// computation reads indices_, which must be filled by then.
template <class SRC>
void ZarnMeshWriter::GatherNormals(SRC& src, const LiveFaces& faces) {
    NormalData normals;
    normals.values.swap(now_.normals);
    if constexpr (std::is_same_v<SRC, PolySource>) {
        if (!GetPolySpecifiedNormals(src.Mesh(), faces, normalMatrix_, normals, log_))
            ComputePolyNormals(src.Mesh(), faces, indices_, normalMatrix_, normals, normalWork_);
    } else {
        if (!GetTriSpecifiedNormals(src.Mesh(), faces, normalMatrix_, normals, log_))
            ComputeTriNormals(src.Mesh(), faces, normalMatrix_, normals);
    }
    if (!AllFinite(normals.values)) {
        // The scope is compared as well because length alone can mislead: two separate triangles
        // have 6 vertices and also 6 corners.
        const bool keep = hasPrevious_ && SameSize(previous_.normals, normals.values) &&
                          previous_.normalScope == normals.scope;
        log_.Warn(keep ? "a normal is not a finite number; the previous normals are kept"
                       : "a normal is not a finite number; the normals are left out");
        normals.values = keep ? previous_.normals : std::vector<Imath::V3f>();
    }
    now_.normals = std::move(normals.values);
    now_.normalScope = normals.scope;
}

template <class SRC>
void ZarnMeshWriter::GatherVelocities(SRC& src) {
    auto* velocities = static_cast<MeshVelocities*>(src.GetInterface(MESHVELOCITIES_INTERFACE));
    if (!velocities)
        return;
    int count = 0;
    const Point3* v = velocities->GetVelocities(count);
    if (!v || count <= 0)
        return;
    // Unlike positions, velocities have no fallback: a wrong count or a value that is not finite
    // drops them for this sample only.
    if (count != src.NumVerts()) {
        log_.Warn("the velocities are not one per vertex; they are left out");
        return;
    }
    now_.velocities.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        now_.velocities[size_t(i)] = Imath::V3f(v[i].x, v[i].y, v[i].z);
    if (!AllFinite(now_.velocities)) {
        log_.Warn("a velocity is not a finite number; the velocities are left out");
        now_.velocities.clear();
    }
}

} // namespace cachewrite
