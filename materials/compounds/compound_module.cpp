// The module's entry points, texts and class descriptors.

#include "materials/compounds/compound_objects.h"
#include "materials/compounds/compound_widgets.h"
#include "platform/ZarnQtBridge/translation_loader.h"
#include "platform/zkernel/plugapi.h"
#include "platform/zresources/resources.h"

namespace Compounds {
namespace {

// Only the address is used, never the value: it goes to the text table, from which HInstance later
// gets the module.
const int kAnchor = 0;

struct ModuleState {
    ZarnSDK::ModuleTexts texts{&kAnchor,
                               {
                                   {kDescriptionText, u"Compound texture maps"},
                                   {kCategoryText, u"Compounds"},
                                   {kCompoundText, u"Compound"},
                                   {kCompoundIOText, u"Compound IO"},
                                   {kMemberText, u"Compound Member"},
                                   {kConnectionBlockText, u"Connection"},
                                   {kParamsText, u"Compound Parameters"},
                                   {kIOBlockText, u"Input and Output"},
                                   {kMembersBlockText, u"Member"},
                                   {kConnectionText, u"Compound Indexed Connection"},
                                   {kOlderVersionText, u"%s: an older version cannot keep this compound map"},
                               }};
    ZarnSDK::QzarnTranslationLoader translations{QStringLiteral("Compounds")};
};

// A function static, so texts are ready for whichever static object asks first, in this or another
// source file, without depending on their order of construction.
ModuleState& State() {
    static ModuleState state;
    return state;
}

// A class descriptor of the module: names, identity and what it makes.
class CompoundClassDesc : public ClassDesc2 {
public:
    using Factory = void* (*)(BOOL loading);
    // The name pointers are stored as they are, not copied, so they must outlive the descriptor;
    // string literals do.
    CompoundClassDesc(bool isPublic, const MCHAR* name, const MCHAR* internalName, int localName, SClass_ID sclass,
                      Class_ID id, Factory create)
        : public_(isPublic), name_(name), internalName_(internalName), localName_(localName), sclass_(sclass),
          id_(id), create_(create) {}
    int IsPublic() override { return public_ ? 1 : 0; }
    void* Create(BOOL loading) override { return create_(loading); }
    // Falls back to the fixed name when the text table has no entry, so the class still has a name
    // to show.
    const MCHAR* ClassName() override {
        const MCHAR* text = GetString(localName_);
        return text ? text : name_;
    }
    const MCHAR* NonLocalizedClassName() override { return name_; }
    SClass_ID SuperClassID() override { return sclass_; }
    Class_ID ClassID() override { return id_; }
    const MCHAR* Category() override { return GetString(kCategoryText); }
    const MCHAR* InternalName() override { return internalName_; }
    HINSTANCE HInstance() override { return State().texts.Module(); }
    // The class's rollup in the material editor, when it has one.
    using Rollup = QWidget* (*)(ReferenceMaker& owner);
    void SetRollup(Rollup make) { rollup_ = make; }
    QWidget* CreateQtWidget(ReferenceMaker& owner, IParamBlock2&, int, WStr& title, int&, int& category) override {
        // A class without a rollup gets null, and title and category keep the values the caller
        // gave them.
        if (!rollup_)
            return nullptr;
        title = Text(kParamsText);
        category = 4000;
        return rollup_(owner);
    }

private:
    bool public_;
    const MCHAR* name_;
    const MCHAR* internalName_;
    int localName_;
    SClass_ID sclass_;
    Class_ID id_;
    Factory create_;
    Rollup rollup_ = nullptr;
};

} // namespace

const MCHAR* GetString(int id) {
    return State().texts.Load(id);
}

// Turns a missing text into an empty string, so callers that need a WStr do not have to test for
// null as users of GetString do.
WStr Text(int id) {
    const MCHAR* text = GetString(id);
    return WStr(text ? text : u"");
}

ClassDesc2& CompoundMapClassDescInstance() {
    static CompoundClassDesc desc(true, u"Compound", u"Compound", kCompoundText, TEXMAP_CLASS_ID,
                                  COMPOUND_MAP_CLASS_ID, [](BOOL) -> void* {
                                      // The shared multi-output descriptors join the class's list once.
                                      static const bool listed = [] {
                                          // This runs when the first map is created through the
                                          // descriptor, not while desc is being built. Calling
                                          // this function from within its own static's
                                          // initialisation would enter that initialisation again.
                                          CompoundMapClassDescInstance().AddInterface(&IMultiOutputConsumer::Descriptor());
                                          CompoundMapClassDescInstance().AddInterface(
                                              &IMultipleOutputChannelsWithChannelValues::Descriptor());
                                          return true;
                                      }();
                                      (void)listed;
                                      // The cast matters because CompoundMap has several bases. A
                                      // void pointer loses its type, so it must hold the address
                                      // of the base the super class id promises; a caller that
                                      // turns it back into a Texmap would otherwise get a wrong
                                      // address.
                                      return static_cast<Texmap*>(new CompoundMap);
                                  });
    // The static flag makes the rollup get attached once, on the first call and after desc exists.
    // Later calls only return the descriptor.
    static const bool withRollup = [] {
        desc.SetRollup([](ReferenceMaker& owner) -> QWidget* {
            // The widget is handed the ICompound interface found through the owner, not the owner
            // itself.
            return new QCompoundParamWidget(InterfaceOf<ICompound>(dynamic_cast<ReferenceTarget*>(&owner),
                                                                   ICOMPOUND_INTERFACE_ID));
        });
        return true;
    }();
    (void)withRollup;
    return desc;
}

// Not public, unlike the compound map: members come into being through a compound, or through this
// factory. The factory gives a ReferenceTarget pointer to match the super class id.
ClassDesc2& CompoundMemberClassDescInstance() {
    static CompoundClassDesc desc(false, u"Compound Member", u"CompoundMember", kMemberText, REF_TARGET_CLASS_ID,
                                  COMPOUND_MEMBER_CLASS_ID, [](BOOL) -> void* {
                                      return static_cast<ReferenceTarget*>(new CompoundMember);
                                  });
    return desc;
}

// An input or output is a texture map by super class, so its factory has to return a Texmap
// pointer, although the class is not public.
ClassDesc2& CompoundIOClassDescInstance() {
    static CompoundClassDesc desc(false, u"Compound IO", u"CompoundIO", kCompoundIOText, TEXMAP_CLASS_ID,
                                  COMPOUND_IO_CLASS_ID, [](BOOL) -> void* {
                                      return static_cast<Texmap*>(new CompoundIOMap);
                                  });
    return desc;
}

ClassDesc2& IndexedConnectionClassDescInstance() {
    static CompoundClassDesc desc(false, u"Compound Indexed Connection", u"CompoundIndexedConnection",
                                  kConnectionText, REF_TARGET_CLASS_ID, INDEXED_CONNECTION_CLASS_ID,
                                  [](BOOL) -> void* { return static_cast<ReferenceTarget*>(new IndexedConnection); });
    return desc;
}

namespace {
// Builds the texts and the translation loader while the module loads, unless an earlier call to
// State already did.
[[maybe_unused]] const ModuleState& g_loaded = State();
} // namespace

} // namespace Compounds

ZARN_PLUGIN_ENTRY const MCHAR* LibDescription() {
    return Compounds::GetString(Compounds::kDescriptionText);
}

ZARN_PLUGIN_ENTRY int LibNumberClasses() {
    // Must equal the number of cases in LibClassDesc, which serves indices 0 to 3; a class added
    // there is not counted until this number grows too.
    return 4;
}

ZARN_PLUGIN_ENTRY ClassDesc* LibClassDesc(int i) {
    switch (i) {
    case 0:
        return &Compounds::CompoundMapClassDescInstance();
    case 1:
        return &Compounds::CompoundMemberClassDescInstance();
    case 2:
        return &Compounds::CompoundIOClassDescInstance();
    case 3:
        return &Compounds::IndexedConnectionClassDescInstance();
    // An index outside 0 to 3, negative ones included, gives null.
    default:
        return nullptr;
    }
}

ZARN_PLUGIN_ENTRY ULONG LibVersion() {
    return ZARN_SDK_VERSION;
}

ZARN_PLUGIN_ENTRY int LibInitialize() {
    // There is nothing to set up at this point: the module state and the descriptors are function
    // statics, built at load or on first use.
    return 1;
}

ZARN_PLUGIN_ENTRY int LibShutdown() {
    return 1;
}
