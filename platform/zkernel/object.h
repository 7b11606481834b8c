#pragma once
// Scene objects: what a node shows. An object answers its class, evaluates to an ObjectState at a time,
// and converts to other classes (the triangle-mesh object above all). A derived object stacks
// modifiers on a base object; evaluating it applies them, bottom first, to a private copy.

#include "geometry/box3.h"
#include "geometry/matrix3.h"
#include "geometry/point2.h"
#include "platform/zkernel/animatable.h"
#include "platform/zkernel/interval.h"
#include "platform/zkernel/zkernel_export.h"

#include <memory>
#include <vector>

class BaseInterface;
class INode;
class Mesh;
class Object;

class ZKERNEL_EXPORT ObjectState {
public:
    ObjectState() = default;
    explicit ObjectState(Object* o, Interval valid = FOREVER) : obj(o), validity(valid) {}

    // The times the evaluated object holds: the evaluation's own validity within the object's.
    Interval Validity(TimeValue t) const;

    Object* obj = nullptr;
    Interval validity = FOREVER;
};

class ZKERNEL_EXPORT BaseObject : public ReferenceTarget {};

class ZKERNEL_EXPORT Object : public BaseObject {
public:
    virtual ObjectState Eval(TimeValue t);
    virtual Interval ObjectValidity(TimeValue t);
    virtual int CanConvertToType(Class_ID type);
    // The object itself when it is of that class already, else a new object that the caller owns (and
    // frees with DeleteMe), or null when it cannot convert.
    virtual Object* ConvertToType(TimeValue t, Class_ID type);
    // The object at the bottom of a modifier stack.
    virtual Object* FindBaseObject() { return this; }
    virtual BOOL IsParticleSystem() { return FALSE; }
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

// What a modifier gets besides the object: its placement within the object and the box it works in.
class ZKERNEL_EXPORT ModContext {
public:
    ModContext() = default;
    explicit ModContext(const Matrix3& placement) : tm(std::make_unique<Matrix3>(placement)) {}
    std::unique_ptr<Matrix3> tm; // null: the object's own space
    std::unique_ptr<Box3> box;   // null: not known
};

class ZKERNEL_EXPORT Modifier : public BaseObject {
public:
    SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
    // Changes the object in place, or replaces os->obj with a new object (which the stack then owns).
    virtual void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) = 0;
    // The times the modifier's effect holds.
    virtual Interval LocalValidity(TimeValue) { return FOREVER; }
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
    void ReferenceObject(Object* obj) { base_ = obj; }
    Object* FindBaseObject() override;

    ObjectState Eval(TimeValue t) override { return Eval(t, nullptr); }
    // Evaluates for a node, which the modifiers are told about.
    ObjectState Eval(TimeValue t, INode* node);
    int CanConvertToType(Class_ID type) override;
    Object* ConvertToType(TimeValue t, Class_ID type) override;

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
