/*
 * Stores the typed parameters of an object as described by a descriptor, with defaults, ranges,
 * animation, undo and change notices. A block keeps one list of slots per parameter, in the
 * descriptor's order. Setters meet in Write, which converts, checks, records undo, stores and
 * notifies; most getters go through Read and convert on the way out. Parameters that refer to
 * other objects also need Relisten after a change, so that the block hears exactly the targets its
 * slots name.
 */
#include "platform/zattrblocks/paramblock.h"

#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/animate.h"
#include "platform/zkernel/dependents.h"
#include "platform/zkernel/hold.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/rollupflags.h"
#include "platform/zkernel/mtl.h"
#include "platform/zresources/resources.h"

#include <algorithm>
#include <cmath>

namespace {

// Groups the many parameter types by how their value is stored. Held values own their target,
// while Watched ones merely follow it.
enum class Kind { Float, Int, Point3, Point4, Point2, Matrix, String, Held, Watched, None };

// Conversion, defaults and reference handling all depend on this mapping. A type missing here
// becomes None, and ToKind then refuses its values.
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
    case TYPE_INT64:
        return Kind::Int;
    case TYPE_RGBA:
    case TYPE_POINT3:
    case 10: // HSV colour
        return Kind::Point3;
    case TYPE_POINT4:
    case TYPE_FRGBA:
        return Kind::Point4;
    case TYPE_POINT2:
        return Kind::Point2;
    case TYPE_MATRIX3:
        return Kind::Matrix;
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

// The alternative returned fixes what a slot contains from the start. Held and None both give an
// empty holder.
PB2Value ZeroOf(Kind kind) {
    switch (kind) {
    case Kind::Float:
        return 0.0f;
    case Kind::Int:
        return 0;
    case Kind::Point3:
        return Point3();
    case Kind::Point4:
        return Point4();
    case Kind::Point2:
        return Point2();
    case Kind::Matrix:
        return Matrix3();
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
    // An empty result means refusal, and callers report it as FALSE.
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
        // NaN and infinity have no integer to round to, so they are refused. Halves round away
        // from zero: 2.5 gives 3 and -2.5 gives -3.
        if (const float* f = std::get_if<float>(&v); f && std::isfinite(*f))
            return static_cast<int>(std::lround(*f));
        return std::nullopt;
    case Kind::Point3:
        if (const Point3* p = std::get_if<Point3>(&v))
            return *p;
        // The fourth component is dropped.
        if (const Point4* p = std::get_if<Point4>(&v))
            return Point3(p->x, p->y, p->z);
        return std::nullopt;
    case Kind::Point4:
        if (const Point4* p = std::get_if<Point4>(&v))
            return *p;
        if (const Point3* p = std::get_if<Point3>(&v))
            return Point4(*p, 1.0f); // a colour read with alpha is opaque
        return std::nullopt;
    case Kind::Point2:
        if (std::holds_alternative<Point2>(v))
            return v;
        return std::nullopt;
    case Kind::Matrix:
        if (std::holds_alternative<Matrix3>(v))
            return v;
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

bool Finite(const PB2Value& v) {
    const auto all = [](std::initializer_list<float> fs) {
        for (float f : fs) {
            if (!std::isfinite(f))
                return false;
        }
        return true;
    };
    if (const float* f = std::get_if<float>(&v))
        return std::isfinite(*f);
    if (const Point3* p = std::get_if<Point3>(&v))
        return all({p->x, p->y, p->z});
    if (const Point4* p = std::get_if<Point4>(&v))
        return all({p->x, p->y, p->z, p->w});
    if (const Point2* p = std::get_if<Point2>(&v))
        return all({p->x, p->y});
    // A matrix has four rows of three, the last being the translation.
    if (const Matrix3* m = std::get_if<Matrix3>(&v)) {
        for (int r = 0; r < 4; ++r) {
            if (!all({(*m)[r].x, (*m)[r].y, (*m)[r].z}))
                return false;
        }
    }
    // Integers, strings and references have no non-finite form and pass.
    return true;
}

PB2Value Clamp(PB2Value v, const ParamDef& def) {
    // A range counts once both ends are set, and it applies to single numbers; points, matrices
    // and strings go through unchanged.
    if (!def.range_low || !def.range_high)
        return v;
    if (float* f = std::get_if<float>(&v))
        *f = std::clamp(*f, *def.range_low, *def.range_high);
    else if (int* i = std::get_if<int>(&v))
        *i = static_cast<int>(std::clamp(static_cast<float>(*i), *def.range_low, *def.range_high));
    return v;
}

} // namespace

// Blends two key values, where u is 0 at a and 1 at b. Both must be of the same alternative.
PB2Value TrackTraits<PB2Value>::Interpolate(const PB2Value& a, const PB2Value& b, double u) {
    const float* fa = std::get_if<float>(&a);
    const float* fb = std::get_if<float>(&b);
    if (fa && fb)
        return static_cast<float>(*fa + (*fb - *fa) * u);
    const int* ia = std::get_if<int>(&a);
    const int* ib = std::get_if<int>(&b);
    // Rounds instead of truncating: from 10 to 20 at u = 0.25 gives 12.5 and so 13.
    if (ia && ib)
        return static_cast<int>(std::lround(*ia + (*ib - *ia) * u));
    const float f = static_cast<float>(u);
    if (const Point3* pa = std::get_if<Point3>(&a); pa && std::holds_alternative<Point3>(b))
        return *pa + (std::get<Point3>(b) - *pa) * f;
    if (const Point4* pa = std::get_if<Point4>(&a); pa && std::holds_alternative<Point4>(b)) {
        const Point4& pb = std::get<Point4>(b);
        return Point4(pa->x + (pb.x - pa->x) * f, pa->y + (pb.y - pa->y) * f, pa->z + (pb.z - pa->z) * f,
                      pa->w + (pb.w - pa->w) * f);
    }
    if (const Point2* pa = std::get_if<Point2>(&a); pa && std::holds_alternative<Point2>(b)) {
        const Point2& pb = std::get<Point2>(b);
        return Point2(pa->x + (pb.x - pa->x) * f, pa->y + (pb.y - pa->y) * f);
    }
    // Strings, matrices, references and mixed pairs cannot be blended here, so the earlier value
    // holds.
    return a;
}

PBAccessor::~PBAccessor() = default;

// The state of one parameter before and after a change, for undo and redo.
class ParamRestore : public RestoreObj {
public:
    ParamRestore(IParamBlock2* block, ParamID id, std::vector<Track<PB2Value>> before)
        : block_(block), id_(id), before_(std::move(before)) {}
    void Restore(int) override {
        if (IParamBlock2* block = Block()) {
            // This object is made before the change, so the new state can first be captured when
            // undo runs. Later undos keep that capture.
            if (!after_)
                after_ = block->FindParam(id_)->slots;
            Put(*block, before_);
        }
    }
    void Redo() override {
        // Without an earlier Restore there is no captured state, and redo does nothing.
        if (IParamBlock2* block = Block(); block && after_)
            Put(*block, *after_);
    }
    WStr Description() override { return WStr(u"Parameter"); }

private:
    IParamBlock2* Block() const {
        auto* block = static_cast<IParamBlock2*>(block_.get());
        // The watch empties when the block is deleted, and the undo entry then has no effect. The
        // cast holds because the constructor accepts nothing but an IParamBlock2.
        return block && block->FindParam(id_) ? block : nullptr;
    }
    void Put(IParamBlock2& block, const std::vector<Track<PB2Value>>& slots) {
        // All slots are replaced together, so a changed table size is undone as well. Accessors
        // and validators are not called.
        block.FindParam(id_)->slots = slots;
        block.Changed(id_, -1);
    }
    // Watched and not held, so an undo entry does not keep a deleted block alive.
    RefWatch<ReferenceTarget> block_;
    ParamID id_;
    std::vector<Track<PB2Value>> before_;
    std::optional<std::vector<Track<PB2Value>>> after_;
};

ParamDef::ParamDef(ParamID id, const MCHAR* internalName, ParamType2 type, int flags)
    : ID(id), int_name(internalName ? internalName : u""), type(type), flags(flags) {}

ParamDef& ParamDef::Default(float v) {
    SetDefaults(PB2Value(v));
    return *this;
}
ParamDef& ParamDef::Default(int v) {
    SetDefaults(PB2Value(v));
    return *this;
}
ParamDef& ParamDef::Default(const MCHAR* v) {
    SetDefaults(PB2Value(WStr(v ? v : u"")));
    return *this;
}
ParamDef& ParamDef::Default(const Point3& v) {
    SetDefaults(PB2Value(v));
    return *this;
}
ParamDef& ParamDef::Default(const Point4& v) {
    SetDefaults(PB2Value(v));
    return *this;
}
ParamDef& ParamDef::Default(const Point2& v) {
    SetDefaults(PB2Value(v));
    return *this;
}
ParamDef& ParamDef::Default(const Matrix3& v) {
    SetDefaults(PB2Value(v));
    return *this;
}
// All three copies start out equal. DefaultValue prefers cur_def, so a later change to it affects
// new blocks and new table entries.
void ParamDef::SetDefaults(const PB2Value& v) {
    def = v;
    ms_def = v;
    cur_def = v;
}

ParamDef& ParamDef::Dim(ParamDimension* dimension) {
    dim = dimension;
    return *this;
}

ParamDef& ParamDef::Controls(int mapId, std::vector<int> controlIds) {
    map_id = mapId;
    ctrl_ids = std::move(controlIds);
    return *this;
}

ParamDef& ParamDef::Range(float low, float high) {
    range_low = low;
    range_high = high;
    return *this;
}
// Integer limits are kept as floats, and Clamp converts an integer value to compare it with them.
ParamDef& ParamDef::Range(int low, int high) {
    return Range(static_cast<float>(low), static_cast<float>(high));
}
ParamDef& ParamDef::TableSize(int n) {
    // A negative size becomes an empty table.
    tab_size = std::max(0, n);
    return *this;
}
ParamDef& ParamDef::LocalName(int resourceId) {
    local_name = resourceId;
    return *this;
}

// This text takes precedence over a resource id when GetLocalName chooses a name.
ParamDef& ParamDef::LocalName(const MCHAR* text) {
    local_text = WStr(text ? text : u"");
    return *this;
}

ParamDef& ParamDef::Accessor(PBAccessor* hooks) {
    accessor = hooks;
    return *this;
}

ParamDef& ParamDef::NameTag(const MCHAR* text) {
    name_tag = WStr(text ? text : u"");
    return *this;
}

PBValidator::~PBValidator() = default;

ParamDef& ParamDef::Validator(PBValidator* check) {
    validator = check;
    return *this;
}

PB2Value ParamDef::DefaultValue() const {
    const Kind kind = KindOf(type);
    // The default goes through the same conversion and range as a written value: Default(1) on a
    // float parameter yields 1.0f. One that does not convert falls back to the zero of its kind.
    if (const auto& current = cur_def ? cur_def : def) {
        if (auto converted = ToKind(*current, kind))
            return Clamp(*converted, *this);
    }
    return ZeroOf(kind);
}

ParamBlockDesc2::ParamBlockDesc2(BlockID id, const MCHAR* internalName, int localName, ClassDesc2* owner,
                                 unsigned short flags, int refNumber, std::vector<ParamDef> params)
    : ID(id), int_name(internalName ? internalName : u""), local_name(localName), cd(owner), flags(flags),
      ref_no(refNumber), paramdefs(std::move(params)) {
    // Registers its own address with the class, so the descriptor must stay where it is while the
    // class uses it.
    if (cd)
        cd->AddParamBlockDesc(id, this);
}

// Letter case is ignored, and the first match wins if two names differ in case alone.
int ParamBlockDesc2::NameToIndex(const MCHAR* name) const {
    if (!name)
        return -1;
    for (size_t i = 0; i < paramdefs.size(); ++i) {
        if (ZarnSDK::Util::EqualsNoCase(paramdefs[i].int_name.str(), name))
            return static_cast<int>(i);
    }
    return -1;
}

// The index also addresses the block's params_, which is built in the same order. This is a linear
// search, and the first of two equal ids wins.
int ParamBlockDesc2::IDtoIndex(ParamID id) const {
    for (size_t i = 0; i < paramdefs.size(); ++i) {
        if (paramdefs[i].ID == id)
            return static_cast<int>(i);
    }
    return -1;
}

ParamID ParamBlockDesc2::IndextoID(int index) const {
    // An index outside the list gives ParamID(-1) instead of reading past the end.
    return (index >= 0 && index < Count()) ? paramdefs[static_cast<size_t>(index)].ID : ParamID(-1);
}

const ParamDef* ParamBlockDesc2::GetParamDef(ParamID id) const {
    const int i = IDtoIndex(id);
    // The pointer leads into paramdefs, so adding to or removing from that list can invalidate it.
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
        // Blocks without the flag are left for the object to make. The new block goes in at the
        // reference number its descriptor names.
        if (desc->flags & P_AUTO_CONSTRUCT)
            owner->ReplaceReference(desc->ref_no, CreateParameterBlock2(desc, owner));
    }
}

// Shows one page for each map of each descriptor whose block the object has, and returns how many
// were shown. A map for which the class makes no widget is skipped.
int MakeQtRollups(ClassDesc2& cd, ReferenceMaker& obj, const QtRollupSink& show) {
    int made = 0;
    for (int i = 0; i < cd.NumParamBlockDescs(); ++i) {
        ParamBlockDesc2* desc = cd.GetParamBlockDesc(i);
        IParamBlock2* block = obj.GetParamBlockByID(desc->ID);
        if (!block)
            continue;
        for (int map : desc->qt_maps) {
            // Title, flags and category start afresh for every map, so changes for one page do not
            // carry over to the next.
            WStr title = desc->int_name;
            int flags = 0;
            int category = ROLLUP_CAT_STANDARD;
            if (QWidget* widget = cd.CreateQtWidget(obj, *block, map, title, flags, category)) {
                show(block, map, widget, title, flags, category);
                ++made;
            }
        }
    }
    return made;
}

void ClassDesc2::BeginEditParams(Interface*, ReferenceMaker* obj, ULONG, Animatable*) {
    ZarnSDK::QtRollupHost* host = ZarnSDK::QtRollupHost::Get();
    // Without a host there is no place to show pages, so editing starts without any.
    if (!obj || !host)
        return;
    MakeQtRollups(*this, *obj, [&](IParamBlock2* block, int map, QWidget* widget, const WStr& title, int flags,
                                   int category) { host->AddParamRollup(obj, block, map, widget, title, flags, category); });
}

void ClassDesc2::EndEditParams(Interface*, ReferenceMaker* obj, ULONG, Animatable*) {
    // Pages are removed by the object they were added for, so obj must be the one given to
    // BeginEditParams.
    if (ZarnSDK::QtRollupHost* host = ZarnSDK::QtRollupHost::Get(); host && obj)
        host->DeleteParamRollups(obj);
}

IParamBlock2* CreateParameterBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner) {
    return desc ? new IParamBlock2(desc, owner) : nullptr;
}

IParamBlock2::IParamBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner) : desc_(desc), owner_(owner) {
    for (const auto& def : desc_->paramdefs) {
        Param p;
        // The block keeps the address of the definition, so the descriptor's list must not grow or
        // shrink while a block made from it exists.
        p.def = &def;
        // A plain parameter has exactly one slot, at index 0, so both sorts can share the indexing
        // code.
        const int count = def.IsTable() ? def.tab_size : 1;
        p.slots.assign(static_cast<size_t>(count), Track<PB2Value>(def.DefaultValue()));
        params_.push_back(std::move(p));
    }
}

IParamBlock2::~IParamBlock2() {
    // A target named by two slots appears twice in the list and is let go twice, matching the
    // ListenTo calls.
    for (ReferenceTarget* target : held_)
        StopListening(target);
}

// The copy refers to the same targets as this block; the overload with a directory copies the held
// ones too.
ReferenceTarget* IParamBlock2::Clone() {
    auto* copy = new IParamBlock2(desc_, owner_);
    copy->Assign(*this);
    return copy;
}

ReferenceTarget* IParamBlock2::Clone(RemapDir& remap) {
    auto* copy = new IParamBlock2(desc_, owner_);
    // The entry is made before the contents are copied, so a held object that leads back to this
    // block finds the copy.
    remap.AddEntry(this, copy);
    copy->params_ = params_;
    // What the block holds is copied with it (the directory copies each object once, so shared parts
    // stay shared among the copies); watched nodes are not, and a target that cannot be copied is shared.
    for (Param& p : copy->params_) {
        if (KindOf(p.def->type) != Kind::Held)
            continue;
        for (auto& slot : p.slots) {
            // Time 0 is enough because Write never sets keys on references, so a slot has one
            // target for all times.
            const PB2Value v = slot.Get(0);
            if (const auto* held = std::get_if<RefHolder<ReferenceTarget>>(&v); held && held->get())
                if (ReferenceTarget* c = remap.CloneRef(held->get()))
                    slot.Set(0, RefHolder<ReferenceTarget>(c), false);
        }
    }
    // The slots were replaced directly, so the new targets are not heard until this call.
    copy->Relisten();
    return copy;
}

void IParamBlock2::Assign(const IParamBlock2& other) {
    // Parameters are matched by position and point at the descriptor's definitions, so a block
    // with another descriptor is ignored. This makes no undo entry and sends no notice.
    if (other.desc_ == desc_) {
        params_ = other.params_;
        Relisten();
    }
}

IParamBlock2::Param* IParamBlock2::FindParam(ParamID id) {
    const int i = desc_->IDtoIndex(id);
    // The pointer leads into params_, whose size is fixed once the constructor is done.
    return i < 0 ? nullptr : &params_[static_cast<size_t>(i)];
}

// Must run before the slots change, since it copies their present state for undo. The counter
// moves here and again in Changed, so a count read in between no longer matches when the change is
// finished.
void IParamBlock2::Hold(ParamID id) {
    changes_.fetch_add(1, std::memory_order_acq_rel);
    Param* p = FindParam(id);
    if (p && theHold.Holding())
        theHold.Put(new ParamRestore(this, id, p->slots));
}

namespace {

// The target a value refers to, held or watched; null for none.
ReferenceTarget* Referred(const PB2Value& v) {
    // The pointer returned is not owned; the value's holder or watch keeps its own hold on the
    // target.
    if (const auto* r = std::get_if<RefHolder<ReferenceTarget>>(&v))
        return r->get();
    if (const auto* w = std::get_if<RefWatch<ReferenceTarget>>(&v))
        return w->get();
    return nullptr;
}

bool Refers(ParamType2 type) {
    const Kind kind = KindOf(type);
    return kind == Kind::Held || kind == Kind::Watched;
}

} // namespace

// Brings the set of heard targets in line with the slots. Repeats count: going from A, A, B to A,
// B, C starts listening to C and lets go of A once, so A is still heard for its remaining slot.
void IParamBlock2::Relisten() {
    std::vector<ReferenceTarget*> held;
    for (const Param& p : params_) {
        if (!Refers(p.def->type))
            continue;
        for (const auto& slot : p.slots) {
            if (ReferenceTarget* r = Referred(slot.Get(0)))
                held.push_back(r);
        }
    }
    changes_.fetch_add(1, std::memory_order_acq_rel);
    // Only what changed is heard anew or no more: a table of thousands of targets changes one at a time.
    std::vector<ReferenceTarget*> now = held;
    std::vector<ReferenceTarget*> before = held_;
    // set_difference needs sorted input. Copies are sorted, so held_ keeps the order of the slots.
    std::sort(now.begin(), now.end());
    std::sort(before.begin(), before.end());
    std::vector<ReferenceTarget*> added, gone;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(added));
    std::set_difference(before.begin(), before.end(), now.begin(), now.end(), std::back_inserter(gone));
    // New targets are taken on before old ones are let go.
    for (ReferenceTarget* target : added)
        ListenTo(target);
    for (ReferenceTarget* target : gone)
        StopListening(target);
    held_ = std::move(held);
}

void IParamBlock2::Changed(ParamID id, int tabIndex) {
    // Number and string parameters skip the walk over all slots.
    if (const Param* p = FindParam(id); p && Refers(p->def->type))
        Relisten();
    // Stored before the notice goes out, so a listener that asks which parameter changed gets this
    // one. An index of -1 stands for the whole parameter.
    lastId_ = id;
    lastIndex_ = tabIndex;
    changes_.fetch_add(1, std::memory_order_acq_rel);
    // With notices switched off the counter above has still moved, so a change can be seen by
    // comparing counts.
    if (notify_)
        NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

RefResult IParamBlock2::NotifyRefChanged(const Interval&, ReferenceTarget* hTarget, PartID&, RefMessage message,
                                         BOOL) {
    // A watched node that goes is heard no more (its watch has already emptied itself).
    if (message == REFMSG_TARGET_DELETED) {
        changes_.fetch_add(1, std::memory_order_acq_rel);
        // Takes out every entry for the dying target, so neither Relisten nor the destructor
        // touches its pointer later.
        held_.erase(std::remove(held_.begin(), held_.end(), hTarget), held_.end());
        return REF_STOP;
    }
    // The loop test passes through the block to what hears it.
    if (message == REFMSG_TEST_DEPENDENCY)
        return REF_SUCCEED;
    if (message != REFMSG_CHANGE)
        return REF_STOP;
    // A change inside a target is reported as a change of the slot that names it. If several slots
    // name it, the first one found is recorded.
    for (const Param& p : params_) {
        if (!Refers(p.def->type))
            continue;
        for (size_t i = 0; i < p.slots.size(); ++i) {
            if (Referred(p.slots[i].Get(0)) == hTarget) {
                lastId_ = p.def->ID;
                lastIndex_ = static_cast<int>(i);
                return notify_ ? REF_SUCCEED : REF_STOP;
            }
        }
    }
    // No slot names the sender, so its notice goes no further.
    return REF_STOP;
}

ParamType2 IParamBlock2::GetParameterType(ParamID id) const {
    const ParamDef* def = desc_->GetParamDef(id);
    return def ? def->type : TYPE_VOID;
}

WStr IParamBlock2::GetLocalName(ParamID id, int tabIndex) const {
    const ParamDef* def = desc_->GetParamDef(id);
    if (!def)
        return WStr();
    WStr name = def->local_text;
    // The name is chosen in order: fixed text, then the resource string, then the internal name. A
    // resource id of 0 means there is none.
    if (name.isNull() && def->local_name != 0) {
        if (const MCHAR* text = ZarnSDK::ResourceManager::getString(
                static_cast<UINT>(def->local_name), desc_->cd ? desc_->cd->HInstance() : nullptr))
            name = WStr(text);
    }
    if (name.isNull())
        name = def->int_name;
    // Table entries are counted from 1 for display: index 0 of "Map" reads "Map 1". A negative
    // index gives the bare name.
    if (tabIndex >= 0 && def->IsTable())
        name = name + WStr::Format(u" %d", tabIndex + 1);
    return name;
}

// Checks the id and the table index together, so callers may index the slots without a further
// test. An unknown id and an index out of range both give null.
const IParamBlock2::Param* IParamBlock2::Find(ParamID id, int tabIndex) const {
    const int i = desc_->IDtoIndex(id);
    if (i < 0)
        return nullptr;
    const Param& p = params_[static_cast<size_t>(i)];
    return (tabIndex >= 0 && tabIndex < static_cast<int>(p.slots.size())) ? &p : nullptr;
}

IParamBlock2::Param* IParamBlock2::Find(ParamID id, int tabIndex) {
    // Shares the checks of the const version. Casting the const away is sound because this
    // overload is called on a non-const block.
    return const_cast<Param*>(static_cast<const IParamBlock2*>(this)->Find(id, tabIndex));
}

std::optional<PB2Value> IParamBlock2::Read(ParamID id, TimeValue t, Interval& valid, int tabIndex) const {
    const Param* p = Find(id, tabIndex);
    if (!p)
        return std::nullopt;
    PB2Value v = p->slots[static_cast<size_t>(tabIndex)].Get(t, &valid);
    // The accessor runs after the slot was read, so it sees the stored value and the validity
    // found so far.
    if (p->def->accessor)
        p->def->accessor->Get(v, owner_, id, tabIndex, t, valid);
    return v;
}

// Reports the slot's own validity and does not ask the accessor. An unknown parameter gives NEVER.
Interval IParamBlock2::GetValidity(ParamID id, TimeValue t, int tabIndex) const {
    const Param* p = Find(id, tabIndex);
    return p ? p->slots[static_cast<size_t>(tabIndex)].Validity(t) : NEVER;
}

// The single path by which setters store a value. For an integer parameter with range 0 to 10,
// writing 12.6 converts to 13 and is stored as 10. FALSE means nothing was stored.
BOOL IParamBlock2::Write(ParamID id, TimeValue t, PB2Value v, int tabIndex) {
    Param* p = Find(id, tabIndex);
    if (!p)
        return FALSE;
    const Kind kind = KindOf(p->def->type);
    auto converted = ToKind(v, kind);
    if (!converted)
        return FALSE;
    // Tested before the range, since NaN passes through a clamp unchanged.
    if (!Finite(*converted))
        return FALSE;
    PB2Value stored = Clamp(std::move(*converted), *p->def);
    // The validator sees the value as it would be stored, after conversion and range.
    if (p->def->validator && !p->def->validator->Validate(stored, owner_, id, tabIndex))
        return FALSE;
    // Strings, matrices and references are left out, so they are stored without a key even while
    // animating.
    const bool keyable = kind == Kind::Float || kind == Kind::Int || kind == Kind::Point3 ||
                         kind == Kind::Point4 || kind == Kind::Point2;
    // All refusals lie above this line, so a refused value leaves no undo entry and does not move
    // the counter.
    Hold(id);
    p->slots[static_cast<size_t>(tabIndex)].Set(t, stored, keyable && p->def->IsAnimatable() && Animating());
    // The accessor is told after the slot holds the value and before dependents are notified, so
    // what it updates is ready when they react.
    if (p->def->accessor)
        p->def->accessor->Set(stored, owner_, id, tabIndex, t);
    Changed(id, tabIndex);
    return TRUE;
}

// Reads a value and converts it to V. The kind travels as an int because Kind is local to this
// source file, and it must be the kind that stores a V, or std::get throws. On failure v keeps its
// former content.
template <class V>
BOOL IParamBlock2::ReadAs(ParamID id, TimeValue t, V& v, Interval& valid, int tabIndex, int kind) const {
    const auto value = Read(id, t, valid, tabIndex);
    if (!value)
        return FALSE;
    const auto converted = ToKind(*value, static_cast<Kind>(kind));
    if (!converted)
        return FALSE;
    v = std::get<V>(*converted);
    return TRUE;
}

BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, float& v, Interval& valid, int tabIndex) const {
    return ReadAs(id, t, v, valid, tabIndex, static_cast<int>(Kind::Float));
}

// A float parameter read this way is rounded as in ToKind, so 2.6 comes back as 3.
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, int& v, Interval& valid, int tabIndex) const {
    return ReadAs(id, t, v, valid, tabIndex, static_cast<int>(Kind::Int));
}

BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, Point3& v, Interval& valid, int tabIndex) const {
    return ReadAs(id, t, v, valid, tabIndex, static_cast<int>(Kind::Point3));
}

// Colours are stored as points, so this reads x, y, z as red, green and blue.
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, Color& v, Interval& valid, int tabIndex) const {
    Point3 p;
    if (!GetValue(id, t, p, valid, tabIndex))
        return FALSE;
    v = Color(p.x, p.y, p.z);
    return TRUE;
}

BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, Point4& v, Interval& valid, int tabIndex) const {
    return ReadAs(id, t, v, valid, tabIndex, static_cast<int>(Kind::Point4));
}

// A parameter stored with three components comes back with alpha 1.
BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, AColor& v, Interval& valid, int tabIndex) const {
    Point4 p;
    if (!GetValue(id, t, p, valid, tabIndex))
        return FALSE;
    v = AColor(p.x, p.y, p.z, p.w);
    return TRUE;
}

BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, Point2& v, Interval& valid, int tabIndex) const {
    return ReadAs(id, t, v, valid, tabIndex, static_cast<int>(Kind::Point2));
}

BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, Matrix3& v, Interval& valid, int tabIndex) const {
    return ReadAs(id, t, v, valid, tabIndex, static_cast<int>(Kind::Matrix));
}

BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, Mtl*& v, Interval& valid, int tabIndex) const {
    ReferenceTarget* r = nullptr;
    if (!GetValue(id, t, r, valid, tabIndex))
        return FALSE;
    v = dynamic_cast<Mtl*>(r);
    // An empty slot is a success with a null result. A target of another class is a failure, and v
    // is null then as well.
    return v || !r;
}

BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, Texmap*& v, Interval& valid, int tabIndex) const {
    ReferenceTarget* r = nullptr;
    if (!GetValue(id, t, r, valid, tabIndex))
        return FALSE;
    v = dynamic_cast<Texmap*>(r);
    return v || !r;
}

BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, INode*& v, Interval& valid, int tabIndex) const {
    ReferenceTarget* r = nullptr;
    if (!GetValue(id, t, r, valid, tabIndex))
        return FALSE;
    v = dynamic_cast<INode*>(r);
    return v || !r;
}

BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, WStr& v, Interval& valid, int tabIndex) const {
    const auto value = Read(id, t, valid, tabIndex);
    // Text is not converted from other kinds, so a number parameter fails here.
    if (!value || !std::holds_alternative<WStr>(*value))
        return FALSE;
    v = std::get<WStr>(*value);
    return TRUE;
}

BOOL IParamBlock2::GetValue(ParamID id, TimeValue t, ReferenceTarget*& v, Interval& valid,
                            int tabIndex) const {
    // A target is read in place: a copy of its holder would count the target up and down, which render
    // threads reading the same slot at once must not do.
    if (const Param* p = Find(id, tabIndex); p && !p->def->accessor) {
        // This shortcut leaves the caller's validity as it was passed in.
        if (const PB2Value* stored = p->slots[static_cast<size_t>(tabIndex)].Constant()) {
            if (const auto* held = std::get_if<RefHolder<ReferenceTarget>>(stored)) {
                v = held->get();
                return TRUE;
            }
            if (const auto* watched = std::get_if<RefWatch<ReferenceTarget>>(stored)) {
                v = watched->get();
                return TRUE;
            }
        }
    }
    // Reached when an accessor must have its say or the slot gave no constant reference. Values
    // that are not references end in FALSE.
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
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, const Point3& v, int tabIndex) {
    return Write(id, t, v, tabIndex);
}
// The colour overloads repack their components so that Write gets a kind it can store.
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, const Color& v, int tabIndex) {
    return Write(id, t, Point3(v.r, v.g, v.b), tabIndex);
}
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, const Point4& v, int tabIndex) {
    return Write(id, t, v, tabIndex);
}
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, const AColor& v, int tabIndex) {
    return Write(id, t, Point4(v.r, v.g, v.b, v.a), tabIndex);
}
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, const Point2& v, int tabIndex) {
    return Write(id, t, v, tabIndex);
}
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, const Matrix3& v, int tabIndex) {
    return Write(id, t, v, tabIndex);
}
// The cast picks the ReferenceTarget overload, where the type and loop checks are made.
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, Mtl* v, int tabIndex) {
    return SetValue(id, t, static_cast<ReferenceTarget*>(v), tabIndex);
}
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, Texmap* v, int tabIndex) {
    return SetValue(id, t, static_cast<ReferenceTarget*>(v), tabIndex);
}
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, INode* v, int tabIndex) {
    return SetValue(id, t, static_cast<ReferenceTarget*>(v), tabIndex);
}
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, const MCHAR* v, int tabIndex) {
    // A null pointer is stored as an empty string.
    return Write(id, t, WStr(v ? v : u""), tabIndex);
}
BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, ReferenceTarget* v, int tabIndex) {
    // Refused before the target passes through a holder: letting go of a new target would delete it,
    // and the caller still owns what was refused.
    const Param* p = Find(id, tabIndex);
    // A null target passes and clears the slot; what is tested here is the parameter, which must
    // be of a referring type.
    if (!p || !Refers(p->def->type))
        return FALSE;
    // A watched target is not owned, so it skips the loop test below.
    if (KindOf(p->def->type) == Kind::Watched)
        return Write(id, t, RefWatch<ReferenceTarget>(v), tabIndex);
    // A target that hears this block (through its owner) would hear itself.
    if (MakesReferenceLoop(this, v))
        return FALSE;
    return Write(id, t, RefHolder<ReferenceTarget>(v), tabIndex);
}

namespace {
// Gives the getters that return a value directly. A failed read yields the empty V, such as 0, an
// empty string or null, so callers who must tell failure from zero need GetValue. The validity is
// dropped.
template <class V, class Block>
V ReadOr(const Block& block, ParamID id, TimeValue t, int tabIndex) {
    V v{};
    Interval valid = FOREVER;
    block.GetValue(id, t, v, valid, tabIndex);
    return v;
}
} // namespace

float IParamBlock2::GetFloat(ParamID id, TimeValue t, int tabIndex) const {
    return ReadOr<float>(*this, id, t, tabIndex);
}
int IParamBlock2::GetInt(ParamID id, TimeValue t, int tabIndex) const {
    return ReadOr<int>(*this, id, t, tabIndex);
}
WStr IParamBlock2::GetStr(ParamID id, TimeValue t, int tabIndex) const {
    return ReadOr<WStr>(*this, id, t, tabIndex);
}
Point3 IParamBlock2::GetPoint3(ParamID id, TimeValue t, int tabIndex) const {
    return ReadOr<Point3>(*this, id, t, tabIndex);
}
Color IParamBlock2::GetColor(ParamID id, TimeValue t, int tabIndex) const {
    return ReadOr<Color>(*this, id, t, tabIndex);
}
Point4 IParamBlock2::GetPoint4(ParamID id, TimeValue t, int tabIndex) const {
    return ReadOr<Point4>(*this, id, t, tabIndex);
}
AColor IParamBlock2::GetAColor(ParamID id, TimeValue t, int tabIndex) const {
    return ReadOr<AColor>(*this, id, t, tabIndex);
}
Point2 IParamBlock2::GetPoint2(ParamID id, TimeValue t, int tabIndex) const {
    return ReadOr<Point2>(*this, id, t, tabIndex);
}
Matrix3 IParamBlock2::GetMatrix3(ParamID id, TimeValue t, int tabIndex) const {
    return ReadOr<Matrix3>(*this, id, t, tabIndex);
}
// Null may mean an empty slot, an unknown parameter or a target that is no material.
Mtl* IParamBlock2::GetMtl(ParamID id, TimeValue t, int tabIndex) const {
    return ReadOr<Mtl*>(*this, id, t, tabIndex);
}
Texmap* IParamBlock2::GetTexmap(ParamID id, TimeValue t, int tabIndex) const {
    return ReadOr<Texmap*>(*this, id, t, tabIndex);
}
INode* IParamBlock2::GetINode(ParamID id, TimeValue t, int tabIndex) const {
    return ReadOr<INode*>(*this, id, t, tabIndex);
}

// A parameter that is not a table counts 1, and an unknown id counts 0.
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
    // An unchanged size succeeds without an undo entry or a notice.
    if (static_cast<int>(p.slots.size()) == n)
        return TRUE;
    Hold(p.def->ID);
    // Growing adds slots with the default value at the end, and shrinking drops them from the end.
    // In a reference table the dropped targets are let go when Changed relistens.
    p.slots.resize(static_cast<size_t>(n), Track<PB2Value>(p.def->DefaultValue()));
    Changed(p.def->ID, -1);
    return TRUE;
}

BOOL IParamBlock2::Insert(ParamID id, int start, int num) {
    Param* p = FindParam(id);
    // A start equal to the size is allowed and adds at the end.
    if (!p || !p->def->IsTable() || start < 0 || num < 0 || start > static_cast<int>(p->slots.size()))
        return FALSE;
    Hold(id);
    // Later entries move up by num with their keys, so indices kept from before the call may name
    // other entries.
    p->slots.insert(p->slots.begin() + start, static_cast<size_t>(num), Track<PB2Value>(p->def->DefaultValue()));
    Changed(id, start);
    return TRUE;
}

int IParamBlock2::Append(ParamID id) {
    const int n = Count(id);
    // The old count is the index of the new entry; -1 says the parameter is unknown or not a
    // table.
    return SetCount(id, n + 1) ? n : -1;
}

BOOL IParamBlock2::Delete(ParamID id, int start, int num) {
    const int i = desc_->IDtoIndex(id);
    if (i < 0 || start < 0 || num < 0)
        return FALSE;
    Param& p = params_[static_cast<size_t>(i)];
    // The whole span must lie inside the table; it is not shortened to fit.
    if (!p.def->IsTable() || start + num > static_cast<int>(p.slots.size()))
        return FALSE;
    Hold(p.def->ID);
    // Removing 2 from index 1 of a, b, c, d leaves a, d.
    p.slots.erase(p.slots.begin() + start, p.slots.begin() + start + num);
    Changed(p.def->ID, start);
    return TRUE;
}

int IParamBlock2::GetKeyCount(ParamID id, int tabIndex) const {
    const Param* p = Find(id, tabIndex);
    // An unknown parameter and a slot without keys both give 0.
    return p ? p->slots[static_cast<size_t>(tabIndex)].NumKeys() : 0;
}

TimeValue IParamBlock2::GetKeyTime(ParamID id, int key, int tabIndex) const {
    const Param* p = Find(id, tabIndex);
    // An unknown parameter or table index gives TIME_NegInfinity; the key number itself is passed
    // on to the track.
    return p ? p->slots[static_cast<size_t>(tabIndex)].KeyTime(key) : TIME_NegInfinity;
}
