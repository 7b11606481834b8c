/*
 * Turns a material library into JSON text, writes that text to a file, and hands the material
 * editor a reader and a writer for the format. The writer walks the materials depth first and
 * stores each material and map once, under a unique key; every use of it elsewhere is just that
 * key, so shared objects stay shared. Whatever the format cannot hold is thrown as an error that
 * abandons the whole write, and it becomes a message and a false result before the target file is
 * touched. Reading is left to ReadMaterialLibrary, and the library is refilled only once that has
 * succeeded.
 */
#include "platform/zarnhost/material_library.h"

#include "platform/zarnhost/hostmaterials.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zbitmaps/bitmap.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/interval.h"
#include "platform/zkernel/mtleditor.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <map>
#include <set>

namespace zarnhost {

namespace {

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

// What the writer cannot put into the file.
struct WriteError {
    // Reaches the caller's error string unchanged, so it has to name the object and parameter by
    // itself.
    std::string problem;
};

// Being noreturn lets a function with a result, such as Value, end in a refusal without a return
// statement.
[[noreturn]] void Refuse(const std::string& problem) {
    throw WriteError{problem};
}

// Serves a single Write: the tables fill up during the walk and are moved out at its end, so
// another library needs a new writer.
class LibraryWriter {
public:
    // The library list is built first because that walk fills maps_ and materials_ and sets
    // keyed_. The JSON type keeps insertion order, so the order of the assignments to root is the
    // order in the file.
    ojson Write(const MtlBaseLib& lib) {
        ojson library = ojson::array();
        for (int i = 0; i < lib.Count(); ++i) {
            // A null entry fails the cast as well and is refused like a map would be.
            auto* mtl = dynamic_cast<Mtl*>(lib[i]);
            if (!mtl)
                Refuse("entry " + std::to_string(i) + " is not a material");
            library.push_back(MaterialKey(mtl));
        }
        ojson root;
        // Keys are written as frame numbers, which give a time only together with the frame rate;
        // without animation it is left out.
        if (keyed_)
            root["frameRate"] = GetFrameRate();
        root["library"] = std::move(library);
        if (!maps_.empty())
            root["maps"] = std::move(maps_);
        root["materials"] = std::move(materials_);
        return root;
    }

private:
    // A key of its own for each object: its name, or its name numbered when another has it.
    static std::string NewKey(const std::string& name, const std::string& fallback,
                              std::set<std::string>& taken) {
        const std::string base = name.empty() ? fallback : name;
        std::string key = base;
        // The insertion both tests and reserves the key. Three objects named "Steel" get "Steel",
        // "Steel (2)" and "Steel (3)"; if an earlier object is really named "Steel (2)", the
        // numbering steps past it.
        for (int n = 2; !taken.insert(key).second; ++n)
            key = base + " (" + std::to_string(n) + ")";
        return key;
    }

    // Stores the real name only where the key differs from it: the second "Steel" has the key
    // "Steel (2)" and the name "Steel", and an unnamed material has the key "Material" and an
    // empty name.
    static void Name(ojson& entry, const std::string& key, const MtlBase& object) {
        const std::string name = object.GetName().ToUTF8();
        if (name != key)
            entry["name"] = name;
    }

    std::string MaterialKey(Mtl* mtl) {
        if (const auto it = materialKeys_.find(mtl); it != materialKeys_.end())
            return it->second;
        const std::string key = NewKey(mtl->GetName().ToUTF8(), "Material", takenMaterials_);
        // Recorded before the sub-materials and parameters are walked, so a material reached again
        // from below yields its key instead of endless recursion.
        materialKeys_[mtl] = key;
        ojson entry;
        entry["type"] = MaterialType(*mtl);
        Name(entry, key, *mtl);
        if (auto* multi = dynamic_cast<MultiMtl*>(mtl)) {
            entry["subs"] = Subs(*multi);
        } else if (dynamic_cast<ShellMtl*>(mtl)) {
            // An empty slot is left out, not written as null.
            if (Mtl* original = mtl->GetSubMtl(0))
                entry["original"] = MaterialKey(original);
            if (Mtl* baked = mtl->GetSubMtl(1))
                entry["baked"] = MaterialKey(baked);
        } else {
            const std::string here = "material \"" + key + "\"";
            entry["params"] = Params(*mtl, here);
            // The delegate's parameters go inside the glTF entry; the delegate gets no key or
            // entry of its own.
            if (auto* gltf = dynamic_cast<GltfMtl*>(mtl))
                entry["delegate"] = Params(*gltf->Delegate(), here + " (its delegate)");
        }
        // Stored only after the children, which therefore come before their parent in the file.
        // The ordered JSON object keeps its members in a vector, so a reference taken before the
        // recursion could be left dangling by the children's insertions.
        materials_[key] = std::move(entry);
        return key;
    }

    // The host's own classes get the kind names that CreateHostMaterial takes; another class is
    // looked up by its id and gives its internal name, or its class name when it has none.
    static std::string MaterialType(Mtl& mtl) {
        if (dynamic_cast<StdMtl*>(&mtl))
            return "standard";
        if (dynamic_cast<PhysicalMtl*>(&mtl))
            return "physical";
        if (dynamic_cast<GltfMtl*>(&mtl))
            return "gltf";
        if (dynamic_cast<MultiMtl*>(&mtl))
            return "multi";
        if (dynamic_cast<ShellMtl*>(&mtl))
            return "shell";
        ClassDesc* cd = ClassDirectory::Get().FindClass(MATERIAL_CLASS_ID, mtl.ClassID());
        if (!cd)
            Refuse("material \"" + mtl.GetName().ToUTF8() + "\" is of a class the host does not know");
        return WStr(cd->InternalName() ? cd->InternalName() : cd->ClassName()).ToUTF8();
    }

    // A slot's place in the array is its index, so an untouched slot is written as null to keep
    // the later ones in place. Untouched means no material, no name of its own and an id equal to
    // the index, as SetNumSubs leaves a new slot.
    ojson Subs(MultiMtl& multi) {
        ojson subs = ojson::array();
        for (int i = 0; i < multi.NumSubMtls(); ++i) {
            Mtl* sub = multi.GetSubMtl(i);
            const WStr name = multi.GetSubMtlSlotName(i);
            // The qualified call bypasses MultiMtl's override and gives the default slot name to
            // compare with.
            const bool named = name != multi.Mtl::GetSubMtlSlotName(i);
            if (!sub && !named && multi.GetSubMtlID(i) == i) {
                subs.push_back(nullptr);
                continue;
            }
            ojson slot;
            if (sub)
                slot["material"] = MaterialKey(sub);
            slot["id"] = multi.GetSubMtlID(i);
            if (named)
                slot["name"] = name.ToUTF8();
            subs.push_back(std::move(slot));
        }
        return subs;
    }

    // `at`: the parameter that holds the map, for the refusal.
    std::string MapKey(Texmap* map, const std::string& at) {
        if (const auto it = mapKeys_.find(map); it != mapKeys_.end())
            return it->second;
        // An unnamed bitmap is keyed by its file's name.
        auto* bitmap = dynamic_cast<BitmapTex*>(map);
        const std::string file =
            bitmap ? fs::path(WStr(bitmap->GetMapName()).ToUTF8()).filename().string() : "";
        // An unnamed bitmap of "textures/oak.png" gets the key "oak.png", and a second one
        // "oak.png (2)". Maps and materials have separate sets of taken keys, so one of each may
        // share a key.
        const std::string key = NewKey(map->GetName().ToUTF8(), file.empty() ? "Map" : file, takenMaps_);
        mapKeys_[map] = key;
        const std::string here = "map \"" + key + "\"";
        ojson entry;
        if (bitmap) {
            entry["type"] = "bitmap";
            Name(entry, key, *map);
            Bitmap(entry, *bitmap, here);
        } else if (dynamic_cast<NormalBumpMap*>(map)) {
            entry["type"] = "normalBump";
            Name(entry, key, *map);
            entry["params"] = Params(*map, here);
        } else {
            Refuse(at + ": " + here +
                   " is of a class a material library cannot hold (bitmap and normalBump maps only)");
        }
        maps_[key] = std::move(entry);
        return key;
    }

    static void Bitmap(ojson& entry, BitmapTex& map, const std::string& here) {
        const std::string file = WStr(map.GetMapName()).ToUTF8();
        if (file.empty())
            Refuse(here + " names no image file");
        entry["file"] = file;
        StdUVGen* uv = map.GetUVGen();
        // The placement values are read at time 0, so the file holds one value for each.
        entry["channel"] = uv->GetMapChannel();
        entry["tiling"] = {Finite(uv->GetUScl(0), here), Finite(uv->GetVScl(0), here)};
        entry["offset"] = {Finite(uv->GetUOffs(0), here), Finite(uv->GetVOffs(0), here)};
        // Radians to degrees, computed in double and then narrowed to float: a quarter turn held
        // as a float comes to about 90.0000025, which narrows to exactly 90.
        entry["angle"] = Finite(static_cast<float>(uv->GetWAng(0) * (180.0 / M_PI)), here);
        const int tiling = uv->GetTextureTiling();
        entry["wrap"] = {(tiling & U_WRAP) != 0, (tiling & V_WRAP) != 0};
        entry["mirror"] = {(tiling & U_MIRROR) != 0, (tiling & V_MIRROR) != 0};
        if (!map.GetBitmapInfo().GetRequestedColorSpace().isNull())
            entry["colorSpace"] = map.GetBitmapInfo().GetRequestedColorSpace().ToUTF8();
    }

    // The float as the shortest decimal that reads back as it, so that 0.3 is written as 0.3.
    static double Finite(float v, const std::string& here) {
        // JSON has no notation for NaN or infinity.
        if (!std::isfinite(v))
            Refuse(here + " holds a value that is not a finite number");
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, v).ptr;
        // Plain widening would put 0.30000001192092896 in the file for 0.3f; parsing the float's
        // shortest text replaces it with the double nearest to 0.3.
        double d = v;
        std::from_chars(text, end, d);
        return d;
    }

    // Every parameter of every block, by name; a name an earlier block has is that block's.
    ojson Params(Animatable& object, const std::string& here) {
        ojson params = ojson::object();
        for (int b = 0; b < object.NumParamBlocks(); ++b) {
            IParamBlock2* block = object.GetParamBlock(b);
            // A block can be null: ParamBlockObject::SetReference stores null for a target that is
            // not a parameter block.
            if (!block)
                continue;
            for (const ParamDef& def : block->GetDesc()->paramdefs) {
                const std::string name = def.int_name.ToUTF8();
                if ((def.flags & P_TRANSIENT) || params.contains(name))
                    continue;
                const std::string at = here + ": parameter \"" + name + "\"";
                ojson value = Param(*block, def, at);
                // Discarded means there is nothing to write; it differs from null, which is
                // written for an empty map or material parameter.
                if (!value.is_discarded())
                    params[name] = std::move(value);
            }
        }
        return params;
    }

    ojson Param(IParamBlock2& block, const ParamDef& def, const std::string& at) {
        // Scene nodes and other references are the scene's, not the library's: only empty ones are left
        // out.
        if (BaseType(def.type) == TYPE_INODE || BaseType(def.type) == TYPE_REFTARG) {
            for (int e = 0; e < block.Count(def.ID); ++e) {
                ReferenceTarget* target = nullptr;
                Interval valid = FOREVER;
                block.GetValue(def.ID, 0, target, valid, e);
                if (target)
                    Refuse(at + " refers to a scene object, which a material library cannot hold");
            }
            return ojson(ojson::value_t::discarded);
        }
        if (IsTabType(def.type)) {
            ojson entries = ojson::array();
            for (int e = 0; e < block.Count(def.ID); ++e) {
                // Table entries are written as bare values, with no place for keys.
                if (block.GetKeyCount(def.ID, e) > 0)
                    Refuse(at + " is an animated table, which a material library cannot hold");
                entries.push_back(Value(block, def, 0, e, at));
            }
            return entries;
        }
        const int keys = block.GetKeyCount(def.ID);
        if (keys == 0)
            return Value(block, def, 0, 0, at);
        ojson list = ojson::array();
        for (int k = 0; k < keys; ++k) {
            const TimeValue t = block.GetKeyTime(def.ID, k);
            // With 160 ticks per frame, a key at tick 1600 is written as frame 10, while one at
            // 1640 leaves a remainder of 40 and is refused, since rounding would move it.
            if (t % GetTicksPerFrame() != 0)
                Refuse(at + " has a key between frames");
            // Becomes a two-element array of frame and value.
            list.push_back({t / GetTicksPerFrame(), Value(block, def, t, 0, at)});
        }
        keyed_ = true;
        return {{"keys", std::move(list)}};
    }

    // Gives the JSON for entry e of a parameter at time t; e is 0 for a parameter that is not a
    // table. Colours and points become plain arrays of their components.
    ojson Value(IParamBlock2& block, const ParamDef& def, TimeValue t, int e, const std::string& at) {
        switch (BaseType(def.type)) {
        case TYPE_FLOAT:
        case TYPE_ANGLE:
        case TYPE_PCNT_FRAC:
        case TYPE_WORLD:
            return Finite(block.GetFloat(def.ID, t, e), at);
        case TYPE_INT:
        case TYPE_INDEX:
            return block.GetInt(def.ID, t, e);
        case TYPE_BOOL:
            return block.GetInt(def.ID, t, e) != 0;
        case TYPE_RGBA:
        case TYPE_POINT3: {
            const Point3 p = block.GetPoint3(def.ID, t, e);
            return {Finite(p.x, at), Finite(p.y, at), Finite(p.z, at)};
        }
        case TYPE_FRGBA:
        case TYPE_POINT4: {
            const Point4 p = block.GetPoint4(def.ID, t, e);
            return {Finite(p.x, at), Finite(p.y, at), Finite(p.z, at), Finite(p.w, at)};
        }
        case TYPE_POINT2: {
            const Point2 p = block.GetPoint2(def.ID, t, e);
            return {Finite(p.x, at), Finite(p.y, at)};
        }
        case TYPE_STRING:
        case TYPE_FILENAME:
            return block.GetStr(def.ID, t, e).ToUTF8();
        case TYPE_TEXMAP: {
            Texmap* map = block.GetTexmap(def.ID, t, e);
            // Writes only the key; MapKey adds the map's own entry the first time it is met.
            // Materials below work the same way.
            return map ? ojson(MapKey(map, at)) : ojson(nullptr);
        }
        case TYPE_MTL: {
            Mtl* mtl = block.GetMtl(def.ID, t, e);
            return mtl ? ojson(MaterialKey(mtl)) : ojson(nullptr);
        }
        // Refusing an unlisted type keeps a parameter from being lost without notice.
        default:
            Refuse(at + " is of a kind a material library cannot hold");
        }
    }

    // Looked up by address, so two different objects with equal names get an entry each. The
    // pointers are not owned and serve only during the walk.
    std::map<Mtl*, std::string> materialKeys_;
    std::map<Texmap*, std::string> mapKeys_;
    std::set<std::string> takenMaterials_, takenMaps_;
    ojson materials_ = ojson::object();
    ojson maps_ = ojson::object();
    bool keyed_ = false;
};

// Reads into a separate list first, so a failed read leaves the library as it was. The holders
// keep the new materials alive while they are handed over.
bool ReadInto(const std::filesystem::path& file, MtlBaseLib& lib, std::string& error) {
    std::vector<RefHolder<Mtl>> materials;
    if (!ReadMaterialLibrary(file, materials, error))
        return false;
    lib.Empty();
    for (const auto& mtl : materials)
        lib.Add(mtl.get());
    return true;
}

} // namespace

bool MaterialLibraryText(const MtlBaseLib& lib, std::string& text, std::string& error) {
    try {
        // Assigned only when the whole library could be written; after a refusal `text` is
        // unchanged.
        text = LibraryWriter().Write(lib).dump(2) + "\n";
    } catch (const WriteError& e) {
        error = e.problem;
        return false;
    }
    return true;
}

bool WriteMaterialLibrary(const MtlBaseLib& lib, const std::filesystem::path& file, std::string& error) {
    std::string text;
    // The text is complete before the file is replaced, so a refused library leaves an existing
    // file alone.
    if (!MaterialLibraryText(lib, text, error))
        return false;
    return ZarnSDK::Util::ReplaceFileContents(file, text, &error);
}

// The host calls this once at start-up, before it loads plug-in modules or runs scripts.
void InstallMaterialLibraryFormat() {
    INodeMtlEditor::SetLibraryFormat(ReadInto, WriteMaterialLibrary);
}

} // namespace zarnhost
