/*
 * Defines the interfaces through which a model is read: files, components, instances, geometry,
 * styles and textures. Containers hand out child ids rather than pointers, so a reader takes an
 * id, obtains the object elsewhere and calls AcceptVisitor to reach the code for its kind.
 * Optional data has a default that reports it as absent, so an implementation overrides just what
 * it can supply. The classes are exported and virtual: adding, removing or reordering virtual
 * methods changes their binary layout, and libraries built on them must then be rebuilt together.
 */
#pragma once
// The framework's model objects: files, components, instances, geometry and attributes.

#include "platform/qvx/api/object.h"

namespace QVX {

class FileProperties;
class Time;

// Must be expanded in each kind that needs its own Visit overload, because the overload is chosen
// from the static type of *this there. A class derived from IPart that does not expand it is still
// visited as an IPart. The macro stays defined after this header, unlike QVX_PLAIN_KIND.
#define QVX_ACCEPT(Kind)                                                                                     \
    void AcceptVisitor(ObjectVisitor& visitor) override {                                                    \
        visitor.Visit(*this);                                                                                \
    }

// IObject is not the first base, so an IFile pointer and its IObject pointer may hold different
// addresses. Convert between them with C++ casts, not through void*.
class QVX_API IFile : public IAttributeSets, public IObject, public IUnit {
public:
    QVX_ACCEPT(IFile)
    virtual const FileProperties* FileProps() const { return nullptr; }
    // Pure, like ChildId, so an implementation must state its children even when there are none.
    // The count bounds the index given to ChildId.
    virtual unsigned int ChildCount() const = 0;
    virtual FileChildId ChildId(unsigned int index) const = 0;
    // False unless overridden, so a file that is a root has to say so itself.
    virtual bool IsRoot() const { return false; }
    // Does nothing by default; a caller cannot tell from the call whether the unit was taken up.
    virtual void SetDisplayLengthUnit(UnitTypeEnum) {}
    // The result says whether the output argument was filled. With the default, the caller's
    // string is left as it was, so test the result before using it.
    virtual IsValueSpecifiedEnum FileFullPath(UTF16String&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum TimeStamp(Time&) const { return kValueNotSpecified; }
    // Goes with RefFileIdAndPath: override both or neither, since a positive count with the
    // default query would announce entries that all come back as not specified.
    virtual unsigned int RefFileCount() const { return 0; }
    virtual IsValueSpecifiedEnum RefFileIdAndPath(unsigned int, UTF8String&, UTF16String&) const {
        return kValueNotSpecified;
    }
};

// Shared base of parts and assemblies. It does not expand QVX_ACCEPT, so visiting is settled in
// IPart and IAssembly, and a new kind of component has to expand it as well to get its own Visit
// call.
class QVX_API IComponent : public IObject, public IAttributeSets, public IUnit {
public:
    virtual bool IsSuppressed() const { return false; }
    // Returned by value, so the caller owns its list and may keep or change it. An empty set means
    // no styles are given here.
    virtual IdSet Styles() const { return {}; }
    virtual bool IsSingleUnderRoot_ex() const { return false; }
    virtual IdSet ConfigSet() const { return {}; }
    // Independent of ConfigSet: an implementation that lists configurations but leaves this alone
    // names no default among them.
    virtual IsValueSpecifiedEnum DefaultConfigId(UTF8String&) const { return kValueNotSpecified; }
    virtual IdSet Materials() const { return {}; }
};

class QVX_API IPart : public IComponent {
public:
    QVX_ACCEPT(IPart)
    virtual unsigned int ChildCount() const = 0;
    // PartChildId, AssemblyChildId and the like are distinct types, so passing one relation's id
    // where another's is expected does not compile, although all hold just a string.
    virtual PartChildId ChildId(unsigned int index) const = 0;
};

class QVX_API IAssembly : public IComponent {
public:
    QVX_ACCEPT(IAssembly)
    virtual unsigned int ChildCount() const = 0;
    virtual AssemblyChildId ChildId(unsigned int index) const = 0;
    // Styles that replace those below one occurrence path (instance ids from this assembly down).
    virtual unsigned int OccurrenceStyleOverrideCount() const { return 0; }
    // Count and query belong together as with referenced files. The default leaves both id sets
    // untouched.
    virtual IsValueSpecifiedEnum OccurrenceStyleOverrideAt(unsigned int, IdSet&, IdSet&) const {
        return kValueNotSpecified;
    }
};

// A placement of a file, assembly or part.
class QVX_API IInstance : public IObject, public ITransformable, public IUnit, public IVisible {
public:
    // An instance places exactly one child, so its ChildId takes no index and there is no count.
    QVX_ACCEPT(IInstance)
    virtual InstanceChildId ChildId() const = 0;
};

// Common base of geometric sets and the plain geometry kinds declared below. It carries placement,
// unit and visibility through its bases and leaves the visitor call to the derived kinds.
class QVX_API IGeometry : public IObject, public ITransformable, public IUnit, public IVisible {
public:
    // Negative: not given.
    virtual double AngularTolerance() const { return -1.0; }
    // Test for a negative value before use; 0.0 counts as a given tolerance, not as a missing one.
    virtual double LinearTolerance() const { return -1.0; }
    virtual double FitTolerance() const { return -1.0; }
    // Calls the virtual IsVisible, so a class that overrides only IsVisible gets a matching net
    // answer. Override this too where the effective visibility differs from the object's own.
    virtual bool IsNetVisible() const { return IsVisible(); }
    virtual IdSet Styles() const { return {}; }
    // Falls back to Styles in the same way: with Styles giving {s1}, NetStyles gives {s1} until it
    // is overridden.
    virtual IdSet NetStyles() const { return Styles(); }
    virtual IdSet Materials() const { return {}; }
};

class QVX_API IGeometricSet : public IGeometry {
public:
    QVX_ACCEPT(IGeometricSet)
    virtual unsigned int ChildCount() const = 0;
    // Ids are asked for one at a time, so walking a set means looping over ChildCount and
    // resolving each id separately.
    virtual GeometricSetChildId ChildId(unsigned int index) const = 0;
};

// Colours, factors and textures of a surface appearance. Texture queries give texture object ids.
class QVX_API IRenderStyle : public IObject {
public:
    // Each query below writes its argument only if an override does so. A caller can therefore
    // preset a fallback: an opacity variable set to 1.0 is still 1.0 after the default Opacity
    // call, and the result tells that it was not supplied.
    QVX_ACCEPT(IRenderStyle)
    virtual IsValueSpecifiedEnum DiffuseColor(Color&) const { return kValueNotSpecified; }
    // Colour, texture and factor are answered separately, so one may be specified without the
    // others, and readers have to test each result.
    virtual IsValueSpecifiedEnum DiffuseTexture(UTF8String&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum DiffuseFactor(double&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum AmbientColor(Color&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum AmbientTexture(UTF8String&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum AmbientFactor(double&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum EmissiveColor(Color&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum EmissiveTexture(UTF8String&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum EmissiveFactor(double&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum SpecularColor(Color&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum SpecularTexture(UTF8String&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum SpecularFactor(double&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum Shininess(double&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum ShaderType(unsigned int&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum Reflection(double&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum Eccentricity(double&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum Rolloff(double&) const { return kValueNotSpecified; }
    // Neither Transparency nor Opacity is derived from the other here. A style that overrides one
    // still reports the other as not specified, so a reader that wants either has to ask for both.
    virtual IsValueSpecifiedEnum Transparency(double&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum Opacity(double&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum TransparencyTexture(UTF8String&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum BumpMap(UTF8String&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum CutoutTexture(UTF8String&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum PointStyleMarker(unsigned int&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum PointStyleMarkerSize(double&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum CurveStyleFont(unsigned int&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum CurveStyleWidth(double&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum CurveStyleFillArea(bool&) const { return kValueNotSpecified; }
};

// A texture image and how it is laid on a surface.
// Source types: 0 image file, 1 embedded image, 2 none. Wrap modes: 0 clamp, 2 repeat, 3 mirror.
class QVX_API IMaterialTexture : public IObject {
public:
    QVX_ACCEPT(IMaterialTexture)
    virtual IsValueSpecifiedEnum TextureSourceType(unsigned int&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum ImageFilePath(UTF16String&) const { return kValueNotSpecified; }
    // The string is a byte container here. Image bytes may include zeros, so take the length from
    // size() and not from a C string function.
    virtual IsValueSpecifiedEnum EmbeddedImageData(std::string&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum EmbeddedImageName(UTF16String&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum ImageFormat(unsigned int&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum ImageWidth(unsigned int&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum ImageHeight(unsigned int&) const { return kValueNotSpecified; }
    // Two-argument queries return one result for the pair; the default changes neither argument.
    virtual IsValueSpecifiedEnum TextureOffset(double&, double&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum TextureScale(double&, double&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum TextureScaleCenter(double&, double&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum TextureRotation(double&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum TextureRotationCenter(double&, double&) const { return kValueNotSpecified; }
    // Wrapping is given per direction, so a texture may repeat along U (2) and clamp along V (0).
    virtual IsValueSpecifiedEnum WrapModeU(unsigned int&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum RepeatCountU(double&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum WrapModeV(unsigned int&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum RepeatCountV(double&) const { return kValueNotSpecified; }
    virtual IsValueSpecifiedEnum TextureChannel(unsigned int&) const { return kValueNotSpecified; }
};

// Kinds this framework passes on without reading them.
#define QVX_PLAIN_KIND(Kind, Base)                                                                           \
    class QVX_API Kind : public Base {                                                                       \
    public:                                                                                                  \
        QVX_ACCEPT(Kind)                                                                                     \
    };
// The base decides what a kind offers: those on IGeometry inherit placement, units, visibility,
// tolerances and styles with their defaults, while those on IObject have none of these. To give a
// kind queries of its own, take it out of this list and write the class in full, keeping
// QVX_ACCEPT.
QVX_PLAIN_KIND(ILight, IObject)
QVX_PLAIN_KIND(IMaterial, IObject)
QVX_PLAIN_KIND(IConfig, IObject)
QVX_PLAIN_KIND(IGenericObject, IObject)
QVX_PLAIN_KIND(ICoordSys, IGeometry)
QVX_PLAIN_KIND(IView, IObject)
QVX_PLAIN_KIND(ICamera, IObject)
QVX_PLAIN_KIND(IAnimation, IObject)
QVX_PLAIN_KIND(IAssemblyFeatureOverride, IObject)
QVX_PLAIN_KIND(IAnnotationCalloutElement, IObject)
QVX_PLAIN_KIND(IAnnotationCallout, IObject)
QVX_PLAIN_KIND(IExtensionGeometry, IGeometry)
QVX_PLAIN_KIND(IPointCloud, IGeometry)
QVX_PLAIN_KIND(ILod, IObject)
QVX_PLAIN_KIND(IWorkPlane, IGeometry)
QVX_PLAIN_KIND(IWorkAxis, IGeometry)
QVX_PLAIN_KIND(IWorkPoint, IGeometry)
QVX_PLAIN_KIND(ISketch, IGeometry)
QVX_PLAIN_KIND(ICurve, IGeometry)
QVX_PLAIN_KIND(IPoint, IGeometry)
QVX_PLAIN_KIND(IGroup, IObject)
QVX_PLAIN_KIND(ILayer, IObject)
#undef QVX_PLAIN_KIND

} // namespace QVX
