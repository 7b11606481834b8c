#pragma once
// Hand-built framework objects for the writer's tests: a polygon mesh with everything the intake
// reads, a producer whose universe gives viewing data, and helpers to run a translation into a
// file and read it back.

#include "export/meshsink/gltf_consumer.h"
#include "export/records/block_sender.h"
#include "platform/qvx/processor/translation_processor.h"
#include "platform/qvx/testing/simple_model.h"

#include <tiny_gltf.h>

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace meshsink_test {

using namespace QVX;

class TestPolygon : public IPolygon {
public:
    std::vector<uint32_t> vertices, normals, uvs; // uvs corner by corner, uvSetCount per corner
    uint32_t uvSetCount = 0;

    uint32_t VertexCount() const override { return static_cast<uint32_t>(vertices.size()); }
    std::span<const uint32_t> VertexIndices() const override { return vertices; }
    std::span<const uint32_t> NormalIndices() const override { return normals; }
    void TextureVertexIndices(uint32_t& setCount, std::span<const int32_t>& channels,
                              std::span<const uint32_t>& indices) const override {
        setCount = uvSetCount;
        channels = {};
        indices = uvs;
    }
};

class TestMesh : public IPolygonMesh {
public:
    explicit TestMesh(UTF8String id, UTF16String label = u"")
        : m_id(std::move(id)), m_label(std::move(label)) {}

    UTF8String Id() const override { return m_id; }
    UTF16String Label() const override { return m_label; }
    IsValueSpecifiedEnum LengthUnit(UnitTypeEnum& unit) const override {
        unit = kMeter;
        return kValueSpecified;
    }
    const Matrix3d* Transform() const override { return transform ? &*transform : nullptr; }
    IdSet Styles() const override { return styles; }

    uint32_t VertexCount() const override { return static_cast<uint32_t>(vertices.size()); }
    PolygonVertex VertexAt(uint32_t i) const override {
        return i < vertices.size() ? vertices[i] : PolygonVertex();
    }
    uint32_t NormalCount() const override { return static_cast<uint32_t>(normals.size()); }
    Normal NormalAt(uint32_t i) const override { return i < normals.size() ? normals[i] : Normal(); }
    uint32_t TextureVertexSetCount() const override { return static_cast<uint32_t>(uvSets.size()); }
    const ITextureVertexSet* TextureVertexSetAt(uint32_t i) const override {
        return i < uvSets.size() ? &uvSets[i] : nullptr;
    }
    uint32_t PolygonCount() const override { return static_cast<uint32_t>(polygons.size()); }
    IsValueSpecifiedEnum PolygonAt(uint32_t i, const IPolygon*& polygon) const override {
        polygon = &polygons.at(i);
        return kValueSpecified;
    }
    int MeshOrientation() const override { return orientation; }
    IsValueSpecifiedEnum PolygonStyleIndex(uint32_t i, uint32_t& set) const override {
        if (i >= polygonStyle.size() || polygonStyle[i] < 0)
            return kValueNotSpecified;
        set = static_cast<uint32_t>(polygonStyle[i]);
        return kValueSpecified;
    }
    IsValueSpecifiedEnum PolygonStyleSets(IdSetSet& sets) const override {
        if (styleSets.IsEmpty())
            return kValueNotSpecified;
        sets = styleSets;
        return kValueSpecified;
    }
    IsValueSpecifiedEnum IsSingleSided(bool& value) const override {
        if (!singleSided)
            return kValueNotSpecified;
        value = *singleSided;
        return kValueSpecified;
    }

    // A polygon with these corners; normal and texture indices per corner when given.
    TestPolygon& Add(std::vector<uint32_t> corners, std::vector<uint32_t> normalIndices = {},
                     std::vector<uint32_t> uvIndices = {}, uint32_t uvSetCount = 0) {
        TestPolygon& p = polygons.emplace_back();
        p.vertices = std::move(corners);
        p.normals = std::move(normalIndices);
        p.uvs = std::move(uvIndices);
        p.uvSetCount = uvSetCount;
        return p;
    }
    void AddUvSet(const std::vector<MeshTextureVertex2D>& coordinates) {
        auto& set = uvSets.emplace_back();
        for (const auto& uv : coordinates)
            set.AddVertex(uv, false);
    }

    std::vector<PolygonVertex> vertices;
    std::vector<Normal> normals;
    std::vector<TextureVertexSet2D> uvSets;
    std::vector<TestPolygon> polygons;
    IdSetSet styleSets;
    std::vector<int> polygonStyle; // index into styleSets, -1 for none
    IdSet styles;
    std::optional<bool> singleSided;
    std::optional<Matrix3d> transform;
    int orientation = 0;

private:
    UTF8String m_id;
    UTF16String m_label;
};

// A unit square in the z = 0 plane as two triangles, normal +Z on every corner.
inline void MakeSquare(TestMesh& mesh) {
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.normals = {{0, 0, 1}};
    mesh.Add({0, 1, 2}, {0, 0, 0});
    mesh.Add({0, 2, 3}, {0, 0, 0});
}

class TestAssembly : public IAssembly {
public:
    explicit TestAssembly(UTF8String id) : m_id(std::move(id)) {}
    UTF8String Id() const override { return m_id; }
    UTF16String Label() const override { return {}; }
    IsValueSpecifiedEnum LengthUnit(UnitTypeEnum& unit) const override {
        unit = kMeter;
        return kValueSpecified;
    }
    IdSet Styles() const override { return styles; }
    unsigned int ChildCount() const override { return static_cast<unsigned int>(children.size()); }
    AssemblyChildId ChildId(unsigned int i) const override { return AssemblyChildId(children.at(i)); }
    unsigned int OccurrenceStyleOverrideCount() const override {
        return static_cast<unsigned int>(overrides.size());
    }
    IsValueSpecifiedEnum OccurrenceStyleOverrideAt(unsigned int i, IdSet& path, IdSet& ids) const override {
        path = overrides.at(i).first;
        ids = overrides.at(i).second;
        return kValueSpecified;
    }

    std::vector<UTF8String> children;
    std::vector<std::pair<IdSet, IdSet>> overrides; // occurrence path -> styles
    IdSet styles;

private:
    UTF8String m_id;
};

class TestUniverse : public IUniverse {
public:
    std::optional<Vector> up, front;
    std::optional<TextureUVOriginTypeEnum> uvOrigin;

    IsValueSpecifiedEnum DefaultViewingData(ViewingData& data) const override {
        if (!up && !front)
            return kValueNotSpecified;
        if (up)
            data.SetUpVector(up->x, up->y, up->z);
        if (front)
            data.SetFrontVector(front->x, front->y, front->z);
        return kValueSpecified;
    }
    IsValueSpecifiedEnum TextureUVOriginType(TextureUVOriginTypeEnum& origin) const override {
        if (!uvOrigin)
            return kValueNotSpecified;
        origin = *uvOrigin;
        return kValueSpecified;
    }
};

// A producer over hand-built objects whose universe the test sets.
class TestProducer : public Testing::SimpleProducer {
public:
    const IUniverse* LoadUniverse() override { return &universe; }
    TestUniverse universe;
};

// The file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);
// Every entry of the folder by name, with a file's bytes ("<folder>" for a folder).
std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder);

// Removed when the test ends.
struct TempFolder {
    std::filesystem::path path;
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    std::filesystem::path operator/(const std::string& file) const { return path / file; }
};

struct RunResult {
    bool ok = false;
    std::vector<std::string> warnings; // messages of the consumer's warning events
    std::vector<std::string> errors;   // descriptions of the error events
};

// Runs a translation of the producer's model into `output` through the framework's processor.
RunResult Translate(IProducer& producer, const std::filesystem::path& output);

// Starts the converter program for `output`, ships the scene to it over the channel as the export
// plug-in does, and answers its exit status.
int ExportThroughConverter(const std::filesystem::path& output, const FRW::ZarnNodeList& nodes,
                           const FRW::ZarnMeshList& meshes,
                           const std::vector<FRW::ZarnMaterialData>& materials,
                           const FRW::ShippedExportSettings& settings);

// Reads a written .gltf or .glb back with tinygltf; fails the test when it does not load.
tinygltf::Model LoadGltf(const std::filesystem::path& file);

struct ValidatorReport {
    int errors = -1, warnings = -1;
    std::string messages; // the issues found, one per line
};

// The Khronos validator's verdict on the file, with the side files beside it.
ValidatorReport Validate(const std::filesystem::path& file);
// The validator finds neither errors nor warnings in the file.
void ExpectValid(const std::filesystem::path& file);

// The point p mapped by a node's column-major matrix (identity when it has none).
std::array<double, 3> MapPoint(const tinygltf::Node& node, const std::array<double, 3>& p);

} // namespace meshsink_test
