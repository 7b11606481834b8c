/*
 * Reads a JSON scene file and replaces the host's scene with it, or reads a material library.
 * LoadScene goes through Load and ReadAndBuild: ReadJson parses, Loader::Build checks the file and
 * makes its parts outside the scene, and Loader::Apply then resets the host and puts them in, so a
 * file refused by Build leaves the current scene in place. Problems travel as LoadError exceptions
 * with a place and become the error text in ReadAndBuild. ReadMaterialLibrary takes the same path
 * with BuildLibrary and leaves the scene alone.
 */
#include "platform/zarnhost/sceneloader.h"

#include "platform/ZARNScrpt/script.h"
#include "platform/zarnhost/hostattribs.h"
#include "platform/zarnhost/hostmaterials.h"
#include "platform/zarnhost/material_library.h"
#include "platform/zarnhost/meshdesc.h"
#include "platform/zarnhost/objreader.h"
#include "platform/zarnhost/scene_json.h"
#include "platform/zarnhost/scene_modifiers.h"
#include "platform/zarnhost/scene_objects.h"
#include "platform/zarnhost/scene_poly_selection.h"
#include "platform/zarnhost/scene_viewports.h"
#include "platform/zarnhost/viewport_looks.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zassets/fileresolution.h"
#include "platform/zbitmaps/bitmap.h"
#include "platform/zkernel/animate.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/control.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/coreinterfaces.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/notify.h"
#include "platform/zkernel/scenescripts.h"
#include "platform/zkernel/units.h"
#include "platform/zpolymath/polyobject.h"
#include "platform/zsolidtools/body_makers.h"
#include "platform/zsolidtools/brep_object.h"
#include "platform/ztrimesh/triobject.h"

#include <nlohmann/json.hpp>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace zarnhost {

namespace {

using namespace scenejson;

// Top-level nodes count as depth 1, so 1000 nested levels load and the next one fails. This bounds
// the recursion of Node and with it that of the later walks over the children.
constexpr int kMaxDepth = 1000;

// Declared here because Loader::Apply calls it, while its definition needs Runner further down.
void RunScript(const SceneScript& script);

WStr Text(const std::string& utf8) {
    return WStr::FromUTF8(utf8);
}

// An object whose keys are all in the list.
void Keys(const json& j, const std::string& place, const std::vector<const char*>& allowed) {
    scenejson::Keys(j, place, {}, [&](const std::string& key) {
        return std::find_if(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; }) !=
               allowed.end();
    });
}
using scenejson::Keys;

// Three numbers are Euler angles in degrees, turned into radians here: 90 becomes about 1.5708.
// Four are a quaternion in the order of Quat's constructor; it is normalized, so the file may give
// it at another length.
Quat Rotation(const json& j, const std::string& place) {
    const auto v = Numbers(j, place, 3, 4);
    if (v.size() == 3) {
        const float r = float(M_PI / 180.0);
        return EulerToQuat(v[0] * r, v[1] * r, v[2] * r);
    }
    Quat q(v[0], v[1], v[2], v[3]);
    // q % q is the quaternion's product with itself, the squared length, so lengths below 1e-6 are
    // refused before Normalize would have to scale them.
    if (q % q < 1e-12f)
        Fail(place, "a rotation quaternion must not be zero");
    return q.Normalize();
}

// The loaded file's parts, built completely before anything reaches the scene.
struct PendingNode {
    // Kept for the readers of the modifier keys, which run long after Node has returned and still
    // report their errors by place.
    std::string place;
    WStr name;
    RefHolder<Object> object;
    RefHolder<Mtl> mtl;
    // Relative to the parent node. For a node with keys this is the matrix of a default PRS, since
    // Node refuses any other transform beside keys.
    Matrix3 local;
    // Whole transforms by time in ticks. A key that leaves out position, rotation or scale holds
    // the default for it, not the value of an earlier key.
    std::vector<std::pair<TimeValue, PRS>> keys;
    PRS offset;
    // Repeats offset.scale in the type that SetObjOffsetScale is given.
    ScaleValue offsetScale;
    bool hidden = false;
    bool selected = false;
    // One byte per component with red lowest, as Node packs the file's color; the default is 160
    // for red, green and blue.
    DWORD wireColor = 0x00A0A0A0;
    std::vector<std::pair<TimeValue, float>> visibility;
    WStr userProps;
    RefHolder<ILayer> layer;
    json attributes; // checked, applied with the node
    bool worldSpaceModifier = false;
    int vertexColorType = 0;
    std::vector<RefHolder<Modifier>> classModifiers; // "modifiers": the top of the stack first
    std::vector<RefHolder<CustAttrib>> customAttributes;
    // Held by value. A Draft keeps pointers into these vectors, so none of them may grow or shrink
    // while one exists.
    std::vector<PendingNode> children;
    // Modifier keys as read, then what their readers made of them.
    std::vector<std::pair<std::string, const json*>> modifierKeys;
    // One for each modifier key, in the order of modifierKeys, which is also the order in which
    // Stack adds them.
    std::vector<std::shared_ptr<PendingModifier>> modifiers;
    // Null until Create makes the node. Stack passes it on to the modifiers, so the whole tree is
    // created before the first stack is built.
    INode* created = nullptr;
};

// The local transform at `t`, worked out by a node of its own outside the scene.
Matrix3 LocalAt(const PendingNode& p, TimeValue t) {
    // Asking an INode keeps these results in step with the scene: Create later gives the real node
    // the same local matrix and the same keys in the same order.
    INode scratch;
    scratch.SetLocalTM(0, p.local);
    for (const auto& [at, prs] : p.keys)
        scratch.SetLocalKey(at, prs);
    return scratch.GetLocalTM(t);
}

// The file's nodes for the modifier keys' readers, before they are in the scene.
class Draft : public SceneDraft {
public:
    // Keeps a reference to the set of duplicates and pointers into the roots, so both must outlive
    // the Draft and stay unchanged. Loader::Modifiers makes it as a local once the nodes have been
    // read.
    Draft(std::filesystem::path folder, TimeValue rest, std::vector<PendingNode>& roots,
          const std::set<std::string>& duplicates)
        : folder_(std::move(folder)), rest_(rest), duplicates_(duplicates) {
        for (auto& p : roots)
            Index(p, nullptr);
    }
    const std::filesystem::path& Folder() const override { return folder_; }
    TimeValue RestTime() const override { return rest_; }
    // False for an unknown name as well as for a shared one. The lookups below use at(), which
    // throws for an unknown name, so a reader has to ask this first.
    bool NamesOneNode(const std::string& name) const override {
        return nodes_.count(name) && !duplicates_.count(name);
    }
    // Works its way up the parents: the node's local matrix times the full matrix of its parent,
    // until a root returns its local one. A child at x 2 under an unrotated, unscaled root at x 10
    // comes out at x 12.
    Matrix3 NodeTM(const std::string& name, TimeValue t) const override {
        const auto& [node, parent] = nodes_.at(name);
        const Matrix3 local = LocalAt(*node, t);
        return parent ? local * NodeTM(parent->name.ToUTF8(), t) : local;
    }
    // The offset is multiplied in before the node's own transform. It moves what the node shows
    // but not the node's children, whose NodeTM leaves it out.
    Matrix3 ObjectTM(const std::string& name, TimeValue t) const override {
        const PendingNode& p = *nodes_.at(name).first;
        INode scratch;
        scratch.SetObjOffsetPos(p.offset.pos);
        scratch.SetObjOffsetRot(p.offset.rot);
        scratch.SetObjOffsetScale(p.offsetScale);
        return scratch.GetObjectOffsetTM() * NodeTM(name, t);
    }
    std::string ParentName(const std::string& name) const override {
        const PendingNode* parent = nodes_.at(name).second;
        return parent ? parent->name.ToUTF8() : std::string();
    }
    // Every node in file order, with the nodes above it.
    template <typename Visit>
    static void Walk(std::vector<PendingNode>& nodes, Visit visit) {
        // A parent is visited before its children. The visitor may change a node but must not add
        // or remove any.
        for (auto& p : nodes) {
            visit(p);
            Walk(p.children, visit);
        }
    }

private:
    void Index(PendingNode& p, const PendingNode* parent) {
        // emplace keeps the first node of a name. Later ones of that name are not entered, and
        // NamesOneNode turns the name away through duplicates_.
        nodes_.emplace(p.name.ToUTF8(), std::make_pair(&p, parent));
        for (auto& child : p.children)
            Index(child, &p);
    }

    std::filesystem::path folder_;
    TimeValue rest_;
    const std::set<std::string>& duplicates_;
    std::map<std::string, std::pair<const PendingNode*, const PendingNode*>> nodes_;
};

// A node parameter of a custom attribute, set once every node exists.
struct PendingNodeParam {
    std::string place;
    // Not owned. The block belongs to a custom attribute that a pending node or one of its
    // modifiers keeps alive until Apply sets the value.
    IParamBlock2* block;
    ParamID id;
    std::string node;
};

// Works on one parsed file in two steps. Build fills the members from the JSON and may fail at any
// point; Apply reads them and changes the host, and may be called only after a Build that
// returned. BuildLibrary is a separate entry that needs neither. Methods such as MeshNamed and
// MaterialNamed hand out raw pointers, which the tables at the end of the class keep valid for as
// long as the Loader lives.
class Loader {
public:
    // The JSON is kept by reference, and pending nodes keep pointers into it too, so it must
    // outlive the Loader and stay unchanged.
    Loader(std::filesystem::path file, const json& root) : file_(std::move(file)), root_(root) {}

    // The order matters. The frame rate fixes the ticks of a frame for later times, the units come
    // before solid files that are scaled to them, layers come before the nodes that look them up,
    // and nodes come before the selection sets, particle groups, node parameters and modifiers
    // that name them.
    void Build() {
        RegisterHostModifiers();
        Keys(root_, "",
             {"comment", "units", "frameRate", "animation", "maps", "materials", "meshes", "nodes", "solids",
              "selectionSets", "layers", "scripts", "cameras", "shapes", "nurbs", "particles", "render",
              "viewports"});
        // The rate must divide the ticks of a second so that a frame is a whole number of them. 30
        // gives 4800 / 30 = 160, while 7 leaves a remainder of 5 and is refused.
        if (root_.contains("frameRate")) {
            frameRate_ = Integer(root_["frameRate"], "frameRate", 1, TIME_TICKSPERSEC);
            if (TIME_TICKSPERSEC % frameRate_ != 0)
                Fail("frameRate", "must divide 4800 (for example 24, 25, 30 or 60)");
        }
        if (root_.contains("units"))
            units_ = Units(root_["units"], "units");
        if (root_.contains("animation"))
            Animation(root_["animation"], "animation");
        // Checked once here, because the lookups by name index these sections as objects without
        // asking again.
        for (const char* section :
             {"maps", "materials", "meshes", "solids", "layers", "cameras", "shapes", "nurbs", "particles"}) {
            if (root_.contains(section) && !root_[section].is_object())
                Fail(section, "must be an object of named entries");
        }
        // Each entry is built even if nothing refers to it, so a mistake in an unused map is
        // reported as well. One that a reference has already built comes back from its table and
        // is not made twice; the same holds for materials, meshes and solids.
        if (root_.contains("maps")) {
            for (const auto& [name, entry] : root_["maps"].items())
                MapNamed(name, "maps");
        }
        if (root_.contains("materials")) {
            for (const auto& [name, entry] : root_["materials"].items())
                MaterialNamed(name, "materials");
        }
        if (root_.contains("meshes")) {
            for (const auto& [name, entry] : root_["meshes"].items())
                MeshNamed(name, "meshes");
        }
        if (root_.contains("solids")) {
            for (const auto& [name, entry] : root_["solids"].items())
                SolidNamed(name, "solids");
        }
        if (root_.contains("layers")) {
            for (const auto& [name, entry] : root_["layers"].items())
                Layer(name, entry, Key("layers", name));
        }
        for (const auto& [section, key] : kObjectSections) {
            if (root_.contains(section)) {
                for (const auto& [name, entry] : root_[section].items())
                    ObjectNamed(section, name, section);
            }
        }
        if (root_.contains("render"))
            render_ = SceneObjectReader(Tpf()).Render(root_["render"], "render");
        if (root_.contains("viewports")) {
            // The one list is read twice, for the cameras and for the looks. Viewport therefore
            // lets the keys of the looks pass.
            viewports_ = ReadViewports(root_["viewports"], "viewports");
            viewportLooks_ = ReadViewportLooks(root_["viewports"], "viewports", file_.parent_path());
        }
        if (root_.contains("nodes")) {
            const json& nodes = Array(root_["nodes"], "nodes");
            for (size_t i = 0; i < nodes.size(); ++i)
                roots_.push_back(Node(nodes[i], Item("nodes", i), 1));
        }
        if (root_.contains("selectionSets"))
            SelectionSets(root_["selectionSets"], "selectionSets");
        if (root_.contains("scripts"))
            Scripts(root_["scripts"], "scripts");
        // Checked only now because a custom attribute may name a node further down the file. Apply
        // looks these names up with at(), so each must exist and belong to a single node.
        for (const auto& p : nodeParams_) {
            if (!names_.count(p.node))
                Fail(p.place, "names no node: \"" + p.node + "\"");
            if (duplicates_.count(p.node))
                Fail(p.place, "\"" + p.node + "\" names more than one node");
        }
        // These two come last, when roots_ no longer changes. The Draft that Modifiers hands to
        // the readers points into that list.
        GroupNodes();
        Modifiers();
    }

    // A material library: maps and materials only; the listed ones (all of them without a list) in
    // order.
    std::vector<RefHolder<Mtl>> BuildLibrary() {
        // "library" is allowed here and not in a scene, while scene sections such as "nodes" are
        // refused.
        Keys(root_, "", {"comment", "frameRate", "library", "maps", "materials"});
        if (root_.contains("frameRate")) {
            // Parameters may hold keys by frame, so the rate has to be known before the maps and
            // materials are read. Without an entry it stays at 30.
            frameRate_ = Integer(root_["frameRate"], "frameRate", 1, TIME_TICKSPERSEC);
            if (TIME_TICKSPERSEC % frameRate_ != 0)
                Fail("frameRate", "must divide 4800 (for example 24, 25, 30 or 60)");
        }
        for (const char* section : {"maps", "materials"}) {
            if (root_.contains(section) && !root_[section].is_object())
                Fail(section, "must be an object of named entries");
        }
        if (root_.contains("maps")) {
            for (const auto& [name, entry] : root_["maps"].items())
                MapNamed(name, "maps");
        }
        std::vector<RefHolder<Mtl>> listed;
        if (root_.contains("materials")) {
            for (const auto& [name, entry] : root_["materials"].items())
                listed.emplace_back(MaterialNamed(name, "materials"));
        }
        if (!root_.contains("library"))
            return listed;
        // Unlisted materials have been built and checked above all the same. Clearing the list
        // destroys none of them, as materials_ still holds them.
        listed.clear();
        const json& names = Array(root_["library"], "library");
        std::set<std::string> seen;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string name = String(names[i], Item("library", i));
            if (!seen.insert(name).second)
                Fail(Item("library", i), "lists \"" + name + "\" twice");
            // Just a lookup by now, since the defined materials are built. A name without an entry
            // fails with the list item as its place.
            listed.emplace_back(MaterialNamed(name, Item("library", i)));
        }
        return listed;
    }

    // Puts the built scene into the host; nothing here can fail.
    void Apply(SceneSummary* summary) {
        // From the reset on there is no way back, since the old scene is gone. Whatever could be
        // refused in the file has to be refused in Build.
        Interface* core = GetCOREInterface();
        core->ResetScene();
        // The rate goes in ahead of the range and the time, which are ticks worked out from it:
        // frame 100 at 30 frames per second is 100 * 160 = 16000.
        SetFrameRate(frameRate_);
        SetSystemUnitInfo(units_, 1.0f);
        core->SetAnimRange(Interval(start_ * Tpf(), end_ * Tpf()));
        core->SetTime(current_ * Tpf());
        core->SetRendApertureWidth(render_.apertureWidth);
        core->SetRendImageAspect(render_.imageAspect);
        core->SetRendApect(render_.pixelAspect);
        ZarnSDK::Viewports::Get().Set(viewports_);
        ViewportLooks() = viewportLooks_;
        IFileResolutionManager::GetInstance()->SetSceneFolder(WStr::FromUTF8(file_.parent_path().string()));
        std::map<std::string, INode*> byName;
        std::set<Object*> seen;
        SceneSummary counts;
        // The whole tree is created first. Node parameters, modifier stacks and selection sets
        // follow, because they look nodes up in byName and may name one from any part of the file.
        for (auto& pending : roots_)
            Create(pending, core->GetRootNode(), byName, seen, counts);
        for (const auto& p : nodeParams_)
            p.block->SetValue(p.id, 0, byName.at(p.node));
        Draft::Walk(roots_, [&](PendingNode& p) { Stack(p, byName); });
        for (const auto& [setName, members] : sets_) {
            INodeTab tab;
            for (const auto& member : members)
                tab.AppendItem(byName.at(member));
            INamedSelectionSetManager::GetInstance()->AddNewNamedSelSet(tab, Text(setName));
        }
        // Scripts run after everything else is in place, so they find the nodes with their
        // modifier stacks and the selection sets. The counts below come from the file's own tables
        // and do not show what a script changed; only the animation range is read back from the
        // host.
        for (const auto& script : scripts_)
            RunScript(script);
        if (summary) {
            // seen holds each shown object once, so a mesh that no node shows is left out, while
            // materials and maps are counted whether used or not. Two nodes that show one mesh
            // give one mesh and one instanced node.
            for (Object* object : seen) {
                if (object->ClassID() == BREP_OBJECT_CLASS_ID)
                    ++counts.solids;
                else if (meshObjects_.count(object))
                    ++counts.meshes;
                else
                    ++counts.others;
            }
            counts.materials = static_cast<int>(materials_.size());
            counts.maps = static_cast<int>(maps_.size());
            counts.range = core->GetAnimRange();
            *summary = counts;
        }
    }

private:
    // Ticks per frame, without a remainder because Build and BuildLibrary refuse other rates: 25
    // frames per second give 192.
    TimeValue Tpf() const { return TIME_TICKSPERSEC / frameRate_; }

    // The index of the name is the result. It serves as the unit code for SetSystemUnitInfo and as
    // the index into the table of MetresPerUnit, so the orders must stay the same: "millimeters"
    // is 3, and metres[3] is 0.001.
    int Units(const json& j, const std::string& place) {
        static const char* names[] = {"inches",      "feet",   "miles",     "millimeters",
                                      "centimeters", "meters", "kilometers"};
        const std::string text = String(j, place);
        for (int i = 0; i < 7; ++i) {
            if (text == names[i])
                return i;
        }
        Fail(place, "must be one of inches, feet, miles, millimeters, centimeters, meters, kilometers");
    }

    void Animation(const json& j, const std::string& place) {
        Keys(j, place, {"start", "end", "current"});
        const long long limit = TIME_PosInfinity / Tpf();
        // A missing end is 100 whatever the start is, so a start of 150 without an end fails, 100
        // being before 150. The current frame falls back to the start and is not held to the
        // range.
        start_ = j.contains("start") ? Integer(j["start"], Key(place, "start"), -limit, limit) : 0;
        end_ = j.contains("end") ? Integer(j["end"], Key(place, "end"), -limit, limit) : 100;
        if (end_ < start_)
            Fail(place, "the end frame lies before the start frame");
        current_ =
            j.contains("current") ? Integer(j["current"], Key(place, "current"), -limit, limit) : start_;
    }

    // Turns a frame number into ticks at the file's rate: 10 becomes 1600 at 30 frames per second.
    // The limit is the largest time divided by the ticks of a frame, so Integer refuses a number
    // whose product would overflow.
    TimeValue Frame(const json& j, const std::string& place) {
        const long long limit = TIME_PosInfinity / Tpf();
        return Integer(j, place, -limit, limit) * Tpf();
    }

    // --- Maps and materials: built on first reference, so that they may refer to one another ---

    Texmap* MapNamed(const std::string& name, const std::string& from) {
        // from is the place of the reference and goes with errors about the name, while the place
        // worked out below is the entry itself and goes with errors inside it.
        if (const auto it = maps_.find(name); it != maps_.end())
            return it->second.get();
        const std::string place = Key("maps", name);
        if (!root_.contains("maps") || !root_["maps"].contains(name))
            Fail(from, "names the map \"" + name + "\", which the file does not define");
        // The entry stays marked while it is being built. If map A names B in a parameter and B
        // names A, the second visit to A finds its mark here and fails, where it would otherwise
        // recurse without end.
        if (!building_.insert(place).second)
            Fail(from, "map \"" + name + "\" refers to itself");
        const json& j = root_["maps"][name];
        if (!j.is_object() || !j.contains("type"))
            Fail(place, "needs a \"type\"");
        const std::string type = String(j["type"], Key(place, "type"));
        Texmap* map = CreateHostMap(Text(type));
        if (!map)
            Fail(Key(place, "type"), "\"" + type + "\" is not a map type (bitmap, normalBump)");
        // Held from here on, so that a failure while the rest is read releases the map.
        RefHolder<Texmap> held(map);
        map->SetName(Text(name));
        // A bitmap has keys of its own and takes no "params"; the other types are set through
        // "params" alone.
        if (type == "bitmap") {
            Keys(j, place,
                 {"type", "name", "file", "channel", "tiling", "offset", "angle", "mirror", "wrap", "colorSpace"});
            Bitmap(*static_cast<BitmapTex*>(map), j, place);
        } else {
            Keys(j, place, {"type", "name", "params"});
        }
        DisplayName(*map, j, place);
        if (j.contains("params"))
            Params(map, j["params"], Key(place, "params"));
        // Only a finished map enters maps_, and its mark goes at the same time. The table keeps
        // the map alive for the raw pointer that is returned.
        building_.erase(place);
        maps_[name] = held;
        return map;
    }

    void Bitmap(BitmapTex& map, const json& j, const std::string& place) {
        if (!j.contains("file"))
            Fail(place, "a bitmap needs a \"file\"");
        const std::string file = String(j["file"], Key(place, "file"));
        if (file.empty())
            Fail(Key(place, "file"), "must not be empty");
        map.SetMapName(Text(file).data());
        StdUVGen* uv = map.GetUVGen();
        if (j.contains("channel"))
            uv->SetMapChannel(Integer(j["channel"], Key(place, "channel"), 1, MAX_MESHMAPS - 1));
        if (j.contains("tiling")) {
            const auto t = Numbers(j["tiling"], Key(place, "tiling"), 2, 2);
            uv->SetUScl(t[0], 0);
            uv->SetVScl(t[1], 0);
        }
        if (j.contains("offset")) {
            const auto o = Numbers(j["offset"], Key(place, "offset"), 2, 2);
            uv->SetUOffs(o[0], 0);
            uv->SetVOffs(o[1], 0);
        }
        if (j.contains("angle"))
            uv->SetWAng(Number(j["angle"], Key(place, "angle")) * float(M_PI / 180.0), 0);
        // Both directions wrap unless the file says otherwise. Each key sets or clears just its
        // own bits: "mirror": [true, false] sets the u mirror bit, clears the v one and leaves the
        // wrap bits alone, so turning wrapping off takes a "wrap" entry.
        int tiling = U_WRAP | V_WRAP;
        for (const char* key : {"wrap", "mirror"}) {
            if (!j.contains(key))
                continue;
            const json& pair = Array(j[key], Key(place, key));
            if (pair.size() != 2)
                Fail(Key(place, key), "must hold two values, for u and v");
            const bool mirror = std::string(key) == "mirror";
            const int u = mirror ? U_MIRROR : U_WRAP;
            const int v = mirror ? V_MIRROR : V_WRAP;
            tiling = Boolean(pair[0], Item(Key(place, key), 0)) ? tiling | u : tiling & ~u;
            tiling = Boolean(pair[1], Item(Key(place, key), 1)) ? tiling | v : tiling & ~v;
        }
        uv->SetTextureTiling(tiling);
        if (j.contains("colorSpace")) {
            BitmapInfo info = map.GetBitmapInfo();
            info.SetRequestedColorSpace(Text(String(j["colorSpace"], Key(place, "colorSpace"))), 2);
            map.SetBitmapInfo(info);
        }
    }

    // "name": what the object is called where it differs from its key (two of one name).
    static void DisplayName(MtlBase& object, const json& j, const std::string& place) {
        if (j.contains("name"))
            object.SetName(Text(String(j["name"], Key(place, "name"))));
    }

    // Goes the same way as MapNamed: look up, mark, create, read, keep. Multi and shell materials
    // and material parameters come back here for the materials they name, which is how a material
    // used in several places is built once.
    Mtl* MaterialNamed(const std::string& name, const std::string& from) {
        if (const auto it = materials_.find(name); it != materials_.end())
            return it->second.get();
        const std::string place = Key("materials", name);
        if (!root_.contains("materials") || !root_["materials"].contains(name))
            Fail(from, "names the material \"" + name + "\", which the file does not define");
        if (!building_.insert(place).second)
            Fail(from, "material \"" + name + "\" refers to itself");
        const json& j = root_["materials"][name];
        if (!j.is_object() || !j.contains("type"))
            Fail(place, "needs a \"type\"");
        const std::string type = String(j["type"], Key(place, "type"));
        // The host's own types are tried first, so a plug-in class of the same name is not
        // reached.
        Mtl* mtl = CreateHostMaterial(Text(type));
        // Else a plug-in material, by class name.
        ClassDesc* cd = mtl ? nullptr : ClassDirectory::Get().FindClassByName(Text(type).data());
        // The class directory holds other kinds of classes too, such as modifiers, so the super
        // class is checked before the result is cast to a material.
        if (!mtl && cd && cd->SuperClassID() == MATERIAL_CLASS_ID)
            mtl = static_cast<Mtl*>(cd->Create(FALSE));
        if (!mtl)
            Fail(Key(place, "type"), "\"" + type +
                                         "\" is not a material type (standard, multi, shell, physical, gltf, "
                                         "or a material class the host knows)");
        RefHolder<Mtl> held(mtl);
        mtl->SetName(Text(name));
        if (type == "multi") {
            Keys(j, place, {"type", "name", "subs"});
            Multi(*static_cast<MultiMtl*>(mtl), j, place);
        } else if (type == "shell") {
            Keys(j, place, {"type", "name", "original", "baked"});
            // Slot 0 takes "original" and slot 1 "baked". A missing or null entry leaves its slot
            // as the new material has it.
            for (int slot = 0; slot < 2; ++slot) {
                const char* key = slot == 0 ? "original" : "baked";
                if (j.contains(key) && !j[key].is_null())
                    mtl->SetSubMtl(slot, MaterialNamed(String(j[key], Key(place, key)), Key(place, key)));
            }
        } else {
            Keys(j, place, {"type", "name", "params", "delegate"});
            if (j.contains("params"))
                Params(mtl, j["params"], Key(place, "params"));
            if (j.contains("delegate")) {
                // The cast below holds only for a gltf material, so this check has to stay in
                // front of it.
                if (type != "gltf")
                    Fail(Key(place, "delegate"), "only a gltf material has a delegate");
                Params(static_cast<GltfMtl*>(mtl)->Delegate(), j["delegate"], Key(place, "delegate"));
            }
        }
        // Replaces the name set from the key above. References in the file still go by the key, so
        // two materials may be displayed under one name.
        DisplayName(*mtl, j, place);
        building_.erase(place);
        materials_[name] = held;
        return mtl;
    }

    void Multi(MultiMtl& multi, const json& j, const std::string& place) {
        if (!j.contains("subs"))
            return;
        const std::string subsPlace = Key(place, "subs");
        const json& subs = Array(j["subs"], subsPlace);
        if (subs.size() > 1000)
            Fail(subsPlace, "holds more than 1000 slots");
        // The slots have to exist before ids and materials can be put into them.
        multi.SetNumSubs(static_cast<int>(subs.size()));
        std::set<int> ids;
        for (size_t i = 0; i < subs.size(); ++i) {
            const std::string slot = Item(subsPlace, i);
            // A slot without an "id" takes its index. Given and default ids share one set, so
            // giving slot 0 the id 1 makes a slot 1 without an id fail as a repeat.
            int id = static_cast<int>(i);
            if (subs[i].is_null()) {
                // A null entry puts no material into its slot, but its index is taken as an id, so
                // a later slot cannot claim it.
                ids.insert(id);
                continue;
            }
            Keys(subs[i], slot, {"material", "id", "name"});
            if (subs[i].contains("id"))
                id = Integer(subs[i]["id"], Key(slot, "id"), 0, 0xFFFF);
            if (!ids.insert(id).second)
                Fail(Key(slot, "id"), "repeats the id " + std::to_string(id));
            multi.SetSubMtlID(static_cast<int>(i), id);
            Mtl* sub = nullptr;
            if (subs[i].contains("material") && !subs[i]["material"].is_null())
                sub =
                    MaterialNamed(String(subs[i]["material"], Key(slot, "material")), Key(slot, "material"));
            const WStr name =
                subs[i].contains("name") ? Text(String(subs[i]["name"], Key(slot, "name"))) : WStr();
            multi.SetSubMtlAndName(static_cast<int>(i), sub, name);
        }
    }

    // Looks each name up on the object and gets the block that holds the parameter together with
    // its id; Param then sets it. A null block means that there is no such parameter, which is how
    // a misspelled name is caught.
    void Params(MtlBase* object, const json& params, const std::string& place) {
        if (!params.is_object())
            Fail(place, "must be an object of parameter values");
        for (const auto& [name, value] : params.items()) {
            const std::string at = Key(place, name);
            const auto [block, id] = FindHostParameter(object, Text(name).data());
            if (!block)
                Fail(at, "is not a parameter of this class");
            Param(*block, id, value, at);
        }
    }

    // The form of the value picks the way. A list for a table gives one entry per element, an
    // object holds keys over time, and the rest is one value at time 0. A list for a parameter
    // that is not a table, such as a color, falls through to the last case.
    void Param(IParamBlock2& block, ParamID id, const json& value, const std::string& place) {
        const ParamType2 type = block.GetParameterType(id);
        // A table takes a list of its entries; the list gives the table its size.
        if (IsTabType(type) && value.is_array()) {
            if (value.size() > 10000)
                Fail(place, "holds more than 10000 entries");
            // The count is read back as well, so a table that ends up with another size is refused
            // before its entries are set.
            if (!block.SetCount(id, static_cast<int>(value.size())) ||
                block.Count(id) != static_cast<int>(value.size()))
                Fail(place, "cannot hold " + std::to_string(value.size()) + " entries");
            for (size_t e = 0; e < value.size(); ++e)
                if (!SetParam(block, id, type, 0, value[e], Item(place, e), static_cast<int>(e)))
                    Fail(Item(place, e), "cannot be set");
            return;
        }
        if (value.is_object()) {
            Keys(value, place, {"keys"});
            const json& keys = Array(Member(value, "keys", place), Key(place, "keys"));
            if (keys.empty())
                Fail(Key(place, "keys"), "must hold at least one key");
            // Lets the values set at the key times become keys; it ends with this block.
            AnimateScope animate;
            for (size_t k = 0; k < keys.size(); ++k) {
                const std::string at = Item(Key(place, "keys"), k);
                if (!keys[k].is_array() || keys[k].size() != 2)
                    Fail(at, "must be a [frame, value] pair");
                const TimeValue t = Frame(keys[k][0], Item(at, 0));
                if (!SetParam(block, id, type, t, keys[k][1], Item(at, 1)))
                    Fail(at, "cannot be set: the parameter is not animatable");
                // Taking the value is not enough: a parameter that accepted it without making a
                // key would lose the animation and nobody would be told.
                if (block.GetKeyCount(id) == 0)
                    Fail(at, "cannot be keyed: the parameter is not animatable");
            }
            return;
        }
        if (!SetParam(block, id, type, 0, value, place))
            Fail(place, "cannot be set");
    }

    // Converts the JSON by the parameter's base type, so single values and table entries share
    // this code; tab is the entry's index and 0 outside a table. JSON of the wrong form fails in
    // its reader with the place, while a false result means that the block refused the value,
    // which the callers turn into an error of their own.
    bool SetParam(IParamBlock2& block, ParamID id, ParamType2 type, TimeValue t, const json& v,
                  const std::string& place, int tab = 0) {
        switch (BaseType(type)) {
        case TYPE_FLOAT:
        case TYPE_ANGLE:
        case TYPE_PCNT_FRAC:
        case TYPE_WORLD:
            return block.SetValue(id, t, Number(v, place), tab);
        case TYPE_INT:
        case TYPE_INDEX:
            return block.SetValue(id, t, Integer(v, place, INT32_MIN, INT32_MAX), tab);
        case TYPE_BOOL:
            return block.SetValue(id, t, Boolean(v, place) ? 1 : 0, tab);
        case TYPE_RGBA:
        case TYPE_POINT3:
            return block.SetValue(id, t, Vec3(v, place), tab);
        case TYPE_FRGBA:
        case TYPE_POINT4: {
            const auto p = Numbers(v, place, 4, 4);
            return block.SetValue(id, t, Point4(p[0], p[1], p[2], p[3]), tab);
        }
        case TYPE_POINT2: {
            const auto p = Numbers(v, place, 2, 2);
            return block.SetValue(id, t, Point2(p[0], p[1]), tab);
        }
        case TYPE_STRING:
        case TYPE_FILENAME:
            return block.SetValue(id, t, Text(String(v, place)).data(), tab);
        case TYPE_TEXMAP:
            // The map may be built right here, in the middle of reading its owner, which is why
            // building_ has to track entries across nested calls. A JSON null sets the parameter
            // to no map.
            return block.SetValue(id, t, v.is_null() ? nullptr : MapNamed(String(v, place), place), tab);
        case TYPE_MTL:
            return block.SetValue(id, t, v.is_null() ? nullptr : MaterialNamed(String(v, place), place), tab);
        // Node, matrix and time parameters have no case here. CustomAttribute sets these itself,
        // and a host parameter of such a kind is refused.
        default:
            Fail(place, "is of a kind the scene description cannot set");
        }
    }

    // --- Meshes ---

    Object* MeshNamed(const std::string& name, const std::string& from) {
        // Meshes name no other entry of the file, so they need no marks against cycles as maps and
        // materials do.
        if (const auto it = meshes_.find(name); it != meshes_.end())
            return it->second.get();
        const std::string place = Key("meshes", name);
        if (!root_.contains("meshes") || !root_["meshes"].contains(name))
            Fail(from, "names the mesh \"" + name + "\", which the file does not define");
        const json& j = root_["meshes"][name];
        Keys(j, place,
             {"kind", "obj", "vertices", "faces", "materialIds", "smoothing", "channels", "normals", "velocities",
              "keys", "selection"});
        MeshDescription desc;
        if (j.contains("obj")) {
            // An OBJ file supplies the whole geometry, so the inline lists and "keys" are refused
            // beside it. "kind" and "selection" may still be given.
            for (const char* inline_ :
                 {"vertices", "faces", "materialIds", "smoothing", "channels", "normals", "velocities", "keys"}) {
                if (j.contains(inline_))
                    Fail(Key(place, inline_), "a mesh comes either from an OBJ file or inline, not both");
            }
            std::filesystem::path obj = std::filesystem::path(String(j["obj"], Key(place, "obj")));
            // A relative path starts at the scene file's folder, not at the working directory, so
            // a scene can be moved together with its files.
            if (obj.is_relative())
                obj = file_.parent_path() / obj;
            std::string error;
            if (!ReadObj(obj, desc, error))
                Fail(Key(place, "obj"), error);
        } else {
            Inline(desc, j, place);
        }
        // Runs on both sources, before ToMesh or ToMNMesh turns the description into a mesh.
        if (const std::string problem = desc.Check(); !problem.empty())
            Fail(place, problem);
        const std::string kind = j.contains("kind") ? String(j["kind"], Key(place, "kind")) : "mesh";
        if (kind != "mesh" && kind != "poly" && kind != "simulation")
            Fail(Key(place, "kind"), "must be mesh, poly or simulation");
        // Keys: each a whole mesh, its entries in place of the mesh's own.
        std::vector<std::pair<TimeValue, MeshDescription>> keys;
        if (j.contains("keys")) {
            const std::string at = Key(place, "keys");
            const json& list = Array(j["keys"], at);
            for (size_t k = 0; k < list.size(); ++k) {
                const std::string kat = Item(at, k);
                Keys(list[k], kat,
                     {"frame", "vertices", "faces", "materialIds", "smoothing", "channels", "normals", "velocities"});
                // A key starts as a copy of the mesh's own entry and then replaces what it names.
                // One with just "frame" and "vertices" therefore keeps the faces, material ids,
                // smoothing, channels and normals, and a deforming mesh need not repeat them.
                json merged = j;
                merged.erase("keys");
                merged.erase("kind");
                if (list[k].contains("faces")) {
                    // Another topology: what belongs to the faces comes with the key or not at all.
                    for (const char* perFace : {"materialIds", "smoothing", "channels", "normals"})
                        merged.erase(perFace);
                }
                // Comes after the erasing, so that per-face lists the key brings itself are kept.
                for (const auto& [key, value] : list[k].items())
                    merged[key] = value;
                merged.erase("frame");
                MeshDescription keyed;
                Inline(keyed, merged, kat);
                if (const std::string problem = keyed.Check(); !problem.empty())
                    Fail(kat, problem);
                keys.emplace_back(Frame(Member(list[k], "frame", kat), Key(kat, "frame")), std::move(keyed));
            }
        }
        const auto tri = [&](const MeshDescription& d) {
            TriObject* t = CreateNewTriObject();
            d.ToMesh(t->mesh);
            if (!d.velocities.empty())
                t->mesh.SetVelocities(d.velocities);
            return t;
        };
        Object* obj = nullptr;
        RefHolder<Object> held; // until the mesh is kept, so that a failure below frees it
        if (j.contains("selection") && kind != "poly")
            Fail(Key(place, "selection"), "only a poly mesh keeps a sub-object selection");
        if (kind == "poly") {
            PolyObject* poly = CreateEditablePolyObject();
            held = poly;
            const auto fill = [](const MeshDescription& d, MNMesh& mm) {
                d.ToMNMesh(mm);
                if (!d.velocities.empty())
                    mm.SetVelocities(d.velocities);
            };
            fill(desc, poly->mm);
            // Goes on the base mesh only; the key meshes below are filled without a selection. The
            // mesh has to be filled by now, since the indices are checked against its size.
            if (j.contains("selection"))
                ApplyPolySelection(j["selection"], Key(place, "selection"), poly->mm);
            for (const auto& [t, keyed] : keys) {
                MNMesh mm;
                fill(keyed, mm);
                poly->SetMeshKey(t, mm);
            }
            obj = poly;
        } else {
            TriObject* mesh = tri(desc);
            for (const auto& [t, keyed] : keys) {
                RefHolder<TriObject> at(tri(keyed));
                mesh->SetMeshKey(t, at->mesh);
            }
            // A simulation object wraps the finished triangle object, keys included.
            obj = kind == "mesh" ? static_cast<Object*>(mesh) : new SimulationMeshObject(mesh);
        }
        meshes_[name] = obj;
        // Apply tells meshes from other objects by this set, because the three kinds of mesh are
        // of different classes.
        meshObjects_.insert(obj);
        return obj;
    }

    // Appends to desc, so it must come in empty. Vertices and faces are read first because the
    // later lists are measured against them. Both callers run desc.Check() on the result.
    void Inline(MeshDescription& desc, const json& j, const std::string& place) {
        if (!j.contains("vertices") || !j.contains("faces"))
            Fail(place, "needs \"vertices\" and \"faces\", or an \"obj\" file");
        const json& verts = Array(j["vertices"], Key(place, "vertices"));
        for (size_t i = 0; i < verts.size(); ++i)
            desc.verts.push_back(Vec3(verts[i], Item(Key(place, "vertices"), i)));
        const json& faces = Array(j["faces"], Key(place, "faces"));
        for (size_t i = 0; i < faces.size(); ++i)
            desc.polygons.push_back({Indices(faces[i], Item(Key(place, "faces"), i)), {}, 0, 0});
        for (const char* key : {"materialIds", "smoothing"}) {
            if (!j.contains(key))
                continue;
            const json& list = Array(j[key], Key(place, key));
            // Values belong to faces by position, so a mesh of 6 faces needs 6 of them.
            if (list.size() != faces.size())
                Fail(Key(place, key), "must hold one value per face");
            for (size_t i = 0; i < list.size(); ++i) {
                if (std::string(key) == "materialIds")
                    desc.polygons[i].matId =
                        static_cast<MtlID>(Integer(list[i], Item(Key(place, key), i), 0, 0xFFFF));
                else
                    desc.polygons[i].smGroup =
                        static_cast<DWORD>(Integer(list[i], Item(Key(place, key), i), 0, 0xFFFFFFFFll));
            }
        }
        if (j.contains("channels")) {
            const std::string at = Key(place, "channels");
            if (!j["channels"].is_object())
                Fail(at, "must be an object of channels by number");
            for (const auto& [number, channel] : j["channels"].items()) {
                const std::string cat = Key(at, number);
                int n = 0;
                // stoi stops at the first character that does not belong to the number, so "2x"
                // would pass as 2; comparing the characters used with the length catches that.
                // Text that is no number, or one too large for an int, throws by itself and ends
                // in the same message.
                try {
                    size_t used = 0;
                    n = std::stoi(number, &used);
                    if (used != number.size())
                        throw std::invalid_argument(number);
                } catch (const std::exception&) {
                    Fail(cat, "a channel is named by its number");
                }
                Keys(channel, cat, {"vertices", "faces"});
                MeshDescription::Channel c;
                const json& cv = Array(Member(channel, "vertices", cat), Key(cat, "vertices"));
                for (size_t i = 0; i < cv.size(); ++i) {
                    // A channel vertex may have two numbers; its third is then 0.
                    const auto p = Numbers(cv[i], Item(Key(cat, "vertices"), i), 2, 3);
                    c.verts.emplace_back(p[0], p[1], p.size() > 2 ? p[2] : 0.0f);
                }
                const json& cf = Array(Member(channel, "faces", cat), Key(cat, "faces"));
                for (size_t i = 0; i < cf.size(); ++i)
                    c.faces.push_back(Indices(cf[i], Item(Key(cat, "faces"), i)));
                desc.channels[n] = std::move(c);
            }
        }
        if (j.contains("velocities")) {
            const std::string at = Key(place, "velocities");
            const json& list = Array(j["velocities"], at);
            if (list.size() != desc.verts.size())
                Fail(at, "must hold one velocity per vertex");
            for (size_t i = 0; i < list.size(); ++i)
                desc.velocities.push_back(Vec3(list[i], Item(at, i)));
        }
        if (j.contains("normals")) {
            const std::string at = Key(place, "normals");
            Keys(j["normals"], at, {"vectors", "faces"});
            const json& vectors = Array(Member(j["normals"], "vectors", at), Key(at, "vectors"));
            for (size_t i = 0; i < vectors.size(); ++i)
                desc.normals.push_back(Vec3(vectors[i], Item(Key(at, "vectors"), i)));
            const json& nf = Array(Member(j["normals"], "faces", at), Key(at, "faces"));
            // Normal faces go with mesh faces by position, and their indices lead into "vectors",
            // not into the mesh's vertices. Two faces can thus share a vertex and still have
            // different normals there.
            if (nf.size() != desc.polygons.size())
                Fail(Key(at, "faces"), "must hold one face per mesh face");
            for (size_t i = 0; i < nf.size(); ++i)
                desc.polygons[i].normal = Indices(nf[i], Item(Key(at, "faces"), i));
        }
    }

    // --- Solids ---

    Object* SolidNamed(const std::string& name, const std::string& from) {
        if (const auto it = solids_.find(name); it != solids_.end())
            return it->second.get();
        const std::string place = Key("solids", name);
        if (!root_.contains("solids") || !root_["solids"].contains(name))
            Fail(from, "names the solid \"" + name + "\", which the file does not define");
        const json& j = root_["solids"][name];
        if (!j.is_object() || !j.contains("type"))
            Fail(place, "needs a \"type\"");
        const std::string type = String(j["type"], Key(place, "type"));
        // real fails when its key is missing, while flag takes a missing key for false. Each type
        // below checks its own keys first, so a radius on a box is refused and not passed over.
        const auto real = [&](const char* key) { return Real(Member(j, key, place), Key(place, key)); };
        const auto flag = [&](const char* key) {
            return j.contains(key) ? Boolean(j[key], Key(place, key)) : false;
        };
        IwContext& context = HostSolidContext();
        std::unique_ptr<IwBrep> body;
        // A std::invalid_argument that comes out of a body maker, for example about a dimension,
        // becomes an error at the solid's place.
        try {
            if (type == "box") {
                Keys(j, place, {"type", "size"});
                const auto size = Reals(Member(j, "size", place), Key(place, "size"), 3);
                body = zsolid::MakeBoxBody(context, size[0], size[1], size[2]);
            } else if (type == "cylinder") {
                Keys(j, place, {"type", "radius", "height"});
                body = zsolid::MakeCylinderBody(context, real("radius"), real("height"));
            } else if (type == "sphere") {
                Keys(j, place, {"type", "radius"});
                body = zsolid::MakeSphereBody(context, real("radius"));
            } else if (type == "cone") {
                Keys(j, place, {"type", "baseRadius", "topRadius", "height"});
                body = zsolid::MakeConeBody(context, real("baseRadius"), real("topRadius"), real("height"));
            } else if (type == "revolved") {
                Keys(j, place, {"type", "profile", "angle", "smooth"});
                // A full turn unless the file gives another angle in degrees.
                const double angle = j.contains("angle") ? real("angle") : 360.0;
                body = zsolid::MakeRevolvedBody(context, Profile(j, place), angle, flag("smooth"));
            } else if (type == "extruded") {
                Keys(j, place, {"type", "profile", "height", "smooth"});
                body = zsolid::MakeExtrudedBody(context, Profile(j, place), real("height"), flag("smooth"));
            } else if (type == "nurbs") {
                Keys(j, place, {"type", "degree", "points", "weights"});
                body = Nurbs(j, place, context);
            } else if (type == "file") {
                Keys(j, place, {"type", "file"});
                body = BodyFile(j, place, context);
            } else {
                Fail(Key(place, "type"), "\"" + type +
                                             "\" is not a solid type (box, cylinder, sphere, cone, revolved, "
                                             "extruded, nurbs, file)");
            }
        } catch (const std::invalid_argument& e) {
            Fail(place, e.what());
        }
        // Made only after the try block, so a solid that failed leaves no entry behind.
        Object* solid = CreateBrepObject(std::move(body));
        solids_[name] = solid;
        return solid;
    }

    // "profile": [[a, b], ...], the points of a solid's profile.
    std::vector<zsolid::ProfilePoint> Profile(const json& j, const std::string& place) {
        const std::string at = Key(place, "profile");
        const json& list = Array(Member(j, "profile", place), at);
        std::vector<zsolid::ProfilePoint> out;
        for (size_t i = 0; i < list.size(); ++i) {
            const auto p = Reals(list[i], Item(at, i), 2);
            out.push_back({p[0], p[1]});
        }
        return out;
    }

    // The grids of points and weights are passed on as they were read, with an empty grid when
    // there are no weights. What MakeNurbsBody objects to with std::invalid_argument is reported
    // by SolidNamed.
    std::unique_ptr<IwBrep> Nurbs(const json& j, const std::string& place, IwContext& context) {
        const std::string degreeAt = Key(place, "degree");
        const json& degree = Sized(Member(j, "degree", place), degreeAt, 2, 2);
        const int degreeU = Integer(degree[0], Item(degreeAt, 0), 1, 9);
        const int degreeV = Integer(degree[1], Item(degreeAt, 1), 1, 9);
        const std::string pointsAt = Key(place, "points");
        const json& rows = Array(Member(j, "points", place), pointsAt);
        std::vector<std::vector<zsolid::GridPoint>> points(rows.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            const json& row = Array(rows[r], Item(pointsAt, r));
            for (size_t c = 0; c < row.size(); ++c) {
                const auto p = Reals(row[c], Item(Item(pointsAt, r), c), 3);
                points[r].push_back({p[0], p[1], p[2]});
            }
        }
        std::vector<std::vector<double>> weights;
        if (j.contains("weights")) {
            const std::string weightsAt = Key(place, "weights");
            const json& wrows = Array(j["weights"], weightsAt);
            weights.resize(wrows.size());
            for (size_t r = 0; r < wrows.size(); ++r) {
                const json& row = Array(wrows[r], Item(weightsAt, r));
                for (size_t c = 0; c < row.size(); ++c)
                    weights[r].push_back(Real(row[c], Item(Item(weightsAt, r), c)));
            }
        }
        return zsolid::MakeNurbsBody(context, degreeU, degreeV, points, weights);
    }

    // A STEP or kernel body file, relative to the scene file; STEP lengths become the scene's unit.
    std::unique_ptr<IwBrep> BodyFile(const json& j, const std::string& place, IwContext& context) {
        const std::string at = Key(place, "file");
        const std::string name = String(Member(j, "file", place), at);
        if (name.empty())
            Fail(at, "must not be empty");
        std::filesystem::path path(name);
        if (path.is_relative())
            path = file_.parent_path() / path;
        std::error_code ec;
        // The form with an error code gives false for a path that cannot be examined instead of
        // throwing.
        if (!std::filesystem::is_regular_file(path, ec))
            Fail(at, path.string() + ": cannot be opened");
        // Caught here and not left to SolidNamed, so that the message carries the path and the
        // place of "file". The scene's unit goes along in metres, 0.001 for millimeters, which is
        // why the units are read before the solids.
        try {
            return zsolid::ReadBodyFile(context, path, MetresPerUnit());
        } catch (const std::invalid_argument& e) {
            Fail(at, path.string() + ": " + e.what());
        }
    }

    double MetresPerUnit() const {
        static constexpr double metres[] = {0.0254, 0.3048, 1609.344, 0.001, 0.01, 1.0, 1000.0};
        return metres[units_];
    }

    // --- Nodes ---

    PendingNode Node(const json& j, const std::string& place, int depth) {
        // Reads one node and, by calling itself, the nodes below it. The tree is returned by value
        // and nothing of it is in the scene yet.
        if (depth > kMaxDepth)
            Fail(place, "nodes nest deeper than 1000 levels");
        // Besides the fixed list, each key with a registered reader is allowed, so a new modifier
        // key needs no change here.
        const auto& modifierKeys = NodeModifierKeys();
        Keys(j, place, {"name",
                        "mesh",
                        "solid",
                        "material",
                        "position",
                        "rotation",
                        "scale",
                        "matrix",
                        "offset",
                        "hidden",
                        "selected",
                        "wireColor",
                        "visibility",
                        "userProperties",
                        "keys",
                        "children",
                        "layer",
                        "attributes",
                        "customAttributes",
                        "modifiers",
                        "worldSpaceModifier",
                        "camera",
                        "shape",
                        "nurbs",
                        "particles",
                        "vertexColorType"},
             [&](const std::string& key) { return modifierKeys.count(key) != 0; });
        PendingNode n;
        n.place = place;
        // The values are only noted, because their readers need the complete tree and are called
        // by Modifiers later. The pointers lead into root_, which outlives the nodes.
        for (const auto& [key, reader] : modifierKeys) {
            if (j.contains(key))
                n.modifierKeys.emplace_back(key, &j[key]);
        }
        if (!j.contains("name"))
            Fail(place, "a node needs a \"name\"");
        n.name = Text(String(j["name"], Key(place, "name")));
        n.object = Shown(j, place);
        if (j.contains("material") && !j["material"].is_null())
            n.mtl = MaterialNamed(String(j["material"], Key(place, "material")), Key(place, "material"));
        const bool matrix = j.contains("matrix");
        if (matrix && (j.contains("position") || j.contains("rotation") || j.contains("scale")))
            Fail(Key(place, "matrix"), "a node has a matrix or position, rotation and scale, not both");
        if (j.contains("keys") &&
            (matrix || j.contains("position") || j.contains("rotation") || j.contains("scale")))
            Fail(Key(place, "keys"), "a node with keys takes its transform from them alone");
        if (matrix) {
            const json& rows = Array(j["matrix"], Key(place, "matrix"));
            if (rows.size() != 4)
                Fail(Key(place, "matrix"), "must hold four rows: the x, y and z axes and the translation");
            n.local = Matrix3(
                Vec3(rows[0], Item(Key(place, "matrix"), 0)), Vec3(rows[1], Item(Key(place, "matrix"), 1)),
                Vec3(rows[2], Item(Key(place, "matrix"), 2)), Vec3(rows[3], Item(Key(place, "matrix"), 3)));
            n.local.ValidateFlags();
        } else {
            // Parts that are missing keep the defaults of PRS, so a node without a transform of
            // its own gets the matrix of a default one.
            n.local = Prs(j, place).ToMatrix();
        }
        if (j.contains("keys")) {
            const json& keys = Array(j["keys"], Key(place, "keys"));
            for (size_t k = 0; k < keys.size(); ++k) {
                const std::string at = Item(Key(place, "keys"), k);
                Keys(keys[k], at, {"frame", "position", "rotation", "scale"});
                if (!keys[k].contains("frame"))
                    Fail(at, "a key needs a \"frame\"");
                n.keys.emplace_back(Frame(keys[k]["frame"], Key(at, "frame")), Prs(keys[k], at));
            }
        }
        if (j.contains("offset")) {
            const std::string at = Key(place, "offset");
            Keys(j["offset"], at, {"position", "rotation", "scale"});
            n.offset = Prs(j["offset"], at);
            n.offsetScale = ScaleValue(n.offset.scale);
        }
        if (j.contains("hidden"))
            n.hidden = Boolean(j["hidden"], Key(place, "hidden"));
        if (j.contains("selected"))
            n.selected = Boolean(j["selected"], Key(place, "selected"));
        if (j.contains("wireColor")) {
            const json& c = Array(j["wireColor"], Key(place, "wireColor"));
            if (c.size() != 3)
                Fail(Key(place, "wireColor"), "must hold red, green and blue, 0 to 255");
            // Cleared first, because the bytes are or-ed in and the default color would show
            // through. Red takes the low byte, then green, then blue: [255, 128, 0] gives 255 +
            // 128 * 256 = 0x0080FF.
            n.wireColor = 0;
            for (size_t i = 0; i < 3; ++i)
                n.wireColor |= DWORD(Integer(c[i], Item(Key(place, "wireColor"), i), 0, 255)) << (8 * i);
        }
        if (j.contains("visibility"))
            Visibility(n, j["visibility"], Key(place, "visibility"));
        if (j.contains("userProperties")) {
            const std::string at = Key(place, "userProperties");
            if (!j["userProperties"].is_object())
                Fail(at, "must be an object of texts");
            for (const auto& [key, value] : j["userProperties"].items()) {
                // Each property becomes one line "key = text" in a single buffer. An '=' in the
                // key or a line end in either part would make that line read as something else.
                if (key.find_first_of("=\r\n") != std::string::npos)
                    Fail(Key(at, key), "a key holds no '=' and no line end");
                const std::string text = String(value, Key(at, key));
                if (text.find_first_of("\r\n") != std::string::npos)
                    Fail(Key(at, key), "a value holds no line end");
                n.userProps += Text(key + " = " + text + "\r\n");
            }
        }
        NodeExtras(n, j, place);
        // Repeated names are allowed. From its second use on a name is in duplicates_ as well, and
        // then references by that name fail, not the nodes themselves.
        if (!names_.insert(n.name.ToUTF8()).second)
            duplicates_.insert(n.name.ToUTF8());
        if (j.contains("children")) {
            const json& children = Array(j["children"], Key(place, "children"));
            for (size_t i = 0; i < children.size(); ++i)
                n.children.push_back(Node(children[i], Item(Key(place, "children"), i), depth + 1));
        }
        return n;
    }

    // --- Layers, node attributes, custom attributes and modifiers ---

    void Layer(const std::string& name, const json& j, const std::string& place) {
        Keys(j, place, {"hidden", "frozen", "properties"});
        RefHolder<ILayer> layer(new ILayer);
        layer->SetName(Text(name));
        if (j.contains("hidden"))
            layer->Hide(Boolean(j["hidden"], Key(place, "hidden")));
        if (j.contains("frozen"))
            layer->Freeze(Boolean(j["frozen"], Key(place, "frozen")));
        if (j.contains("properties")) {
            const std::string at = Key(place, "properties");
            Keys(j["properties"], at, kPropertyKeys);
            Properties(layer->Properties(), j["properties"], at);
        }
        layers_[name] = layer;
    }

    // Used for layers and for node attributes. The list has to match what Properties reads: a key
    // that is listed but not read there would be accepted without effect, and one that is missing
    // here is refused before Properties sees it.
    static inline const std::vector<const char*> kPropertyKeys = {
        "seeThrough",        "boxMode",
        "backfaceCull",      "edgesOnly",
        "vertexTicks",       "trajectory",
        "ignoreExtents",     "showFrozenWithMaterial",
        "renderable",        "inheritVisibility",
        "visibleToCamera",   "visibleToReflection",
        "receiveShadows",    "castShadows",
        "applyAtmospherics", "renderOccluded",
        "motionBlur",        "motionBlurMultiplier",
        "motionBlurType"};

    // Changes just what the JSON names and leaves the other properties as they are. It runs on new
    // layers, on a spare object in NodeExtras as a check, and on the real node in ApplyExtras.
    void Properties(NodeProperties& p, const json& j, const std::string& place) {
        const std::pair<const char*, bool NodeProperties::*> flags[] = {
            {"seeThrough", &NodeProperties::seeThrough},
            {"boxMode", &NodeProperties::boxMode},
            {"backfaceCull", &NodeProperties::backCull},
            {"edgesOnly", &NodeProperties::edgesOnly},
            {"vertexTicks", &NodeProperties::vertexTicks},
            {"trajectory", &NodeProperties::trajectory},
            {"ignoreExtents", &NodeProperties::ignoreExtents},
            {"showFrozenWithMaterial", &NodeProperties::showFrozenWithMtl},
            {"renderable", &NodeProperties::renderable},
            {"inheritVisibility", &NodeProperties::inheritVisibility},
            {"visibleToCamera", &NodeProperties::primaryVisibility},
            {"visibleToReflection", &NodeProperties::secondaryVisibility},
            {"receiveShadows", &NodeProperties::receiveShadows},
            {"castShadows", &NodeProperties::castShadows},
            {"applyAtmospherics", &NodeProperties::applyAtmospherics},
            {"renderOccluded", &NodeProperties::renderOccluded}};
        for (const auto& [key, member] : flags) {
            if (j.contains(key))
                p.*member = Boolean(j[key], Key(place, key));
        }
        if (j.contains("motionBlur")) {
            const std::string at = Key(place, "motionBlur");
            // A plain boolean is stored at time 0 as 1 or 0; anything else has to be an object
            // with "keys".
            if (j["motionBlur"].is_boolean())
                p.motionBlurOn.Set(0, j["motionBlur"].get<bool>() ? 1.0f : 0.0f, false);
            else
                KeyedFloat(p.motionBlurOn, j["motionBlur"], at);
        }
        if (j.contains("motionBlurMultiplier")) {
            const std::string at = Key(place, "motionBlurMultiplier");
            if (j["motionBlurMultiplier"].is_number())
                p.motionBlurMultiplier.Set(0, Number(j["motionBlurMultiplier"], at), false);
            else
                KeyedFloat(p.motionBlurMultiplier, j["motionBlurMultiplier"], at);
        }
        if (j.contains("motionBlurType")) {
            const std::string at = Key(place, "motionBlurType");
            const std::string type = String(j["motionBlurType"], at);
            if (type == "none")
                p.motionBlurType = MOTION_BLUR_NONE;
            else if (type == "object")
                p.motionBlurType = MOTION_BLUR_OBJECT;
            else if (type == "image")
                p.motionBlurType = MOTION_BLUR_IMAGE;
            else
                Fail(at, "must be none, object or image");
        }
    }

    // {"keys": [[frame, value], ...]}; a boolean value counts as 1 or 0.
    void KeyedFloat(Track<float>& track, const json& j, const std::string& place) {
        for (const auto& [t, value] : KeyList(j, place))
            track.Set(t, value->is_boolean() ? (value->get<bool>() ? 1.0f : 0.0f) : Number(*value, place),
                      true);
    }

    // Returns pointers to the values inside j, so j must live longer than the result. The frames
    // are already ticks; their order, and frames that occur twice, are passed on as the file has
    // them.
    std::vector<std::pair<TimeValue, const json*>> KeyList(const json& j, const std::string& place) {
        Keys(j, place, {"keys"});
        const json& keys = Array(Member(j, "keys", place), Key(place, "keys"));
        if (keys.empty())
            Fail(Key(place, "keys"), "must hold at least one key");
        std::vector<std::pair<TimeValue, const json*>> out;
        for (size_t k = 0; k < keys.size(); ++k) {
            const std::string at = Item(Key(place, "keys"), k);
            if (!keys[k].is_array() || keys[k].size() != 2)
                Fail(at, "must be a [frame, value] pair");
            out.emplace_back(Frame(keys[k][0], Item(at, 0)), &keys[k][1]);
        }
        return out;
    }

    void NodeExtras(PendingNode& n, const json& j, const std::string& place) {
        if (j.contains("layer")) {
            const std::string at = Key(place, "layer");
            const std::string name = String(j["layer"], at);
            if (!layers_.count(name))
                Fail(at, "names the layer \"" + name + "\", which the file does not define");
            n.layer = layers_[name];
        }
        if (j.contains("attributes")) {
            const std::string at = Key(place, "attributes");
            std::vector<const char*> allowed(kPropertyKeys);
            for (const char* key : {"frozen", "objectId", "neverDegrade", "displayByLayer", "renderByLayer",
                                    "motionBlurByLayer"})
                allowed.push_back(key);
            const json& a = j["attributes"];
            Keys(a, at, allowed);
            // Apply has no way to report a bad value, so the attributes are read here once into an
            // object that is thrown away. ApplyExtras reads the same JSON again with plain get
            // calls that rely on these checks, so a new attribute needs a line in both places.
            NodeProperties check;
            Properties(check, a, at);
            for (const char* key :
                 {"frozen", "neverDegrade", "displayByLayer", "renderByLayer", "motionBlurByLayer"})
                if (a.contains(key))
                    Boolean(a[key], Key(at, key));
            if (a.contains("objectId"))
                Integer(a["objectId"], Key(at, "objectId"), 0, 0xFFFF);
            n.attributes = a;
        }
        if (j.contains("worldSpaceModifier"))
            n.worldSpaceModifier = Boolean(j["worldSpaceModifier"], Key(place, "worldSpaceModifier"));
        if (j.contains("vertexColorType")) {
            const std::string at = Key(place, "vertexColorType");
            const std::string type = String(j["vertexColorType"], at);
            if (type == "color")
                n.vertexColorType = 0;
            else if (type == "illumination")
                n.vertexColorType = 1;
            else if (type == "alpha")
                n.vertexColorType = 2;
            else
                Fail(at, "must be color, illumination or alpha");
        }
        if (j.contains("customAttributes")) {
            const std::string at = Key(place, "customAttributes");
            if (!n.object)
                Fail(at, "custom attributes sit on the object a node shows: give the node a mesh or a solid");
            // The attributes are appended to the object's own container, so two nodes that show
            // one mesh would mix their lists there. The first node that gives some claims the
            // object, and a second one fails.
            if (object_attribs_.count(n.object.get()))
                Fail(at, "instances share their object's custom attributes: give them on one node only");
            object_attribs_.insert(n.object.get());
            n.customAttributes = CustomAttributes(j["customAttributes"], at);
        }
        if (j.contains("modifiers")) {
            const std::string at = Key(place, "modifiers");
            if (!n.object)
                Fail(at, "modifiers change the object a node shows: give the node a mesh or a solid");
            const json& list = Array(j["modifiers"], at);
            for (size_t i = 0; i < list.size(); ++i)
                n.classModifiers.emplace_back(ModifierEntry(list[i], Item(at, i)));
        }
    }

    RefHolder<Modifier> ModifierEntry(const json& j, const std::string& place) {
        Keys(j, place, {"class", "params", "enabled", "customAttributes"});
        const std::string name = String(Member(j, "class", place), Key(place, "class"));
        ClassDesc* cd = ClassDirectory::Get().FindClassByName(Text(name).data());
        // Tested before Create, because the result is cast to Modifier without another look at its
        // kind.
        if (!cd || cd->SuperClassID() != OSM_CLASS_ID)
            Fail(Key(place, "class"), "\"" + name + "\" is not a modifier class the host knows");
        auto* mod = static_cast<Modifier*>(cd->Create(FALSE));
        if (!mod)
            Fail(Key(place, "class"), "the class \"" + name + "\" made no modifier");
        RefHolder<Modifier> held(mod);
        if (j.contains("params")) {
            const std::string at = Key(place, "params");
            if (!j["params"].is_object())
                Fail(at, "must be an object of parameter values");
            // The same steps as in Params, which takes a material or map and so cannot be used for
            // a modifier.
            for (const auto& [param, value] : j["params"].items()) {
                const auto [block, id] = FindHostParameter(mod, Text(param).data());
                if (!block)
                    Fail(Key(at, param), "is not a parameter of this class");
                Param(*block, id, value, Key(at, param));
            }
        }
        if (j.contains("enabled") && !Boolean(j["enabled"], Key(place, "enabled")))
            mod->DisableMod();
        if (j.contains("customAttributes")) {
            // These sit on the modifier, which is made for this one node, so the rule that
            // instances give attributes only once does not come into play.
            ICustAttribContainer* container = mod->AllocCustAttribContainer();
            for (auto& ca : CustomAttributes(j["customAttributes"], Key(place, "customAttributes")))
                container->AppendCustAttrib(ca.get());
        }
        return held;
    }

    std::vector<RefHolder<CustAttrib>> CustomAttributes(const json& j, const std::string& place) {
        const json& list = Array(j, place);
        std::vector<RefHolder<CustAttrib>> out;
        for (size_t i = 0; i < list.size(); ++i)
            out.emplace_back(CustomAttribute(list[i], Item(place, i)));
        return out;
    }

    // Gives -1 for an unknown name, which the caller turns into an error. A type in this table can
    // be declared, but giving it a value also needs a case in SetParam or CustomAttribute, and
    // "bitmap" and "reftarg" have none.
    static ParamType2 ParamTypeNamed(const std::string& type) {
        static const std::pair<const char*, ParamType2> types[] = {
            {"float", TYPE_FLOAT},       {"int", TYPE_INT},          {"color", TYPE_RGBA},
            {"point3", TYPE_POINT3},     {"bool", TYPE_BOOL},        {"angle", TYPE_ANGLE},
            {"percent", TYPE_PCNT_FRAC}, {"worldUnits", TYPE_WORLD}, {"string", TYPE_STRING},
            {"filename", TYPE_FILENAME}, {"time", TYPE_TIMEVALUE},   {"material", TYPE_MTL},
            {"texturemap", TYPE_TEXMAP}, {"bitmap", TYPE_BITMAP},    {"node", TYPE_INODE},
            {"matrix3", TYPE_MATRIX3},   {"point4", TYPE_POINT4},    {"frgba", TYPE_FRGBA},
            {"point2", TYPE_POINT2},     {"index", TYPE_INDEX},      {"reftarg", TYPE_REFTARG}};
        for (const auto& [name, code] : types) {
            if (type == name)
                return code;
        }
        return -1;
    }

    // Works in two passes. The first collects the definitions, from which the attribute and its
    // block are made, and the second sets the values through that block. A parameter's id is its
    // position in the list in both passes, so defs and values must stay in step.
    RefHolder<CustAttrib> CustomAttribute(const json& j, const std::string& place) {
        Keys(j, place, {"name", "block", "params", "controllers"});
        const WStr name = Text(String(Member(j, "name", place), Key(place, "name")));
        const WStr blockName =
            j.contains("block") ? Text(String(j["block"], Key(place, "block"))) : WStr(u"params");
        std::vector<ParamDef> defs;
        std::vector<std::pair<const json*, std::string>> values;
        if (j.contains("params")) {
            const std::string at = Key(place, "params");
            const json& params = Array(j["params"], at);
            if (params.size() > 1000)
                Fail(at, "holds more than 1000 parameters");
            for (size_t i = 0; i < params.size(); ++i) {
                const std::string p = Item(at, i);
                const json& d = params[i];
                Keys(d, p, {"name", "localName", "type", "value", "table", "flags"});
                const std::string type = String(Member(d, "type", p), Key(p, "type"));
                ParamType2 code = ParamTypeNamed(type);
                if (code < 0)
                    Fail(Key(p, "type"), "\"" + type + "\" is not a parameter type");
                int flags = P_ANIMATABLE;
                if (d.contains("flags")) {
                    const json& list = Array(d["flags"], Key(p, "flags"));
                    for (size_t f = 0; f < list.size(); ++f) {
                        const std::string flag = String(list[f], Item(Key(p, "flags"), f));
                        if (flag == "transient")
                            flags |= P_TRANSIENT;
                        else if (flag == "invisible")
                            flags |= P_INVISIBLE;
                        else
                            Fail(Item(Key(p, "flags"), f), "must be transient or invisible");
                    }
                }
                ParamDef def(static_cast<ParamID>(i),
                             Text(String(Member(d, "name", p), Key(p, "name"))).data(), code, flags);
                if (d.contains("localName"))
                    def.LocalName(Text(String(d["localName"], Key(p, "localName"))).data());
                if (d.contains("table")) {
                    def.type |= TYPE_TAB;
                    def.TableSize(Integer(d["table"], Key(p, "table"), 0, 1000));
                }
                defs.push_back(std::move(def));
                // A null pointer marks a parameter without a "value". It still takes its place, so
                // that positions and ids keep matching.
                values.emplace_back(d.contains("value") ? &d["value"] : nullptr, Key(p, "value"));
            }
        }
        auto* ca = new SceneCustAttrib(name, blockName, std::move(defs));
        RefHolder<CustAttrib> held(ca);
        for (size_t i = 0; i < values.size(); ++i) {
            if (!values[i].first)
                continue;
            const auto id = static_cast<ParamID>(i);
            const ParamType2 type = BaseType(ca->Block()->GetParameterType(id));
            const json& v = *values[i].first;
            if (type == TYPE_INODE) {
                // The node may stand further down the file, so only its name is noted. Build
                // checks it once the nodes are read, and Apply sets it after creating them.
                nodeParams_.push_back({values[i].second, ca->Block(), id, String(v, values[i].second)});
            } else if (type == TYPE_MATRIX3) {
                // Matrices, and the times below, are set directly because SetParam has no case for
                // them.
                if (!ca->Block()->SetValue(id, 0, Matrix(v, values[i].second)))
                    Fail(values[i].second, "cannot be set");
            } else if (type == TYPE_TIMEVALUE) {
                if (!ca->Block()->SetValue(id, 0, Frame(v, values[i].second)))
                    Fail(values[i].second, "cannot be set");
            } else if (IsTabType(ca->Block()->GetParameterType(id)) && v.is_array() && !v.empty() &&
                       (v[0].is_array() || (type != TYPE_POINT3 && type != TYPE_RGBA && type != TYPE_POINT4 &&
                                            type != TYPE_FRGBA && type != TYPE_POINT2))) {
                // The table keeps the size from its definition, and a shorter list fills it from
                // entry 0: two values for a table of 4 set entries 0 and 1. For points and colors,
                // whose single values are lists as well, a list counts as entries here when its
                // first element is a list itself.
                if (ca->Block()->Count(id) < static_cast<int>(v.size()))
                    Fail(values[i].second, "holds more values than the table has entries");
                for (size_t e = 0; e < v.size(); ++e)
                    if (!SetParam(*ca->Block(), id, type, 0, v[e], Item(values[i].second, e),
                                  static_cast<int>(e)))
                        Fail(Item(values[i].second, e), "cannot be set");
            } else {
                // Single values, keyed values and empty lists take the common way.
                Param(*ca->Block(), id, v, values[i].second);
            }
        }
        if (j.contains("controllers")) {
            const std::string at = Key(place, "controllers");
            const json& list = Array(j["controllers"], at);
            for (size_t i = 0; i < list.size(); ++i)
                Controller(*ca, list[i], Item(at, i));
        }
        return held;
    }

    Matrix3 Matrix(const json& v, const std::string& place) {
        const json& rows = Array(v, place);
        if (rows.size() != 4)
            Fail(place, "must hold four rows: the x, y and z axes and the translation");
        Matrix3 m(Vec3(rows[0], Item(place, 0)), Vec3(rows[1], Item(place, 1)), Vec3(rows[2], Item(place, 2)),
                  Vec3(rows[3], Item(place, 3)));
        m.ValidateFlags();
        return m;
    }

    void Controller(CustAttrib& ca, const json& j, const std::string& place) {
        Keys(j, place, {"name", "type", "value", "keys"});
        const WStr name = Text(String(Member(j, "name", place), Key(place, "name")));
        const std::string type = String(Member(j, "type", place), Key(place, "type"));
        // Equal means that both are there or neither is.
        if (j.contains("value") == j.contains("keys"))
            Fail(place, "a controller has a \"value\" or \"keys\"");
        std::vector<std::pair<TimeValue, const json*>> keys;
        if (j.contains("keys")) {
            // KeyList wants an object with "keys", so the list is wrapped in a copy. Its pointers
            // lead into that copy, which is gone after this block, so keys takes the address of
            // the same entry in j instead. One entry is added per turn, which makes keys.size()
            // the index of the current one.
            json wrapped = {{"keys", j["keys"]}};
            for (const auto& [t, value] : KeyList(wrapped, place))
                keys.emplace_back(t, &j["keys"][keys.size()][1]);
        } else {
            keys.emplace_back(0, &j["value"]);
        }
        const bool keyed = j.contains("keys");
        const std::string at = Key(place, keyed ? "keys" : "value");
        // Serves the three control classes; read turns one JSON value into what the control
        // stores. The holder releases the control if a value fails, and the attribute gets it only
        // when its keys or its constant are complete.
        const auto make = [&](auto* c, auto read) {
            RefHolder<ReferenceTarget> held(c);
            for (const auto& [t, v] : keys) {
                if (keyed)
                    c->SetKey(t, read(*v));
                else
                    c->SetConstant(read(*v));
            }
            ca.AddSub(c, name);
        };
        if (type == "float")
            make(new FloatKeyControl, [&](const json& v) { return Number(v, at); });
        else if (type == "point3")
            make(new Point3KeyControl, [&](const json& v) { return Vec3(v, at); });
        else if (type == "matrix3")
            make(new MatrixKeyControl, [&](const json& v) { return Matrix(v, at); });
        else
            Fail(Key(place, "type"), "must be float, point3 or matrix3");
    }

    // The mesh or solid the node shows, if any; kept out of Node, whose stack frame repeats at every
    // level of nesting.
    Object* Shown(const json& j, const std::string& place) {
        // Looks for the keys in turn and fails on a second one, naming both. A node without any of
        // them gets null and is allowed; NodeExtras then refuses custom attributes and modifiers
        // on it, as these need an object.
        const char* shown = nullptr;
        for (const char* key : {"mesh", "solid", "camera", "shape", "nurbs", "particles"}) {
            if (!j.contains(key))
                continue;
            if (shown)
                Fail(Key(place, key), std::string("a node shows one object: a \"") + shown + "\" or a \"" + key +
                                          "\", not both");
            shown = key;
        }
        if (!shown)
            return nullptr;
        const std::string at = Key(place, shown);
        const std::string name = String(j[shown], at);
        if (std::string(shown) == "mesh")
            return MeshNamed(name, at);
        if (std::string(shown) == "solid")
            return SolidNamed(name, at);
        // The key on the node can differ from the section's name: "camera" leads to "cameras".
        for (const auto& [section, key] : kObjectSections) {
            if (key == shown)
                return ObjectNamed(section, name, at);
        }
        return nullptr;
    }

    // --- Cameras, shapes, NURBS and particles: built on first reference ---

    static inline const std::pair<std::string, std::string> kObjectSections[] = {
        {"cameras", "camera"}, {"shapes", "shape"}, {"nurbs", "nurbs"}, {"particles", "particles"}};

    Object* ObjectNamed(const std::string& section, const std::string& name, const std::string& from) {
        // Each section has a table of its own, so a camera and a shape may have the same name.
        auto& built = objects_[section];
        if (const auto it = built.find(name); it != built.end())
            return it->second.get();
        const std::string place = Key(section, name);
        if (!root_.contains(section) || !root_[section].contains(name))
            Fail(from, "names the " + std::string(section == "cameras" ? "camera" : section == "shapes" ? "shape" : section) +
                           " \"" + name + "\", which the file does not define");
        const json& j = root_[section][name];
        if (!j.is_object())
            Fail(place, "must be an object");
        SceneObjectReader reader(Tpf());
        Object* object = nullptr;
        if (section == "cameras") {
            object = reader.Camera(j, place);
        } else if (section == "shapes") {
            object = reader.Shape(j, place);
        } else if (section == "nurbs") {
            object = reader.Nurbs(j, place);
        } else {
            std::vector<std::string> groups;
            object = reader.Particles(j, place, groups);
            // The particles can be built before the nodes are read, so the names of the groups are
            // put aside with their place and checked by GroupNodes.
            for (const std::string& group : groups)
                groupRefs_.emplace_back(Key(place, "groups"), group);
        }
        built[name] = object;
        return object;
    }

    // A flow's groups are nodes that each show a particle group.
    void GroupNodes() {
        // Nodes of one name overwrite each other in this table, but such names are refused below
        // before the lookup. A node that shows nothing gives null, which the cast passes through,
        // so it fails as showing no particle group.
        std::map<std::string, Object*> shown;
        Draft::Walk(roots_, [&](PendingNode& p) { shown[p.name.ToUTF8()] = p.object.get(); });
        for (const auto& [place, name] : groupRefs_) {
            if (!names_.count(name))
                Fail(place, "names no node: \"" + name + "\"");
            if (duplicates_.count(name))
                Fail(place, "\"" + name + "\" names more than one node");
            if (!dynamic_cast<SceneParticleGroup*>(shown[name]))
                Fail(place, "the node \"" + name + "\" shows no particle group");
        }
    }

    PRS Prs(const json& j, const std::string& place) {
        PRS prs;
        if (j.contains("position"))
            prs.pos = Vec3(j["position"], Key(place, "position"));
        if (j.contains("rotation"))
            prs.rot = Rotation(j["rotation"], Key(place, "rotation"));
        if (j.contains("scale")) {
            prs.scale = Vec3(j["scale"], Key(place, "scale"));
            // A scale of 0 along one axis would flatten the node and leave its matrix without an
            // inverse. Negative scales pass.
            if (prs.scale.x == 0 || prs.scale.y == 0 || prs.scale.z == 0)
                Fail(Key(place, "scale"), "no scale may be 0");
        }
        return prs;
    }

    void Visibility(PendingNode& n, const json& j, const std::string& place) {
        // A plain number becomes a single entry at time 0, so Create handles it and a list of keys
        // in the same way.
        if (j.is_number()) {
            n.visibility.emplace_back(0, Number(j, place));
            return;
        }
        Keys(j, place, {"keys"});
        const json& keys = Array(Member(j, "keys", place), Key(place, "keys"));
        if (keys.empty())
            Fail(Key(place, "keys"), "must hold at least one key");
        for (size_t k = 0; k < keys.size(); ++k) {
            const std::string at = Item(Key(place, "keys"), k);
            if (!keys[k].is_array() || keys[k].size() != 2)
                Fail(at, "must be a [frame, value] pair");
            n.visibility.emplace_back(Frame(keys[k][0], Item(at, 0)), Number(keys[k][1], Item(at, 1)));
        }
    }

    // Members are checked against the node names here, so that Apply finds each of them in byName.
    // A set may be empty, but its name may not.
    void SelectionSets(const json& j, const std::string& place) {
        if (!j.is_object())
            Fail(place, "must be an object of node-name lists");
        for (const auto& [name, members] : j.items()) {
            const std::string at = Key(place, name);
            if (name.empty())
                Fail(at, "a selection set needs a name");
            const json& list = Array(members, at);
            std::vector<std::string> names;
            for (size_t i = 0; i < list.size(); ++i) {
                const std::string member = String(list[i], Item(at, i));
                if (!names_.count(member))
                    Fail(Item(at, i), "names no node: \"" + member + "\"");
                if (duplicates_.count(member))
                    Fail(Item(at, i), "\"" + member + "\" names more than one node");
                names.push_back(member);
            }
            sets_.emplace_back(name, std::move(names));
        }
    }

    void Scripts(const json& j, const std::string& place) {
        const json& list = Array(j, place);
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = Item(place, i);
            Keys(list[i], at, {"kind", "language", "text"});
            SceneScript script;
            const std::string kind = String(Member(list[i], "kind", at), Key(at, "kind"));
            script.kind = SceneScriptKindByName(Text(kind).data());
            if (script.kind < 0) {
                std::string known;
                for (int k = 0; k < NUM_SCENE_SCRIPT_KINDS; ++k)
                    known += (k ? ", " : "") + WStr(SceneScriptKindName(k)).ToUTF8();
                Fail(Key(at, "kind"), "names the script kind \"" + kind + "\", which is not one of " + known);
            }
            const std::string language = list[i].contains("language")
                                             ? String(list[i]["language"], Key(at, "language"))
                                             : "ZarnScript";
            // Compared without regard to case, so "python" is taken as well. Without an entry the
            // language is ZarnScript.
            if (ZarnSDK::Util::EqualsNoCase(Text(language).str(), u"Python"))
                script.language = SceneScript::Language::Python;
            else if (!ZarnSDK::Util::EqualsNoCase(Text(language).str(), u"ZarnScript"))
                Fail(Key(at, "language"), "must be ZarnScript or Python");
            script.text = Text(String(Member(list[i], "text", at), Key(at, "text")));
            // Only collected here, in file order; the scripts run at the end of Apply.
            scripts_.push_back(std::move(script));
        }
    }

    // The readers of the modifier keys, once every node is read.
    void Modifiers() {
        // One Draft over the finished tree serves each reader. The rest time is the start of the
        // animation in ticks, so a start frame of 10 at 30 frames per second gives 1600.
        Draft draft(file_.parent_path(), start_ * Tpf(), roots_, duplicates_);
        const auto& readers = NodeModifierKeys();
        Draft::Walk(roots_, [&](PendingNode& p) {
            for (const auto& [key, value] : p.modifierKeys) {
                // The object may be null here, for a node that shows nothing. What a reader
                // returns is still pending; Stack makes the modifier from it when the scene's
                // nodes exist.
                const KeyedNode keyed{Key(p.place, key), p.name.ToUTF8(), p.object.get()};
                p.modifiers.push_back(readers.at(key)(*value, keyed, draft));
            }
        });
    }

    // The node's modifiers on a stack of its own over what it shows, which other nodes may share.
    // The keys' modifiers lowest, then the "modifiers" list above them, its first on top.
    void Stack(PendingNode& p, const std::map<std::string, INode*>& byName) {
        // Without modifiers the node goes on showing its object directly.
        if (p.modifiers.empty() && p.classModifiers.empty())
            return;
        IDerivedObject* stack = CreateDerivedObject(p.object.get());
        for (auto& modifier : p.modifiers)
            stack->AddModifier(
                modifier->Create(p.created, [&](const std::string& name) { return byName.at(name); }));
        // Walked from the back, because a modifier added later ends up above the earlier ones: for
        // the list [A, B], B is added first and A lands on top.
        for (auto it = p.classModifiers.rbegin(); it != p.classModifiers.rend(); ++it)
            stack->AddModifier(it->get());
        // Changes the reference of this node alone, so others that share the object still show it
        // without these modifiers.
        p.created->SetObjectRef(stack);
    }

    // Makes the node, fills it and then calls itself for the children, so that a parent is in the
    // scene before a child is attached to it. byName, seen and counts are shared by the whole
    // walk.
    void Create(PendingNode& p, INode* parent, std::map<std::string, INode*>& byName, std::set<Object*>& seen,
                SceneSummary& counts) {
        Interface* core = GetCOREInterface();
        INode* node = core->CreateObjectNode(p.object.get());
        p.created = node;
        node->SetName(p.name.data());
        // Top-level nodes stay where CreateObjectNode puts them. Attaching comes before the
        // transform is set, so p.local is what the node ends up with whatever attaching does to
        // its position.
        if (parent != core->GetRootNode())
            parent->AttachChild(node, 0);
        node->SetLocalTM(0, p.local);
        for (const auto& [t, prs] : p.keys)
            node->SetLocalKey(t, prs);
        node->SetObjOffsetPos(p.offset.pos);
        node->SetObjOffsetRot(p.offset.rot);
        node->SetObjOffsetScale(p.offsetScale);
        node->SetMtl(p.mtl.get());
        node->Hide(p.hidden);
        node->SetWireColor(p.wireColor);
        {
            // As in Param, lets the values become keys. The inner block ends the scope before the
            // remaining settings are made.
            AnimateScope animate;
            for (const auto& [t, v] : p.visibility)
                node->SetVisibility(t, v);
        }
        node->SetUserPropBuffer(p.userProps);
        ApplyExtras(p, node);
        if (p.selected)
            core->SelectNode(node, 0);
        // Keeps the first node of a repeated name, as the index in Draft does.
        byName.emplace(p.name.ToUTF8(), node);
        ++counts.nodes;
        counts.hidden += p.hidden ? 1 : 0;
        counts.selected += p.selected ? 1 : 0;
        // The first node to show an object enters it in seen, and each further one counts as an
        // instance: three nodes on one mesh count 2.
        if (p.object && !seen.insert(p.object.get()).second)
            ++counts.instanced;
        for (auto& child : p.children)
            Create(child, node, byName, seen, counts);
    }

    void ApplyExtras(PendingNode& p, INode* node) {
        node->SetLayer(p.layer.get());
        node->SetWorldSpaceModifier(p.worldSpaceModifier);
        node->SetVertexColorType(p.vertexColorType);
        if (p.object) {
            ICustAttribContainer* container = nullptr;
            for (auto& ca : p.customAttributes) {
                // Asked for once, and only when there is an attribute to add, so other objects get
                // no container from here.
                container = container ? container : p.object->AllocCustAttribContainer();
                container->AppendCustAttrib(ca.get());
            }
        }
        if (p.attributes.is_null())
            return;
        const json& a = p.attributes;
        // The second reading of JSON that has already passed in NodeExtras, which is why an empty
        // place is enough here.
        Properties(node->OwnProperties(), a, "");
        if (a.contains("frozen"))
            node->Freeze(a["frozen"].get<bool>());
        if (a.contains("objectId"))
            node->SetGBufID(a["objectId"].get<ULONG>());
        if (a.contains("neverDegrade"))
            node->DisplayProperties().SetDegradeNever(a["neverDegrade"].get<bool>());
        if (a.contains("displayByLayer"))
            node->LayerProperties().SetDisplayByLayer(a["displayByLayer"].get<bool>());
        if (a.contains("renderByLayer"))
            node->LayerProperties().SetRenderByLayer(a["renderByLayer"].get<bool>());
        if (a.contains("motionBlurByLayer"))
            node->LayerProperties().SetMotionByLayer(a["motionBlurByLayer"].get<bool>());
    }

    std::filesystem::path file_;
    const json& root_;
    int frameRate_ = 30;
    int units_ = UNITS_INCHES;
    // Frame numbers, not ticks. They are multiplied by Tpf() where they are used, which cannot
    // overflow because Animation limits them.
    int start_ = 0, end_ = 100, current_ = 0;
    // This table and those like it hold the finished objects by name while the Loader lives.
    // Pending nodes have references of their own to what they show.
    std::map<std::string, RefHolder<Texmap>> maps_;
    std::map<std::string, RefHolder<Mtl>> materials_;
    std::map<std::string, RefHolder<Object>> meshes_;
    std::map<std::string, RefHolder<Object>> solids_;
    std::map<std::string, std::map<std::string, RefHolder<Object>>> objects_;
    std::set<Object*> meshObjects_;
    std::vector<ViewportLook> viewportLooks_;
    std::vector<std::pair<std::string, std::string>> groupRefs_; // place, node name
    RenderSettings render_;
    std::vector<ZarnSDK::ViewportCamera> viewports_; // none: the host's default viewport
    // The places of maps and materials that are under construction at the moment; empty again once
    // the outermost one is finished.
    std::set<std::string> building_;
    std::vector<PendingNode> roots_;
    // names_ has each node name once, duplicates_ those that two or more nodes use. A reference by
    // name is good only if the name is in the first and not in the second.
    std::set<std::string> names_, duplicates_;
    std::vector<std::pair<std::string, std::vector<std::string>>> sets_;
    std::vector<SceneScript> scripts_;
    std::map<std::string, RefHolder<ILayer>> layers_;
    // Objects for which a node has already given custom attributes.
    std::set<Object*> object_attribs_;
    std::vector<PendingNodeParam> nodeParams_;
};

// "line L, column C" of a byte offset of the text.
std::string Where(const std::string& text, size_t byte) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The problem part of the JSON library's message, after its prefix and position.
std::string ProblemOf(const std::string& what) {
    const auto pos = what.find(": ", what.find("column"));
    return pos == std::string::npos ? what.substr(what.find(']') + 2) : what.substr(pos + 2);
}

// Holds the one runner, made on first use. SetSceneScriptRunner fills it and RunScript reads it.
SceneScriptRunner& Runner() {
    static SceneScriptRunner runner;
    return runner;
}

void RunScript(const SceneScript& script) {
    // An installed runner takes over completely and has to call RunSceneScript itself, as the one
    // in scene_script_guard.cpp does. Whether a script succeeds has no influence on the result of
    // the load.
    if (Runner())
        Runner()(script);
    else
        RunSceneScript(script);
}

// The file's JSON, or false with the file, the place in it and the problem.
bool ReadJson(const std::filesystem::path& file, json& root, std::string& error) {
    const std::string name = file.string();
    // Opened as binary so that offsets into the text are offsets into the file.
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    // Asked separately because opening a directory for reading can succeed on Linux, and the
    // failure would then look like a mistake in the JSON.
    if (!in || std::filesystem::is_directory(file, ec)) {
        error = name + ": cannot be opened";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        // e.byte counts from 1, with 0 for no position, while Where takes an offset that starts at
        // 0.
        error = name + ": " + Where(text, e.byte ? e.byte - 1 : 0) + ": " + ProblemOf(e.what());
        return false;
    } catch (const json::exception& e) {
        // An out-of-range number: the library names the number but not its place, so look it up.
        const std::string what = e.what();
        // The message has the number between single quotes, and the first place where the same
        // text occurs in the file is reported. Without two quotes open < close is false, and the
        // position is left out.
        const auto open = what.find('\'');
        const auto close = what.rfind('\'');
        const auto at = open < close ? text.find(what.substr(open + 1, close - open - 1)) : std::string::npos;
        error = name + ": " + (at == std::string::npos ? "" : Where(text, at) + ": ") + ProblemOf(what);
        return false;
    }
    return true;
}

// Reads the file and hands its JSON to `build`; what fails is reported with the file and the place.
template <class Build>
bool ReadAndBuild(const std::filesystem::path& file, std::string& error, Build build) {
    json root;
    if (!ReadJson(file, root, error))
        return false;
    // A LoadError brings its place along. A JSON exception that gets this far has none, so the
    // message gives just the file and the problem. Exceptions of other kinds pass on to the
    // caller.
    try {
        build(root);
    } catch (const LoadError& e) {
        error = file.string() + ": " + (e.place.empty() ? "" : ShortPlace(e.place) + ": ") + e.problem;
        return false;
    } catch (const json::exception& e) {
        error = file.string() + ": " + ProblemOf(e.what());
        return false;
    }
    return true;
}

// Reads, builds and applies the file; the notices around it are LoadScene's.
bool Load(const std::filesystem::path& file, std::string& error, SceneSummary* summary) {
    return ReadAndBuild(file, error, [&](const json& root) {
        Loader loader(file, root);
        loader.Build();
        loader.Apply(summary);
    });
}

} // namespace

// Counts for scripts that run after this call. An empty runner brings back the direct way through
// RunSceneScript.
void SetSceneScriptRunner(SceneScriptRunner runner) {
    Runner() = std::move(runner);
}

bool RunSceneScript(const SceneScript& script) {
    // Python goes through the script engine as well: its text becomes a string literal in a call
    // of python.Execute. StringLiteral has to take care of quotes and line ends in it, or the call
    // would break apart.
    const WStr text = script.language == SceneScript::Language::Python
                          ? WStr(u"python.Execute ") + ZarnScript::StringLiteral(script.text)
                          : script.text;
    // Marked as embedded, so that the source guard, when one is installed, judges what the script
    // calls.
    return ExecuteZarnScriptScript(text.data(), ZarnScript::ScriptSource::Embedded) != FALSE;
}

// The first two notices go out before the file is read, so listeners get them for a file that
// fails too. When Load returns, either the post-open or the open-failed notice answers the
// pre-open one, with the same argument.
bool LoadScene(const std::filesystem::path& file, std::string& error, SceneSummary* summary) {
    int sceneFile = 0; // the kind of file the notices are about
    BroadcastNotification(NOTIFY_SYSTEM_POST_NEW);
    BroadcastNotification(NOTIFY_SCENE_CLOSED);
    BroadcastNotification(NOTIFY_FILE_PRE_OPEN, &sceneFile);
    const bool loaded = Load(file, error, summary);
    BroadcastNotification(loaded ? NOTIFY_FILE_POST_OPEN : NOTIFY_FILE_OPEN_FAILED, &sceneFile);
    return loaded;
}

bool ReadMaterialLibrary(const std::filesystem::path& file, std::vector<RefHolder<Mtl>>& materials,
                         std::string& error) {
    return ReadAndBuild(file, error, [&](const json& root) {
        if (!root.is_object())
            Fail("", "a material library is an object with \"maps\" and \"materials\"");
        Loader loader(file, root);
        // Assigned only when the whole library has been read, so the caller's list is untouched
        // after a failure. The holders in it keep the materials alive when the Loader and its
        // tables are gone.
        materials = loader.BuildLibrary();
    });
}

std::string DescribeScene(const std::filesystem::path& file, const SceneSummary& s) {
    // The range is kept in ticks and shown in frames at the host's current rate: 16000 ticks at
    // 160 per frame are frame 100. Other objects are mentioned only when there are some.
    const int tpf = GetTicksPerFrame();
    return "scene " + file.string() + ": " + std::to_string(s.nodes) + " nodes (" + std::to_string(s.hidden) +
           " hidden, " + std::to_string(s.selected) + " selected), " + std::to_string(s.meshes) +
           " meshes, " + std::to_string(s.solids) + " solids" +
           (s.others ? ", " + std::to_string(s.others) + " other objects" : std::string()) + " (" +
           std::to_string(s.instanced) + " instanced nodes), " + std::to_string(s.materials) + " materials, " +
           std::to_string(s.maps) +
           " maps, frames " + std::to_string(s.range.Start() / tpf) + " to " +
           std::to_string(s.range.End() / tpf);
}

} // namespace zarnhost
