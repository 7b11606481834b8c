#pragma once
// Scene objects: what a node shows. An object answers its class, evaluates to an ObjectState at a time,
// and converts to other classes (the triangle-mesh object above all). A derived object stacks
// modifiers on a base object; evaluating it applies them, bottom first, to a private copy.

#include "geometry/box3.h"
#include "geometry/matrix3.h"
#include "geometry/point2.h"
#include "geometry/ray.h"
#include "platform/zkernel/animatable.h"
#include "platform/zkernel/interval.h"
#include "platform/zkernel/zkernel_export.h"

#include <memory>
#include <vector>

class BaseInterface;
class INode;
class Mesh;
class Object;
class Interface;
class ISave;
class ILoad;
using IObjParam = Interface;
enum IOResult : int;

class ZKERNEL_EXPORT ObjectState {
public:
    ObjectState() = default;
    explicit ObjectState(Object* o, Interval valid = FOREVER) : obj(o), validity(valid) {}

    // The times the evaluated object holds: the evaluation's own validity within the object's.
    Interval Validity(TimeValue t) const;

    Object* obj = nullptr;
    Interval validity = FOREVER;
};

class ZKERNEL_EXPORT BaseObject : public ReferenceTarget {
public:
    // The object's rollups open in the command panel (the host's interface, flags, the object edited
    // before) and close again (flags, the object edited next).
    virtual void BeginEditParams(IObjParam* /*ip*/, ULONG /*flags*/, Animatable* /*prev*/) {}
    virtual void EndEditParams(IObjParam* /*ip*/, ULONG /*flags*/, Animatable* /*next*/) {}
    // The name the modifier stack shows; the class name unless the object says otherwise.
    virtual WStr GetObjectName(bool localized = true);
};

// Moves points, one at a time: the host's point deformation (Object::Deform) calls Map for every point.
class ZKERNEL_EXPORT Deformer {
public:
    virtual ~Deformer();
    // The new position of point i, now at p (object space). The default keeps it.
    virtual Point3 Map(int i, Point3 p) const;
    virtual Point3 Map(int i, Point3 p) { return static_cast<const Deformer*>(this)->Map(i, p); }
    // True when Map may run for different points on several threads at once.
    virtual bool IsThreadSafe() const { return false; }
    virtual Point3 MapNormal(int, Point3 n) { return n; }
};

class ZKERNEL_EXPORT Object : public BaseObject {
public:
    virtual ObjectState Eval(TimeValue t);
    // The times every channel holds.
    virtual Interval ObjectValidity(TimeValue t);
    // The times the channel of that number holds (TOPO_CHAN_NUM ...); a number outside gives NEVER.
    virtual Interval ChannelValidity(TimeValue t, int nchan);
    virtual void SetChannelValidity(int nchan, Interval v);
    // Narrows the channel's validity.
    void UpdateValidity(int nchan, Interval v);

    // --- Points: what deformers move ---
    virtual int IsDeformable() { return 0; }
    virtual int NumPoints() { return 0; }
    virtual Point3 GetPoint(int) { return Point3(); }
    virtual void SetPoint(int, const Point3&) {}
    // Told once after points were moved, so that what depends on them is built again.
    virtual void PointsWereChanged() {}
    // Every point through the deformer; on several threads when the deformer is thread-safe.
    virtual void Deform(Deformer* defProc, int useSel = 0);

    virtual int CanConvertToType(Class_ID type);
    // The object itself when it is of that class already, else a new object that the caller owns (and
    // frees with DeleteMe), or null when it cannot convert.
    virtual Object* ConvertToType(TimeValue t, Class_ID type);
    // The object at the bottom of a modifier stack.
    virtual Object* FindBaseObject() { return this; }
    virtual BOOL IsParticleSystem() { return FALSE; }
    // Where the ray (in the object's space) first meets the object's surface at `t`: the ray parameter
    // and the surface normal there. FALSE when it misses, or for objects without a surface.
    virtual int IntersectRay(TimeValue /*t*/, Ray& /*ray*/, float& /*at*/, Point3& /*norm*/) { return FALSE; }

private:
    Interval channels_[NUM_OBJ_CHANS] = {FOREVER, FOREVER, FOREVER, FOREVER, FOREVER, FOREVER,
                                         FOREVER, FOREVER, FOREVER, FOREVER, FOREVER};
};

// Something that answers interfaces by id.
class ZKERNEL_EXPORT InterfaceServer {
public:
    virtual ~InterfaceServer() = default;
    virtual BaseInterface* GetInterface(Interface_ID) { return nullptr; }
};

// What a render mesh is made for: the screen and the projection.
class ZKERNEL_EXPORT View : public InterfaceServer {
public:
    virtual Point2 ViewToScreen(Point3 p) = 0;
    virtual BOOL CheckForRenderAbort() { return FALSE; }
    virtual int NumberOfRenderMeshes() { return 0; }

    float screenW = 0.0f;
    float screenH = 0.0f;
    Matrix3 worldToView;
    int projType = 0;
    float fov = 0.0f;
    float pixelSize = 0.0f;
    Matrix3 affineTM;
    DWORD flags = 0;
};

class ZKERNEL_EXPORT GeomObject : public Object {
public:
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    // The mesh to render at `t`, or null; `needDelete` tells that the caller deletes it.
    virtual Mesh* GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete);
};

// What a modifier keeps per node it is applied to; the host owns it with the modifier context.
class ZKERNEL_EXPORT LocalModData : public ZarnHeapOperators {
public:
    virtual ~LocalModData();
    // A copy for a copied modifier context.
    virtual LocalModData* Clone() = 0;
    virtual void DeleteThis() { delete this; }
};

// What a modifier gets besides the object: its placement within the object, the box it works in and
// the data it keeps for this application (owned by the context).
class ZKERNEL_EXPORT ModContext {
public:
    ModContext() = default;
    explicit ModContext(const Matrix3& placement) : tm(std::make_unique<Matrix3>(placement)) {}
    ModContext(const ModContext&) = delete;
    ModContext& operator=(const ModContext&) = delete;
    ~ModContext();
    std::unique_ptr<Matrix3> tm; // null: the object's own space
    std::unique_ptr<Box3> box;   // null: not known
    LocalModData* localData = nullptr;
};

class ZKERNEL_EXPORT Modifier : public BaseObject {
public:
    SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
    // Changes the object in place, or replaces os->obj with a new object (which the stack then owns).
    virtual void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) = 0;
    // The times the modifier's effect holds.
    virtual Interval LocalValidity(TimeValue) { return FOREVER; }
    // The channels the modifier reads and those it changes.
    virtual ChannelMask ChannelsUsed() { return GEOM_CHANNEL | TOPO_CHANNEL; }
    virtual ChannelMask ChannelsChanged() { return GEOM_CHANNEL; }
    // The class of object the modifier takes: defObjectClassID for any deformable object; the default,
    // Class_ID(), takes every object.
    virtual Class_ID InputType() { return Class_ID(); }
    // Something below the modifier changed a channel the modifier uses (ChannelsUsed).
    virtual void NotifyInputChanged(const Interval& /*changeInt*/, PartID /*partID*/, RefMessage /*message*/,
                                    ModContext* /*mc*/) {}
    // The node whose modifier stack holds the context, or null (a stack evaluated without a node).
    INode* GetNodeFromModContext(ModContext* mc);

    // Saving: the modifier's own data, and the local data of one application.
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
    virtual IOResult SaveLocalData(ISave* isave, LocalModData* ld);
    virtual IOResult LoadLocalData(ILoad* iload, LocalModData** pld);

    bool IsEnabled() const { return enabled_; }
    void EnableMod() { enabled_ = true; }
    void DisableMod() { enabled_ = false; }

private:
    bool enabled_ = true;
};

class ZKERNEL_EXPORT IDerivedObject : public Object {
public:
    explicit IDerivedObject(Object* base = nullptr);
    ~IDerivedObject() override;

    SClass_ID SuperClassID() override { return GEN_DERIVOB_CLASS_ID; }
    Class_ID ClassID() override { return DERIVOB_CLASS_ID; }
    ReferenceTarget* Clone() override;

    // Modifier 0 is the top of the stack, the last one sits right on the base object.
    int NumModifiers() const { return static_cast<int>(stack_.size()); }
    Modifier* GetModifier(int i) const;
    ModContext* GetModContext(int i) const;
    // Inserts at `before` (0: on top); a negative or too large index puts it at the bottom.
    void AddModifier(Modifier* mod, ModContext* mc = nullptr, int before = 0);
    void DeleteModifier(int i);

    Object* GetObjRef() const { return base_.get(); }
    void ReferenceObject(Object* obj);
    Object* FindBaseObject() override;

    ObjectState Eval(TimeValue t) override { return Eval(t, nullptr); }
    // Evaluates for a node, which the modifiers are told about.
    ObjectState Eval(TimeValue t, INode* node);
    int CanConvertToType(Class_ID type) override;
    Object* ConvertToType(TimeValue t, Class_ID type) override;
    // A change of a modifier or of the base object is told to the modifiers above it that use it.
    RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override;

private:
    struct Level {
        RefHolder<Modifier> mod;
        std::unique_ptr<ModContext> mc;
    };
    RefHolder<Object> base_;
    std::vector<Level> stack_;
    std::vector<RefHolder<Object>> results_; // the copies the last evaluation made
};

ZKERNEL_EXPORT IDerivedObject* CreateDerivedObject(Object* base = nullptr);
