#pragma once
// Parameter blocks: a class declares its parameters once in a block descriptor (id, internal name,
// type, flags, default, range, table size); each object holds a block with the current values.
//
// Animatable parameters hold either one value or keys; a value read at a time interpolates between keys
// and narrows the caller's validity interval to the times the value holds. Reads convert between the
// number kinds; a read of another kind, an unknown id or a table index outside the table answers FALSE
// and leaves the caller's value alone.

#include "geometry/color.h"
#include "geometry/matrix3.h"
#include "geometry/point2.h"
#include "geometry/point3.h"
#include "geometry/point4.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zattrblocks/zattrblocks_export.h"
#include "platform/zattrblocks/paramdim.h"
#include "platform/zkernel/animatable.h"
#include "platform/zkernel/classdesc.h"
#include "platform/zkernel/interval.h"
#include "platform/zkernel/paramtype.h"
#include "platform/zkernel/track.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

class INode;
class Mtl;
class Texmap;

using ParamID = short;

// Parameter flags.
inline constexpr int P_ANIMATABLE = 0x0001;
inline constexpr int P_TRANSIENT = 0x0002;     // not kept with the scene
inline constexpr int P_VARIABLE_SIZE = 0x0004; // a table whose size may change
inline constexpr int P_INVISIBLE = 0x2000;     // not shown to users

// Block descriptor flags.
inline constexpr unsigned short P_AUTO_CONSTRUCT = 0x0001; // MakeAutoParamBlocks creates the block

// One stored value: numbers, points (colours as points, colours with alpha as four-component points), a
// matrix, text, or a reference (materials and maps are held, nodes watched).
using PB2Value = std::variant<float, int, Point3, Point4, Point2, Matrix3, WStr, RefHolder<ReferenceTarget>,
                              RefWatch<ReferenceTarget>>;

// Numbers and points interpolate; every other kind keeps the earlier key's value.
template <>
struct ZATTRBLOCKS_EXPORT TrackTraits<PB2Value> {
    static PB2Value Interpolate(const PB2Value& a, const PB2Value& b, double u);
};

// Hooks a class gives some of its parameters: Set runs after such a parameter was set (its new value,
// the block's owner, the parameter, the table index, the time).
class ZATTRBLOCKS_EXPORT PBAccessor {
public:
    virtual ~PBAccessor();
    virtual void Get(PB2Value& /*v*/, ReferenceMaker* /*owner*/, ParamID /*id*/, int /*tabIndex*/,
                     TimeValue /*t*/, Interval& /*valid*/) {}
    virtual void Set(PB2Value& /*v*/, ReferenceMaker* /*owner*/, ParamID /*id*/, int /*tabIndex*/,
                     TimeValue /*t*/) {}
};

// A check a class gives some of its parameters: a value it refuses is not set (the set answers FALSE).
class ZATTRBLOCKS_EXPORT PBValidator {
public:
    virtual ~PBValidator();
    virtual BOOL Validate(PB2Value& v, ReferenceMaker* owner, ParamID id, int tabIndex) = 0;
};

struct ZATTRBLOCKS_EXPORT ParamDef {
    ParamDef() = default;
    ParamDef(ParamID id, const MCHAR* internalName, ParamType2 type, int flags = 0);

    ParamDef& Default(float v);
    ParamDef& Default(int v);
    ParamDef& Default(const MCHAR* v);
    ParamDef& Default(const Point3& v);
    ParamDef& Default(const Color& v) { return Default(Point3(v.r, v.g, v.b)); }
    ParamDef& Default(const Point4& v);
    ParamDef& Default(const AColor& v) { return Default(Point4(v.r, v.g, v.b, v.a)); }
    ParamDef& Default(const Point2& v);
    ParamDef& Default(const Matrix3& v);
    ParamDef& Range(float low, float high);
    ParamDef& Range(int low, int high);
    ParamDef& TableSize(int n);
    ParamDef& LocalName(int resourceId);
    // The name users see, given as text instead of a resource of the owner's module.
    ParamDef& LocalName(const MCHAR* text);
    ParamDef& Accessor(PBAccessor* hooks);
    ParamDef& Validator(PBValidator* check);
    // A further name the class gives the parameter; kept as given.
    ParamDef& NameTag(const MCHAR* text);
    // How values are shown to users (degrees, percent, world units, frames); null shows them as stored.
    ParamDef& Dim(ParamDimension* dimension);
    // The controls of a rollup (parameter map `mapId`) that show the parameter, by control id.
    ParamDef& Controls(int mapId, std::vector<int> controlIds);
    // The dimension, never null.
    ParamDimension* GetDim() const { return dim ? dim : defaultDim; }

    bool IsTable() const { return IsTabType(type); }
    bool IsAnimatable() const { return (flags & P_ANIMATABLE) != 0; }
    // The value a new block starts with: the current default; the type's zero when none was declared.
    PB2Value DefaultValue() const;
    // Sets the three default slots at once.
    void SetDefaults(const PB2Value& v);

    ParamID ID = -1;
    WStr int_name;
    ParamType2 type = TYPE_VOID;
    int flags = 0;
    int local_name = 0;
    WStr local_text;
    // Three default slots, held by value: the declared default, the default scripts see and the current
    // default that new objects get. Default() sets all three; a user's override may change them.
    std::optional<PB2Value> def;
    std::optional<PB2Value> ms_def;
    std::optional<PB2Value> cur_def;
    ParamDimension* dim = nullptr;
    int map_id = -1;
    std::vector<int> ctrl_ids;
    std::optional<float> range_low;
    std::optional<float> range_high;
    int tab_size = 0;
    PBAccessor* accessor = nullptr;
    PBValidator* validator = nullptr;
    WStr name_tag;
};

class IParamBlock2;

class ZATTRBLOCKS_EXPORT ParamBlockDesc2 {
public:
    // Registers with the owner class, which then lists the descriptor. `refNumber` is the reference
    // number under which MakeAutoParamBlocks hands the block to its owner.
    ParamBlockDesc2(BlockID id, const MCHAR* internalName, int localName, ClassDesc2* owner,
                    unsigned short flags, int refNumber, std::vector<ParamDef> params);
    ParamBlockDesc2(const ParamBlockDesc2&) = delete;
    ParamBlockDesc2& operator=(const ParamBlockDesc2&) = delete;

    int Count() const { return static_cast<int>(paramdefs.size()); }
    // Index of the parameter with this internal name (without regard to case), or -1.
    int NameToIndex(const MCHAR* name) const;
    int IDtoIndex(ParamID id) const;
    ParamID IndextoID(int index) const;
    // Null for an unknown id.
    const ParamDef* GetParamDef(ParamID id) const;
    ParamDef* GetParamDef(ParamID id);

    BlockID ID;
    WStr int_name;
    int local_name;
    ClassDesc2* cd;
    unsigned short flags;
    int ref_no;
    std::vector<ParamDef> paramdefs;
    // The Qt rollups that show the block: map ids, each made by the class's descriptor
    // (ClassDesc2::CreateQtWidget) while the owner is edited.
    std::vector<int> qt_maps;
};

class ZATTRBLOCKS_EXPORT IParamBlock2 : public ReferenceTarget {
public:
    IParamBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner);

    ~IParamBlock2() override;
    SClass_ID SuperClassID() override { return PARAMETER_BLOCK2_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x82, 0); }
    ReferenceTarget* Clone() override;
    // The blocks this block holds are copied with it, through the directory; other targets are shared.
    ReferenceTarget* Clone(RemapDir& remap) override;
    void SetOwner(ReferenceMaker* owner) { owner_ = owner; }

    // Every change (a set, a table's count, an undo) tells the block's dependents REFMSG_CHANGE after it
    // notes which parameter it was; a change of a target the block holds or watches (a node) is told the
    // same way, noted as that target's parameter and table index.
    ParamID LastNotifyParamID() const { return lastId_; }
    ParamID LastNotifyParamID(int& tabIndex) const {
        tabIndex = lastIndex_;
        return lastId_;
    }
    // Grows with every change of a stored value (before and after it, told or not), so that an owner may
    // keep what it derived from the block while the count stays the same. Safe to read on any thread.
    std::uint64_t ChangeCount() const { return changes_.load(std::memory_order_acquire); }
    // While off, changes are not told (they are still noted).
    void EnableNotifications(bool onOff) { notify_ = onOff; }
    bool NotificationsEnabled() const { return notify_; }
    RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override;

    ParamBlockDesc2* GetDesc() const { return desc_; }
    ReferenceMaker* GetOwner() const { return owner_; }
    BlockID ID() const { return desc_->ID; }
    int NumParams() const { return desc_->Count(); }
    ParamID IndextoID(int index) const { return desc_->IndextoID(index); }
    int IDtoIndex(ParamID id) const { return desc_->IDtoIndex(id); }
    ParamType2 GetParameterType(ParamID id) const;
    // The name users see: the definition's local text, else its local-name resource in the owner
    // class's module, else its internal name. With a table index, the element's number follows it
    // ("Weights 2", counting from 1); -1 names the whole table. Empty for an unknown id.
    WStr GetLocalName(ParamID id, int tabIndex = -1) const;

    // Typed reads at a time; `valid` is narrowed to the times the value holds.
    BOOL GetValue(ParamID id, TimeValue t, float& v, Interval& valid, int tabIndex = 0) const;
    BOOL GetValue(ParamID id, TimeValue t, int& v, Interval& valid, int tabIndex = 0) const;
    BOOL GetValue(ParamID id, TimeValue t, Point3& v, Interval& valid, int tabIndex = 0) const;
    BOOL GetValue(ParamID id, TimeValue t, Color& v, Interval& valid, int tabIndex = 0) const;
    BOOL GetValue(ParamID id, TimeValue t, Point4& v, Interval& valid, int tabIndex = 0) const;
    BOOL GetValue(ParamID id, TimeValue t, AColor& v, Interval& valid, int tabIndex = 0) const;
    BOOL GetValue(ParamID id, TimeValue t, Point2& v, Interval& valid, int tabIndex = 0) const;
    BOOL GetValue(ParamID id, TimeValue t, Matrix3& v, Interval& valid, int tabIndex = 0) const;
    BOOL GetValue(ParamID id, TimeValue t, WStr& v, Interval& valid, int tabIndex = 0) const;
    BOOL GetValue(ParamID id, TimeValue t, Mtl*& v, Interval& valid, int tabIndex = 0) const;
    BOOL GetValue(ParamID id, TimeValue t, Texmap*& v, Interval& valid, int tabIndex = 0) const;
    BOOL GetValue(ParamID id, TimeValue t, INode*& v, Interval& valid, int tabIndex = 0) const;
    BOOL GetValue(ParamID id, TimeValue t, ReferenceTarget*& v, Interval& valid, int tabIndex = 0) const;

    // Typed writes: while animate mode is on, an animatable parameter gets a key at `t`; otherwise its
    // value (and every key) is replaced. Numbers are clamped into a declared range.
    BOOL SetValue(ParamID id, TimeValue t, float v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, int v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, const Point3& v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, const Color& v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, const Point4& v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, const AColor& v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, const Point2& v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, const Matrix3& v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, const MCHAR* v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, Mtl* v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, Texmap* v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, INode* v, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, ReferenceTarget* v, int tabIndex = 0);

    // Reads that give the type's zero for a parameter they cannot read.
    float GetFloat(ParamID id, TimeValue t = 0, int tabIndex = 0) const;
    int GetInt(ParamID id, TimeValue t = 0, int tabIndex = 0) const;
    WStr GetStr(ParamID id, TimeValue t = 0, int tabIndex = 0) const;
    Point3 GetPoint3(ParamID id, TimeValue t = 0, int tabIndex = 0) const;
    Color GetColor(ParamID id, TimeValue t = 0, int tabIndex = 0) const;
    Point4 GetPoint4(ParamID id, TimeValue t = 0, int tabIndex = 0) const;
    AColor GetAColor(ParamID id, TimeValue t = 0, int tabIndex = 0) const;
    Point2 GetPoint2(ParamID id, TimeValue t = 0, int tabIndex = 0) const;
    Matrix3 GetMatrix3(ParamID id, TimeValue t = 0, int tabIndex = 0) const;
    Mtl* GetMtl(ParamID id, TimeValue t = 0, int tabIndex = 0) const;
    Texmap* GetTexmap(ParamID id, TimeValue t = 0, int tabIndex = 0) const;
    INode* GetINode(ParamID id, TimeValue t = 0, int tabIndex = 0) const;

    // Tables: the number of entries (1 for a plain parameter, 0 for an unknown id); SetCount fills new
    // entries with the default; Append adds one entry holding the default and answers its index.
    int Count(ParamID id) const;
    BOOL SetCount(ParamID id, int n);
    int Append(ParamID id);
    BOOL Delete(ParamID id, int start, int num);
    // Inserts `num` entries holding the default before entry `start` (0 to the count).
    BOOL Insert(ParamID id, int start, int num);

    // The targets the block holds (materials, maps, references; not watched nodes) as its numbered
    // references, in parameter and table order, so that a scene saves and restores them.
    int NumRefs() override;
    ReferenceTarget* GetReference(int i) override;
    void SetReference(int i, ReferenceTarget* target) override;
    // Every parameter that is not transient, with its keys; the targets are the references above. Load
    // refuses a chunk that breaks off, a value of another kind than its parameter's, or a count beyond
    // what the chunk holds, and then leaves the block as it was.
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    // Keys of an animatable parameter: their number and times, ascending.
    int GetKeyCount(ParamID id, int tabIndex = 0) const;
    TimeValue GetKeyTime(ParamID id, int key, int tabIndex = 0) const;
    // The times at which the value is the same as at `t`, with every key taken into account.
    Interval GetValidity(ParamID id, TimeValue t, int tabIndex = 0) const;

    // Copies another block of the same descriptor.
    void Assign(const IParamBlock2& other);

private:
    struct Param {
        const ParamDef* def = nullptr;
        std::vector<Track<PB2Value>> slots; // one per table entry
    };

    friend class ParamRestore;
    const Param* Find(ParamID id, int tabIndex) const;
    Param* Find(ParamID id, int tabIndex);
    Param* FindParam(ParamID id);
    // Records the parameter for undo (while the host holds), before a change.
    void Hold(ParamID id);
    // After a change: hears the targets now held, notes the parameter and tells the dependents.
    void Changed(ParamID id, int tabIndex);
    void Relisten();
    // The value at `t` with `valid` narrowed; nothing for an unknown id or index.
    std::optional<PB2Value> Read(ParamID id, TimeValue t, Interval& valid, int tabIndex) const;
    BOOL Write(ParamID id, TimeValue t, PB2Value v, int tabIndex);
    // The parameter and table entry of reference `i`, or null.
    Track<PB2Value>* RefSlot(int i);
    template <class V>
    BOOL ReadAs(ParamID id, TimeValue t, V& v, Interval& valid, int tabIndex, int kind) const;

    ParamBlockDesc2* desc_;
    ReferenceMaker* owner_;
    std::vector<Param> params_;
    std::vector<ReferenceTarget*> held_; // the targets heard, one entry per slot holding one
    ParamID lastId_ = -1;
    int lastIndex_ = -1;
    bool notify_ = true;
    std::atomic<std::uint64_t> changes_{0};
};

// Makes each Qt rollup the class gives the object (every map of every block descriptor of the class whose
// block the object holds, ClassDesc2::CreateQtWidget) and hands it to `show`; answers how many it made.
using QtRollupSink = std::function<void(IParamBlock2* block, int mapID, QWidget* widget, const WStr& title, int flags,
                                        int category)>;
ZATTRBLOCKS_EXPORT int MakeQtRollups(ClassDesc2& cd, ReferenceMaker& obj, const QtRollupSink& show);

// A new block of the descriptor with every parameter at its default.
ZATTRBLOCKS_EXPORT IParamBlock2* CreateParameterBlock2(ParamBlockDesc2* desc, ReferenceMaker* owner);
