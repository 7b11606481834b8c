/*
 * Defines how the objects of a model are identified, queried and told apart. One macro list of
 * kinds yields both the forward declarations and the Visit overloads, so the two cannot drift
 * apart. A caller hands an ObjectVisitor to AcceptVisitor, and the object calls the visitor back.
 * Units, placement, visibility and attribute ids are separate bases that a class can combine with
 * IObject. Apart from Id and Label, the queries have defaults, so a class overrides only what it
 * can answer.
 */
#pragma once
// The base interfaces of every framework object. Queries that may have no value answer
// IsValueSpecifiedEnum and write their out-value only when they answer kValueSpecified.

#include "platform/qvx/api/enums.h"
#include "platform/qvx/api/export.h"
#include "platform/qvx/api/geometry_math.h"
#include "platform/qvx/api/ids.h"
#include "platform/qvx/api/utf_strings.h"

#include <string>

namespace QVX {

// Every kind of object a producer can hand over; the visitor and the consumer have one entry per kind.
#define QVX_OBJECT_KINDS(X)                                                                                  \
    X(ILight)                                                                                                \
    X(IMaterial)                                                                                             \
    X(IConfig)                                                                                               \
    X(IGenericObject)                                                                                        \
    X(ICoordSys)                                                                                             \
    X(IView)                                                                                                 \
    X(ICamera)                                                                                               \
    X(IAnimation)                                                                                            \
    X(IAssemblyFeatureOverride)                                                                              \
    X(IAnnotationCalloutElement)                                                                             \
    X(IAnnotationCallout)                                                                                    \
    X(IExtensionGeometry)                                                                                    \
    X(IPointCloud)                                                                                           \
    X(ILod)                                                                                                  \
    X(IPolygonMesh)                                                                                          \
    X(IWorkPlane)                                                                                            \
    X(IWorkAxis)                                                                                             \
    X(IWorkPoint)                                                                                            \
    X(ISketch)                                                                                               \
    X(ICurve)                                                                                                \
    X(IPoint)                                                                                                \
    X(IGroup)                                                                                                \
    X(ILayer)                                                                                                \
    X(IMaterialTexture)                                                                                      \
    X(IRenderStyle)                                                                                          \
    X(IFile)                                                                                                 \
    X(IAssembly)                                                                                             \
    X(IInstance)                                                                                             \
    X(IPart)                                                                                                 \
    X(IGeometricSet)                                                                                         \
    X(IBrep)

// The Visit overloads take references, which need only a declared name, so the full definitions of
// the kinds are not required here. A name added to the list is declared here and gets its Visit
// below.
#define QVX_FORWARD_DECLARE(Kind) class Kind;
QVX_OBJECT_KINDS(QVX_FORWARD_DECLARE)
#undef QVX_FORWARD_DECLARE

class IObject;

// Tells objects apart by kind without casts: each interface calls the Visit of its own kind.
class QVX_API ObjectVisitor {
public:
    virtual ~ObjectVisitor();
    // The fallback for objects whose class keeps the AcceptVisitor of IObject. It does nothing by
    // default, as do the Visit overloads, so a visitor overrides only the kinds it handles.
    virtual void VisitObject(IObject&) {}
// Overriding one Visit in a derived visitor hides the other overloads for calls made through that
// derived type; calls through ObjectVisitor& still find them all.
#define QVX_VISIT(Kind)                                                                                      \
    virtual void Visit(Kind&) {}
    QVX_OBJECT_KINDS(QVX_VISIT)
#undef QVX_VISIT
};

// Typed data that an object carries for consumers that know the type id.
class QVX_API ExtensionDataContent {
public:
    // Makes an empty content, ready to be passed as the out-value of ExtensionDataByTypeId or
    // DomainData.
    ExtensionDataContent() = default;
    // Both arguments are taken by value and moved into place, so a caller that passes a temporary
    // string pays for no copy of the bytes.
    ExtensionDataContent(UTF8String typeId, std::string bytes)
        : m_typeId(std::move(typeId)), m_bytes(std::move(bytes)) {}
    // This and Bytes answer references into the content itself, so they must not outlive it.
    const UTF8String& TypeId() const { return m_typeId; }
    const std::string& Bytes() const { return m_bytes; }
    // The type id alone decides: bytes without a type id count as empty, while a type id without
    // bytes does not.
    bool IsEmpty() const { return m_typeId.IsEmpty(); }

private:
    UTF8String m_typeId;
    // A string used as a byte buffer: it may hold zero bytes, so its length comes from size() and
    // not from a terminator.
    std::string m_bytes;
};

// The common base through which ObjectCollector owns objects and a producer hands them out. A
// concrete class must define both Id and Label.
class QVX_API IObject {
public:
    virtual ~IObject();
    // A kind must override this to call its own Visit; otherwise visitors meet it only in
    // VisitObject.
    virtual void AcceptVisitor(ObjectVisitor& visitor) { visitor.VisitObject(*this); }
    // ObjectCollector reads the id once, on registration, so an object whose id changed later
    // would still be found under the old one.
    virtual UTF8String Id() const = 0;
    virtual UTF16String Label() const = 0;
    virtual bool IsThreadSafe() const { return false; }
    virtual IsValueSpecifiedEnum ExtensionDataByTypeId(const UTF8String& typeId,
                                                       ExtensionDataContent& content) const;
    virtual IsValueSpecifiedEnum ExtensionDataChangeKeyByTypeId(const UTF8String& typeId,
                                                                UTF8String& key) const;
    virtual IsValueSpecifiedEnum ChangeKey(UTF8String& key) const;
    virtual IsValueSpecifiedEnum VersionPersistentId(UTF8String& id) const;
    virtual IsValueSpecifiedEnum PropertyIds(IdSet& ids) const;
    virtual IsValueSpecifiedEnum DomainData(ExtensionDataContent& data) const;
    virtual IsValueSpecifiedEnum KeyframeAnimationChannels(IdSet& ids) const;
};

// Not derived from IObject, so code that holds only an IObject pointer needs a dynamic_cast to ask
// for units.
class QVX_API IUnit {
public:
    virtual ~IUnit();
    // Length and display units are answered separately, so a class can specify one and leave the
    // others unspecified.
    virtual IsValueSpecifiedEnum LengthUnit(UnitTypeEnum& unit) const;
    virtual IsValueSpecifiedEnum DisplayAngleUnit(UnitTypeEnum& unit) const;
    virtual IsValueSpecifiedEnum DisplayLengthUnit(UnitTypeEnum& unit) const;
};

// Callers must test the pointer before reading the matrix, since an object without a placement
// answers null and not an identity matrix.
class QVX_API ITransformable {
public:
    virtual ~ITransformable();
    // The placement in the parent's frame; null for none.
    virtual const Matrix3d* Transform() const { return nullptr; }
};

class QVX_API IVisible {
public:
    virtual ~IVisible();
    // Objects count as visible unless their class overrides this.
    virtual bool IsVisible() const { return true; }
};

// Ids of the attribute objects (styles, textures, ...) that a file or component lists.
class QVX_API IAttributeSets {
public:
    virtual ~IAttributeSets();
    // The sets are returned by value, and an empty one is the only sign that nothing is listed, as
    // there is no separate not-specified answer.
    virtual IdSet StyleSet() const { return {}; }
    virtual IdSet TextureSet() const { return {}; }
    virtual IdSet LayerSet() const { return {}; }
    virtual IdSet GroupSet() const { return {}; }
    virtual IdSet LODSet() const { return {}; }
    virtual IdSet AnimationSet() const { return {}; }
    virtual IdSet CameraSet() const { return {}; }
    virtual IdSet ViewSet() const { return {}; }
    virtual IdSet MaterialSet() const { return {}; }
    virtual IdSet LightSet() const { return {}; }
};

} // namespace QVX
