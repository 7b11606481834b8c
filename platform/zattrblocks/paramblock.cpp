#include "platform/zattrblocks/paramblock.h"

#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/animate.h"

#include <algorithm>
#include <cmath>

namespace {

enum class Kind { Float, Int, String, Held, Watched, None };

Kind KindOf(ParamType2 type) {
    switch (BaseType(type)) {
    case TYPE_FLOAT:
    case TYPE_ANGLE:
    case TYPE_PCNT_FRAC:
    case TYPE_WORLD:
    case 11: // colour channel
        return Kind::Float;
    case TYPE_INT:
    case TYPE_BOOL:
    case TYPE_TIMEVALUE:
    case 13: // radio button index
    case TYPE_INDEX:
    case TYPE_ENUM:
    case TYPE_bool:
    case TYPE_DWORD:
        return Kind::Int;
    case TYPE_STRING:
    case TYPE_FILENAME:
        return Kind::String;
    case TYPE_MTL:
    case TYPE_TEXMAP:
    case TYPE_REFTARG:
    case TYPE_PBLOCK2:
        return Kind::Held;
    case TYPE_INODE:
        return Kind::Watched;
    default:
        return Kind::None;
    }
}

PB2Value ZeroOf(Kind kind) {
    switch (kind) {
    case Kind::Float:
        return 0.0f;
    case Kind::Int:
        return 0;
    case Kind::String:
        return WStr();
    case Kind::Watched:
        return RefWatch<ReferenceTarget>();
    case Kind::Held:
    case Kind::None:
        break;
    }
    return RefHolder<ReferenceTarget>();
}

// Converts a value to the stored kind of a parameter: numbers convert, other kinds must match.
std::optional<PB2Value> ToKind(const PB2Value& v, Kind kind) {
    switch (kind) {
    case Kind::Float:
        if (const float* f = std::get_if<float>(&v))
            return *f;
        if (const int* i = std::get_if<int>(&v))
            return static_cast<float>(*i);
        return std::nullopt;
    case Kind::Int:
        if (const int* i = std::get_if<int>(&v))
            return *i;
        if (const float* f = std::get_if<float>(&v); f && std::isfinite(*f))
            return static_cast<int>(std::lround(*f));
        return std::nullopt;
    case Kind::String:
        if (std::holds_alternative<WStr>(v))
            return v;
        return std::nullopt;
    case Kind::Held:
        if (const auto* r = std::get_if<RefHolder<ReferenceTarget>>(&v))
            return *r;
        return std::nullopt;
    case Kind::Watched:
        if (std::holds_alternative<RefWatch<ReferenceTarget>>(v))
            return v;
        return std::nullopt;
    case Kind::None:
        break;
    }
    return std::nullopt;
}

PB2Value Clamp(PB2Value v, const ParamDef& def) {
    if (!def.range_low || !def.range_high)
        return v;
    if (float* f = std::get_if<float>(&v))
        *f = std::clamp(*f, *def.range_low, *def.range_high);
    else if (int* i = std::get_if<int>(&v))
        *i = static_cast<int>(std::clamp(static_cast<float>(*i), *def.range_low, *def.range_high));
    return v;
}

} // namespace

PB2Value TrackTraits<PB2Value>::Interpolate(const PB2Value& a, const PB2Value& b, double u) {
    const float* fa = std::get_if<float>(&a);
    const float* fb = std::get_if<float>(&b);
    if (fa && fb)
        return static_cast<float>(*fa + (*fb - *fa) * u);
    const int* ia = std::get_if<int>(&a);
    const int* ib = std::get_if<int>(&b);
    if (ia && ib)
        return static_cast<int>(std::lround(*ia + (*ib - *ia) * u));
    return a;
}

ParamDef::ParamDef(ParamID id, const MCHAR* internalName, ParamType2 type, int flags)
    : ID(id), int_name(internalName ? internalName : u""), type(type), flags(flags) {}

ParamDef& ParamDef::Default(float v) {
    def = PB2Value(v);
    return *this;
}
ParamDef& ParamDef::Default(int v) {
    def = PB2Value(v);
    return *this;
}
ParamDef& ParamDef::Default(const MCHAR* v) {
    def = PB2Value(WStr(v ? v : u""));
    return *this;
}
ParamDef& ParamDef::Range(float low, float high) {
    range_low = low;
    range_high = high;
    return *this;
}
ParamDef& ParamDef::Range(int low, int high) {
    return Range(static_cast<float>(low), static_cast<float>(high));
}
ParamDef& ParamDef::TableSize(int n) {
    tab_size = std::max(0, n);
    return *this;
}
ParamDef& ParamDef::LocalName(int resourceId) {
    local_name = resourceId;
    return *this;
}

PB2Value ParamDef::DefaultValue() const {
    const Kind kind = KindOf(type);
    if (def) {
        if (auto converted = ToKind(*def, kind))
            return Clamp(*converted, *this);
    }
    return ZeroOf(kind);
}

ParamBlockDesc2::ParamBlockDesc2(BlockID id, const MCHAR* internalName, int localName, ClassDesc2* owner,
                                 unsigned short flags, int refNumber, std::vector<ParamDef> params)
    : ID(id), int_name(internalName ? internalName : u""), local_name(localName), cd(owner), flags(flags),
      ref_no(refNumber), paramdefs(std::move(params)) {
    if (cd)
        cd->AddParamBlockDesc(id, this);
}

int ParamBlockDesc2::NameToIndex(const MCHAR* name) const {
    if (!name)
        return -1;
    for (size_t i = 0; i < paramdefs.size(); ++i) {
        if (ZarnSDK::Util::EqualsNoCase(paramdefs[i].int_name.str(), name))
            return static_cast<int>(i);
    }
    return -1;
}

int ParamBlockDesc2::IDtoIndex(ParamID id) const {
    for (size_t i = 0; i < paramdefs.size(); ++i) {
        if (paramdefs[i].ID == id)
            return static_cast<int>(i);
    }
    return -1;
}

ParamID ParamBlockDesc2::IndextoID(int index) const {
    return (index >= 0 && index < Count()) ? paramdefs[static_cast<size_t>(index)].ID : ParamID(-1);
}

const ParamDef* ParamBlockDesc2::GetParamDef(ParamID id) const {
    const int i = IDtoIndex(id);
    return i < 0 ? nullptr : &paramdefs[static_cast<size_t>(i)];
}

ParamDef* ParamBlockDesc2::GetParamDef(ParamID id) {
    const int i = IDtoIndex(id);
    return i < 0 ? nullptr : &paramdefs[static_cast<size_t>(i)];
}

void ClassDesc2::MakeAutoParamBlocks(ReferenceMaker* owner) {
    if (!owner)
        return;
    for (int i = 0; i < NumParamBlockDescs(); ++i) {
        ParamBlockDesc2* desc = GetParamBlockDesc(i);
        if (desc->flags & P_AUTO_CONSTRUCT)
            owner->SetReference(desc->ref_no, CreateParameterBlock2(desc, owner));
    }
}

IParamBlock2* CreateParameterBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner) {
    return desc ? new IParamBlock2(desc, owner) : nullptr;
}

IParamBlock2::IParamBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner) : desc_(desc), owner_(owner) {
    for (const auto& def : desc_->paramdefs) {
        Param p;
        p.def = &def;
        const int count = def.IsTable() ? def.tab_size : 1;
        p.slots.assign(static_cast<size_t>(count), Track<PB2Value>(def.DefaultValue()));
        params_.push_back(std::move(p));
    }
}

ReferenceTarget* IParamBlock2::Clone() {
    auto* copy = new IParamBlock2(desc_, owner_);
    copy->Assign(*this);
    return copy;
}

void IParamBlock2::Assign(const IParamBlock2& other) {
    if (other.desc_ == desc_)
        params_ = other.params_;
}

ParamType2 IParamBlock2::GetParameterType(ParamID id) const {
    const ParamDef* def = desc_->GetParamDef(id);
    return def ? def->type : TYPE_VOID;
}

const IParamBlock2::Param* IParamBlock2::Find(ParamID id, int tabIndex) const {
    const int i = desc_->IDtoIndex(id);
    if (i < 0)
        return nullptr;
    const Param& p = params_[static_cast<size_t>(i)];
    return (tabIndex >= 0 && tabIndex < static_cast<int>(p.slots.size())) ? &p : nullptr;
}

IParamBlock2::Param* IParamBlock2::Find(ParamID id, int tabIndex) {
    return const_cast<Param*>(static_cast<const IParamBlock2*>(this)->Find(id, tabIndex));
}

std::optional<PB2Value> IParamBlock2::Read(ParamID id, TimeValue t, Interval& valid, int tabIndex) const {
    const Param* p = Find(id, tabIndex);
    if (!p)
        return std::nullopt;
    return p->slots[static_cast<size_t>(tabIndex)].Get(t, &valid);
}

Interval IParamBlock2::GetValidity(ParamID id, TimeValue t, int tabIndex) const {
    const Param* p = Find(id, tabIndex);
    return p ? p->slots[static_cast<size_t>(tabIndex)].Validity(t) : NEVER;
}

BOOL IParamBlock2::Write(ParamID id, TimeValue t, PB2Value v, int tabIndex) {
    Param* p = Find(id, tabIndex);
    if (!p)
        return FALSE;
    const Kind kind = KindOf(p->def->type);
    auto converted = ToKind(v, kind);
    if (!converted)
        return FALSE;
    if (const float* f = std::get_if<float>(&*converted); f && !std::isfinite(*f))
        return FALSE;
    PB2Value stored = Clamp(std::move(*converted), *p->def);
    const bool keyable = kind == Kind::Float || kind == Kind::Int;
    p->slots[static_cast<size_t>(tabIndex)].Set(t, std::move(stored),
                                                keyable && p->def->IsAnimatable() && Animating());
    return TRUE;
}

BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, float& v, Interval& valid, int tabIndex) const {
    const auto value = Read(id, t, valid, tabIndex);
    if (!value)
        return FALSE;
    const auto f = ToKind(*value, Kind::Float);
    if (!f)
        return FALSE;
    v = std::get<float>(*f);
    return TRUE;
}

BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, int& v, Interval& valid, int tabIndex) const {
    const auto value = Read(id, t, valid, tabIndex);
    if (!value)
        return FALSE;
    const auto i = ToKind(*value, Kind::Int);
    if (!i)
        return FALSE;
    v = std::get<int>(*i);
    return TRUE;
}

BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, WStr& v, Interval& valid, int tabIndex) const {
    const auto value = Read(id, t, valid, tabIndex);
    if (!value || !std::holds_alternative<WStr>(*value))
        return FALSE;
    v = std::get<WStr>(*value);
    return TRUE;
}

BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, ReferenceTarget*& v, Interval& valid,
                            int tabIndex) const {
    const auto value = Read(id, t, valid, tabIndex);
    if (!value)
        return FALSE;
    if (const auto* held = std::get_if<RefHolder<ReferenceTarget>>(&*value)) {
        v = held->get();
        return TRUE;
    }
    if (const auto* watched = std::get_if<RefWatch<ReferenceTarget>>(&*value)) {
        v = watched->get();
        return TRUE;
    }
    return FALSE;
}

BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, float v, int tabIndex) {
    return Write(id, t, v, tabIndex);
}
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, int v, int tabIndex) {
    return Write(id, t, v, tabIndex);
}
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, const MCHAR* v, int tabIndex) {
    return Write(id, t, WStr(v ? v : u""), tabIndex);
}
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, ReferenceTarget* v, int tabIndex) {
    // A watched target must never pass through a holder: letting go of a new target would delete it.
    const ParamDef* def = desc_->GetParamDef(id);
    if (def && KindOf(def->type) == Kind::Watched)
        return Write(id, t, RefWatch<ReferenceTarget>(v), tabIndex);
    return Write(id, t, RefHolder<ReferenceTarget>(v), tabIndex);
}

float IParamBlock2::GetFloat(ParamID id, TimeValue t, int tabIndex) const {
    float v = 0.0f;
    Interval valid = FOREVER;
    GetValue(id, t, v, valid, tabIndex);
    return v;
}

int IParamBlock2::GetInt(ParamID id, TimeValue t, int tabIndex) const {
    int v = 0;
    Interval valid = FOREVER;
    GetValue(id, t, v, valid, tabIndex);
    return v;
}

WStr IParamBlock2::GetStr(ParamID id, TimeValue t, int tabIndex) const {
    WStr v;
    Interval valid = FOREVER;
    GetValue(id, t, v, valid, tabIndex);
    return v;
}

int IParamBlock2::Count(ParamID id) const {
    const int i = desc_->IDtoIndex(id);
    return i < 0 ? 0 : static_cast<int>(params_[static_cast<size_t>(i)].slots.size());
}

BOOL IParamBlock2::SetCount(ParamID id, int n) {
    const int i = desc_->IDtoIndex(id);
    if (i < 0 || n < 0)
        return FALSE;
    Param& p = params_[static_cast<size_t>(i)];
    if (!p.def->IsTable())
        return FALSE;
    p.slots.resize(static_cast<size_t>(n), Track<PB2Value>(p.def->DefaultValue()));
    return TRUE;
}

int IParamBlock2::Append(ParamID id) {
    const int n = Count(id);
    return SetCount(id, n + 1) ? n : -1;
}

BOOL IParamBlock2::Delete(ParamID id, int start, int num) {
    const int i = desc_->IDtoIndex(id);
    if (i < 0 || start < 0 || num < 0)
        return FALSE;
    Param& p = params_[static_cast<size_t>(i)];
    if (!p.def->IsTable() || start + num > static_cast<int>(p.slots.size()))
        return FALSE;
    p.slots.erase(p.slots.begin() + start, p.slots.begin() + start + num);
    return TRUE;
}

int IParamBlock2::GetKeyCount(ParamID id, int tabIndex) const {
    const Param* p = Find(id, tabIndex);
    return p ? p->slots[static_cast<size_t>(tabIndex)].NumKeys() : 0;
}

TimeValue IParamBlock2::GetKeyTime(ParamID id, int key, int tabIndex) const {
    const Param* p = Find(id, tabIndex);
    return p ? p->slots[static_cast<size_t>(tabIndex)].KeyTime(key) : TIME_NegInfinity;
}
