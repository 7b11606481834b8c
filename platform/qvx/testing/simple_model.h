/*
 * Gives tests a producer and the objects it serves. Each object class joins a framework interface
 * with SimpleObjectBase, which holds id, label and unit, and answers the rest from its own fields.
 * A test creates objects through SimpleProducer::Add, which hands them to the collector and
 * returns a reference for filling in children, transforms or vertices. Objects refer to each other
 * by id and Load looks the id up when asked, so a container may be added before its children.
 */
#pragma once
// A small in-memory producer for tests: files, parts, geometric sets, meshes, styles and textures
// built by hand, with switches that make a chosen step throw.

#include "platform/qvx/api/brep_data.h"
#include "platform/qvx/api/object_collector.h"
#include "platform/qvx/api/polygon_mesh.h"
#include "platform/qvx/api/producer.h"

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace QVX::Testing {

// Not derived from the framework interfaces, so its members cannot override their virtual
// functions. That is why the classes below repeat the getters through a macro.
class SimpleObjectBase {
public:
    SimpleObjectBase(UTF8String id, UTF16String label, UnitTypeEnum unit)
        : m_id(std::move(id)), m_label(std::move(label)), m_unit(unit) {}

protected:
    // Answers for both the length unit and the display unit. The out parameter stays untouched
    // when the unit is unknown.
    IsValueSpecifiedEnum Unit(UnitTypeEnum& unit) const {
        if (m_unit == kUnitUnknown)
            return kValueNotSpecified;
        unit = m_unit;
        return kValueSpecified;
    }
    UTF8String m_id;
    UTF16String m_label;
    UnitTypeEnum m_unit;
};

// A class that uses this must derive from SimpleObjectBase and from an interface with these four
// virtual functions, since `override` would not compile otherwise.
#define QVX_SIMPLE_OBJECT_COMMON                                                                             \
    UTF8String Id() const override {                                                                         \
        return m_id;                                                                                         \
    }                                                                                                        \
    UTF16String Label() const override {                                                                     \
        return m_label;                                                                                      \
    }                                                                                                        \
    IsValueSpecifiedEnum LengthUnit(UnitTypeEnum& unit) const override {                                     \
        return Unit(unit);                                                                                   \
    }                                                                                                        \
    IsValueSpecifiedEnum DisplayLengthUnit(UnitTypeEnum& unit) const override {                              \
        return Unit(unit);                                                                                   \
    }

class SimpleFile : public IFile, public SimpleObjectBase {
public:
    using SimpleObjectBase::SimpleObjectBase;
    QVX_SIMPLE_OBJECT_COMMON
    unsigned int ChildCount() const override { return static_cast<unsigned int>(children.size()); }
    // at() throws std::out_of_range for a bad index, so a caller that runs past ChildCount is
    // noticed.
    FileChildId ChildId(unsigned int index) const override { return FileChildId(children.at(index)); }
    bool IsRoot() const override { return root; }
    IdSet StyleSet() const override { return styles; }
    IdSet TextureSet() const override { return textures; }

    std::vector<UTF8String> children;
    IdSet styles, textures;
    // Independent of the producer's root id: a test that nests files has to clear this on the
    // inner ones itself.
    bool root = true;
};

class SimplePart : public IPart, public SimpleObjectBase {
public:
    using SimpleObjectBase::SimpleObjectBase;
    QVX_SIMPLE_OBJECT_COMMON
    unsigned int ChildCount() const override { return static_cast<unsigned int>(children.size()); }
    PartChildId ChildId(unsigned int index) const override { return PartChildId(children.at(index)); }

    std::vector<UTF8String> children;
};

// Places a single object, named by its id in `placed`, with an optional matrix.
class SimpleInstance : public IInstance, public SimpleObjectBase {
public:
    using SimpleObjectBase::SimpleObjectBase;
    QVX_SIMPLE_OBJECT_COMMON
    InstanceChildId ChildId() const override { return InstanceChildId(placed); }
    // Points into the optional, so the pointer holds only while the instance lives and `transform`
    // keeps a value.
    const Matrix3d* Transform() const override { return transform ? &*transform : nullptr; }

    UTF8String placed;
    std::optional<Matrix3d> transform;
};

class SimpleGeometricSet : public IGeometricSet, public SimpleObjectBase {
public:
    using SimpleObjectBase::SimpleObjectBase;
    QVX_SIMPLE_OBJECT_COMMON
    unsigned int ChildCount() const override { return static_cast<unsigned int>(children.size()); }
    GeometricSetChildId ChildId(unsigned int index) const override {
        return GeometricSetChildId(children.at(index));
    }
    // Null means that no matrix was given, which is not the same answer as an identity matrix.
    const Matrix3d* Transform() const override { return transform ? &*transform : nullptr; }

    std::vector<UTF8String> children;
    std::optional<Matrix3d> transform;
};

// Vertices and normals are public vectors to fill directly, while polygons go through AddTriangle
// because the mesh has to release them.
class SimpleMesh : public IPolygonMesh, public SimpleObjectBase {
public:
    SimpleMesh(UTF8String id, UTF16String label, UnitTypeEnum unit);
    ~SimpleMesh() override;
    QVX_SIMPLE_OBJECT_COMMON
    uint32_t VertexCount() const override { return static_cast<uint32_t>(vertices.size()); }
    // An index out of range gives a default vertex and no exception.
    PolygonVertex VertexAt(uint32_t index) const override {
        return index < vertices.size() ? vertices[index] : PolygonVertex();
    }
    uint32_t NormalCount() const override { return static_cast<uint32_t>(normals.size()); }
    Normal NormalAt(uint32_t index) const override {
        return index < normals.size() ? normals[index] : Normal();
    }
    uint32_t PolygonCount() const override { return static_cast<uint32_t>(m_polygons.size()); }
    IsValueSpecifiedEnum PolygonAt(uint32_t index, const IPolygon*& polygon) const override;
    IdSet Styles() const override { return styles; }

    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);

    std::vector<PolygonVertex> vertices;
    std::vector<Normal> normals;
    IdSet styles;

private:
    // Owned by the mesh: the destructor releases each pointer.
    std::vector<EditablePolygon*> m_polygons;
};

// A body without data, to follow bodies through a run.
class SimpleBrep : public IBrep, public SimpleObjectBase {
public:
    using SimpleObjectBase::SimpleObjectBase;
    QVX_SIMPLE_OBJECT_COMMON
    const IBodyData* BodyData() const override { return nullptr; }
};

// Has no unit, so it is built with kUnitUnknown and spells out Id and Label without the macro's
// unit getters.
class SimpleStyle : public IRenderStyle, public SimpleObjectBase {
public:
    SimpleStyle(UTF8String id, UTF16String label)
        : SimpleObjectBase(std::move(id), std::move(label), kUnitUnknown) {}
    UTF8String Id() const override { return m_id; }
    UTF16String Label() const override { return m_label; }
    // An empty diffuseTexture counts as not set, and `id` is then left as it was.
    IsValueSpecifiedEnum DiffuseTexture(UTF8String& id) const override {
        if (diffuseTexture.IsEmpty())
            return kValueNotSpecified;
        id = diffuseTexture;
        return kValueSpecified;
    }
    UTF8String diffuseTexture;
};

class SimpleTexture : public IMaterialTexture, public SimpleObjectBase {
public:
    SimpleTexture(UTF8String id, UTF16String label)
        : SimpleObjectBase(std::move(id), std::move(label), kUnitUnknown) {}
    UTF8String Id() const override { return m_id; }
    UTF16String Label() const override { return m_label; }
};

#undef QVX_SIMPLE_OBJECT_COMMON

// Serves the objects it was given; the root is the first file added unless set.
class SimpleProducer : public IProducer {
public:
    // Each value but Nothing makes one method of the producer throw. Load and StandardError both
    // act in Load and only for failLoadId: the first throws a framework exception, the second a
    // std::out_of_range.
    enum class FailAt { Nothing, QueryFile, BeginProcess, RootObjectId, Load, StandardError, EndProcess };

    SimpleProducer();
    ~SimpleProducer() override;

    // Builds the object, gives it to the collector and returns a reference for further set-up. The
    // root is taken only from types derived from IFile and only while none is set: after adding a
    // part, file f1 and file f2, the root is f1.
    template <typename T, typename... Args>
    T& Add(Args&&... args) {
        auto object = std::make_unique<T>(std::forward<Args>(args)...);
        // Taken before the move, which leaves `object` null.
        T& ref = *object;
        m_objects.AddObject(std::move(object));
        if (m_rootId.IsEmpty() && std::is_base_of_v<IFile, T>)
            m_rootId = ref.Id();
        return ref;
    }
    // Replaces the root picked by Add. When called first with an id, files added later do not
    // change it.
    void SetRoot(const UTF8String& id) { m_rootId = id; }

    const FileQueryResult* QueryFile() override;
    RootId RootObjectId() override;
    const IUniverse* LoadUniverse() override { return &m_universe; }
    IObject* Load(const UTF8String& id) override;
    // Only notes the id. The object stays in the collector and can be loaded again.
    void Dispose(const UTF8String& id) override { disposed.push_back(id); }
    void BeginProcess(const IdSet&, const FilterOptions*, const EventManager* events,
                      IParameterUtility*) override;
    void EndProcess() override;

    FailAt failAt = FailAt::Nothing;
    // Also selects the object for FailAt::StandardError.
    UTF8String failLoadId;                    // with FailAt::Load
    // An id loaded twice is listed twice, so a test can match loads against disposals.
    std::vector<UTF8String> loaded, disposed; // ids of objects handed out, ids given back
    int beginCalls = 0, endCalls = 0;
    const EventManager* events = nullptr;

private:
    // Takes ownership of the objects, so references from Add and pointers from Load must not
    // outlive the producer.
    ObjectCollector m_objects;
    UTF8String m_rootId;
    FileQueryResult m_query;
    IUniverse m_universe;
};

} // namespace QVX::Testing
