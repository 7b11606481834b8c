/*
 * Walks the model depth first from the root and fills two lists, one for styles and textures and
 * one for the structure, which Collect joins with the attributes in front. For each object a fresh
 * Links visitor gathers the child ids, attribute ids and unit, and the walk recurses through those
 * ids. Each load goes through LoadOnce, whose set of seen ids is shared by both kinds of visit, so
 * a shared object is listed where it is first reached.
 */
#include "platform/qvx/processor/model_walk.h"

#include "platform/qvx/api/brep_data.h"
#include "platform/qvx/api/polygon_mesh.h"

namespace QVX::Processing {

// What the walk needs to know of one object.
struct Links : ObjectVisitor {
    explicit Links(const FilterOptions& filter) : filter(filter) {}

    const FilterOptions& filter;
    std::vector<UTF8String> children, attributes;
    const IUnit* unit = nullptr;
    // wanted starts as true, so kinds the filter has no question for, such as files and instances,
    // are listed.
    bool isFile = false, isAttribute = false, isContainer = false, carriesLengths = false, wanted = true;

    void Attributes(const IAttributeSets& sets) {
        for (const auto& id : sets.TextureSet())
            attributes.push_back(id);
        for (const auto& id : sets.StyleSet())
            attributes.push_back(id);
    }
    void Styles(const IGeometry& geometry) {
        for (const auto& id : geometry.Styles())
            attributes.push_back(id);
    }
    // A template because files, assemblies, parts and sets each have their own child id type; only
    // ChildCount and ChildId(i).Id() are needed.
    template <typename Container>
    void Children(const Container& container) {
        for (unsigned int i = 0; i < container.ChildCount(); ++i)
            children.push_back(container.ChildId(i).Id());
    }

    void Visit(IFile& file) override {
        isFile = isContainer = true;
        unit = &file;
        Attributes(file);
        Children(file);
    }
    void Visit(IAssembly& assembly) override {
        isContainer = true;
        unit = &assembly;
        Attributes(assembly);
        Children(assembly);
    }
    void Visit(IPart& part) override {
        isContainer = true;
        unit = &part;
        Attributes(part);
        Children(part);
    }
    void Visit(IInstance& instance) override {
        isContainer = carriesLengths = true;
        unit = &instance;
        children.push_back(instance.ChildId().Id());
    }
    void Visit(IGeometricSet& set) override {
        isContainer = carriesLengths = true;
        unit = &set;
        Styles(set);
        Children(set);
    }
    void Visit(IPolygonMesh& mesh) override {
        carriesLengths = true;
        unit = &mesh;
        wanted = filter.WantPolygonMesh();
        Styles(mesh);
    }
    // A body is listed when either solids or surfaces are wanted. carriesLengths stays false here;
    // the processor sets its own flag once it has replaced the body with a mesh.
    void Visit(IBrep& brep) override {
        unit = &brep;
        wanted = filter.WantSolid() || filter.WantSurface();
        Styles(brep);
    }
    void Visit(IWorkPoint&) override { wanted = filter.WantWorkPoint(); }
    void Visit(IWorkPlane&) override { wanted = filter.WantWorkPlane(); }
    void Visit(IWorkAxis&) override { wanted = filter.WantWorkAxis(); }
    void Visit(IPoint&) override { wanted = filter.WantPoint(); }
    void Visit(IMaterialTexture&) override { isAttribute = true; }
    void Visit(IRenderStyle& style) override {
        isAttribute = true;
        UTF8String id;
        using Query = IsValueSpecifiedEnum (IRenderStyle::*)(UTF8String&) const;
        // Asks the seven texture slots in turn. A slot counts only when it is specified and its id
        // is not empty; a texture used in two slots is pushed twice, and LoadOnce drops the
        // repeat.
        for (Query query :
             {&IRenderStyle::DiffuseTexture, &IRenderStyle::AmbientTexture, &IRenderStyle::EmissiveTexture,
              &IRenderStyle::SpecularTexture, &IRenderStyle::TransparencyTexture, &IRenderStyle::BumpMap,
              &IRenderStyle::CutoutTexture})
            if ((style.*query)(id) == kValueSpecified && !id.IsEmpty())
                attributes.push_back(id);
    }
};

namespace {

// A unit without a positive size in metres counts as not given, so the container's unit applies
// and later divisions never meet a zero.
UnitTypeEnum OwnLengthUnit(const IUnit* unit) {
    UnitTypeEnum value = kUnitUnknown;
    if (unit && unit->LengthUnit(value) == kValueSpecified && MetresPerUnit(value) > 0)
        return value;
    return kUnitUnknown;
}

} // namespace

ModelWalk::ModelWalk(IProducer& producer, const FilterOptions& filter, ObjectDispatchOrderTypeEnum order,
                     const EventManager& events)
    : m_producer(producer), m_filter(filter), m_order(order), m_events(events) {}

IObject* ModelWalk::LoadOnce(const UTF8String& id) {
    // The id is marked before loading. That ends cycles in the model, and a missing object is
    // warned about once, however many others refer to it.
    if (!m_seen.insert(id).second)
        return nullptr;
    IObject* object = m_producer.Load(id);
    if (!object) {
        GeneralWarningEvent warning(kRoleFramework, UTF16String(UTF8String("The producer has no object \"") +
                                                                id + "\"; it is left out."));
        warning.SetObjectId(id);
        m_events.NotifyEvent(warning);
        return nullptr;
    }
    m_loadedIds.push_back(id);
    return object;
}

// Call this once per walk: the seen ids are kept, so a second call with the same root would get
// null from LoadOnce and throw.
std::vector<DispatchItem> ModelWalk::Collect(const UTF8String& rootId) {
    IObject* root = LoadOnce(rootId);
    if (!root)
        throw GeneralException(UTF8String("The producer has no root object \"") + rootId + "\".");
    Links links(m_filter);
    root->AcceptVisitor(links);
    if (!links.isFile)
        throw GeneralException(UTF8String("The root object \"") + rootId + "\" is not a file.");
    AddStructure(*root, links, kUnitUnknown);

    std::vector<DispatchItem> items = std::move(m_attributes);
    items.insert(items.end(), m_structure.begin(), m_structure.end());
    return items;
}

void ModelWalk::VisitStructure(const UTF8String& id, UnitTypeEnum inherited) {
    IObject* object = LoadOnce(id);
    if (!object)
        return;
    Links links(m_filter);
    object->AcceptVisitor(links);
    if (links.isAttribute)
        AddAttribute(*object, links.attributes);
    else
        AddStructure(*object, links, inherited);
}

void ModelWalk::AddStructure(IObject& object, const Links& links, UnitTypeEnum inherited) {
    for (const auto& attribute : links.attributes)
        VisitAttribute(attribute);
    const UnitTypeEnum own = OwnLengthUnit(links.unit);
    // The nearest unit wins. With a file in millimetres, a part without a unit gets millimetres,
    // while a mesh below it that says inches keeps inches.
    const DispatchItem item{&object, own != kUnitUnknown ? own : inherited, links.isContainer,
                            links.carriesLengths};
    // An unwanted object is only kept off the list; its children are still visited below and
    // inherit its unit.
    if (m_order != kDispatchChildFirst && links.wanted)
        m_structure.push_back(item);
    for (const auto& child : links.children)
        VisitStructure(child, item.unit);
    if (m_order == kDispatchChildFirst && links.wanted)
        m_structure.push_back(item);
}

void ModelWalk::VisitAttribute(const UTF8String& id) {
    IObject* object = LoadOnce(id);
    if (!object)
        return;
    Links links(m_filter);
    object->AcceptVisitor(links);
    AddAttribute(*object, links.attributes);
}

void ModelWalk::AddAttribute(IObject& object, const std::vector<UTF8String>& textures) {
    for (const auto& texture : textures)
        VisitAttribute(texture);
    // Attributes are listed without asking the filter, and with no unit, since they carry no
    // lengths to scale.
    m_attributes.push_back({&object, kUnitUnknown, false, false});
}

} // namespace QVX::Processing
