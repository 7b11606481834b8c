#pragma once
// What the shape writers' tests share: an export of a scene text through the exporter's entry, read
// back by the stand-in's own reader, and the sampling check every such archive must pass.

#include "cachewrite/export_options.h"
#include "cachewrite/exporter.h"
#include "cachewrite/tests/test_scene.h"
#include "platform/alembic/reader/archive_reader.h"
#include "platform/zkernel/inode.h"


#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cachewrite_test {

// The archive's value types as the reader gives them back.
struct V3 {
    float x, y, z;
};

inline INode* Node(const char* name) {
    return GetCOREInterface()->GetINodeByName(WStr::FromUTF8(name).data());
}

// Every scalar and array property holds one sample or one per sample time; every face-varying
// parameter of a mesh has as many values (or indices) per sample as the sample has face indices, or
// none; vertex-scope normals as many as positions, or none.
inline void ExpectWellSampled(const abcread::Archive& a) {
    uint64_t n = 0;
    std::function<void(const abcread::Property&)> most = [&](const abcread::Property& p) {
        n = std::max(n, p.numSamples);
        for (const auto& c : p.children)
            most(c);
    };
    std::function<void(const abcread::Object&)> mostIn = [&](const abcread::Object& o) {
        most(o.properties);
        for (const auto& c : o.children)
            mostIn(c);
    };
    mostIn(a.top);
    std::function<void(const abcread::Property&, const std::string&)> counts = [&](const abcread::Property& p,
                                                                                   const std::string& at) {
        if (p.kind != abcread::Kind::Compound) {
            EXPECT_TRUE(p.numSamples == 1 || p.numSamples == n)
                << at << "/" << p.name << " has " << p.numSamples << " samples of " << n;
        }
        for (const auto& c : p.children)
            counts(c, at + "/" + p.name);
    };
    std::function<void(const abcread::Object&)> check = [&](const abcread::Object& o) {
        counts(o.properties, o.fullName);
        const abcread::Property* indices = o.property(".geom/.faceIndices");
        const abcread::Property* positions = o.property(".geom/P");
        if (indices && positions) {
            std::vector<std::pair<std::string, const abcread::Property*>> params;
            const abcread::Property* geom = o.property(".geom");
            for (const auto& c : geom->children)
                params.emplace_back(c.name, &c);
            if (const abcread::Property* arb = o.property(".geom/.arbGeomParams"))
                for (const auto& c : arb->children)
                    params.emplace_back(c.name, &c);
            for (uint64_t s = 0; s < indices->numSamples; ++s) {
                const uint64_t corners = indices->numPoints(s);
                for (const auto& [name, p] : params) {
                    const auto scope = p->metaDataMap.find("geoScope");
                    if (scope == p->metaDataMap.end())
                        continue;
                    const abcread::Property* vals = p->kind == abcread::Kind::Compound ? p->child(".indices") : p;
                    if (!vals || vals->numSamples == 0)
                        continue;
                    const uint64_t got = vals->numPoints(std::min(s, vals->numSamples - 1));
                    if (scope->second == "fvr") {
                        EXPECT_TRUE(got == 0 || got == corners)
                            << o.fullName << " " << name << " sample " << s << ": " << got << " of " << corners;
                    }
                    if (scope->second == "vtx" && name == "N") {
                        EXPECT_TRUE(got == 0 || got == positions->numPoints(std::min(s, positions->numSamples - 1)))
                            << o.fullName << " N sample " << s;
                    }
                }
            }
        }
        for (const auto& c : o.children)
            check(c);
    };
    check(a.top);
}

class ShapeExport : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        cachewrite::GetExportOptions() = cachewrite::ZarnAlembicOptions{};
        cachewrite::GetExportOptions().IniPath = IniPath();
    }
    // Exports the scene with the ini lines (besides "[General]") and reads the archive back; `change`
    // may touch the scene's objects first.
    std::unique_ptr<abcread::Archive> Export(const std::string& scene, const std::string& ini = "",
                                             const std::string& file = "shapes.abc",
                                             const std::function<void()>& change = {}) {
        LoadSceneText(scene);
        if (change)
            change();
        WriteIni("[General]\n" + ini);
        const std::string path = (Dir() / file).string();
        cachewrite::ZarnAlembicExport exporter;
        const int result =
            exporter.DoExport(WStr::FromUTF8(path).data(), nullptr, GetCOREInterface(), TRUE, 0);
        EXPECT_EQ(result, 1) << LogText();
        if (result != 1)
            return nullptr;
        auto a = std::make_unique<abcread::Archive>(path);
        EXPECT_TRUE(a->verify().empty());
        ExpectWellSampled(*a);
        return a;
    }
};

template <class T>
std::vector<T> Values(const abcread::Archive& a, const std::string& object, const std::string& property,
                      uint64_t sample = 0) {
    const abcread::Object* o = a.object(object);
    EXPECT_TRUE(o) << object;
    const abcread::Property* p = o ? o->property(property) : nullptr;
    EXPECT_TRUE(p) << object << " " << property;
    return p ? p->values<T>(sample) : std::vector<T>();
}

inline const abcread::Property* Prop(const abcread::Archive& a, const std::string& object,
                                     const std::string& property) {
    const abcread::Object* o = a.object(object);
    return o ? o->property(property) : nullptr;
}

} // namespace cachewrite_test
