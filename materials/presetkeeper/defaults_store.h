#pragma once
// User overrides of plug-in parameter defaults: kept in DefaultParameters.ini (one section per class,
// one key per parameter), put into the classes' parameter definitions, and undone again from the
// factory defaults that this run of the host saw first.

#include "materials/presetkeeper/default_text.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/classdesc.h"
#include "platform/zkernel/fpvalue.h"

#include <map>
#include <tuple>
#include <vector>

namespace presetkeeper {

enum Result {
    success = 0,
    incompatibleClass = 1,
    parameterNotFound = 2,
    invalidParameterValue = 3,
    classNotFound = 4,
    iniFileWriteFailure = 5,
    paramNotOverridden = 6,
    paramOverridden = 7,
};

// A parameter of a class. Parameters are numbered per block, so the block is part of the key.
struct ParamDefaultKey {
    DWORD superClass = 0;
    DWORD classA = 0;
    DWORD classB = 0;
    BlockID block = 0;
    ParamID param = 0;
    friend bool operator<(const ParamDefaultKey& a, const ParamDefaultKey& b) {
        return std::tie(a.superClass, a.classA, a.classB, a.block, a.param) <
               std::tie(b.superClass, b.classA, b.classB, b.block, b.param);
    }
};

// A parameter definition with the block it belongs to.
struct FoundParam {
    ParamDef* def = nullptr;
    ParamBlockDesc2* block = nullptr;
};

class DefaultsStore {
public:
    static DefaultsStore& Get();

    static FoundParam FindParamDefByName(ClassDesc* cd, const WStr& name, Result& result);
    // "%X:%X:%X" of the super class and the class id; empty for null.
    static WStr ClassSectionName(ClassDesc* cd);
    static WStr DefaultsFilePath();

    bool LookupFactoryDefault(ClassDesc* cd, const FoundParam& p, WStr* text = nullptr) const;
    void RememberFactoryDefault(ClassDesc* cd, const FoundParam& p, const WStr& text);
    void ForgetFactoryDefault(ClassDesc* cd, const FoundParam& p);
    size_t FactoryDefaultCount() const { return factory_.size(); }

    // The override itself: `value` in user units (an index one-based); every default slot of the
    // definition takes it. invalidParameterValue, with nothing changed, for a kind without a text, a value
    // that does not convert or has no text.
    Result SetParamDefDefault(ParamDef& def, ClassDesc* cd, const FPValue& value, WStr* factoryText,
                              WStr* newText, bool alreadyOverridden, bool makeNewText);
    Result SetDefaultByName(ClassDesc* cd, const WStr& name, const FPValue& value, bool persistent,
                            bool notifyHost);
    Result SetDefaultByBlock(IParamBlock2* pb, ParamID id, const FPValue& value, bool persistent,
                             bool notifyHost);
    // The definition's current default as a typed value in user units (an index one-based).
    static Result ParamDefDefaultToFPValue(const ParamDef* def, FPValue& value);

    Result ClearStoredDefault(ClassDesc* cd, const WStr& name);
    Result ClearAllStoredDefaults(ClassDesc* cd);
    Result RestoreFactoryDefault(ClassDesc* cd, const WStr& name);
    Result RestoreFactoryDefault(IParamBlock2* pb, ParamID id);
    // Puts the file's overrides back into the classes: every section, or the sections named.
    void ApplyStoredDefaults(bool report, const std::vector<WStr>* sections);

    // Empties the factory-default table (a test's new host run).
    void Reset() { factory_.clear(); }

private:
    Result WriteEntry(ClassDesc* cd, const WStr& key, const WStr& text);
    Result RestoreWith(ClassDesc* cd, const FoundParam& p, const WStr& key, IParamBlock2* pb);
    static ParamDefaultKey KeyOf(ClassDesc* cd, const FoundParam& p);

    std::map<ParamDefaultKey, WStr> factory_;
};

// Whether the host may show no message (its quiet mode).
bool HostIsQuiet();
// The Retry/Abort question of a failed write; true for Retry.
bool AskRetry();

} // namespace presetkeeper
