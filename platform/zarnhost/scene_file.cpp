// Scene files: the scene's nodes and the objects they reach, as chunks.

#include "platform/zarnhost/scene_file.h"

#include "platform/zarnutil/fileutil.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/dependents.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/ioapi.h"
#include "platform/zkernel/mtl.h"
#include "platform/zkernel/notify.h"
#include "platform/zkernel/object.h"

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace zarnhost {

namespace {

// The reader opens chunks through Expect in one fixed order: header, classes, objects, nodes.
// Inside kObjectsChunk a count is followed by one kObjectChunk per object, and each of those holds
// its class, data and references chunks in that order. Adding, dropping or moving a chunk changes
// what Expect meets, so files already saved would no longer open.
constexpr USHORT kHeaderChunk = 0x0001;
constexpr USHORT kClassesChunk = 0x0010;
constexpr USHORT kObjectsChunk = 0x0020;
constexpr USHORT kObjectChunk = 0x0021;
constexpr USHORT kObjectClassChunk = 0x0022;
constexpr USHORT kObjectDataChunk = 0x0023;
constexpr USHORT kObjectRefsChunk = 0x0024;
constexpr USHORT kNodesChunk = 0x0030;
constexpr USHORT kNodeChunk = 0x0031;
constexpr std::uint32_t kMagic = 0x4E43535A; // "ZSCN"
// Version 2 keeps each node's transform relative to its parent; version 1 kept the world transform,
// which loses a child's own transform under a parent that cannot be inverted (scaled to zero).
constexpr std::uint32_t kVersion = 2;
constexpr std::uint32_t kWorldTransformsVersion = 1;
// A parameter block's class: it is made from its owner's class, not found by its own.
constexpr std::int32_t kBlockClass = -2;

// The defaulted comparison orders keys by sclass, then a, then b, which is what lets SaveSceneFile
// use them as keys of a std::map. In the file each key is three 32-bit values.
struct ClassKey {
    SClass_ID sclass;
    std::uint32_t a, b;
    auto operator<=>(const ClassKey&) const = default;
};

// Writes the value's bytes as memory holds them, so the type of the argument sets the width in the
// file. Callers cast to fixed-width types for that reason, and the matching Get must name a type
// of the same size.
template <class T>
void Put(ISave& s, const T& v) {
    ULONG n = 0;
    s.Write(&v, sizeof(v), &n);
}

// The count is in UTF-16 units, not bytes, and no terminator follows. Reader::Text relies on both.
void PutText(ISave& s, const WStr& text) {
    Put(s, static_cast<std::uint32_t>(text.str().size()));
    ULONG n = 0;
    s.Write(text.str().data(), static_cast<ULONG>(text.str().size() * sizeof(char16_t)), &n);
}

// Everything the nodes reach, owners before what they hold.
class Collector {
public:
    // Numbers targets in the order they are first reached and returns the number, or -1 for null.
    // If A holds B, nothing and B again, A becomes 0, B becomes 1, and A's refs are 1, -1, 1:
    // empty slots keep their place, because the position in refs is the reference number on
    // loading.
    int Visit(ReferenceTarget* target) {
        if (!target)
            return -1;
        if (const auto it = index_.find(target); it != index_.end())
            return it->second;
        const int at = static_cast<int>(objects.size());
        // Recorded before the recursion below, so that a target reached again, even from something
        // it holds itself, returns its number instead of being visited without end.
        index_[target] = at;
        objects.push_back({target, {}});
        ReferenceSaveManager refs(*target);
        target->SpecifySaveReferences(refs);
        std::vector<int> slots;
        for (int i = 0; i < refs.NumRefs(); ++i)
            slots.push_back(Visit(refs.GetReference(i)));
        // Looked up again by index: the recursive visits push into objects, which may move its
        // storage, so a reference to the entry taken earlier would dangle.
        objects[static_cast<size_t>(at)].refs = std::move(slots);
        return at;
    }
    int IndexOf(ReferenceTarget* target) const {
        const auto it = index_.find(target);
        return it == index_.end() ? -1 : it->second;
    }
    struct Entry {
        ReferenceTarget* target;
        std::vector<int> refs;
    };
    std::vector<Entry> objects;

private:
    std::map<ReferenceTarget*, int> index_;
};

// Lists the descendants of a node, each parent ahead of its children, and leaves out the node
// itself. Saving and loading both depend on this order, since a parent is named by its index in
// the list.
void Nodes(INode* node, std::vector<INode*>& out) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        out.push_back(node->GetChildNode(i));
        Nodes(node->GetChildNode(i), out);
    }
}

// Reads within one chunk; every failure is a broken file.
class Reader {
public:
    // left_ starts at the length of the chunk that is open at this moment, so a Reader must be
    // made after Expect and used before the matching Close.
    explicit Reader(ILoad& l) : l_(l), left_(l.CurChunkLength()) {}
    template <class T>
    T Get() {
        T v{};
        ULONG n = 0;
        // The length is tested before the read, so a value never runs over into the next chunk and
        // the subtraction below cannot wrap around.
        if (sizeof(T) > left_ || l_.Read(&v, sizeof(T), &n) != IO_OK)
            throw std::runtime_error("a chunk breaks off");
        left_ -= sizeof(T);
        return v;
    }
    // A count of entries of at least `each` bytes that the chunk can hold.
    std::uint32_t Count(size_t each, const char* what) {
        const auto n = Get<std::uint32_t>();
        // Dividing what is left avoids the overflow that multiplying an arbitrary count could
        // cause. With 10 bytes left and entries of 4, up to 2 entries pass and 3 fail. The test
        // also bounds what callers allocate or loop over.
        if (n > left_ / each)
            throw std::runtime_error(std::string("the count of ") + what +
                                     " lies beyond what the file holds");
        return n;
    }
    WStr Text() {
        const std::uint32_t n = Count(sizeof(char16_t), "characters");
        std::u16string text(n, u'\0');
        ULONG read = 0;
        if (n > 0 && l_.Read(text.data(), static_cast<ULONG>(n * sizeof(char16_t)), &read) != IO_OK)
            throw std::runtime_error("a chunk breaks off");
        left_ -= n * sizeof(char16_t);
        return WStr(text.c_str());
    }
    std::vector<std::uint8_t> Rest() {
        std::vector<std::uint8_t> bytes(left_);
        ULONG read = 0;
        if (left_ > 0 && l_.Read(bytes.data(), static_cast<ULONG>(left_), &read) != IO_OK)
            throw std::runtime_error("a chunk breaks off");
        left_ = 0;
        return bytes;
    }

private:
    ILoad& l_;
    size_t left_;
};

// Opens the next chunk of the level, which must be `id`.
void Expect(ILoad& l, USHORT id) {
    if (l.OpenChunk() != IO_OK || l.CurChunkID() != id)
        throw std::runtime_error("the file breaks off or its chunks are out of order");
}

// Each Expect needs its Close before the next sibling chunk can be opened.
void Close(ILoad& l) {
    if (l.CloseChunk() != IO_OK)
        throw std::runtime_error("a chunk breaks off");
}

// One object as the file describes it, before anything is made. owner, ownerRef and blockId are
// filled in just for a classIndex of kBlockClass; data stays unread bytes until an object exists
// to load it.
struct ObjectRecord {
    std::int32_t classIndex = 0;
    std::int32_t owner = -1, ownerRef = -1;
    std::int16_t blockId = 0;
    std::vector<std::uint8_t> data;
    std::vector<std::int32_t> refs;
};

// An index of -1 stands for no parent, object or material. Whether tm is relative to the parent or
// to the world depends on the version in the header.
struct NodeRecord {
    std::int32_t parent = -1, object = -1, material = -1;
    Matrix3 tm;
    WStr name;
};

std::string ClassText(const ClassKey& k) {
    // With a 32-bit super class the longest text is 50 characters, so the buffer has room to
    // spare; snprintf would cut a longer one short.
    char text[80];
    std::snprintf(text, sizeof(text), "(0x%08x, 0x%08x) of super class 0x%X", k.a, k.b, k.sclass);
    return text;
}

} // namespace

// Lists the nodes, numbers all objects they reach, then writes objects and nodes to one buffer and
// the header and class table to another. The two are joined and handed to ReplaceFileContents at
// the very end, so each early return leaves the file on disk untouched.
bool SaveSceneFile(const std::filesystem::path& file, std::string& error) {
    Interface* core = GetCOREInterface();
    std::vector<INode*> nodes;
    Nodes(core->GetRootNode(), nodes);
    Collector objects;
    for (INode* node : nodes) {
        // An object or material shared by several nodes gets one number here and is written once;
        // the nodes then name the same index, which keeps it shared after loading.
        objects.Visit(node->GetObjectRef());
        objects.Visit(node->GetMtl());
    }
    std::vector<ClassKey> classes;
    std::map<ClassKey, int> classIndex;
    auto classOf = [&](ReferenceTarget* t) {
        const ClassKey key{t->SuperClassID(), t->ClassID().PartA(), t->ClassID().PartB()};
        // The index offered is the current table size, and emplace ignores it when the key is
        // already there. Objects of classes X, Y, X get 0, 1, 0, and the table holds X and Y.
        const auto [it, added] = classIndex.emplace(key, static_cast<int>(classes.size()));
        if (added)
            classes.push_back(key);
        return it->second;
    };

    ZarnSDK::MemorySave s;
    s.BeginChunk(kHeaderChunk);
    Put(s, kMagic);
    Put(s, kVersion);
    s.EndChunk();
    // The objects first, so that the class table lists every class they use.
    ZarnSDK::MemorySave body;
    body.BeginChunk(kObjectsChunk);
    Put(body, static_cast<std::uint32_t>(objects.objects.size()));
    for (size_t i = 0; i < objects.objects.size(); ++i) {
        const auto& entry = objects.objects[i];
        body.BeginChunk(kObjectChunk);
        body.BeginChunk(kObjectClassChunk);
        // Blocks are told apart first because they do not go through the class directory. Their
        // record names the owner, the owner's reference slot and the block's ID, from which
        // OpenSceneFile finds or makes the block again.
        if (auto* block = dynamic_cast<IParamBlock2*>(entry.target)) {
            // Its owner comes before it: the index of the first object holding it.
            std::int32_t owner = -1, ownerRef = -1;
            // Visit numbers a holder before what it holds, so the search need not go beyond i. If
            // object 0 has refs 1 and 2 and object 2 is the block, owner becomes 0 and ownerRef 1;
            // the break ends the inner loop and the test on owner the outer one.
            for (size_t o = 0; o < i && owner < 0; ++o)
                for (size_t r = 0; r < objects.objects[o].refs.size(); ++r)
                    if (objects.objects[o].refs[r] == static_cast<int>(i)) {
                        owner = static_cast<std::int32_t>(o);
                        ownerRef = static_cast<std::int32_t>(r);
                        break;
                    }
            Put(body, kBlockClass);
            Put(body, owner);
            Put(body, ownerRef);
            Put(body, static_cast<std::int16_t>(block->ID()));
        } else {
            // A file that could not be opened again is not written: the old one stays.
            if (!ClassDirectory::Get().FindClass(entry.target->SuperClassID(), entry.target->ClassID())) {
                WStr name;
                entry.target->GetClassName(name, false);
                const ClassKey key{entry.target->SuperClassID(), entry.target->ClassID().PartA(),
                                   entry.target->ClassID().PartB()};
                error = "an object of the class " + (name.str().empty() ? ClassText(key) : name.ToUTF8()) +
                        " could not be saved: no class the host knows makes it again";
                return false;
            }
            Put(body, static_cast<std::int32_t>(classOf(entry.target)));
        }
        body.EndChunk();
        body.BeginChunk(kObjectDataChunk);
        if (entry.target->Save(&body) != IO_OK) {
            WStr name;
            entry.target->GetClassName(name, false);
            error = "an object of the class " + name.ToUTF8() + " could not be saved";
            return false;
        }
        body.EndChunk();
        body.BeginChunk(kObjectRefsChunk);
        Put(body, static_cast<std::uint32_t>(entry.refs.size()));
        for (int r : entry.refs)
            Put(body, static_cast<std::int32_t>(r));
        body.EndChunk();
        body.EndChunk();
    }
    body.EndChunk();
    body.BeginChunk(kNodesChunk);
    Put(body, static_cast<std::uint32_t>(nodes.size()));
    std::map<INode*, int> nodeIndex;
    for (size_t i = 0; i < nodes.size(); ++i) {
        INode* node = nodes[i];
        nodeIndex[node] = static_cast<int>(i);
        // A node directly under the root finds no parent here, because Nodes leaves the root out,
        // and is written with -1.
        const auto parent = nodeIndex.find(node->GetParentNode());
        body.BeginChunk(kNodeChunk);
        Put(body, static_cast<std::int32_t>(parent == nodeIndex.end() ? -1 : parent->second));
        Put(body, static_cast<std::int32_t>(objects.IndexOf(node->GetObjectRef())));
        Put(body, static_cast<std::int32_t>(objects.IndexOf(node->GetMtl())));
        // Twelve floats, row by row, taken at time 0. The reader fills the rows in the same order.
        const Matrix3 tm = node->GetLocalTM(0);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                Put(body, tm.GetRow(r)[c]);
        PutText(body, WStr(node->GetName()));
        body.EndChunk();
    }
    body.EndChunk();

    // Written after the objects but placed ahead of them in the file: classOf completes the table
    // while objects are written, whereas the reader needs the table first to check each class
    // index.
    s.BeginChunk(kClassesChunk);
    Put(s, static_cast<std::uint32_t>(classes.size()));
    for (const ClassKey& k : classes) {
        Put(s, k.sclass);
        Put(s, k.a);
        Put(s, k.b);
    }
    s.EndChunk();
    std::string bytes(s.Bytes().begin(), s.Bytes().end());
    bytes.append(body.Bytes().begin(), body.Bytes().end());
    return ZarnSDK::Util::ReplaceFileContents(file, bytes, &error);
}

// Works in two phases. Inside the try block the whole file is parsed into records, then the
// objects are made, loaded and linked, with each failure thrown and turned into an error message.
// The current scene is first changed after that block, where no step reports failure any more, so
// a refused file leaves the scene alone.
bool OpenSceneFile(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<ClassKey> classes;
    std::vector<ObjectRecord> records;
    std::vector<NodeRecord> nodes;
    std::vector<RefHolder<ReferenceTarget>> made;
    std::uint32_t version = 0;
    try {
        ZarnSDK::MemoryLoad l(std::move(bytes));
        Expect(l, kHeaderChunk);
        {
            Reader r(l);
            if (r.Get<std::uint32_t>() != kMagic)
                throw std::runtime_error("is not a scene file");
            version = r.Get<std::uint32_t>();
            // Lower versions are let through; the number is kept because it decides below how node
            // transforms are applied.
            if (version > kVersion)
                throw std::runtime_error("was saved by a newer host");
        }
        Close(l);
        Expect(l, kClassesChunk);
        {
            Reader r(l);
            // Three 32-bit values make 12 bytes for each class.
            const std::uint32_t n = r.Count(12, "classes");
            for (std::uint32_t i = 0; i < n; ++i) {
                const auto sclass = r.Get<std::uint32_t>();
                const auto a = r.Get<std::uint32_t>();
                const auto b = r.Get<std::uint32_t>();
                classes.push_back({sclass, a, b});
            }
        }
        Close(l);
        Expect(l, kObjectsChunk);
        {
            // Serves for the count alone: the chunks opened below move the stream on without
            // lowering this reader's left_.
            Reader count(l);
            const std::uint32_t n = count.Count(6, "objects");
            for (std::uint32_t i = 0; i < n; ++i) {
                Expect(l, kObjectChunk);
                ObjectRecord rec;
                Expect(l, kObjectClassChunk);
                {
                    Reader r(l);
                    rec.classIndex = r.Get<std::int32_t>();
                    if (rec.classIndex == kBlockClass) {
                        rec.owner = r.Get<std::int32_t>();
                        rec.ownerRef = r.Get<std::int32_t>();
                        rec.blockId = r.Get<std::int16_t>();
                        // The owner must have a lower index than the block, because the making
                        // pass runs in file order and takes the block's class from the owner
                        // already made.
                        if (rec.owner < 0 || rec.owner >= static_cast<std::int32_t>(i))
                            throw std::runtime_error("a parameter block comes before its owner");
                    } else if (rec.classIndex < 0 ||
                               rec.classIndex >= static_cast<std::int32_t>(classes.size())) {
                        throw std::runtime_error("an object's class lies beyond the class list");
                    }
                }
                Close(l);
                Expect(l, kObjectDataChunk);
                // Kept as bytes for now, since a class's own Load needs an object, and objects are
                // made only once the whole file has been parsed.
                rec.data = Reader(l).Rest();
                Close(l);
                Expect(l, kObjectRefsChunk);
                {
                    Reader r(l);
                    const std::uint32_t refs = r.Count(4, "references");
                    for (std::uint32_t k = 0; k < refs; ++k) {
                        const auto ref = r.Get<std::int32_t>();
                        // Unlike a block's owner, a reference may point forward, up to the last of
                        // the n objects, because linking waits until all of them exist. The value
                        // -1 is an empty slot.
                        if (ref < -1 || ref >= static_cast<std::int32_t>(n))
                            throw std::runtime_error("a reference lies beyond the object list");
                        rec.refs.push_back(ref);
                    }
                }
                Close(l);
                Close(l);
                records.push_back(std::move(rec));
            }
        }
        Close(l);
        Expect(l, kNodesChunk);
        {
            Reader count(l);
            const std::uint32_t n = count.Count(6, "nodes");
            for (std::uint32_t i = 0; i < n; ++i) {
                Expect(l, kNodeChunk);
                Reader r(l);
                NodeRecord node;
                node.parent = r.Get<std::int32_t>();
                node.object = r.Get<std::int32_t>();
                node.material = r.Get<std::int32_t>();
                for (int row = 0; row < 4; ++row) {
                    Point3 p;
                    p.x = r.Get<float>();
                    p.y = r.Get<float>();
                    p.z = r.Get<float>();
                    node.tm.SetRow(row, p);
                }
                node.name = r.Text();
                // A parent has to come earlier in the list, as the final loop attaches each node
                // to a parent already created. For node 3 the values -1 to 2 pass. This also rules
                // out nodes that are their own ancestors.
                if (node.parent < -1 || node.parent >= static_cast<std::int32_t>(i))
                    throw std::runtime_error("a node's parent lies beyond the nodes before it");
                if (node.object < -1 || node.object >= static_cast<std::int32_t>(records.size()) ||
                    node.material < -1 || node.material >= static_cast<std::int32_t>(records.size()))
                    throw std::runtime_error("a node's object or material lies beyond the object list");
                Close(l);
                nodes.push_back(std::move(node));
            }
        }
        Close(l);

        // Every object made by its class, then read, then linked; only then does the scene change.
        for (const ObjectRecord& rec : records) {
            ReferenceTarget* target = nullptr;
            if (rec.classIndex == kBlockClass) {
                ReferenceTarget* owner = made[static_cast<size_t>(rec.owner)].get();
                auto* existing = dynamic_cast<IParamBlock2*>(owner->GetReference(rec.ownerRef));
                ClassDesc* cd = ClassDirectory::Get().FindClass(owner->SuperClassID(), owner->ClassID());
                auto* cd2 = dynamic_cast<ClassDesc2*>(cd);
                // Creating the owner may already have made this block. It is then reused and
                // loaded in place; otherwise a new one is made from the owner class's description
                // with that ID.
                if (existing && existing->ID() == rec.blockId)
                    target = existing;
                else if (ParamBlockDesc2* desc = cd2 ? cd2->GetParamBlockDescByID(rec.blockId) : nullptr)
                    target = CreateParameterBlock2(desc, owner);
                else
                    throw std::runtime_error("names a parameter block its owner's class does not have");
            } else {
                const ClassKey& key = classes[static_cast<size_t>(rec.classIndex)];
                ClassDesc* cd = ClassDirectory::Get().FindClass(key.sclass, Class_ID(key.a, key.b));
                target = cd ? static_cast<ReferenceTarget*>(cd->Create(TRUE)) : nullptr;
                if (!target)
                    throw std::runtime_error("holds an object of a class the host does not know: " +
                                             ClassText(key));
            }
            // One entry is added per record, in order, so made[i] belongs to records[i]; the owner
            // lookup above, the linking and the nodes all index by that. The target is put in its
            // holder before Load, which may fail.
            made.emplace_back(target);
            ZarnSDK::MemoryLoad data(rec.data);
            if (target->Load(&data) != IO_OK) {
                WStr name;
                target->GetClassName(name, false);
                throw std::runtime_error("holds an object of the class " + name.ToUTF8() +
                                         " that cannot be read");
            }
        }
        // A second pass, because a reference can name an object made later than its holder.
        for (size_t i = 0; i < records.size(); ++i) {
            ReferenceTarget* maker = made[i].get();
            const auto& refs = records[i].refs;
            // Fewer references than the class has are accepted, and the remaining slots stay as
            // Create and Load left them.
            if (static_cast<int>(refs.size()) > maker->NumRefs())
                throw std::runtime_error("an object holds more references than its class has");
            for (size_t r = 0; r < refs.size(); ++r) {
                // A block is saved by its owner and made from its owner's class: held by anything
                // else, it would be saved as that one's and could not be made again.
                if (refs[r] >= 0 && records[static_cast<size_t>(refs[r])].classIndex == kBlockClass &&
                    records[static_cast<size_t>(refs[r])].owner != static_cast<std::int32_t>(i))
                    throw std::runtime_error("a parameter block is held by an object other than its owner");
                ReferenceTarget* target = refs[r] < 0 ? nullptr : made[static_cast<size_t>(refs[r])].get();
                // Objects that hold each other in a loop would never be freed, and a notice would go round.
                if (MakesReferenceLoop(maker, target))
                    throw std::runtime_error("objects refer to each other in a loop");
                if (auto* block = dynamic_cast<IParamBlock2*>(maker)) {
                    block->SetReference(static_cast<int>(r), target);
                } else {
                    maker->ReplaceReference(static_cast<int>(r), target);
                    // Reading the slot back shows whether the object took the target; if it did
                    // not, the file is refused rather than opened with a link missing.
                    if (target && maker->GetReference(static_cast<int>(r)) != target)
                        throw std::runtime_error("an object refers to an object of a kind it cannot hold");
                    if (auto* held = dynamic_cast<IParamBlock2*>(target))
                        held->SetOwner(maker);
                }
            }
        }
        for (const NodeRecord& node : nodes) {
            // These two checks are what the static_casts to Object and Mtl in the final loop rest
            // on.
            if (node.object >= 0 && !dynamic_cast<Object*>(made[static_cast<size_t>(node.object)].get()))
                throw std::runtime_error("a node's object is no scene object");
            if (node.material >= 0 && !dynamic_cast<Mtl*>(made[static_cast<size_t>(node.material)].get()))
                throw std::runtime_error("a node's material is no material");
        }
    } catch (const std::exception& e) {
        error = file.string() + ": " + e.what() + "; nothing was loaded";
        return false;
    }

    Interface* core = GetCOREInterface();
    BroadcastNotification(NOTIFY_FILE_PRE_OPEN);
    core->ResetScene();
    std::vector<INode*> created;
    // File order puts parents first, so created[rec.parent] exists and already has its transform
    // when a child is reached.
    for (const NodeRecord& rec : nodes) {
        auto* object =
            rec.object < 0 ? nullptr : static_cast<Object*>(made[static_cast<size_t>(rec.object)].get());
        INode* node = core->CreateObjectNode(object);
        node->SetName(rec.name.data());
        // Attached before the transform is set, because a local transform is relative to the
        // parent the node has at that moment.
        if (rec.parent >= 0)
            created[static_cast<size_t>(rec.parent)]->AttachChild(node, 0);
        // Files of version 1 hold world transforms, so they are set as such; later ones hold the
        // transform relative to the parent.
        if (version <= kWorldTransformsVersion)
            node->SetNodeTM(0, rec.tm);
        else
            node->SetLocalTM(0, rec.tm);
        if (rec.material >= 0)
            node->SetMtl(static_cast<Mtl*>(made[static_cast<size_t>(rec.material)].get()));
        created.push_back(node);
    }
    BroadcastNotification(NOTIFY_FILE_POST_OPEN);
    return true;
}

} // namespace zarnhost
