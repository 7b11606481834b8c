/*
 * Changes the default values held in class parameter definitions, remembers the factory value of
 * each changed parameter as text, and keeps persistent overrides in an ini file with one section
 * per class. Setting by name or by block leads to Override, which changes the definition through
 * SetParamDefDefault, records the factory text and writes the file if asked. Restoring parses the
 * remembered text, sends it down the same path and then removes the ini entry. ApplyStoredDefaults
 * replays the file into the definitions without writing it again. The factory_ map ties these
 * together: an entry in it is what marks a parameter as overridden.
 */
#include "materials/presetkeeper/defaults_store.h"

#include "platform/ZARNScrpt/script.h"
#include "platform/zarnutil/exceptions.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zarnutil/ini.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/pathconfig.h"
#include "platform/zsettings/configmanager.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <unordered_map>

namespace presetkeeper {

namespace {

// Upper case without prefix or leading zeros, so 31 becomes "1F". Section names are built from
// this, and a different spelling would no longer match the sections already in the file.
WStr Hex(DWORD v) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
    std::string s(buf, r.ptr);
    for (char& c : s)
        c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
    return WStr::FromUTF8(s);
}

// Inverse of ClassSectionName: reads three hexadecimal numbers with a colon after the first and
// the second. "1F:2:3" gives 31, 2 and 3. A missing number or one too large for a DWORD fails; out
// may then be partly filled, so callers must not use it.
bool ParseSection(const WStr& section, DWORD out[3]) {
    const std::string s = section.ToUTF8();
    const char* p = s.data();
    const char* end = p + s.size();
    for (int i = 0; i < 3; ++i) {
        const auto r = std::from_chars(p, end, out[i], 16);
        if (r.ec != std::errc())
            return false;
        p = r.ptr;
        if (i < 2) {
            if (p == end || *p != ':')
                return false;
            ++p;
        }
    }
    return true;
}

void Listener(const WStr& text) {
    the_listener.puts(text.data());
}

// The value of the kind from a typed value in user units, as the definition stores it.
std::optional<PB2Value> Stored(Kind kind, ParamDimension* dim, const FPValue& v) {
    try {
        switch (kind) {
        case Kind::Float:
            return PB2Value(dim->UnConvert(v.AsFloat()));
        case Kind::Int:
            return PB2Value(dim->UnConvert(v.AsInt()));
        case Kind::Index:
            // Users count from one and the definition from zero: a given 3 is stored as 2.
            // ParamDefDefaultToFPValue adds the one back.
            return PB2Value(dim->UnConvert(v.AsInt() - 1));
        case Kind::Bool:
            // Booleans are stored as the integers 1 and 0, and ParamDefDefaultToFPValue reads them
            // back as an integer for that reason.
            return PB2Value(v.AsBool() ? 1 : 0);
        case Kind::Point3: {
            const Point3 p = v.AsPoint3();
            return PB2Value(Point3(dim->UnConvert(p.x), dim->UnConvert(p.y), dim->UnConvert(p.z)));
        }
        case Kind::Point4: {
            const Point4 p = v.AsPoint4();
            return PB2Value(
                Point4(dim->UnConvert(p.x), dim->UnConvert(p.y), dim->UnConvert(p.z), dim->UnConvert(p.w)));
        }
        case Kind::Point2: {
            const Point2 p = v.AsPoint2();
            return PB2Value(Point2(dim->UnConvert(p.x), dim->UnConvert(p.y)));
        }
        case Kind::String:
            return PB2Value(v.AsString());
        case Kind::Matrix:
            return PB2Value(v.AsMatrix3());
        default:
            return std::nullopt;
        }
    } catch (const std::exception&) {
        // A value of another kind (a text for a number): the override fails.
        return std::nullopt;
    }
}

// The typed value the caller passed, as its text shows it (user units, an index one-based).
FPValue AsGiven(Kind kind, const FPValue& v) {
    switch (kind) {
    case Kind::Float:
        return FPValue::Float(v.AsFloat());
    case Kind::Int:
    case Kind::Index:
        return FPValue::Int(v.AsInt());
    case Kind::Bool:
        return FPValue::Bool(v.AsBool(), TYPE_BOOL);
    case Kind::Point3:
        return FPValue::Point(v.AsPoint3());
    case Kind::Point4:
        return FPValue::Point(v.AsPoint4());
    case Kind::Point2:
        return FPValue::Point(v.AsPoint2());
    case Kind::String:
        return FPValue::String(v.AsString());
    // Only Matrix is meant to get here; SetParamDefDefault has turned Unsupported away before it
    // calls this.
    default:
        return FPValue::Matrix(v.AsMatrix3());
    }
}

} // namespace

DefaultsStore& DefaultsStore::Get() {
    // Built on the first call and shared by all callers, so there is one record of factory texts
    // for the whole process.
    static DefaultsStore store;
    return store;
}

// Searches the blocks in order and ignores case; the first match wins when two blocks use the same
// name. The result points into the class's own definitions, so a change made through it changes
// the class itself. On failure the returned def is null and result holds the reason.
FoundParam DefaultsStore::FindParamDefByName(ClassDesc* cd, const WStr& name, Result& result) {
    if (name.isNull()) {
        result = parameterNotFound;
        return {};
    }
    if (!cd) {
        result = classNotFound;
        return {};
    }
    auto* cd2 = dynamic_cast<ClassDesc2*>(cd);
    // Only a ClassDesc2 lists parameter blocks, so another kind of class descriptor can't be
    // searched.
    if (!cd->InternalName() || !cd2) {
        result = incompatibleClass;
        return {};
    }
    for (int b = 0; b < cd2->NumParamBlockDescs(); ++b) {
        ParamBlockDesc2* block = cd2->GetParamBlockDesc(b);
        for (ParamDef& def : block->paramdefs) {
            if (ZarnSDK::Util::EqualsNoCase(def.int_name.data(), name.data())) {
                result = success;
                return {&def, block};
            }
        }
    }
    result = parameterNotFound;
    return {};
}

// Superclass ID and the two class ID parts in hexadecimal, joined by colons, the form ParseSection
// reads back. A null class gives an empty name.
WStr DefaultsStore::ClassSectionName(ClassDesc* cd) {
    if (!cd)
        return {};
    const Class_ID id = cd->ClassID();
    return Hex(cd->SuperClassID()) + u":" + Hex(id.PartA()) + u":" + Hex(id.PartB());
}

WStr DefaultsStore::DefaultsFilePath() {
    // Without a settings directory the path is just the file name, relative to the current
    // directory.
    const MCHAR* dir = IPathConfigMgr::GetPathConfigMgr()->GetDir(APP_USER_SETTINGS_DIR);
    return WStr::FromUTF8(
        (std::filesystem::path(WStr(dir ? dir : u"").ToUTF8()) / "DefaultParameters.ini").string());
}

// Identifies a parameter by numbers rather than pointers or names. Neither cd nor p.def may be
// null here, which the three callers check first; a parameter without a block counts as block 0.
ParamDefaultKey DefaultsStore::KeyOf(ClassDesc* cd, const FoundParam& p) {
    const Class_ID id = cd->ClassID();
    return {cd->SuperClassID(), id.PartA(), id.PartB(), p.block ? p.block->ID : BlockID(0), p.def->ID};
}

// Answers whether the parameter is overridden. The text is optional, so Override can ask with the
// default argument and RestoreWith can fetch the factory text.
bool DefaultsStore::LookupFactoryDefault(ClassDesc* cd, const FoundParam& p, WStr* text) const {
    if (!cd || !p.def)
        return false;
    const auto it = factory_.find(KeyOf(cd, p));
    if (it == factory_.end())
        return false;
    if (text)
        *text = it->second;
    return true;
}

void DefaultsStore::RememberFactoryDefault(ClassDesc* cd, const FoundParam& p, const WStr& text) {
    // Assignment replaces an existing entry, so Override calls this only when there is none;
    // otherwise an earlier override would pass for the factory value.
    if (cd && p.def)
        factory_[KeyOf(cd, p)] = text;
}

void DefaultsStore::ForgetFactoryDefault(ClassDesc* cd, const FoundParam& p) {
    // Once the entry is gone the parameter counts as not overridden, and the next override records
    // its current default afresh.
    if (cd && p.def)
        factory_.erase(KeyOf(cd, p));
}

// Reads the default in user units, the opposite direction of Stored. The stored value must hold
// the type that belongs to the kind, because std::get throws on a mismatch. For an unsupported
// type, value is left as it was.
Result DefaultsStore::ParamDefDefaultToFPValue(const ParamDef* def, FPValue& value) {
    if (!def)
        return classNotFound;
    const Kind kind = KindOfType(def->type);
    ParamDimension* dim = def->GetDim();
    const PB2Value v = def->DefaultValue();
    switch (kind) {
    case Kind::Float:
        value = FPValue::Float(dim->Convert(std::get<float>(v)));
        return success;
    case Kind::Int:
        value = FPValue::Int(dim->Convert(std::get<int>(v)));
        return success;
    case Kind::Index:
        // The one is added after the conversion, mirroring Stored, which subtracts it before
        // converting: a stored 2 is shown as 3 when the dimension leaves numbers unchanged.
        value = FPValue::Int(dim->Convert(std::get<int>(v)) + 1);
        return success;
    case Kind::Bool:
        value = FPValue::Bool(std::get<int>(v) != 0, TYPE_BOOL);
        return success;
    case Kind::Point3: {
        const Point3 p = std::get<Point3>(v);
        value = FPValue::Point(Point3(dim->Convert(p.x), dim->Convert(p.y), dim->Convert(p.z)));
        return success;
    }
    case Kind::Point4: {
        const Point4 p = std::get<Point4>(v);
        value = FPValue::Point(
            Point4(dim->Convert(p.x), dim->Convert(p.y), dim->Convert(p.z), dim->Convert(p.w)), TYPE_POINT4);
        return success;
    }
    case Kind::Point2: {
        const Point2 p = std::get<Point2>(v);
        value = FPValue::Point(Point2(dim->Convert(p.x), dim->Convert(p.y)));
        return success;
    }
    case Kind::String:
        value = FPValue::String(std::get<WStr>(v));
        return success;
    case Kind::Matrix:
        value = FPValue::Matrix(std::get<Matrix3>(v));
        return success;
    default:
        return invalidParameterValue;
    }
}

// Everything that can be refused is worked out before the definition is touched, so a failed call
// leaves the definition and both output texts unchanged. The outputs are optional: factoryText is
// filled only on a first override, newText only when makeNewText is set.
Result DefaultsStore::SetParamDefDefault(ParamDef& def, ClassDesc* cd, const FPValue& value,
                                         WStr* factoryText, WStr* newText, bool alreadyOverridden,
                                         bool makeNewText) {
    const Kind kind = KindOfType(def.type);
    if (kind == Kind::Unsupported) {
        if (cd)
            Listener(WStr(u"-- Unsupported parameter type: ") +
                     WStr(cd->InternalName() ? cd->InternalName() : u"") + u"." + def.int_name + u"\n");
        return invalidParameterValue;
    }
    FPValue current;
    // The current default has to be read before SetDefaults below replaces it; afterwards the
    // factory value could no longer be recovered from the definition.
    ParamDefDefaultToFPValue(&def, current);
    const std::optional<WStr> factory = FormatDefaultText(kind, current);
    const std::optional<PB2Value> stored = Stored(kind, def.GetDim(), value);
    if (!stored)
        return invalidParameterValue;
    std::optional<WStr> text;
    try {
        // The text is made from the value as given, not from the stored one, so the file keeps
        // user units and one-based indexes. If a conversion throws, text stays empty and the test
        // below refuses the value.
        text = FormatDefaultText(kind, AsGiven(kind, value));
    } catch (const std::exception&) {
    }
    // A value without a text (not finite, a line break) changes nothing.
    if (!text)
        return invalidParameterValue;
    if (!alreadyOverridden && factoryText && factory)
        *factoryText = *factory;
    def.SetDefaults(*stored);
    if (makeNewText && newText)
        *newText = *text;
    return success;
}

Result DefaultsStore::SetDefaultByName(ClassDesc* cd, const WStr& name, const FPValue& value, bool persistent,
                                       bool) {
    if (!cd)
        return classNotFound;
    if (name.isNull())
        return parameterNotFound;
    Result r = success;
    const FoundParam p = FindParamDefByName(cd, name, r);
    if (!p.def)
        return r;
    return Override(cd, p, value, persistent, name);
}

// Common path of all overrides. With a factory value of 25, overriding to 30 and then to 40 keeps
// "f:25.000000" as the remembered text, because the second call finds the entry. When the file
// can't be written, the result is an error but the new default stays in force in memory.
Result DefaultsStore::Override(ClassDesc* cd, const FoundParam& p, const FPValue& value, bool persistent,
                               const WStr& key) {
    const bool already = LookupFactoryDefault(cd, p);
    WStr factory, text;
    const Result r = SetParamDefDefault(*p.def, cd, value, &factory, &text, already, persistent);
    if (r != success)
        return r;
    if (!already)
        RememberFactoryDefault(cd, p, factory);
    if (!persistent)
        return success;
    return WriteEntry(cd, key, text);
}

// The block serves only to reach its descriptor and class: what changes is the default in the
// definition, not the value this block holds. The ini key is the internal name of the parameter.
Result DefaultsStore::SetDefaultByBlock(IParamBlock2* pb, ParamID id, const FPValue& value, bool persistent,
                                        bool) {
    if (!pb)
        return classNotFound;
    ParamBlockDesc2* block = pb->GetDesc();
    ClassDesc* cd = block->cd;
    ParamDef* def = block->GetParamDef(id);
    if (!def)
        return parameterNotFound;
    return Override(cd, {def, block}, value, persistent, def->int_name);
}

Result DefaultsStore::WriteEntry(ClassDesc* cd, const WStr& key, const WStr& text) {
    const WStr path = DefaultsFilePath();
    for (;;) {
        // Each attempt opens the file anew, so a retry does not depend on the state of the failed
        // one. The loop ends on success, when the host is quiet, or when AskRetry declines.
        ConfigManager config(WStr(), WStr(), 0);
        bool written = false;
        if (config.setIniFile(path) && config.setSection(ClassSectionName(cd))) {
            if (config.keyExists(key))
                config.deleteKey(key);
            written = config.putString(key, text);
        }
        if (written)
            return success;
        if (HostIsQuiet() || !AskRetry())
            return iniFileWriteFailure;
    }
}

// Touches only the file: the definition and the remembered factory text stay as they are. A
// missing file or key gives parameterNotFound, which RestoreWith takes as nothing left to remove.
Result DefaultsStore::ClearStoredDefault(ClassDesc* cd, const WStr& name) {
    if (!cd)
        return classNotFound;
    if (name.isNull())
        return parameterNotFound;
    ConfigManager config(WStr(), WStr(), 0);
    if (!config.setIniFile(DefaultsFilePath()))
        return parameterNotFound;
    const WStr section = ClassSectionName(cd);
    config.setSection(section);
    if (!config.keyExists(name))
        return parameterNotFound;
    if (!config.deleteKey(name))
        return iniFileWriteFailure;
    ZarnSDK::Array<WStr> keys;
    config.getSectionKeyNames(keys);
    // Deleting the last key would leave an empty section behind, so the section goes too.
    if (keys.length() == 0 && !config.deleteSection(section))
        return iniFileWriteFailure;
    return success;
}

Result DefaultsStore::ClearAllStoredDefaults(ClassDesc* cd) {
    if (!cd)
        return classNotFound;
    ConfigManager config(WStr(), WStr(), 0);
    const WStr section = ClassSectionName(cd);
    // The tests run left to right, so deletion is tried only on a section that exists. One result,
    // classNotFound, covers a missing file, a missing section and a failed deletion.
    if (!config.setIniFile(DefaultsFilePath()) || !config.sectionExists(section) ||
        !config.deleteSection(section))
        return classNotFound;
    return success;
}

// Puts the factory value back through the normal override path without writing the file, then
// drops the stored entry. Only a parameter with a remembered factory text can be restored; others
// give paramNotOverridden.
Result DefaultsStore::RestoreWith(ClassDesc* cd, const FoundParam& p, const WStr& key, IParamBlock2* pb) {
    WStr factory;
    if (!p.def || !LookupFactoryDefault(cd, p, &factory))
        return paramNotOverridden;
    FPValue value;
    if (!ParseDefaultText(factory, value))
        return invalidParameterValue;
    // The ID reaches the exact parameter of this block, while a search by name would stop at the
    // first match in block order.
    const Result r = pb ? SetDefaultByBlock(pb, p.def->ID, value, false, false)
                        : SetDefaultByName(cd, key, value, false, false);
    if (r != success)
        return invalidParameterValue;
    // Must follow the set call above. If the entry were dropped first, Override would take the
    // overridden value for the factory one and remember that.
    ForgetFactoryDefault(cd, p);
    for (;;) {
        const Result cleared = ClearStoredDefault(cd, key);
        // Only a failed write is worth another try. By now the definition already has its factory
        // value back, so just the file entry is still open.
        if (cleared != iniFileWriteFailure)
            return success;
        if (HostIsQuiet() || !AskRetry())
            return invalidParameterValue;
    }
}

Result DefaultsStore::RestoreFactoryDefault(ClassDesc* cd, const WStr& name) {
    Result r = success;
    // The reason for a failed search is not passed on: an empty p makes RestoreWith answer
    // paramNotOverridden.
    const FoundParam p = FindParamDefByName(cd, name, r);
    return RestoreWith(cd, p, name, nullptr);
}

Result DefaultsStore::RestoreFactoryDefault(IParamBlock2* pb, ParamID id) {
    if (!pb)
        return paramNotOverridden;
    ParamBlockDesc2* block = pb->GetDesc();
    ParamDef* def = block->GetParamDef(id);
    if (!def)
        return paramNotOverridden;
    return RestoreWith(block->cd, {def, block}, def->int_name, pb);
}

namespace {

// The parameters of a class by name without regard to case, as FindParamDefByName finds them (the first
// of a name counts), for finding many names at once.
class ParamsByName {
public:
    explicit ParamsByName(ClassDesc* cd) {
        auto* cd2 = dynamic_cast<ClassDesc2*>(cd);
        // A class that can't be searched leaves the map empty, so each Find then returns an empty
        // FoundParam instead of an error.
        if (!cd || !cd->InternalName() || !cd2)
            return;
        for (int b = 0; b < cd2->NumParamBlockDescs(); ++b) {
            ParamBlockDesc2* block = cd2->GetParamBlockDesc(b);
            // try_emplace keeps an existing entry, which is what makes the first parameter of a
            // name win. The stored pointers refer to the class's own definitions and must not
            // outlive them.
            for (ParamDef& def : block->paramdefs)
                byName_.try_emplace(Folded(def.int_name.str()), FoundParam{&def, block});
        }
    }
    FoundParam Find(std::u16string_view name) const {
        const auto it = byName_.find(Folded(name));
        return it == byName_.end() ? FoundParam{} : it->second;
    }

private:
    // Names go through the same folding when stored and when looked up; otherwise equal names in
    // different case would miss each other in the hash map.
    static std::u16string Folded(std::u16string_view text) {
        std::u16string folded(text);
        for (MCHAR& c : folded)
            c = ZarnSDK::Util::FoldCase(c);
        return folded;
    }
    std::unordered_map<std::u16string, FoundParam> byName_;
};

} // namespace

// Applies the stored entries of the given sections, or of the whole file when sections is null.
// Entries are independent: one that fails is skipped, and reported to the listener if report is
// set, while the rest still apply.
void DefaultsStore::ApplyStoredDefaults(bool report, const std::vector<WStr>* sections) {
    const WStr path = DefaultsFilePath();
    if (!std::filesystem::exists(std::filesystem::path(path.ToUTF8())))
        return;
    ConfigManager config(WStr(), WStr(), 0);
    if (!config.setIniFile(path))
        return;
    // Read once with the configuration manager's rules: a start-up with many keys must not read the
    // file again for each of them.
    ZarnSDK::Util::IniFile ini;
    if (!ini.Load(ZarnSDK::Util::ToFsPath(path.str())))
        return;
    const ZarnSDK::Util::IniLookup values(ini);
    std::vector<WStr> names;
    if (sections) {
        names = *sections;
    } else {
        for (const auto& name : values.SectionNames())
            names.emplace_back(name);
    }
    for (const WStr& section : names) {
        DWORD ids[3] = {};
        // Sections whose names are not three hexadecimal IDs don't stand for a class and are
        // passed over without a report.
        if (!ParseSection(section, ids))
            continue;
        // A class of a deferred module is not loaded for this: it gets its entries when it arrives.
        const auto entry = ClassDirectory::Get().Lookup(ids[0], Class_ID(ids[1], ids[2]));
        if (!entry || (entry->module >= 0 && !entry->loaded) || !ini.HasSection(section.str()))
            continue;
        ClassDesc* cd = entry->cd;
        // Built once per section, so the blocks of the class are walked once and not again for
        // each key.
        const ParamsByName params(cd);
        for (const auto& key : ini.KeyNames(section.str())) {
            const auto text = values.Value(section.str(), key);
            const FoundParam p = params.Find(key);
            FPValue value;
            // The order matters: the parse fills value before Override uses it, and an empty entry
            // never reaches the parser. Override runs as not persistent, since the value has just
            // come from the file, but it still records the factory text so that the parameter can
            // be restored later.
            const bool applied = p.def && text && !text->empty() && ParseDefaultText(WStr(*text), value) &&
                                 Override(cd, p, value, false, WStr(key)) == success;
            if (!applied && report)
                Listener(WStr(u"-- Stored default not applied: [") + section + u"] " + WStr(key) + u"\n");
        }
    }
}

} // namespace presetkeeper
