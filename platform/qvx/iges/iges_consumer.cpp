/*
 * Gathers a model's objects as they arrive and writes one IGES file when the root file object
 * comes. The Consume overloads record pointers by id; the root then starts Write, which walks down
 * the child ids, carrying placement and length unit along. Bodies and meshes met on the way become
 * Open CASCADE shapes in millimetres, which the writer converts to the unit of the first geometry
 * found. The recorded pointers are not owned, so the objects must live until the root has been
 * consumed.
 */
#include "platform/qvx/iges/iges_consumer.h"

#include "platform/qvx/api/brep_data.h"
#include "platform/qvx/api/string_util.h"
#include "platform/qvx/solids/brep_shape.h"

#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRep_Builder.hxx>
#include <IGESControl_Writer.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Trsf.hxx>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

namespace QVX {

namespace {

// The file unit's name for the writer; units IGES has no flag for are written in millimetres.
const char* IgesUnitName(UnitTypeEnum unit) {
    // The shapes are already in millimetres, so this choice changes the numbers in the file, not
    // the size of the model.
    switch (unit) {
    case kInch:
        return "IN";
    case kFoot:
        return "FT";
    case kMile:
        return "MI";
    case kMillimeter:
        return "MM";
    case kCentimeter:
        return "CM";
    case kMeter:
        return "M";
    case kKilometer:
        return "KM";
    default:
        return "MM";
    }
}

// The kernel works in millimetres; the writer converts them to the file's unit.
double MillimetresPer(UnitTypeEnum unit) {
    // An inch gives 25.4.
    return MetresPerUnit(unit) * 1000.0;
}

// The placement with its translation in millimetres.
Matrix3d InMillimetres(const Matrix3d& placement, UnitTypeEnum unit) {
    // Only the translation is a length; the 3x3 part is a ratio and holds in any unit. A move of
    // 10 inches becomes 254.
    Matrix3d m = placement;
    m.ScaleTranslation(MillimetresPer(unit));
    return m;
}

void Warn(const EventManager* events, const UTF8String& message, const UTF8String& id) {
    // Without an event manager the warning is dropped and writing goes on.
    if (!events)
        return;
    GeneralWarningEvent warning(kRoleConsumer, UTF16String(message));
    warning.SetObjectId(id);
    events->NotifyEvent(warning);
}

[[noreturn]] void FailWriting(const UTF8String& message, const UTF16String& path) {
    FileException error(message);
    error.SetReporter(kRoleConsumer);
    error.SetFileName(path);
    throw error;
}

// Places a shape in millimetres by the placement: rigid moves and uniform scales keep the geometry
// as it is, other linear maps turn it into splines.
TopoDS_Shape Placed(const TopoDS_Shape& shape, const Matrix3d& placement) {
    // An identity placement hands back the same shape and spares a copy of its geometry.
    if (placement.IsIdentity())
        return shape;
    try {
        gp_Trsf rigid;
        rigid.SetValues(placement.Element(0, 0), placement.Element(0, 1), placement.Element(0, 2),
                        placement.Element(0, 3), placement.Element(1, 0), placement.Element(1, 1),
                        placement.Element(1, 2), placement.Element(1, 3), placement.Element(2, 0),
                        placement.Element(2, 1), placement.Element(2, 2), placement.Element(2, 3));
        return BRepBuilderAPI_Transform(shape, rigid, true).Shape();
    } catch (const Standard_Failure&) {
    }
    gp_GTrsf general;
    // gp_GTrsf counts rows and columns from 1 and Element from 0, so the translation in column 3
    // goes to column 4.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            general.SetValue(r + 1, c + 1, placement.Element(r, c));
        general.SetValue(r + 1, 4, placement.Element(r, 3));
    }
    return BRepBuilderAPI_GTransform(shape, general, true).Shape();
}

// Whether the polygon encloses an area beyond rounding, by its Newell normal.
bool HasArea(const std::vector<gp_Pnt>& corners) {
    // The cross products around the loop sum to a vector twice as long as the area. Comparing it
    // with the squared perimeter makes the limit independent of size: a unit square gives 2
    // against 1.6e-8. Points on one line give about 0, and an empty list fails too because the
    // comparison is strict.
    gp_XYZ normal(0, 0, 0);
    double perimeter = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const gp_XYZ a = corners[i].XYZ(), b = corners[(i + 1) % corners.size()].XYZ();
        normal += a.Crossed(b);
        perimeter += (b - a).Modulus();
    }
    return normal.Modulus() > 1e-9 * perimeter * perimeter;
}

} // namespace

// State of one consumer: the objects recorded so far, and what the current walk has collected from
// them.
struct IGESConsumer::Impl {
    UTF16String path;
    // Mutable because the const CustomizedServices hands out a pointer through which the settings
    // can be changed.
    mutable EditableModelingServiceSettings services;
    const EventManager* events = nullptr;
    // Keyed by id, so a later object with the same id replaces the earlier one.
    std::map<UTF8String, IObject*> objects;

    // What the walk from the root has gathered: the faces in millimetres and the file's unit.
    std::vector<TopoDS_Shape> shapes;
    // Stays unknown until the walk meets its first geometry.
    UnitTypeEnum fileUnit = kUnitUnknown;
    // The ids on the path from the root to the current object, not all those visited.
    std::set<UTF8String> walking;

    void Record(IObject* object) {
        if (object)
            objects[object->Id()] = object;
    }

    // An object's own unit wins only if it is specified and has a positive length in metres;
    // otherwise the one from above holds.
    static UnitTypeEnum Resolved(const IObject& object, UnitTypeEnum inherited) {
        UnitTypeEnum unit = kUnitUnknown;
        const auto* units = dynamic_cast<const IUnit*>(&object);
        if (units && units->LengthUnit(unit) == kValueSpecified && MetresPerUnit(unit) > 0)
            return unit;
        return inherited;
    }

    // The geometry's own unit, or inches when the model names none, and the file's unit from the first.
    UnitTypeEnum GeometryUnit(UnitTypeEnum unit, const UTF8String& id) {
        if (unit == kUnitUnknown) {
            Warn(events, "The length unit of this object is unknown; it is written as inches.", id);
            unit = kInch;
        }
        // Later geometry in another unit does not change this. If an inch body comes first and a
        // millimetre body second, both are written in inches at their true size.
        if (fileUnit == kUnitUnknown)
            fileUnit = unit;
        return unit;
    }

    // Places the object's placement below the parent's, both in millimetres.
    static Matrix3d Below(const Matrix3d& parent, const ITransformable& object, UnitTypeEnum unit) {
        // The translation is read in the object's own resolved unit. An object without a transform
        // sits where its parent does.
        const Matrix3d* own = object.Transform();
        return own ? InMillimetres(*own, unit).Transform(parent) : parent;
    }

    // Files, assemblies and parts pass the parent's placement on unchanged, while instances and
    // geometric sets add their own. Bodies and meshes are the leaves and add theirs in AddBody and
    // AddMesh.
    void Walk(const UTF8String& id, const Matrix3d& parent, UnitTypeEnum inherited) {
        const auto found = objects.find(id);
        // Ids that were not recorded are skipped. An id already on the path means a cycle, and
        // stopping there keeps the recursion finite.
        if (found == objects.end() || !walking.insert(id).second)
            return;
        IObject& object = *found->second;
        const UnitTypeEnum unit = Resolved(object, inherited);
        if (auto* file = dynamic_cast<IFile*>(&object)) {
            for (unsigned int i = 0; i < file->ChildCount(); ++i)
                Walk(file->ChildId(i).Id(), parent, unit);
        } else if (auto* assembly = dynamic_cast<IAssembly*>(&object)) {
            for (unsigned int i = 0; i < assembly->ChildCount(); ++i)
                Walk(assembly->ChildId(i).Id(), parent, unit);
        } else if (auto* part = dynamic_cast<IPart*>(&object)) {
            for (unsigned int i = 0; i < part->ChildCount(); ++i)
                Walk(part->ChildId(i).Id(), parent, unit);
        } else if (auto* instance = dynamic_cast<IInstance*>(&object)) {
            Walk(instance->ChildId().Id(), Below(parent, *instance, unit), unit);
        } else if (auto* set = dynamic_cast<IGeometricSet*>(&object)) {
            const Matrix3d placement = Below(parent, *set, unit);
            for (unsigned int i = 0; i < set->ChildCount(); ++i)
                Walk(set->ChildId(i).Id(), placement, unit);
        } else if (auto* body = dynamic_cast<IBrep*>(&object)) {
            AddBody(*body, parent, unit);
        } else if (auto* mesh = dynamic_cast<IPolygonMesh*>(&object)) {
            AddMesh(*mesh, parent, unit);
        }
        // Leaving the path lets the object be reached again: a part placed by two instances is
        // walked twice and yields shapes at both places.
        walking.erase(id);
    }

    void AddBody(const IBrep& body, const Matrix3d& parent, UnitTypeEnum inherited) {
        // The unit must be settled before the scale is computed, since an unknown one is replaced
        // by inches here.
        const UnitTypeEnum unit = GeometryUnit(inherited, body.Id());
        gp_Trsf toMillimetres;
        toMillimetres.SetScale(gp::Origin(), MillimetresPer(unit));
        // The body is scaled to millimetres before it is placed, because the placement's
        // translation is already in millimetres. An edge of 2 inches becomes 50.8 long and is then
        // moved.
        const TopoDS_Shape shape =
            BRepBuilderAPI_Transform(Solids::BuildShape(body), toMillimetres, true).Shape();
        shapes.push_back(Placed(shape, Below(parent, body, unit)));
    }

    // Turns each usable polygon into a planar face of its own and gathers the faces in one
    // compound, so a mesh adds a single entry to the shapes. A bad polygon costs only itself, and
    // one warning at the end gives the number left out.
    void AddMesh(const IPolygonMesh& mesh, const Matrix3d& parent, UnitTypeEnum inherited) {
        const UnitTypeEnum unit = GeometryUnit(inherited, mesh.Id());
        const double scale = MillimetresPer(unit);
        const Matrix3d placement = Below(parent, mesh, unit);
        TopoDS_Compound faces;
        BRep_Builder builder;
        builder.MakeCompound(faces);
        unsigned long left = 0;
        for (uint32_t p = 0; p < mesh.PolygonCount(); ++p) {
            const IPolygon* polygon = nullptr;
            // Polygons the mesh does not deliver are passed over and not counted in the warning.
            if (mesh.PolygonAt(p, polygon) != kValueSpecified || !polygon)
                continue;
            std::vector<gp_Pnt> corners;
            bool usable = polygon->VertexCount() >= 3;
            for (const uint32_t index : polygon->VertexIndices()) {
                const PolygonVertex v = mesh.VertexAt(index);
                usable = usable && index < mesh.VertexCount() && std::isfinite(v.x) && std::isfinite(v.y) &&
                         std::isfinite(v.z);
                // The vertex is brought to millimetres first, as the placement expects.
                const Vector at = placement.TransformPoint(Vector(v.x * scale, v.y * scale, v.z * scale));
                corners.emplace_back(at.x, at.y, at.z);
            }
            usable = usable && HasArea(corners);
            BRepBuilderAPI_MakePolygon outline;
            for (const gp_Pnt& corner : corners)
                outline.Add(corner);
            if (usable) {
                outline.Close();
                usable = outline.IsDone();
            }
            if (usable) {
                // The second argument accepts plane faces only, so a polygon whose corners do not
                // lie in one plane within tolerance fails here and is counted as left out.
                BRepBuilderAPI_MakeFace face(outline.Wire(), true);
                usable = face.IsDone();
                if (usable)
                    builder.Add(faces, face.Face());
            }
            left += usable ? 0 : 1;
        }
        if (left > 0)
            Warn(events,
                 StringUtil::FromUnsignedlong(left) +
                     " polygons without area or with bad corners were left out.",
                 mesh.Id());
        shapes.push_back(faces);
    }

    void Write(IFile& root) {
        // Results of an earlier root are dropped, so each call writes only what its own walk
        // finds.
        shapes.clear();
        fileUnit = kUnitUnknown;
        // The walk starts with an identity placement and no unit; units come from the objects on
        // the way down.
        Walk(root.Id(), Matrix3d(), kUnitUnknown);
        // Failing before the stream is opened leaves an existing file at the path as it was, since
        // opening truncates it.
        if (shapes.empty())
            FailWriting("The model holds no body and no mesh to write.", path);
        // Bodies as B-rep solids and shells: their faces keep the edges they share.
        IGESControl_Writer writer(IgesUnitName(fileUnit), 1);
        for (const TopoDS_Shape& shape : shapes)
            writer.AddShape(shape);
        // Completes the model once the last shape has been added and before it is sent to the
        // stream.
        writer.ComputeModel();
        // Cleared so that the message does not report an error left by an earlier call.
        errno = 0;
        std::ofstream out(path.ToUTF8Std(), std::ios::binary | std::ios::trunc);
        if (!out)
            FailWriting(std::string("The IGES file cannot be created: ") + std::strerror(errno) + ".", path);
        bool written = writer.Write(out);
        // errno is saved before close, which may overwrite it.
        int error = written && out ? 0 : errno;
        out.close();
        // Buffered data may reach the disk only on close, so a full disk can show up this late. An
        // error saved earlier is kept because it came first.
        if (!out && error == 0)
            error = errno;
        written = written && out;
        // When the system gave no error number, the message ends without a reason.
        if (!written)
            FailWriting(std::string("The IGES file cannot be written") +
                            (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) + ".",
                        path);
    }
};

// Removing the printers acts on the kernel's process-wide default messenger, so it affects other
// users of the kernel in the process and outlasts this consumer.
IGESConsumer::IGESConsumer(const UTF16String& path, const IGESConsumerOptions*)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->path = path;
    // Every object arrives before the root file, which writes them.
    m_impl->services.SetWantMixedObjectDispatchOrder(true);
    m_impl->services.MixedObjectDispatchOrderSettings().SetAllLevelDispatchOrderType(kDispatchChildFirst);
    // The kernel's progress lines would go to the converter's output.
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
}

// Defined here, where Impl is complete and can be destroyed.
IGESConsumer::~IGESConsumer() = default;

void IGESConsumer::BeginProcess(const EventManager* events, const IUniverse*, IParameterUtility*) {
    // The pointer is kept for warnings raised during the later write, so the manager must still
    // exist then.
    m_impl->events = events;
}

ModelingServiceSettings* IGESConsumer::CustomizedServices() const {
    // Points into this consumer and is valid only as long as it lives.
    return &m_impl->services;
}

ConsumptionReturnTypeEnum IGESConsumer::Consume(IFile* file) {
    // The root is recorded as well, because Walk looks it up by id like any other object. A null
    // or non-root file ends with kConsumptionRecorded.
    m_impl->Record(file);
    if (!file || !file->IsRoot())
        return kConsumptionRecorded;
    m_impl->Write(*file);
    return kConsumptionDone;
}

// The other kinds are only stored, and a null object is ignored by Record. A new kind also needs a
// branch in Walk, or it would be recorded but not written.
#define QVX_IGES_RECORD(Kind)                                                                                \
    ConsumptionReturnTypeEnum IGESConsumer::Consume(Kind* object) {                                          \
        m_impl->Record(object);                                                                              \
        return kConsumptionRecorded;                                                                         \
    }
QVX_IGES_RECORD(IAssembly)
QVX_IGES_RECORD(IInstance)
QVX_IGES_RECORD(IPart)
QVX_IGES_RECORD(IGeometricSet)
QVX_IGES_RECORD(IPolygonMesh)
QVX_IGES_RECORD(IBrep)
#undef QVX_IGES_RECORD

} // namespace QVX
