#include "platform/qvx/processor/unit_scaled_objects.h"

namespace QVX::Processing {

namespace {

// The IObject and IUnit answers shared by every stand-in.
template <typename Interface>
class Scaled : public Interface {
public:
    // The original is held by reference and the scale by value, so the caller's UnitScale may be a
    // temporary or a local.
    Scaled(const Interface& original, const UnitScale& scale) : m_original(original), m_scale(scale) {}

    // The id stays the same, so references from other objects and the ids in events still match.
    UTF8String Id() const override { return m_original.Id(); }
    UTF16String Label() const override { return m_original.Label(); }
    bool IsThreadSafe() const override { return m_original.IsThreadSafe(); }
    IsValueSpecifiedEnum ExtensionDataByTypeId(const UTF8String& typeId,
                                               ExtensionDataContent& content) const override {
        return m_original.ExtensionDataByTypeId(typeId, content);
    }
    IsValueSpecifiedEnum ExtensionDataChangeKeyByTypeId(const UTF8String& typeId,
                                                        UTF8String& key) const override {
        return m_original.ExtensionDataChangeKeyByTypeId(typeId, key);
    }
    IsValueSpecifiedEnum ChangeKey(UTF8String& key) const override { return m_original.ChangeKey(key); }
    IsValueSpecifiedEnum VersionPersistentId(UTF8String& id) const override {
        return m_original.VersionPersistentId(id);
    }
    IsValueSpecifiedEnum PropertyIds(IdSet& ids) const override { return m_original.PropertyIds(ids); }
    IsValueSpecifiedEnum DomainData(ExtensionDataContent& data) const override {
        return m_original.DomainData(data);
    }
    IsValueSpecifiedEnum KeyframeAnimationChannels(IdSet& ids) const override {
        return m_original.KeyframeAnimationChannels(ids);
    }

    // Specified even where the original gives no unit of its own and took one from its container.
    // A consumer can therefore read the unit from the object alone.
    IsValueSpecifiedEnum LengthUnit(UnitTypeEnum& unit) const override {
        unit = m_scale.target;
        return kValueSpecified;
    }
    IsValueSpecifiedEnum DisplayLengthUnit(UnitTypeEnum& unit) const override {
        unit = m_scale.target;
        return kValueSpecified;
    }
    // Scaling lengths leaves angles as they are, so the original's angle unit still applies.
    IsValueSpecifiedEnum DisplayAngleUnit(UnitTypeEnum& unit) const override {
        return m_original.DisplayAngleUnit(unit);
    }

protected:
    // For example, a length of 2.0 with a factor of 25.4 becomes 50.8.
    double Scale(double length) const { return length * m_scale.factor; }

    const Interface& m_original;
    UnitScale m_scale;
};

// Adds the id sets that files, parts and assemblies share. They hold ids, not lengths, and are
// forwarded unchanged. The base depends on the template parameter, so m_original has to be reached
// through this->.
template <typename Interface>
class ScaledWithAttributes : public Scaled<Interface> {
public:
    using Scaled<Interface>::Scaled;
    IdSet StyleSet() const override { return this->m_original.StyleSet(); }
    IdSet TextureSet() const override { return this->m_original.TextureSet(); }
    IdSet LayerSet() const override { return this->m_original.LayerSet(); }
    IdSet GroupSet() const override { return this->m_original.GroupSet(); }
    IdSet LODSet() const override { return this->m_original.LODSet(); }
    IdSet AnimationSet() const override { return this->m_original.AnimationSet(); }
    IdSet CameraSet() const override { return this->m_original.CameraSet(); }
    IdSet ViewSet() const override { return this->m_original.ViewSet(); }
    IdSet MaterialSet() const override { return this->m_original.MaterialSet(); }
    IdSet LightSet() const override { return this->m_original.LightSet(); }
};

// A copy of the placement with its translation in the target unit.
class ScaledTransform {
public:
    // Only the translation takes the factor, because the vertices below the placement are scaled
    // themselves. With a factor of 0.1, a vertex at x = 5 moved by 10 lands at 0.5 + 1 = 1.5,
    // which is 15 scaled once. Scaling the rotation part too would apply the factor twice.
    ScaledTransform(const ITransformable& original, double factor) {
        if (const Matrix3d* m = original.Transform()) {
            // Works on a copy, so the producer's own matrix keeps its unit.
            m_matrix = *m;
            m_matrix->ScaleTranslation(factor);
        }
    }
    const Matrix3d* Get() const { return m_matrix ? &*m_matrix : nullptr; }

private:
    std::optional<Matrix3d> m_matrix;
};

class ScaledFile : public ScaledWithAttributes<IFile> {
public:
    using ScaledWithAttributes::ScaledWithAttributes;
    const FileProperties* FileProps() const override { return m_original.FileProps(); }
    unsigned int ChildCount() const override { return m_original.ChildCount(); }
    FileChildId ChildId(unsigned int index) const override { return m_original.ChildId(index); }
    bool IsRoot() const override { return m_original.IsRoot(); }
    IsValueSpecifiedEnum FileFullPath(UTF16String& path) const override {
        return m_original.FileFullPath(path);
    }
    IsValueSpecifiedEnum TimeStamp(Time& time) const override { return m_original.TimeStamp(time); }
    unsigned int RefFileCount() const override { return m_original.RefFileCount(); }
    IsValueSpecifiedEnum RefFileIdAndPath(unsigned int index, UTF8String& id,
                                          UTF16String& path) const override {
        return m_original.RefFileIdAndPath(index, id, path);
    }
};

// Shared by parts and assemblies, whose interfaces differ in the type ChildId returns; hence the
// second parameter.
template <typename Interface, typename ChildIdType>
class ScaledComponent : public ScaledWithAttributes<Interface> {
public:
    using ScaledWithAttributes<Interface>::ScaledWithAttributes;
    bool IsSuppressed() const override { return this->m_original.IsSuppressed(); }
    IdSet Styles() const override { return this->m_original.Styles(); }
    bool IsSingleUnderRoot_ex() const override { return this->m_original.IsSingleUnderRoot_ex(); }
    IdSet ConfigSet() const override { return this->m_original.ConfigSet(); }
    IsValueSpecifiedEnum DefaultConfigId(UTF8String& id) const override {
        return this->m_original.DefaultConfigId(id);
    }
    IdSet Materials() const override { return this->m_original.Materials(); }
    unsigned int ChildCount() const override { return this->m_original.ChildCount(); }
    ChildIdType ChildId(unsigned int index) const override { return this->m_original.ChildId(index); }
};

using ScaledPart = ScaledComponent<IPart, PartChildId>;

// Adds the style overrides that only assemblies have. The base is a concrete type here, so
// m_original needs no this->.
class ScaledAssembly : public ScaledComponent<IAssembly, AssemblyChildId> {
public:
    using ScaledComponent::ScaledComponent;
    unsigned int OccurrenceStyleOverrideCount() const override {
        return m_original.OccurrenceStyleOverrideCount();
    }
    IsValueSpecifiedEnum OccurrenceStyleOverrideAt(unsigned int index, IdSet& path,
                                                   IdSet& styles) const override {
        return m_original.OccurrenceStyleOverrideAt(index, path, styles);
    }
};

class ScaledInstance : public Scaled<IInstance> {
public:
    // The matrix is scaled here, once; Transform then returns the same pointer at each call.
    ScaledInstance(const IInstance& original, const UnitScale& scale)
        : Scaled(original, scale), m_transform(original, scale.factor) {}
    const Matrix3d* Transform() const override { return m_transform.Get(); }
    bool IsVisible() const override { return m_original.IsVisible(); }
    InstanceChildId ChildId() const override { return m_original.ChildId(); }

private:
    ScaledTransform m_transform;
};

// Common part of meshes and geometric sets. Linear and fit tolerances are lengths and are scaled;
// the angular tolerance is not.
template <typename Interface>
class ScaledGeometry : public Scaled<Interface> {
public:
    ScaledGeometry(const Interface& original, const UnitScale& scale)
        : Scaled<Interface>(original, scale), m_transform(original, scale.factor) {}
    const Matrix3d* Transform() const override { return m_transform.Get(); }
    bool IsVisible() const override { return this->m_original.IsVisible(); }
    double AngularTolerance() const override { return this->m_original.AngularTolerance(); }
    double LinearTolerance() const override { return ScaleTolerance(this->m_original.LinearTolerance()); }
    double FitTolerance() const override { return ScaleTolerance(this->m_original.FitTolerance()); }
    bool IsNetVisible() const override { return this->m_original.IsNetVisible(); }
    IdSet Styles() const override { return this->m_original.Styles(); }
    IdSet NetStyles() const override { return this->m_original.NetStyles(); }
    IdSet Materials() const override { return this->m_original.Materials(); }

private:
    // A negative tolerance is not taken as a length and passes unchanged. With a factor of 25.4,
    // 0.01 becomes 0.254 while -1 stays -1.
    double ScaleTolerance(double tolerance) const {
        return tolerance < 0 ? tolerance : this->Scale(tolerance);
    }
    ScaledTransform m_transform;
};

// A set has no positions of its own; its placement and tolerances are scaled by the base, and its
// members follow as separate objects.
class ScaledGeometricSet : public ScaledGeometry<IGeometricSet> {
public:
    using ScaledGeometry::ScaledGeometry;
    unsigned int ChildCount() const override { return m_original.ChildCount(); }
    GeometricSetChildId ChildId(unsigned int index) const override { return m_original.ChildId(index); }
};

// Scales positions only. Vertex order and counts are the original's, so polygons, segments and
// style indices can be forwarded as they are.
class ScaledPolygonMesh : public ScaledGeometry<IPolygonMesh> {
public:
    using ScaledGeometry::ScaledGeometry;
    uint32_t VertexCount() const override { return m_original.VertexCount(); }
    // Computed at each call and not stored, which spares a second copy of the vertices. The index
    // goes to the original unchecked.
    PolygonVertex VertexAt(uint32_t index) const override {
        const PolygonVertex v = m_original.VertexAt(index);
        return {Scale(v.x), Scale(v.y), Scale(v.z)};
    }
    uint32_t NormalCount() const override { return m_original.NormalCount(); }
    // One positive factor for all three axes does not turn a normal or change its length.
    Normal NormalAt(uint32_t index) const override { return m_original.NormalAt(index); }
    uint32_t TextureVertexSetCount() const override { return m_original.TextureVertexSetCount(); }
    const ITextureVertexSet* TextureVertexSetAt(uint32_t index) const override {
        return m_original.TextureVertexSetAt(index);
    }
    uint32_t PolygonCount() const override { return m_original.PolygonCount(); }
    IsValueSpecifiedEnum PolygonAt(uint32_t index, const IPolygon*& polygon) const override {
        return m_original.PolygonAt(index, polygon);
    }
    int PolygonMeshKind() const override { return m_original.PolygonMeshKind(); }
    int MeshOrientation() const override { return m_original.MeshOrientation(); }
    IsValueSpecifiedEnum LodId(UTF8String& id) const override { return m_original.LodId(id); }
    uint32_t FaceSegmentCount() const override { return m_original.FaceSegmentCount(); }
    IsValueSpecifiedEnum FaceSegmentAt(uint32_t index, std::vector<uint32_t>& polygons) const override {
        return m_original.FaceSegmentAt(index, polygons);
    }
    uint32_t EdgeSegmentCount() const override { return m_original.EdgeSegmentCount(); }
    IsValueSpecifiedEnum EdgeSegmentAt(uint32_t index, std::vector<uint32_t>& vertices) const override {
        return m_original.EdgeSegmentAt(index, vertices);
    }
    IsValueSpecifiedEnum VertexStyles(IdSetSet& styles) const override {
        return m_original.VertexStyles(styles);
    }
    IsValueSpecifiedEnum PolygonStyleIndex(uint32_t index, uint32_t& style) const override {
        return m_original.PolygonStyleIndex(index, style);
    }
    IsValueSpecifiedEnum PolygonStyleSets(IdSetSet& sets) const override {
        return m_original.PolygonStyleSets(sets);
    }
    IsValueSpecifiedEnum IsSingleSided(bool& singleSided) const override {
        return m_original.IsSingleSided(singleSided);
    }
    bool IsGraphicPMI_ex() const override { return m_original.IsGraphicPMI_ex(); }
    // Passes on the original's arrays without touching the positions; the factor travels in
    // positionScale, and the reader has to apply it. An original scale of 1.0 with a factor of
    // 0.001 gives 0.001, while an original scale of 0.5 is refused. After a refusal the arrays may
    // already be filled in, so callers must go by the returned value and can read through VertexAt
    // instead.
    IsValueSpecifiedEnum Arrays(TriangleArrays& arrays) const override {
        // One factor only: two in a row would round apart from VertexAt's two products.
        if (m_original.Arrays(arrays) != kValueSpecified || arrays.positionScale != 1.0)
            return kValueNotSpecified;
        arrays.positionScale = m_scale.factor;
        return kValueSpecified;
    }
};

// Picks the stand-in by the object's kind.
class Maker : public ObjectVisitor {
public:
    // made stays null when the visited kind has no overload below. A new kind that carries lengths
    // needs a wrapper and a Visit here, or it reaches the consumer unscaled.
    explicit Maker(const UnitScale& scale) : m_scale(scale) {}
    std::unique_ptr<IObject> made;

    void Visit(IFile& o) override { made = std::make_unique<ScaledFile>(o, m_scale); }
    void Visit(IPart& o) override { made = std::make_unique<ScaledPart>(o, m_scale); }
    void Visit(IAssembly& o) override { made = std::make_unique<ScaledAssembly>(o, m_scale); }
    void Visit(IInstance& o) override { made = std::make_unique<ScaledInstance>(o, m_scale); }
    void Visit(IGeometricSet& o) override { made = std::make_unique<ScaledGeometricSet>(o, m_scale); }
    void Visit(IPolygonMesh& o) override { made = std::make_unique<ScaledPolygonMesh>(o, m_scale); }

private:
    UnitScale m_scale;
};

} // namespace

std::unique_ptr<IObject> MakeUnitScaled(IObject& original, const UnitScale& scale) {
    Maker maker(scale);
    original.AcceptVisitor(maker);
    // The move is needed: made is a member of a local, which is not moved from implicitly, and a
    // unique_ptr cannot be copied.
    return std::move(maker.made);
}

} // namespace QVX::Processing
