/*
 * Keeps the exporter's settings: a fixed table gives each one its name, type and default, and a
 * map holds the values in force. Names go through Folded before they are used as keys, so lookups,
 * values and overrides agree whatever the case. Set is the way in for new values, from scripts and
 * from the settings window alike, and stores only what Fitted accepts. Takes, overrides and queued
 * window changes are kept apart from the values, and Reset clears them all.
 */
#include "platform/kvxexporter/kvx_settings.h"

#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/prompts.h"

#include <cmath>
#include <optional>

namespace kvx {

namespace {

struct Default {
    const char16_t* name;
    SettingType type;
    FPValue value;
};

// In the order the exporter lists them.
const std::vector<Default>& Table() {
    // Must not change once built, since Lookup's map points into it. A new row is enough to add a
    // plain setting, as Reset, Lookup and Values all walk the table; the tests' count of 37 has to
    // follow.
    static const std::vector<Default> table = {
        {u"Animation", SettingType::Bool, FPValue::Bool(true)},
        {u"ASCII", SettingType::Bool, FPValue::Bool(false)},
        {u"AxisConversionMethod", SettingType::String, FPValue::String(u"animation")},
        {u"BakeAnimation", SettingType::Bool, FPValue::Bool(false)},
        {u"BakeFrameStart", SettingType::Int, FPValue::Int(0)},
        {u"BakeFrameEnd", SettingType::Int, FPValue::Int(100)},
        {u"BakeFrameStep", SettingType::Int, FPValue::Int(1)},
        {u"BakeResampleAnimation", SettingType::Bool, FPValue::Bool(false)},
        {u"Cameras", SettingType::Bool, FPValue::Bool(true)},
        {u"RIG2SKL", SettingType::Bool, FPValue::Bool(false)},
        {u"ColladaTriangulate", SettingType::Bool, FPValue::Bool(true)},
        {u"ColladaFrameRate", SettingType::Float, FPValue::Float(30.0f)},
        {u"Convert2Tiff", SettingType::Bool, FPValue::Bool(false)},
        {u"ConvertUnit", SettingType::String, FPValue::String(u"cm")},
        {u"EmbedTextures", SettingType::Bool, FPValue::Bool(false)},
        {u"FileVersion", SettingType::String, FPValue::String(u"KVX202000")},
        {u"FilterKeyReducer", SettingType::Bool, FPValue::Bool(false)},
        {u"ShapecoreAsBone", SettingType::Bool, FPValue::Bool(false)},
        {u"GenerateLog", SettingType::Bool, FPValue::Bool(true)},
        {u"Lights", SettingType::Bool, FPValue::Bool(true)},
        {u"NormalsPerPoly", SettingType::Bool, FPValue::Bool(false)},
        {u"PointCache", SettingType::Bool, FPValue::Bool(false)},
        {u"SelectionSet", SettingType::String, FPValue::String(u"")},
        {u"Preserveinstances", SettingType::Bool, FPValue::Bool(false)},
        {u"Removesinglekeys", SettingType::Bool, FPValue::Bool(false)},
        {u"Resampling", SettingType::Float, FPValue::Float(30.0f)},
        {u"ScaleFactor", SettingType::Float, FPValue::Float(1.0f)},
        {u"SelectionSetExport", SettingType::Bool, FPValue::Bool(false)},
        {u"Shape", SettingType::Bool, FPValue::Bool(true)},
        {u"Skin", SettingType::Bool, FPValue::Bool(true)},
        {u"ShowWarnings", SettingType::Bool, FPValue::Bool(true)},
        {u"SmoothingGroups", SettingType::Bool, FPValue::Bool(false)},
        {u"SmoothMeshExport", SettingType::Bool, FPValue::Bool(false)},
        {u"TangentSpaceExport", SettingType::Bool, FPValue::Bool(false)},
        {u"Triangulate", SettingType::Bool, FPValue::Bool(false)},
        {u"UpAxis", SettingType::String, FPValue::String(u"z")},
        {u"UseSceneName", SettingType::Bool, FPValue::Bool(false)},
        {u"SplitAnimationIntoTakes", SettingType::Takes, FPValue()},
    };
    return table;
}

std::u16string Folded(const WStr& name) {
    std::u16string folded = name.str();
    for (MCHAR& c : folded)
        c = ZarnSDK::Util::FoldCase(c);
    return folded;
}

// Two rows must not fold to the same name: emplace would keep the first here, while Reset would
// keep the default of the last.
const Default* Lookup(const WStr& name) {
    static const std::map<std::u16string, const Default*> byName = [] {
        std::map<std::u16string, const Default*> map;
        for (const Default& d : Table())
            map.emplace(Folded(d.name), &d);
        return map;
    }();
    const auto it = byName.find(Folded(name));
    return it == byName.end() ? nullptr : it->second;
}

const char16_t* TypeName(SettingType type) {
    // There is no default label, so a compiler can warn when a new SettingType has no case here.
    switch (type) {
    case SettingType::Bool:
        return u"true or false";
    case SettingType::Int:
        return u"an integer";
    case SettingType::Float:
        return u"a number";
    case SettingType::String:
        return u"a string";
    case SettingType::Takes:
        break;
    }
    return u"takes";
}

// The value as the setting keeps it, or nothing when it does not fit the type.
std::optional<FPValue> Fitted(SettingType type, const FPValue& value) {
    // The result is rebuilt from the plain value, so what is stored has the setting's own type
    // whichever variant came in. Nothing is rounded or parsed: 2.5 does not fit an integer
    // setting, nor 1 a bool.
    const ParamType2 base = BaseType(value.type);
    switch (type) {
    case SettingType::Bool:
        if (base == TYPE_bool || base == TYPE_BOOL)
            return FPValue::Bool(value.AsBool());
        break;
    case SettingType::Int:
        if (base == TYPE_INT)
            return FPValue::Int(value.AsInt());
        break;
    case SettingType::Float:
        // An integer is widened, so 24 for #Resampling is stored as 24.0. NaN and infinity are
        // refused.
        if ((base == TYPE_FLOAT || base == TYPE_INT) && std::isfinite(value.AsFloat()))
            return FPValue::Float(value.AsFloat());
        break;
    case SettingType::String:
        if (IsStringType(value.type))
            return FPValue::String(value.AsString());
        break;
    // No value fits the takes, so Set refuses them and they change only through AddTake and
    // ClearTakes.
    case SettingType::Takes:
        break;
    }
    return std::nullopt;
}

} // namespace

KvxSettings& KvxSettings::Get() {
    // Created on first use and shared by the whole process. Its methods take no lock, so calls
    // from several threads need one outside.
    static KvxSettings settings;
    return settings;
}

KvxSettings::KvxSettings() {
    Reset();
}

// Leaves exactly one entry in values_ for each table row but the takes. Value and Values rely on
// that: they read with at(), which throws for a missing key, and so the constructor has to come
// through here.
void KvxSettings::Reset() {
    values_.clear();
    for (const Default& d : Table())
        if (d.type != SettingType::Takes)
            values_[Folded(d.name)] = d.value;
    takes_.clear();
    overrides_.clear();
    windowChanges_.clear();
}

// Either out pointer may be null, and neither is written when the name is unknown.
bool KvxSettings::Find(const WStr& name, WStr* canonical, SettingType* type) const {
    const Default* d = Lookup(name);
    if (!d)
        return false;
    if (canonical)
        *canonical = d->name;
    if (type)
        *type = d->type;
    return true;
}

bool KvxSettings::Set(const WStr& name, const FPValue& value, WStr* error) {
    const Default* d = Lookup(name);
    if (!d) {
        if (error)
            *error = WStr(u"no KVX export setting #") + name;
        return false;
    }
    // The value is fitted before anything is stored, so a refused one leaves the old value in
    // place.
    const std::optional<FPValue> fitted = Fitted(d->type, value);
    if (!fitted) {
        if (error)
            *error = WStr(u"#") + d->name + u" takes " + TypeName(d->type);
        return false;
    }
    values_[Folded(d->name)] = *fitted;
    return true;
}

FPValue KvxSettings::Value(const WStr& name) const {
    const Default* d = Lookup(name);
    if (!d)
        return FPValue();
    // Has to come before the lookup below, because values_ holds no entry for the takes.
    if (d->type == SettingType::Takes)
        return FPValue::String(TakeListText());
    return values_.at(Folded(d->name));
}

std::vector<std::pair<WStr, FPValue>> KvxSettings::Values() const {
    std::vector<std::pair<WStr, FPValue>> all;
    // Walks the table, not values_, whose order is that of the folded names; this gives the
    // exported file its order of settings.
    for (const Default& d : Table())
        if (d.type != SettingType::Takes)
            all.emplace_back(d.name, values_.at(Folded(d.name)));
    return all;
}

WStr KvxSettings::TakeListText() const {
    WStr text;
    for (const Take& take : takes_) {
        // The line feed goes before each take but the first, so the text neither starts nor ends
        // with one and is empty without takes.
        if (!text.isNull())
            text += u"\n";
        text += WStr::Format(u"name=%s start=%d end=%d", take.name.data(), take.start, take.end);
    }
    return text;
}

bool KvxSettings::OpenSettingsWindow() {
    std::vector<std::pair<WStr, FPValue>> changes;
    // The list is taken off the queue before the prompt is answered, so Cancel uses it up too and
    // the next opening gets the list after it. With no list queued, OK still returns true and
    // changes nothing.
    if (!windowChanges_.empty()) {
        changes = std::move(windowChanges_.front());
        windowChanges_.pop_front();
    }
    const int answer =
        ZarnSDK::PromptService::Get().MessageBox(u"KVX export settings", u"KVX Export", MB_OKCANCEL);
    if (answer != IDOK)
        return false;
    // Set's answer is ignored on purpose of the loop: a change that does not fit is skipped and
    // the rest are still made, in order, so the later of two changes to one setting wins.
    for (const auto& [name, value] : changes)
        Set(name, value);
    return true;
}

void KvxSettings::QueueWindowChanges(std::vector<std::pair<WStr, FPValue>> changes) {
    windowChanges_.push_back(std::move(changes));
}

// The name is not checked against the table. Only Override reads these answers, so Value, Values
// and the exported file keep showing the real setting.
void KvxSettings::OverrideAnswer(const WStr& name, FPValue answer) {
    overrides_[Folded(name)] = std::move(answer);
}

// The pointer leads into the map: it stays valid until Reset, though a new override of the same
// name changes the value behind it.
const FPValue* KvxSettings::Override(const WStr& name) const {
    const auto it = overrides_.find(Folded(name));
    return it == overrides_.end() ? nullptr : &it->second;
}

} // namespace kvx
