/*
 * Turns material records into render styles that can tell a value the record gives from one it
 * leaves out. The ZarnStyle constructor fills value-and-flag pairs from the record's numbers,
 * BindTextures adds texture ids, and the getters answer from those pairs. ZarnStyleCollector
 * drives this: it derives an id from the material name, and only if no object has that id does it
 * make, bind and register a style.
 */
#include "export/modelfeed/zarn_style.h"

#include "export/modelfeed/model_feed.h"
#include "export/modelfeed/object_ids.h"
#include "export/modelfeed/producer_services.h"
#include "platform/qvx/extension/materialx_document.h"

#include <cmath>

namespace QVX {

namespace {

[[noreturn]] void NotFinite(const FRW::ZarnMaterialData& material, const char* what) {
    ThrowProducerError(
        UTF8String("Material \"" + NameText(material.name) + "\": the " + what + " is not finite."));
}

// A colour is given when any component is 0 or more.
void TakeColor(const FRW::ZarnMaterialData& material, const std::array<float, 4>& rgb, const char* what,
               bool& given, Color& color) {
    // The comparison is false for NaN, so (-1, -1, -1) and three NaNs both count as not given.
    // (NaN, 0.5, 0) counts as given and raises the error below.
    if (!(rgb[0] >= 0 || rgb[1] >= 0 || rgb[2] >= 0))
        return;
    if (!(std::isfinite(rgb[0]) && std::isfinite(rgb[1]) && std::isfinite(rgb[2])))
        NotFinite(material, what);
    color.SetFractionalRGB(rgb[0], rgb[1], rgb[2]);
    given = true;
}

// A value is given when it is 0 or more.
void TakeValue(const FRW::ZarnMaterialData& material, float value, double scale, const char* what,
               bool& given, double& out) {
    // Written as a negated comparison so that NaN is treated as absent, like a negative value.
    // Only infinity is left for the finite check to reject.
    if (!(value >= 0))
        return;
    if (!std::isfinite(value))
        NotFinite(material, what);
    // The scale brings the record's range to the framework's: a shininess of 250 with scale 1000
    // gives 0.25.
    out = value / scale;
    given = true;
}

} // namespace

template <typename T>
IsValueSpecifiedEnum ZarnStyle::Given<T>::Answer(T& out) const {
    // When nothing was given, the caller's variable is left untouched, so it must look at the
    // returned status before using it.
    return given ? Specified(out, value) : kValueNotSpecified;
}

// The material must not be null, since the initializer list already reads from it. A number that
// is not finite can raise a producer error from here, and then no style is made.
ZarnStyle::ZarnStyle(UTF8String id, const FRW::ZarnMaterialData* material)
    : m_id(std::move(id)), m_label(material->descriptiveName),
      m_documentPath(material->materialDocumentPath) {
    m_opacity.value = 1.0;
    const FRW::ZarnMaterialData& m = *material;
    TakeColor(m, m.ambientColor, "ambient colour", m_ambient.given, m_ambient.value);
    TakeColor(m, m.diffuseColor, "diffuse colour", m_diffuse.given, m_diffuse.value);
    TakeColor(m, m.specularColor, "specular colour", m_specular.given, m_specular.value);
    TakeColor(m, m.selfIllumColor, "emissive colour", m_emissive.given, m_emissive.value);
    // The fourth component is judged apart from the colour, so a record can give an amount without
    // a colour or the reverse.
    TakeValue(m, m.selfIllumColor[3], 1.0, "emissive amount", m_emissiveFactor.given, m_emissiveFactor.value);
    TakeValue(m, m.shininess, 1000.0, "shininess", m_shininess.given, m_shininess.value);
    // The record carries the host's transparency; what the framework asks for is its opposite.
    if (m.transparency >= 0 && m.transparency <= 1) {
        // A transparency of 0.25 becomes an opacity of 0.75. Values outside 0 to 1, NaN included,
        // raise no error and leave the opacity not given.
        m_opacity.value = 1.0 - m.transparency;
        m_opacity.given = true;
    }
}

void ZarnStyle::BindTextures(const FRW::ZarnMaterialData& material, const TextureIdsByName& textureIds) {
    // Pairs each map name in the record with the member that receives its id, so the loop treats
    // all slots alike.
    const std::pair<const FRW::WString*, Given<UTF8String>*> bindings[] = {
        {&material.ambientMap, &m_ambientTexture},
        {&material.diffuseMap, &m_diffuseTexture},
        {&material.specularLevelMap, &m_specularTexture},
        {&material.selfIllumMap, &m_emissiveTexture},
    };
    for (const auto& [name, texture] : bindings) {
        if (name->empty())
            continue;
        const auto it = textureIds.find(*name);
        // A name without a collected texture leaves its slot not given, and the getter then
        // answers not specified.
        if (it != textureIds.end()) {
            texture->value = it->second;
            texture->given = true;
        }
    }
}

IsValueSpecifiedEnum ZarnStyle::ExtensionDataByTypeId(const UTF8String& typeId,
                                                      ExtensionDataContent& content) const {
    if (typeId != MaterialXDocumentExtensionId || m_documentPath.IsEmpty())
        return kValueNotSpecified;
    // The content is put together from the stored path on each request; the style keeps only the
    // path.
    content = MaterialXDocumentExtensionData::MaterialXDocument(m_documentPath).AsExtensionDataContent();
    return kValueSpecified;
}

IsValueSpecifiedEnum ZarnStyle::DiffuseColor(Color& color) const {
    return m_diffuse.Answer(color);
}
IsValueSpecifiedEnum ZarnStyle::DiffuseTexture(UTF8String& id) const {
    return m_diffuseTexture.Answer(id);
}
IsValueSpecifiedEnum ZarnStyle::AmbientColor(Color& color) const {
    return m_ambient.Answer(color);
}
IsValueSpecifiedEnum ZarnStyle::AmbientTexture(UTF8String& id) const {
    return m_ambientTexture.Answer(id);
}
IsValueSpecifiedEnum ZarnStyle::EmissiveColor(Color& color) const {
    return m_emissive.Answer(color);
}
IsValueSpecifiedEnum ZarnStyle::EmissiveTexture(UTF8String& id) const {
    return m_emissiveTexture.Answer(id);
}
IsValueSpecifiedEnum ZarnStyle::EmissiveFactor(double& factor) const {
    return m_emissiveFactor.Answer(factor);
}
IsValueSpecifiedEnum ZarnStyle::SpecularColor(Color& color) const {
    return m_specular.Answer(color);
}
IsValueSpecifiedEnum ZarnStyle::SpecularTexture(UTF8String& id) const {
    return m_specularTexture.Answer(id);
}
IsValueSpecifiedEnum ZarnStyle::Shininess(double& shininess) const {
    return m_shininess.Answer(shininess);
}
// Answers not specified, rather than fully opaque, when the record's transparency was out of
// range.
IsValueSpecifiedEnum ZarnStyle::Opacity(double& opacity) const {
    return m_opacity.Answer(opacity);
}

UTF8String ZarnStyleCollector::CollectStyle(const FRW::ZarnMaterialData* material,
                                            const TextureIdsByName& textureIds) {
    // The id depends on the name alone, so a second record with the same name gets the first one's
    // style, whatever its own colours are. The texture ids passed with later requests are not
    // looked at.
    UTF8String id = StyleObjectId(material->name);
    ObjectCollector& objects = m_producer.ObjCollector();
    if (objects.HasObject(id))
        return id;
    auto style = std::make_unique<ZarnStyle>(id, material);
    // Textures are bound before registration because AddObject takes over the style, and the local
    // pointer cannot be used after the move.
    style->BindTextures(*material, textureIds);
    objects.AddObject(std::move(style));
    m_ids.AddWithUniquenessCheck(id);
    return id;
}

} // namespace QVX
