#pragma once
// Shipped material records as framework render styles, made once per record name.

#include "export/records/shipped_records.h"
#include "platform/qvx/api/model.h"

#include <unordered_map>

namespace QVX {

class ModelFeed;

// Texture-map record name to the id of the texture made from it, as a mesh collected them.
using TextureIdsByName = std::unordered_map<FRW::WString, UTF8String>;

class ZarnStyle : public IRenderStyle {
public:
    // Takes the colours and values the record gives; a given one must be finite.
    ZarnStyle(UTF8String id, const FRW::ZarnMaterialData* material);

    UTF8String Id() const override { return m_id; }
    UTF16String Label() const override { return m_label; }
    bool IsThreadSafe() const override { return true; }
    // The material document under its extension id, whenever the record names one.
    IsValueSpecifiedEnum ExtensionDataByTypeId(const UTF8String& typeId,
                                               ExtensionDataContent& content) const override;

    IsValueSpecifiedEnum DiffuseColor(Color& color) const override;
    IsValueSpecifiedEnum DiffuseTexture(UTF8String& id) const override;
    IsValueSpecifiedEnum AmbientColor(Color& color) const override;
    IsValueSpecifiedEnum AmbientTexture(UTF8String& id) const override;
    IsValueSpecifiedEnum EmissiveColor(Color& color) const override;
    IsValueSpecifiedEnum EmissiveTexture(UTF8String& id) const override;
    IsValueSpecifiedEnum EmissiveFactor(double& factor) const override;
    IsValueSpecifiedEnum SpecularColor(Color& color) const override;
    IsValueSpecifiedEnum SpecularTexture(UTF8String& id) const override;
    IsValueSpecifiedEnum Shininess(double& shininess) const override;
    IsValueSpecifiedEnum Opacity(double& opacity) const override;

    // Binds the textures the record names that the mesh has ids for.
    void BindTextures(const FRW::ZarnMaterialData& material, const TextureIdsByName& textureIds);

private:
    template <typename T>
    struct Given {
        T value{};
        bool given = false;
        IsValueSpecifiedEnum Answer(T& out) const;
    };

    UTF8String m_id;
    UTF16String m_label;
    Given<Color> m_diffuse, m_ambient, m_specular, m_emissive;
    Given<double> m_emissiveFactor, m_shininess, m_opacity;
    Given<UTF8String> m_diffuseTexture, m_ambientTexture, m_specularTexture, m_emissiveTexture;
    UTF16String m_documentPath;
};

class ZarnStyleCollector {
public:
    explicit ZarnStyleCollector(ModelFeed& producer) : m_producer(producer) {}

    // The id of the material's style, made, bound to the mesh's textures and registered on first
    // request; later requests get the same style.
    UTF8String CollectStyle(const FRW::ZarnMaterialData* material, const TextureIdsByName& textureIds);
    const IdSet& Ids() const { return m_ids; }

private:
    ModelFeed& m_producer;
    IdSet m_ids;
};

} // namespace QVX
