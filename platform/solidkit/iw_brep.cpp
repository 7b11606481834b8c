// Bodies: files, copies, placement, mirroring, NURBS conversion and the topology view.

#include "platform/solidkit/iw_topology_builder.h"

#include "platform/zarnutil/utf.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRep_Tool.hxx>
#include <BinTools.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Trsf.hxx>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// A body file: magic, payload length and checksum (both little-endian 64-bit), then the kernel's
// binary form of the body. Damaged or cut files are refused before the kernel reads anything.
constexpr char kMagic[8] = {'I', 'W', 'B', 'R', 'E', 'P', '\x01', '\n'};
// The 8 magic bytes, 8 length bytes and 8 checksum bytes add up to 24; the payload starts right
// behind them.
constexpr std::size_t kHeaderSize = 24;

uint64_t Checksum(std::string_view bytes) {
    uint64_t hash = 1469598103934665603ull; // FNV-1a
    // Reading each byte as unsigned char keeps values of 0x80 and above from being sign-extended
    // over the upper bits of the hash.
    for (const unsigned char c : bytes) {
        hash ^= c;
        // The product wraps modulo 2^64, which is defined for unsigned types. Files already
        // written carry sums made with this arithmetic, so changing it makes ReadShape refuse
        // them.
        hash *= 1099511628211ull;
    }
    return hash;
}

// Shifting, rather than copying memory, puts the lowest byte first on any host: 300 (0x12C)
// becomes 2C 01 and six zero bytes.
void PutU64(std::string& out, uint64_t value) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Inverse of PutU64. It starts at the highest byte, so 2C 01 00... builds up as 0, 1, 0x12C. The
// caller must make sure that eight bytes can be read.
uint64_t GetU64(const char* in) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[i]);
    return value;
}

std::string Utf8Path(std::u16string_view path) {
    return ZarnSDK::Util::Utf16ToUtf8(path);
}

// The body is serialised into memory first, because the header needs its length and checksum, and
// because a kernel failure then returns before the target file is opened and truncated.
IwStatus WriteShape(const TopoDS_Shape& shape, std::u16string_view path) {
    std::ostringstream payload(std::ios::binary);
    try {
        // The two false flags leave display triangles and normals out of the file; only the exact
        // geometry and topology are stored.
        BinTools::Write(shape, payload, Standard_False, Standard_False, BinTools_FormatVersion_CURRENT);
    } catch (const Standard_Failure&) {
        return IW_ERR_OPERATION_FAILED;
    }
    const std::string bytes = payload.str();
    std::string file(kMagic, sizeof kMagic);
    PutU64(file, bytes.size());
    PutU64(file, Checksum(bytes));
    file += bytes;
    std::ofstream out(Utf8Path(path), std::ios::binary | std::ios::trunc);
    if (!out)
        return IW_ERR_FILE_OPEN;
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    // Closing flushes what is still buffered, so a full disk shows in the stream state before the
    // status is chosen.
    out.close();
    return out ? IW_SUCCESS : IW_ERR_FILE_OPEN;
}

// Assigns `shape` only after the whole file has been checked and parsed, so on any error the
// caller's shape is as it was.
IwStatus ReadShape(std::u16string_view path, TopoDS_Shape& shape) {
    std::ifstream in(Utf8Path(path), std::ios::binary);
    if (!in)
        return IW_ERR_FILE_OPEN;
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size test must come first: it keeps memcmp and the header reads at offsets 8 and 16
    // inside the buffer.
    if (file.size() < kHeaderSize || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0)
        return IW_ERR_FILE_FORMAT;
    const uint64_t length = GetU64(file.data() + 8);
    const std::string_view payload(file.data() + kHeaderSize, file.size() - kHeaderSize);
    // The length must match exactly, so both cut files and files with extra bytes are refused. A
    // 1000-byte payload makes a 1024-byte file; cut to 1000 bytes it leaves 976, which is not
    // 1000.
    if (length != payload.size() || GetU64(file.data() + 16) != Checksum(payload))
        return IW_ERR_FILE_FORMAT;
    try {
        std::istringstream stream(std::string(payload), std::ios::binary);
        TopoDS_Shape read;
        BinTools::Read(read, stream);
        shape = read;
        return IW_SUCCESS;
    } catch (const Standard_Failure&) {
        return IW_ERR_FILE_FORMAT;
    } catch (const std::exception&) {
        return IW_ERR_FILE_FORMAT;
    }
}

// Common path of the operations that change a body. The new shape is built completely before it is
// assigned, so a kernel failure leaves the old body and its topology view in place. A null result
// counts as a failure only when the body was not null; an empty body stays empty and succeeds.
template <typename Modify>
IwStatus Replace(IwBrep& brep, Modify modify) {
    try {
        TopoDS_Shape result = modify(brep.Shape().shape);
        if (result.IsNull() && !brep.Shape().shape.IsNull())
            return IW_ERR_OPERATION_FAILED;
        brep.Shape().shape = result;
        // Must follow the assignment, or the topology getters would go on answering from the old
        // body.
        brep.ShapeChanged();
        return IW_SUCCESS;
    } catch (const Standard_Failure&) {
        return IW_ERR_OPERATION_FAILED;
    }
}

gp_Pnt ToGp(const IwPoint3d& p) {
    return {p.x(), p.y(), p.z()};
}

// The placement as a kernel frame; refuses degenerate axes.
bool ToFrame(const IwAxis2Placement& placement, gp_Ax2& frame) {
    IwAxis2Placement canonical;
    // Callers run this outside Replace's try block, and gp_Dir throws on a zero vector, so bad
    // axes have to be turned away here.
    if (canonical.SetCanonical(placement.GetOrigin(), placement.GetXAxis(), placement.GetYAxis()) !=
        IW_SUCCESS)
        return false;
    const IwVector3d x = canonical.GetXAxis(), z = canonical.GetZAxis();
    // gp_Ax2 takes the main direction first and the X direction second, and works out Y itself.
    frame = gp_Ax2(ToGp(canonical.GetOrigin()), gp_Dir(z.x(), z.y(), z.z()), gp_Dir(x.x(), x.y(), x.z()));
    return true;
}

// DownCast gives a null handle for any other kind of surface, so the search ends at the first face
// lying on an offset surface. A null shape has no faces and answers false.
bool HasOffsetSurfaces(const TopoDS_Shape& shape) {
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next())
        if (Handle(Geom_OffsetSurface)::DownCast(BRep_Tool::Surface(TopoDS::Face(it.Current()))))
            return true;
    return false;
}

} // namespace

IwBrep::IwBrep(IwContext& context) : m_context(&context), m_shape(std::make_unique<IwBrepShape>()) {}

// The geometry is copied too (Standard_True), so later changes to one body cannot reach the other.
// The topology view is not taken over; the copy builds its own when asked.
IwBrep::IwBrep(IwContext& context, const IwBrep& other) : IwBrep(context) {
    if (!other.m_shape->shape.IsNull())
        m_shape->shape = BRepBuilderAPI_Copy(other.m_shape->shape, Standard_True).Shape();
}

// Defined here because the header only declares IwBrepShape and IwBrepTopology, and unique_ptr
// needs the full types to delete them.
IwBrep::~IwBrep() = default;

// Destroys the regions, shells, faces, edges, vertices and surfaces handed out earlier as raw
// pointers. Code that assigns through Shape() on a body whose view may already be built has to
// call this.
void IwBrep::ShapeChanged() {
    m_topology.reset();
}

// Builds the view on the first request and keeps it; the reference is good until the next
// ShapeChanged.
const IwBrepTopology& IwBrep::Built() const {
    if (!m_topology)
        m_topology = IwTopologyBuilder::Build(*m_context, m_shape->shape);
    return *m_topology;
}

IwStatus IwBrep::ReadFromFile(IwContext& context, std::u16string_view path, int fileType, int) {
    m_context = &context;
    // The old body goes before the file type is looked at, so an unsupported type also leaves the
    // body empty, and already tied to the new context.
    m_shape->shape.Nullify();
    ShapeChanged();
    if (fileType != 0)
        return IW_ERR_NOT_SUPPORTED;
    return ReadShape(path, m_shape->shape);
}

IwStatus IwBrep::WriteToFile(std::u16string_view path, int fileType, int) const {
    if (fileType != 0)
        return IW_ERR_NOT_SUPPORTED;
    return WriteShape(m_shape->shape, path);
}

// Takes the maximum over vertices, edges and faces; shared entities are visited more than once,
// which does not alter a maximum. With no positive tolerance found, as in an empty body, it
// answers the kernel's Precision::Confusion().
double IwBrep::GetTolerance() const {
    double tolerance = 0;
    const TopoDS_Shape& shape = m_shape->shape;
    if (!shape.IsNull()) {
        for (TopExp_Explorer it(shape, TopAbs_VERTEX); it.More(); it.Next())
            tolerance = std::max(tolerance, BRep_Tool::Tolerance(TopoDS::Vertex(it.Current())));
        for (TopExp_Explorer it(shape, TopAbs_EDGE); it.More(); it.Next())
            tolerance = std::max(tolerance, BRep_Tool::Tolerance(TopoDS::Edge(it.Current())));
        for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next())
            tolerance = std::max(tolerance, BRep_Tool::Tolerance(TopoDS::Face(it.Current())));
    }
    return tolerance > 0 ? tolerance : Precision::Confusion();
}

IwStatus IwBrep::Transform(const IwAxis2Placement& placement, const IwVector3d* scale) {
    gp_Ax2 frame;
    if (!ToFrame(placement, frame))
        return IW_ERR_INVALID_ARGUMENT;
    // A factor of zero would flatten the body, so (1, 1, 0) is refused, while a negative factor is
    // accepted. Finiteness needs its own test because a NaN product would pass the comparison.
    if (scale && (!std::isfinite(scale->x()) || !std::isfinite(scale->y()) || !std::isfinite(scale->z()) ||
                  std::fabs(scale->x() * scale->y() * scale->z()) < 1e-300))
        return IW_ERR_INVALID_ARGUMENT;
    return Replace(*this, [&](const TopoDS_Shape& shape) {
        TopoDS_Shape scaled = shape;
        if (scale && !shape.IsNull()) {
            const double sx = scale->x(), sy = scale->y(), sz = scale->z();
            // gp_Trsf can only scale evenly but keeps the kind of each surface: (2, 2, 2) leaves a
            // sphere a sphere. Uneven factors need gp_GTrsf, which turns the geometry into
            // B-splines.
            if (sx == sy && sy == sz) {
                if (sx != 1.0) {
                    gp_Trsf uniform;
                    uniform.SetScale(gp_Pnt(0, 0, 0), sx);
                    scaled = BRepBuilderAPI_Transform(shape, uniform, Standard_True).Shape();
                }
            } else {
                gp_GTrsf perAxis;
                perAxis.SetValue(1, 1, sx);
                perAxis.SetValue(2, 2, sy);
                perAxis.SetValue(3, 3, sz);
                scaled = BRepBuilderAPI_GTransform(shape, perAxis, Standard_True).Shape();
            }
        }
        // Runs after the scaling. With scale 2 and a placement at (10, 0, 0) along the world axes,
        // the point (1, 0, 0) goes to (2, 0, 0) and then (12, 0, 0); the other order would give
        // (22, 0, 0).
        gp_Trsf move;
        move.SetDisplacement(gp_Ax3(gp::XOY()), gp_Ax3(frame));
        return scaled.IsNull() ? scaled : BRepBuilderAPI_Transform(scaled, move, Standard_True).Shape();
    });
}

IwStatus IwBrep::Mirror(const IwAxis2Placement& plane) {
    gp_Ax2 frame;
    if (!ToFrame(plane, frame))
        return IW_ERR_INVALID_ARGUMENT;
    return Replace(*this, [&](const TopoDS_Shape& shape) {
        gp_Trsf mirror;
        // Given a gp_Ax2, the kernel reflects in the frame's XY plane; given a gp_Ax1 it would
        // turn about a line. For a frame at (0, 0, 5) with world axes, (1, 2, 3) becomes (1, 2,
        // 7).
        mirror.SetMirror(frame);
        return shape.IsNull() ? shape : BRepBuilderAPI_Transform(shape, mirror, Standard_True).Shape();
    });
}

IwStatus IwBrep::TurnToNURBS() {
    return Replace(*this, [](const TopoDS_Shape& shape) {
        return shape.IsNull() ? shape : BRepBuilderAPI_NurbsConvert(shape, Standard_True).Shape();
    });
}

IwBoolean IwBrep::IsEmpty() const {
    // A body holding only loose vertices counts as empty; a single edge is enough to make it
    // non-empty.
    return Built().faces.empty() && Built().edges.empty();
}
IwBoolean IwBrep::IsManifoldSolid() const {
    return Built().manifoldSolid ? 1 : 0;
}
IwRegion* IwBrep::GetInfiniteRegion() const {
    // Relies on the builder putting the infinite region first and on the list never being empty,
    // as front() needs an element.
    return Built().regions.front().get();
}

namespace {
// Replaces the caller's list with raw pointers that the topology view still owns; they must not be
// deleted and end with the next ShapeChanged.
template <typename T, typename U>
IwStatus List(const std::vector<std::unique_ptr<U>>& from, IwTA<T*>& to) {
    to.RemoveAll();
    for (const auto& item : from)
        to.Add(item.get());
    return IW_SUCCESS;
}
} // namespace

IwStatus IwBrep::GetRegions(IwTA<IwRegion*>& regions) const {
    return List(Built().regions, regions);
}
IwStatus IwBrep::GetShells(IwTA<IwShell*>& shells) const {
    return List(Built().shells, shells);
}
IwStatus IwBrep::GetFaces(IwTA<IwFace*>& faces) const {
    return List(Built().faces, faces);
}
IwStatus IwBrep::GetEdges(IwTA<IwEdge*>& edges) const {
    return List(Built().edges, edges);
}
IwStatus IwBrep::GetVertices(IwTA<IwVertex*>& vertices) const {
    return List(Built().vertices, vertices);
}
IwStatus IwBrep::GetSurfaces(IwTA<IwSurface*>& surfaces) const {
    return List(Built().surfaces, surfaces);
}

// Bodies and curves are appended to the caller's lists, which are not cleared first. A wrong file
// type or a failed read returns before anything is added.
IwStatus IwBrepData::ReadPartFromFile(IwContext& context, std::u16string_view path,
                                      IwTA<std::unique_ptr<IwCurve>>& curves,
                                      IwTA<std::unique_ptr<IwSurface>>&, IwTA<long>&, IwTA<long>&,
                                      IwTA<std::unique_ptr<IwBrep>>& bodies, int fileType) {
    if (fileType != 0)
        return IW_ERR_NOT_SUPPORTED;
    TopoDS_Shape shape;
    const IwStatus status = ReadShape(path, shape);
    if (status != IW_SUCCESS)
        return status;
    auto addBody = [&](const TopoDS_Shape& s) {
        auto body = std::make_unique<IwBrep>(context);
        // The body is new and has no topology view yet, so ShapeChanged is not needed.
        body->Shape().shape = s;
        bodies.Add(std::move(body));
    };
    // A part file holds a compound of bodies and free curves, or a single body.
    if (shape.ShapeType() != TopAbs_COMPOUND) {
        addBody(shape);
        return IW_SUCCESS;
    }
    // Only direct children are visited, so a compound nested inside the part becomes one body.
    for (TopoDS_Iterator it(shape); it.More(); it.Next()) {
        if (it.Value().ShapeType() == TopAbs_EDGE) {
            double first = 0, last = 0;
            const Handle(Geom_Curve) curve = BRep_Tool::Curve(TopoDS::Edge(it.Value()), first, last);
            // An edge without a 3D curve gives a null handle and is skipped. The edge's range goes
            // along to give unbounded curves, such as lines, their ends.
            if (!curve.IsNull())
                curves.Add(IwGeometryFactory::MakeCurve(context, curve, first, last));
        } else {
            addBody(it.Value());
        }
    }
    return IW_SUCCESS;
}

IwStatus IwOffsetExecutive::ReplaceImplicitOffsets(IwBrep* brep, double tolerance) {
    // Written as a negated comparison so that a NaN tolerance is refused as well.
    if (!brep || !(tolerance > 0))
        return IW_ERR_INVALID_ARGUMENT;
    // Without offset surfaces nothing is touched, so pointers from the topology view stay valid;
    // otherwise the conversion drops that view.
    if (!HasOffsetSurfaces(brep->Shape().shape))
        return IW_SUCCESS;
    return brep->TurnToNURBS();
}
