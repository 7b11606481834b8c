/*
 * Gathers the custom attributes of a scene node and writes them as Alembic properties.
 * CustomAttributeHolder sorts what it finds into one list per location, and an entry reads its
 * value from either a controller or a parameter block. The first WriteCustomAttributes call for a
 * location creates the properties and notes in the CustomAttributeTable which ones are animated;
 * later calls give a new sample to those alone. The holder is filled once per table, so attributes
 * added to the node later are not seen. Entries keep raw pointers into the scene, which must stay
 * alive while the table is in use.
 */
#include "cachewrite/custom_attributes.h"

#include "cachewrite/export_options.h"
#include "cachewrite/run_state.h"
#include "cachewrite/writers/transform_helpers.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/control.h"
#include "platform/zkernel/custattrib.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/mtl.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace cachewrite {

using namespace Alembic::Abc;

namespace {

// Decides which parameters are listed at all. A type let through here that ValueTypeOfParam does
// not map is still listed, as kErrorType, and WithValue then writes nothing for it.
bool ExportableType(int type) {
    return (type >= 0 && type <= 9) || type == 12 || (type >= 14 && type <= 17) || type == 20 || type == 22 ||
           type == 23;
}

// Several parameter types share one value type, so the entry keeps its parameter type too: it
// separates colours from points and tells GetString how to fetch a name. Materials, maps, bitmaps
// and nodes count as strings because they are exported by name.
int ValueTypeOfParam(int type) {
    switch (type) {
    case TYPE_BOOL:
        return kBoolType;
    case TYPE_INT:
    case TYPE_TIMEVALUE:
        return kIntType;
    case TYPE_FLOAT:
    case TYPE_ANGLE:
    case TYPE_PCNT_FRAC:
    case TYPE_WORLD:
        return kFloatType;
    case TYPE_RGBA:
    case TYPE_POINT3:
        return kPoint3Type;
    case TYPE_POINT4:
    case TYPE_FRGBA:
        return kPoint4Type;
    case TYPE_STRING:
    case TYPE_FILENAME:
    case TYPE_MTL:
    case TYPE_TEXMAP:
    case TYPE_BITMAP:
    case TYPE_INODE:
        return kStringType;
    default:
        return kErrorType;
    }
}

// Names stand in property names: '.', '\' and '/' (which no property name may hold) become '_'.
WStr PropertyName(const WStr& name) {
    // "a.b/c" becomes "a_b_c". Different names can become equal this way, which is why
    // RemoveDuplicates compares the names after replacement.
    std::u16string out = name.str();
    std::replace_if(
        out.begin(), out.end(), [](char16_t c) { return c == u'.' || c == u'\\' || c == u'/'; }, u'_');
    return WStr(out);
}

using ControlValue = std::variant<std::monostate, float, Point3, Matrix3>;

// The class of the controller decides which type GetValue fills in. Any other class gives the
// empty alternative, which the As functions below turn into zeros. The validity interval is
// required by the call and not used here.
ControlValue ReadControl(Control* c, TimeValue t) {
    Interval valid = FOREVER;
    switch (c->SuperClassID()) {
    case CTRL_FLOAT_CLASS_ID: {
        float f = 0.0f;
        c->GetValue(t, &f, valid, CTRL_ABSOLUTE);
        return f;
    }
    case CTRL_POINT3_CLASS_ID: {
        Point3 p;
        c->GetValue(t, &p, valid, CTRL_ABSOLUTE);
        return p;
    }
    case CTRL_MATRIX3_CLASS_ID: {
        Matrix3 m;
        c->GetValue(t, &m, valid, CTRL_ABSOLUTE);
        return m;
    }
    default:
        return {};
    }
}

// A point gives its x; a matrix or an empty value gives 0.
float AsFloat(const ControlValue& v) {
    if (const float* f = std::get_if<float>(&v))
        return *f;
    if (const Point3* p = std::get_if<Point3>(&v))
        return p->x;
    return 0.0f;
}

// A single float is spread over all three components, so 0.5 gives (0.5, 0.5, 0.5).
Point3 AsPoint3(const ControlValue& v) {
    if (const Point3* p = std::get_if<Point3>(&v))
        return *p;
    if (const float* f = std::get_if<float>(&v))
        return Point3(*f, *f, *f);
    return Point3();
}

// V selects the GetValue overload, so the caller has to pick the one that fits the parameter. v
// starts at zero, which is what comes back if the block does not set it.
template <class V>
V ReadBlock(const CustomAttributeEntry& e, TimeValue t) {
    V v{};
    Interval valid = FOREVER;
    e.block->GetValue(static_cast<ParamID>(e.paramId), t, v, valid, 0);
    return v;
}

} // namespace

// Refills the holder from a node by walking down its object stack: the modifiers of each derived
// object first, then the object it refers to, until the base object ends the walk. The lists are
// cleared first, so the holder can be reused, and a null node leaves it empty.
void CustomAttributeHolder::SetNode(INode* node) {
    for (auto& list : lists_)
        list.removeAll();
    node_ = node;
    if (!node)
        return;
    Object* obj = node->GetObjectRef();
    while (obj) {
        if (obj->SuperClassID() != GEN_DERIVOB_CLASS_ID) {
            if (ICustAttribContainer* container = obj->GetCustAttribContainer()) {
                for (int i = 0; i < container->GetNumCustAttribs(); ++i) {
                    CustAttrib* ca = container->GetCustAttrib(i);
                    if (!ca)
                        continue;
                    const std::u16string_view name(ca->GetName(true) ? ca->GetName(true) : u"");
                    // On the base object the attribute's own name selects the location, and any
                    // other name means the transform. Attributes found on modifiers skip this test
                    // and go to kModifierLocation.
                    const int location = name == u"alembic_modifier_attributes" ? kModifierLocation
                                         : name == u"alembic_geom_attributes"   ? kGeomLocation
                                                                                : kXformLocation;
                    Add(ca, location);
                }
            }
            break;
        }
        auto* derived = static_cast<IDerivedObject*>(obj);
        for (int m = 0; m < derived->NumModifiers(); ++m) {
            Modifier* mod = derived->GetModifier(m);
            ICustAttribContainer* container = mod ? mod->GetCustAttribContainer() : nullptr;
            for (int i = 0; container && i < container->GetNumCustAttribs(); ++i) {
                if (CustAttrib* ca = container->GetCustAttrib(i))
                    Add(ca, kModifierLocation);
            }
        }
        obj = derived->GetObjRef();
    }
    // Has to wait until the whole stack is walked, since equal names may come from different
    // modifiers or from the base object.
    RemoveDuplicates();
}

// Walks the sub-animations depth first. A parameter block is handed to AddBlock and not walked
// further. A controller that has been listed is still descended into, so controllers below it
// become entries as well.
void CustomAttributeHolder::Add(Animatable* anim, int location) {
    if (anim->ClassID() == PARAMBLOCK2_CLASS_ID) {
        AddBlock(static_cast<IParamBlock2*>(anim), location);
        return;
    }
    for (int i = 0; i < anim->NumSubs(); ++i) {
        Animatable* sub = anim->SubAnim(i);
        if (!sub)
            continue;
        auto* control = static_cast<Control*>(sub->GetInterface(I_CONTROLLER));
        if (control) {
            const SClass_ID sc = control->SuperClassID();
            // Other kinds of controller get -1 and are not listed, but the recursion below still
            // visits what they contain.
            const int type = sc == CTRL_FLOAT_CLASS_ID     ? kFloatType
                             : sc == CTRL_POINT3_CLASS_ID  ? kPoint3Type
                             : sc == CTRL_MATRIX3_CLASS_ID ? kMatrix3Type
                                                           : -1;
            if (type >= 0)
                lists_[location].append(
                    {PropertyName(anim->SubAnimName(i, true)), type, control, nullptr, 0, 0});
        }
        Add(sub, location);
    }
}

void CustomAttributeHolder::AddBlock(IParamBlock2* block, int location) {
    const ParamBlockDesc2* desc = block->GetDesc();
    const int n = block->NumParams();
    // A block whose one parameter is the boolean "rampOn" of "optionsP" is left out entirely.
    if (n == 1 && desc->int_name.str() == u"optionsP" && BaseType(desc->paramdefs[0].type) == TYPE_BOOL &&
        desc->paramdefs[0].int_name.str() == u"rampOn")
        return;
    for (int i = 0; i < n; ++i) {
        const ParamDef& def = desc->paramdefs[static_cast<size_t>(i)];
        const int type = BaseType(def.type);
        if ((def.flags & (P_TRANSIENT | P_INVISIBLE)) != 0 || !ExportableType(type))
            continue;
        // Definitions are taken by position, but values are read by ID, and the two need not
        // agree. The entry therefore stores def.ID and not i.
        lists_[location].append({PropertyName(block->GetLocalName(def.ID)), ValueTypeOfParam(type), nullptr,
                                 block, static_cast<unsigned short>(def.ID), type});
    }
}

// Removes all attributes that share a name, not just the later ones: of two called "size", both
// are reported and dropped.
void CustomAttributeHolder::RemoveDuplicates() {
    struct Gathered {
        int location;
        size_t index;
        WStr name;
    };
    std::vector<Gathered> gathered;
    // Modifier and transform attributes are written into the same compound by
    // WriteTransformCustomAttributes, so a name must be unique across both lists. Geometry
    // attributes go to a target of their own and are not gathered.
    for (int location : {kModifierLocation, kXformLocation}) {
        for (size_t i = 0; i < lists_[location].length(); ++i)
            gathered.push_back({location, i, lists_[location][i].name});
    }
    // Going backwards removes higher indices of a list first, so the indices still to be handled
    // stay right. gathered itself is not shortened, so the count for a name is the same for its
    // last remaining entry as for the first one removed.
    for (size_t g = gathered.size(); g-- > 0;) {
        const auto count = std::count_if(gathered.begin(), gathered.end(), [&](const Gathered& o) {
            return o.name.str() == gathered[g].name.str();
        });
        if (count > 1) {
            the_listener.printf(u"Cannot export duplicate custom attribute [%s] for object [%s]\n",
                                gathered[g].name.data(), node_->GetName());
            lists_[gathered[g].location].removeAt(gathered[g].index);
        }
    }
}

int CustomAttributeHolder::Count(int location) const {
    return location >= 0 && location < 3 ? static_cast<int>(lists_[location].length()) : 0;
}

const CustomAttributeEntry* CustomAttributeHolder::Entry(int location, int index) const {
    // Count answers 0 for a location out of range, so this one test covers a bad location and a
    // bad index. The getters below turn the null into their default value.
    if (index < 0 || index >= Count(location))
        return nullptr;
    return &lists_[location][static_cast<size_t>(index)];
}

WStr CustomAttributeHolder::Name(int location, int index) const {
    const CustomAttributeEntry* e = Entry(location, index);
    return e ? e->name : WStr(u"ERROR");
}

int CustomAttributeHolder::ValueType(int location, int index) const {
    const CustomAttributeEntry* e = Entry(location, index);
    return e ? e->valueType : kErrorType;
}

int CustomAttributeHolder::ParamType(int location, int index) const {
    const CustomAttributeEntry* e = Entry(location, index);
    // 255 stands for no entry; entries made from a controller answer 0, as Add gives them no
    // parameter type.
    return e ? e->paramType : 255;
}

// A controller is asked directly. For a block the value is read at time 0 and thrown away: what
// counts is the validity interval, which starts as FOREVER and comes back narrower when the value
// holds for a limited time.
bool CustomAttributeHolder::IsAnimated(int location, int index) const {
    const CustomAttributeEntry* e = Entry(location, index);
    if (!e)
        return false;
    if (e->controller)
        return e->controller->IsAnimated() != FALSE;
    if (!e->block)
        return false;
    Interval valid = FOREVER;
    const auto id = static_cast<ParamID>(e->paramId);
    // The variable read into must suit the parameter type. Types without a case here, such as
    // materials and nodes, leave the interval at FOREVER and so count as not animated.
    switch (e->paramType) {
    case TYPE_INT:
    case TYPE_BOOL:
    case TYPE_TIMEVALUE: {
        int v = 0;
        e->block->GetValue(id, 0, v, valid, 0);
        break;
    }
    case TYPE_FLOAT:
    case TYPE_ANGLE:
    case TYPE_PCNT_FRAC:
    case TYPE_WORLD: {
        float v = 0;
        e->block->GetValue(id, 0, v, valid, 0);
        break;
    }
    case TYPE_RGBA:
    case TYPE_POINT3: {
        Point3 v;
        e->block->GetValue(id, 0, v, valid, 0);
        break;
    }
    case TYPE_POINT4:
    case TYPE_FRGBA: {
        Point4 v;
        e->block->GetValue(id, 0, v, valid, 0);
        break;
    }
    case TYPE_STRING:
    case TYPE_FILENAME: {
        WStr v;
        e->block->GetValue(id, 0, v, valid, 0);
        break;
    }
    default:
        break;
    }
    return !(valid == FOREVER);
}

bool CustomAttributeHolder::GetBool(int location, int index, TimeValue t) const {
    const CustomAttributeEntry* e = Entry(location, index);
    if (!e)
        return false;
    // Booleans go through the int overload of the block, as they do in IsAnimated.
    if (e->block)
        return ReadBlock<int>(*e, t) != 0;
    if (e->controller) {
        const float f = AsFloat(ReadControl(e->controller, t));
        return f != 0.0f; // NaN counts as true
    }
    return false;
}

int CustomAttributeHolder::GetInt(int location, int index, TimeValue t) const {
    const CustomAttributeEntry* e = Entry(location, index);
    if (!e)
        return 0;
    if (e->block)
        return ReadBlock<int>(*e, t);
    if (e->controller) {
        const float f = AsFloat(ReadControl(e->controller, t));
        // Converting a float outside the range of int is undefined, so NaN, infinities and
        // magnitudes from 2.1e9 give 0; the bound lies a little below 2147483647. Other values are
        // cut towards zero: 2.9 gives 2 and -2.9 gives -2.
        return std::isfinite(f) && std::fabs(f) < 2.1e9f ? static_cast<int>(f) : 0;
    }
    return 0;
}

float CustomAttributeHolder::GetFloat(int location, int index, TimeValue t) const {
    const CustomAttributeEntry* e = Entry(location, index);
    if (!e)
        return 0.0f;
    if (e->block)
        return ReadBlock<float>(*e, t);
    return e->controller ? AsFloat(ReadControl(e->controller, t)) : 0.0f;
}

Point2 CustomAttributeHolder::GetPoint2(int location, int index, TimeValue t) const {
    const CustomAttributeEntry* e = Entry(location, index);
    if (!e)
        return Point2();
    if (e->block)
        return ReadBlock<Point2>(*e, t);
    if (e->controller) {
        // A point controller loses its z here, and a float controller gives the same number for
        // both components.
        const Point3 p = AsPoint3(ReadControl(e->controller, t));
        return Point2(p.x, p.y);
    }
    return Point2();
}

Point3 CustomAttributeHolder::GetPoint3(int location, int index, TimeValue t) const {
    const CustomAttributeEntry* e = Entry(location, index);
    if (!e)
        return Point3();
    if (e->block)
        return ReadBlock<Point3>(*e, t);
    return e->controller ? AsPoint3(ReadControl(e->controller, t)) : Point3();
}

Point4 CustomAttributeHolder::GetPoint4(int location, int index, TimeValue t) const {
    const CustomAttributeEntry* e = Entry(location, index);
    if (!e)
        return Point4();
    if (e->block)
        return ReadBlock<Point4>(*e, t);
    if (e->controller) {
        const Point3 p = AsPoint3(ReadControl(e->controller, t));
        // Controllers yield three components at most, so w is set to 0.
        return Point4(p.x, p.y, p.z, 0.0f);
    }
    return Point4();
}

Matrix3 CustomAttributeHolder::GetMatrix3(int location, int index, TimeValue t) const {
    const CustomAttributeEntry* e = Entry(location, index);
    if (!e)
        return Matrix3();
    if (e->block) {
        Matrix3 m;
        Interval valid = FOREVER;
        e->block->GetValue(static_cast<ParamID>(e->paramId), t, m, valid, 0);
        return m;
    }
    if (e->controller) {
        const ControlValue v = ReadControl(e->controller, t);
        // Float and point controllers are not converted; they fall through to the default matrix.
        if (const Matrix3* m = std::get_if<Matrix3>(&v))
            return *m;
    }
    return Matrix3();
}

// References are exported as the name of what they point to at time t, and an empty reference
// gives an empty string. Entries with a controller and no block also give an empty string, while
// "ERROR" marks a missing entry.
WStr CustomAttributeHolder::GetString(int location, int index, TimeValue t) const {
    const CustomAttributeEntry* e = Entry(location, index);
    if (!e)
        return WStr(u"ERROR");
    if (!e->block)
        return WStr();
    const auto id = static_cast<ParamID>(e->paramId);
    Interval valid = FOREVER;
    switch (e->paramType) {
    case TYPE_STRING:
    case TYPE_FILENAME: {
        WStr v;
        e->block->GetValue(id, t, v, valid, 0);
        return v;
    }
    case TYPE_INODE: {
        INode* n = e->block->GetINode(id, t);
        return n ? WStr(n->GetName()) : WStr();
    }
    case TYPE_TEXMAP: {
        Texmap* map = e->block->GetTexmap(id, t);
        return map ? map->GetName() : WStr();
    }
    case TYPE_MTL: {
        Mtl* mtl = e->block->GetMtl(id, t);
        return mtl ? mtl->GetName() : WStr();
    }
    default:
        // Bitmaps: the stand-in's blocks hold none, so there is no bitmap name to give.
        return WStr();
    }
}

namespace {

// The typed writer: a new property gets its first sample; an existing one a new sample only while
// the attribute is animated, through the property this writer made for it. Answers that property when
// every later sample of the attribute goes to it, else an invalid one.
template <class PROP>
OScalarProperty WriteTyped(OCompoundProperty& target, const std::string& name, const std::string& key,
                           const MetaData& md, bool animated, const typename PROP::value_type& value,
                           CustomAttributeTable& table, INode* node) {
    // The property is looked up in the target by its bare name, but remembered in the table by its
    // key, which carries the prefix.
    if (const PropertyHeader* existing = target.getPropertyHeader(name)) {
        if (!PROP::matches(*existing)) {
            // Two attributes of one name and different types: the first keeps the property.
            if (table.skipped.insert(key).second)
                the_listener.printf(u"Cannot export custom attribute [%s] for object [%s]: a property of "
                                    u"that name holds another type\n",
                                    WStr::FromUTF8(name).data(), node->GetName());
            return {};
        }
        if (!animated)
            return {};
        // No entry under this key means the existing property was not made through this table for
        // this attribute, so it is left as it is.
        const auto found = table.properties.find(key);
        if (found == table.properties.end())
            return {};
        // kWrapExisting puts a typed handle around the property already there; building it from
        // the target and name would try to create a second one. The matches test above ensures
        // that the type fits.
        PROP prop(found->second.getPtr(), kWrapExisting);
        prop.set(value);
        return found->second;
    }
    // The property is tied to the run's time sampling, so the archive must have registered it
    // before this point.
    PROP prop(target, name, md, target.getErrorHandlerPolicy(), CurrentRun().timeSamplingIndex);
    prop.set(value);
    table.properties[key] = prop;
    // An invalid property tells the caller that one sample is enough, as for an attribute that
    // does not change.
    return animated ? OScalarProperty(prop) : OScalarProperty();
}

// An empty tag that carries a property type into a generic lambda, which gets it back as typename
// decltype(as)::type.
template <class T>
struct As {
    using type = T;
};

// Calls write(As<PROP>(), value) with the attribute's value at t and the property type it is written as;
// ULong and Error attributes have none.
template <class WRITE>
void WithValue(const CustomAttributeHolder& holder, int location, int i, TimeValue t, WRITE write) {
    // The index is not checked here, so callers must pass one that lies within the list for this
    // location.
    const CustomAttributeEntry& e = holder.List(location)[static_cast<size_t>(i)];
    switch (e.valueType) {
    case kBoolType:
        write(As<OBoolProperty>(), bool_t(holder.GetBool(location, i, t)));
        break;
    case kIntType:
        write(As<OInt32Property>(), holder.GetInt(location, i, t));
        break;
    case kFloatType:
        write(As<OFloatProperty>(), holder.GetFloat(location, i, t));
        break;
    case kPoint2Type: {
        const Point2 p = holder.GetPoint2(location, i, t);
        write(As<OP2fProperty>(), Imath::V2f(p.x, p.y));
        break;
    }
    case kPoint3Type: {
        const Point3 p = holder.GetPoint3(location, i, t);
        // Colours and points hold the same three floats; the parameter type decides which Alembic
        // type a reader will see.
        if (e.paramType == TYPE_RGBA)
            write(As<OC3fProperty>(), Imath::C3f(p.x, p.y, p.z));
        else
            write(As<OP3fProperty>(), Imath::V3f(p.x, p.y, p.z));
        break;
    }
    case kPoint4Type: {
        const Point4 p = holder.GetPoint4(location, i, t);
        // All four-component values are written as colours, whether the parameter is a colour or a
        // point.
        write(As<OC4fProperty>(), Imath::C4f(p.x, p.y, p.z, p.w));
        break;
    }
    case kStringType:
        write(As<OStringProperty>(), holder.GetString(location, i, t).ToUTF8());
        break;
    case kMatrix3Type:
        write(As<OM44dProperty>(), ToDoubleMatrix(holder.GetMatrix3(location, i, t)));
        break;
    default:
        break; // ULong and Error: nothing to write
    }
}

} // namespace

// Writes one sample of a location's attributes. The prefix goes into the table key and not into
// the property name: "size" with prefix "GEOM:" is stored as property "size" under the key
// "GEOM:size".
void WriteCustomAttributes(const CustomAttributeHolder& holder, int location, const std::string& prefix,
                           OCompoundProperty target, TimeValue t, CustomAttributeTable& table) {
    if (location < 0 || location >= 3)
        return;
    // Later calls do not look at the whole list again. The stored indices refer to the holder's
    // lists as they were on the first call, so the same unchanged holder must be passed each time.
    if (table.decided[location]) {
        for (const CustomAttributeTable::Resample& r : table.resampled[location])
            WithValue(holder, location, r.index, t, [&](auto as, const auto& value) {
                // The value type of an entry is fixed when it is listed, so WithValue selects the
                // same property type that created this property and the wrapping fits.
                typename decltype(as)::type prop(r.property.getPtr(), kWrapExisting);
                prop.set(value);
            });
        return;
    }
    INode* node = holder.Node();
    for (int i = 0; i < holder.Count(location); ++i) {
        const CustomAttributeEntry& e = holder.List(location)[static_cast<size_t>(i)];
        const std::string name = e.name.ToUTF8();
        const std::string key = prefix + name;
        MetaData md;
        // The parameter type is stored as decimal text, so 20 becomes "20".
        md.set("zarn_a_uihint", std::to_string(e.paramType));
        if (location == kModifierLocation)
            md.set("zarn_modifier_attribute", "true");
        // Settled once, at the first sample; an attribute judged constant here gets no further
        // samples.
        const bool animated = holder.IsAnimated(location, i);
        WithValue(holder, location, i, t, [&](auto as, const auto& value) {
            const OScalarProperty later =
                WriteTyped<typename decltype(as)::type>(target, name, key, md, animated, value, table, node);
            // Keeps the handle with the index, so later samples skip the lookups by name and key.
            if (later.valid())
                table.resampled[location].push_back({i, later});
        });
    }
    // Set even when the list is empty, so an empty location costs nothing on later calls. It comes
    // after the loop, so an exception on the way leaves the location undecided.
    table.decided[location] = true;
}

namespace {

// Walks the node on the first call and afterwards returns the stored holder without looking at
// node again. A table must therefore serve a single node.
const CustomAttributeHolder& HolderOf(CustomAttributeTable& table, INode* node) {
    if (!table.holder) {
        table.holder.emplace();
        table.holder->SetNode(node);
    }
    return *table.holder;
}

} // namespace

void WriteTransformCustomAttributes(OCompoundProperty target, INode* node, TimeValue t,
                                    CustomAttributeTable& table) {
    // Tested before HolderOf, so the scene is not walked when the option is off or there is
    // nowhere to write.
    if (!GetExportOptions().ExportCustomAttributes || !target.valid())
        return;
    const CustomAttributeHolder& holder = HolderOf(table, node);
    // Both lists go into the same target, with transform attributes first. The prefixes keep their
    // keys apart in the table, and the modifier ones also carry a metadata mark.
    WriteCustomAttributes(holder, kXformLocation, "XFORM:", target, t, table);
    WriteCustomAttributes(holder, kModifierLocation, "MODIF:", target, t, table);
}

void WriteShapeCustomAttributes(OCompoundProperty target, INode* node, TimeValue t,
                                CustomAttributeTable& table) {
    if (!GetExportOptions().ExportCustomAttributes || !target.valid())
        return;
    // Shares the holder with the transform writer if both are given the same table, in which case
    // the stack is walked once for both.
    WriteCustomAttributes(HolderOf(table, node), kGeomLocation, "GEOM:", target, t, table);
}

} // namespace cachewrite
