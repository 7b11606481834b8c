/*
 * Lets scripts read a scene node's geometry and put new geometry on a node. The static Primitive
 * objects at the end tie the script names to two functions, which evaluate their own arguments and
 * check them before touching the scene. Reading goes through the node's evaluated state, while
 * writing replaces the object below it, so a mesh that is read and set again already has the
 * effects of the modifiers in it.
 */
#include "platform/ZARNScrpt/mesh_value.h"

#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/streams.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/ZARNScrpt/time_context.h"
#include "platform/zkernel/inode.h"
#include "platform/ztrimesh/triobject.h"

ValueMetaClass MeshValue_class(u"TriMesh");

void MeshValue::sprin1(CharStream* s) {
    s->printf(u"TriMesh (%d vertices, %d faces)", mesh.getNumVerts(), mesh.getNumFaces());
}

Value* MeshValue::get_property(Value** arg_list, int count) {
    if (same_name(arg_list[0], Name::intern(u"numVerts")))
        return Integer::intern(mesh.getNumVerts());
    if (same_name(arg_list[0], Name::intern(u"numFaces")))
        return Integer::intern(mesh.getNumFaces());
    return Value::get_property(arg_list, count);
}

namespace {

INode* NodeArgument(Value* v, const MCHAR* function) {
    Value* node = v->eval();
    // Tested before the conversion so that the error names the calling function.
    if (node == &undefined)
        throw TypeError(WStr(function) + u" needs a scene node, got:", node);
    return node->to_node();
}

// meshOf <node>: the node's object as a triangle mesh at the script's time, in the object's own space.
Value* MeshOf(Value** args, int count) {
    if (positional_count(args, count) != 1)
        throw ArgCountError(u"meshOf", 1, positional_count(args, count));
    INode* node = NodeArgument(args[0], u"meshOf");
    const TimeValue t = script_time();
    const ObjectState os = node->EvalWorldState(t);
    // An object that cannot become a TriObject stops here, before anything is allocated.
    if (!os.obj || !os.obj->CanConvertToType(triObjectClassID))
        throw RuntimeError(WStr(u"meshOf: ") + WStr(node->GetName()) + u" shows no mesh");
    Object* converted = os.obj->ConvertToType(t, triObjectClassID);
    auto* tri = dynamic_cast<TriObject*>(converted);
    // The mesh is copied into the value before the converted object is deleted, as GetMesh belongs
    // to that object.
    auto* value = new MeshValue(tri ? tri->GetMesh() : Mesh());
    // ConvertToType may hand back the evaluated object itself, which is not ours to delete; only a
    // different, newly made object is.
    if (converted && converted != os.obj)
        converted->DeleteMe();
    // The throw waits until the converted object has been deleted, so the error path does not leak
    // it.
    if (!tri)
        throw RuntimeError(WStr(u"meshOf: ") + WStr(node->GetName()) + u" shows no mesh");
    return value;
}

// setMesh <node> <mesh>: a new triangle-mesh object with a copy of the mesh replaces the node's base
// object; the node's modifiers stay on it.
Value* SetMesh(Value** args, int count) {
    if (positional_count(args, count) != 2)
        throw ArgCountError(u"setMesh", 2, positional_count(args, count));
    INode* node = NodeArgument(args[0], u"setMesh");
    Value* mesh = args[1]->eval();
    if (mesh->tag != &MeshValue_class)
        throw TypeError(u"setMesh needs a TriMesh, got:", mesh);
    TriObject* tri = CreateNewTriObject();
    tri->mesh = static_cast<MeshValue*>(mesh)->mesh;
    // The mesh was assigned from outside, so geometry cached for its earlier contents must be
    // dropped.
    tri->mesh.InvalidateGeomCache();
    if (auto* derived = dynamic_cast<IDerivedObject*>(node->GetObjectRef()))
        derived->ReferenceObject(tri);
    else
        node->SetObjectRef(tri);
    return &ok;
}

Primitive g_meshOf(u"meshOf", MeshOf);
Primitive g_setMesh(u"setMesh", SetMesh);

} // namespace
