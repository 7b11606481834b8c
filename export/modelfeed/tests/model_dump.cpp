/*
 * Turns the objects of a model into plain text that tests can compare with expected strings.
 * DumpConsumer appends to a single stream as objects are handed to it, so the order of the text is
 * the order of arrival, with the universe line written by BeginProcess. Small helpers format
 * numbers, ids and optional values, and put "-" where a query has no value to give. DumpMesh
 * formats one mesh and serves both the consumer and tests that look at a mesh alone. Since the
 * text is compared literally, a changed space or label breaks the expected strings.
 */
#include "export/modelfeed/tests/model_dump.h"

#include "platform/qvx/extension/materialx_document.h"

#include <charconv>

namespace modelfeed_test {

using namespace QVX;

namespace {

// Gives the shortest text that reads back as the same double, whatever the locale: 1.0 becomes "1"
// and 0.5 stays "0.5". Other number types are converted to double first, so 0.1f would print as
// 0.10000000149011612.
std::string Num(double value) {
    // The longest such text of a double has 24 characters, as in -2.2250738585072014e-308, so 32
    // are enough and the error code is not looked at. No terminating zero is written, which is why
    // the string is cut at the returned end.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// The quotes keep an empty text, shown as "", apart from the bare "-" of a value that is not
// given. Quotes within the text are not escaped.
std::string Quoted(const UTF16String& text) {
    return "\"" + text.ToUTF8Std() + "\"";
}

// The text starts with the bracket, so a size above 1 means that an id has already been written
// and a space is due. No ids give "[]".
std::string Ids(const IdSet& ids) {
    std::string out = "[";
    for (const auto& id : ids)
        out += (out.size() > 1 ? " " : "") + id.ToStdString();
    return out + "]";
}

// Accepts anything with ChildCount and ChildId, which lets files, parts and geometric sets share
// it. The children appear as ids, in their stored order.
template <typename Container>
std::string Children(const Container& container) {
    std::string out = "[";
    for (unsigned int i = 0; i < container.ChildCount(); ++i)
        out += (i ? " " : "") + container.ChildId(i).Id().ToStdString();
    return out + "]";
}

// Prints the number of the enum value, not a name, so renumbering UnitTypeEnum would change
// expected texts such as unit=28 in the mesh tests.
std::string Unit(const IUnit& object) {
    UnitTypeEnum unit = kUnitUnknown;
    return object.LengthUnit(unit) == kValueSpecified ? std::to_string(unit) : "-";
}

// An empty list gives "()", which is how a triangle without normals or texture indices shows.
std::string Indices(std::span<const uint32_t> indices) {
    std::string out;
    for (uint32_t i : indices)
        out += (out.empty() ? "" : " ") + std::to_string(i);
    return "(" + out + ")";
}

template <typename Query, typename... Out>
std::string Answer(Query query, Out&... out) {
    if (query(out...) != kValueSpecified)
        return "-";
    std::string text;
    ((text += (text.empty() ? "" : " ") + Num(out)), ...);
    return text;
}

// The query comes as a member pointer so that the four colours of a style can share this code.
// Just the red, green and blue fractions are printed.
std::string ColorText(const IRenderStyle& style, IsValueSpecifiedEnum (IRenderStyle::*query)(Color&) const) {
    Color color;
    if ((style.*query)(color) != kValueSpecified)
        return "-";
    return Num(color.FractionRed()) + " " + Num(color.FractionGreen()) + " " + Num(color.FractionBlue());
}

// Works like ColorText, but for texture ids. They are written without quotes, in the form that the
// texture's own line uses for its id.
std::string TextureText(const IRenderStyle& style,
                        IsValueSpecifiedEnum (IRenderStyle::*query)(UTF8String&) const) {
    UTF8String id;
    return (style.*query)(id) == kValueSpecified ? id.ToStdString() : "-";
}

} // namespace

// Writes the header, vertices, normals, texture sets, style sets and triangles in that order. The
// mesh tests drop lines by the prefixes "  vertex" and "  normal", so these must stay as they are
// or those lines would turn up in the comparison.
std::string DumpMesh(const IPolygonMesh& mesh) {
    std::ostringstream out;
    bool singleSided = false;
    out << "IPolygonMesh " << mesh.Id().ToStdString() << " label=" << Quoted(mesh.Label())
        << " unit=" << Unit(mesh) << " single_sided="
        << (mesh.IsSingleSided(singleSided) == kValueSpecified ? std::to_string(singleSided) : "-")
        << " styles=" << Ids(mesh.Styles()) << "\n";
    for (uint32_t i = 0; i < mesh.VertexCount(); ++i) {
        const PolygonVertex p = mesh.VertexAt(i);
        out << "  vertex " << i << ": " << Num(p.x) << " " << Num(p.y) << " " << Num(p.z) << "\n";
    }
    for (uint32_t i = 0; i < mesh.NormalCount(); ++i) {
        const Normal n = mesh.NormalAt(i);
        out << "  normal " << i << ": " << Num(n.x) << " " << Num(n.y) << " " << Num(n.z) << "\n";
    }
    // The number printed is the position of the set, not its map channel; the channels appear on
    // the triangle lines.
    for (uint32_t s = 0; s < mesh.TextureVertexSetCount(); ++s) {
        const ITextureVertexSet* set = mesh.TextureVertexSetAt(s);
        out << "  uv set " << s << ":";
        for (uint32_t i = 0; i < set->VertexCount(); ++i) {
            MeshTextureVertex2D uv;
            set->VertexAt(i, uv);
            out << " (" << Num(uv.u) << " " << Num(uv.v) << ")";
        }
        out << "\n";
    }
    // A mesh without style sets gets no line at all here, not a "-".
    IdSetSet styleSets;
    if (mesh.PolygonStyleSets(styleSets) == kValueSpecified)
        for (std::size_t s = 0; s < styleSets.Size(); ++s)
            out << "  style set " << s << ": " << Ids(styleSets[s]) << "\n";
    for (uint32_t t = 0; t < mesh.PolygonCount(); ++t) {
        const IPolygon* polygon = nullptr;
        mesh.PolygonAt(t, polygon);
        uint32_t sets = 0;
        std::span<const int32_t> channels;
        std::span<const uint32_t> uvs;
        // The texture indices come as one flat list, corner by corner with one index per channel.
        // For channels 1 and 5, (4 0 3 0 2 0) means that the corners take 4, 3 and 2 from the
        // first and 0 from the second.
        polygon->TextureVertexIndices(sets, channels, uvs);
        uint32_t style = 0;
        out << "  triangle " << t << ": v" << Indices(polygon->VertexIndices()) << " n"
            << Indices(polygon->NormalIndices()) << " uv";
        for (int32_t channel : channels)
            out << "[" << channel << "]";
        out << Indices(uvs) << " style "
            << (mesh.PolygonStyleIndex(t, style) == kValueSpecified ? std::to_string(style) : "-") << "\n";
    }
    return out.str();
}

// The answers of these queries are not checked. The variables start at zero so that a query which
// leaves them alone still gives a steady text.
void DumpConsumer::BeginProcess(const EventManager*, const IUniverse* universe, IParameterUtility*) {
    IUniverse::TextureUVOriginTypeEnum origin{};
    ViewingData view;
    double ux = 0, uy = 0, uz = 0, fx = 0, fy = 0, fz = 0;
    universe->DefaultViewingData(view);
    view.UpVector(ux, uy, uz);
    view.FrontVector(fx, fy, fz);
    universe->TextureUVOriginType(origin);
    m_out << "universe up=" << Num(ux) << " " << Num(uy) << " " << Num(uz) << " front=" << Num(fx) << " "
          << Num(fy) << " " << Num(fz) << " uv_origin=" << origin << "\n";
}

// Children, styles and textures are named by id here; their contents appear where those objects
// are themselves consumed.
ConsumptionReturnTypeEnum DumpConsumer::Consume(IFile* file) {
    m_out << "IFile " << file->Id().ToStdString() << " label=" << Quoted(file->Label())
          << " root=" << file->IsRoot() << " children=" << Children(*file)
          << " styles=" << Ids(file->StyleSet()) << " textures=" << Ids(file->TextureSet()) << "\n";
    return kConsumptionDone;
}

ConsumptionReturnTypeEnum DumpConsumer::Consume(IPart* part) {
    m_out << "IPart " << part->Id().ToStdString() << " label=" << Quoted(part->Label())
          << " unit=" << Unit(*part) << " children=" << Children(*part) << "\n";
    return kConsumptionDone;
}

// A set without a transform prints no rows. Otherwise each row has its four elements, and the
// translation is the last number of the first three rows.
ConsumptionReturnTypeEnum DumpConsumer::Consume(IGeometricSet* set) {
    m_out << "IGeometricSet " << set->Id().ToStdString() << " label=" << Quoted(set->Label())
          << " unit=" << Unit(*set) << " visible=" << set->IsVisible() << " children=" << Children(*set)
          << "\n";
    if (const Matrix3d* m = set->Transform())
        for (int r = 0; r < 4; ++r)
            m_out << "  row " << r << ": " << Num(m->Element(r, 0)) << " " << Num(m->Element(r, 1)) << " "
                  << Num(m->Element(r, 2)) << " " << Num(m->Element(r, 3)) << "\n";
    return kConsumptionDone;
}

ConsumptionReturnTypeEnum DumpConsumer::Consume(IPolygonMesh* mesh) {
    m_out << DumpMesh(*mesh);
    return kConsumptionDone;
}

// Colours, numbers and textures that the style does not specify appear as "-", so the layout of
// these lines is the same for every style.
ConsumptionReturnTypeEnum DumpConsumer::Consume(IRenderStyle* style) {
    ExtensionDataContent content;
    // Fills content if the style carries a MaterialX document. The content is wrapped and asked
    // for its name below only when this succeeded.
    const bool hasDocument =
        style->ExtensionDataByTypeId(MaterialXDocumentExtensionData::MaterialXDocument::TypeId(), content) ==
        kValueSpecified;
    double emissive = 0, shininess = 0, opacity = 0;
    m_out << "IRenderStyle " << style->Id().ToStdString() << " label=" << Quoted(style->Label()) << "\n"
          << "  diffuse=" << ColorText(*style, &IRenderStyle::DiffuseColor)
          << " ambient=" << ColorText(*style, &IRenderStyle::AmbientColor)
          << " specular=" << ColorText(*style, &IRenderStyle::SpecularColor)
          << " emissive=" << ColorText(*style, &IRenderStyle::EmissiveColor) << "\n"
          << "  emissive_factor=" << Answer([&](double& v) { return style->EmissiveFactor(v); }, emissive)
          << " shininess=" << Answer([&](double& v) { return style->Shininess(v); }, shininess)
          << " opacity=" << Answer([&](double& v) { return style->Opacity(v); }, opacity) << "\n"
          << "  textures diffuse=" << TextureText(*style, &IRenderStyle::DiffuseTexture)
          << " ambient=" << TextureText(*style, &IRenderStyle::AmbientTexture)
          << " specular=" << TextureText(*style, &IRenderStyle::SpecularTexture)
          << " emissive=" << TextureText(*style, &IRenderStyle::EmissiveTexture) << "\n"
          << "  document="
          << (hasDocument ? Quoted(MaterialXDocumentExtensionData::MaterialXDocument(content).DocumentName())
                          : "-")
          << "\n";
    return kConsumptionDone;
}

ConsumptionReturnTypeEnum DumpConsumer::Consume(IMaterialTexture* texture) {
    // Each query writes to variables of its own, so one answer cannot show up under another's
    // label. The source, format and wrap modes are printed as numbers.
    unsigned int source = 0, format = 0, wrapU = 0, wrapV = 0;
    double offsetU = 0, offsetV = 0, scaleU = 0, scaleV = 0, rotation = 0;
    UTF16String path;
    m_out << "IMaterialTexture " << texture->Id().ToStdString() << " label=" << Quoted(texture->Label())
          << "\n"
          << "  source=" << Answer([&](unsigned int& v) { return texture->TextureSourceType(v); }, source)
          << " path=" << (texture->ImageFilePath(path) == kValueSpecified ? Quoted(path) : "-")
          << " format=" << Answer([&](unsigned int& v) { return texture->ImageFormat(v); }, format) << "\n"
          << "  offset="
          << Answer([&](double& u, double& v) { return texture->TextureOffset(u, v); }, offsetU, offsetV)
          << " scale="
          << Answer([&](double& u, double& v) { return texture->TextureScale(u, v); }, scaleU, scaleV)
          << " rotation=" << Answer([&](double& v) { return texture->TextureRotation(v); }, rotation)
          << " wrap=" << Answer([&](unsigned int& v) { return texture->WrapModeU(v); }, wrapU) << "/"
          << Answer([&](unsigned int& v) { return texture->WrapModeV(v); }, wrapV) << "\n";
    return kConsumptionDone;
}

} // namespace modelfeed_test
