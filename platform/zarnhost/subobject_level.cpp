// setSubObjectLevel <node> <level>: the sub-object level of the editable poly a node shows, in the host's
// numbers (0 object, 1 vertex, 2 edge, 3 border, 4 face, 5 element; a border works on edges, an element
// on faces). Answers the level the mesh now keeps in those numbers.

#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/zkernel/inode.h"
#include "platform/zpolymath/polyobject.h"

#include <string>

namespace {

[[noreturn]] void Fail(const std::string& text) {
    throw ZarnScriptException(WStr::FromUTF8("-- setSubObjectLevel: " + text));
}

Value* SetSubObjectLevel(Value** args, int count) {
    if (positional_count(args, count) != 2)
        throw ZarnScriptException(u"-- Argument count error: setSubObjectLevel wanted 2");
    if (args[0]->tag != &ZarnNode_class)
        Fail("wants a node, got " + args[0]->Format().ToUTF8());
    INode* node = args[0]->to_node();
    if (!node)
        Fail("wants a node, got a deleted one");
    if (args[1]->tag != &Integer_class)
        Fail("wants a level from 0 to 5, got " + args[1]->Format().ToUTF8());
    const int level = args[1]->to_int();
    static const DWORD kLevels[] = {MNM_SL_OBJECT, MNM_SL_VERTEX, MNM_SL_EDGE,
                                    MNM_SL_EDGE,   MNM_SL_FACE,   MNM_SL_FACE};
    if (level < 0 || level > 5)
        Fail("wants a level from 0 to 5, got " + std::to_string(level));
    Object* object = node->GetObjectRef() ? node->GetObjectRef()->FindBaseObject() : nullptr;
    auto* poly = dynamic_cast<PolyObject*>(object);
    if (!poly)
        Fail("node \"" + WStr(node->GetName()).ToUTF8() + "\" shows no editable poly");
    MNMesh& mesh = poly->GetMesh();
    mesh.selLevel = kLevels[level];
    poly->NotifyDependents(FOREVER, PART_SELECT, REFMSG_CHANGE);
    static const int kHostLevels[] = {0, 1, 2, 4};
    return Integer::intern(kHostLevels[mesh.selLevel]);
}

Primitive g_setSubObjectLevel(u"setSubObjectLevel", SetSubObjectLevel);

} // namespace
