/*
 * Drives the parameter default interface and the defaults store inside the test process, against
 * two small classes declared here instead of real plug-ins. The fixture points the user settings
 * directory at a temporary one, silences the host and resets the store before a test runs. Tests
 * then set, read, reset and restore defaults through the interface and compare the results with
 * the parameter blocks or with the cur_def of the parameter definitions. Those definitions are
 * globals shared by the tests, so tests put changed defaults back to the factory value where a
 * later one depends on them. The start-up callbacks are called directly, in the order the test
 * needs, with no host start.
 */
#include "materials/presetkeeper/defaults_store.h"
#include "materials/presetkeeper/param_default_interface.h"

#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/value.h"
#include "platform/win/services/windows.h"
#include "platform/zarnutil/exceptions.h"
#include "platform/zattrblocks/parammap2.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/colorpipeline.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/notify.h"
#include "platform/zkernel/pathconfig.h"
#include "platform/zresources/resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace presetkeeper {
// Declared here by hand so that the tests can call these callbacks directly; the signatures must
// stay the same as those of the definitions.
void ApplyPendingDefaults(void*, NotifyInfo*);
void ApplyAllDefaults(void*, NotifyInfo*);
void QueueReplacedClass(void*, NotifyInfo*);

namespace {

namespace fs = std::filesystem;

HostClassDesc g_desc(u"Widget", u"Widget", u"Objects", GEOMOBJECT_CLASS_ID, Class_ID(0x77, 0x88), nullptr);
// The parameters are picked for how their user value differs from the stored one: size is plain,
// delay is given in frames and stored in ticks, pick is given from one and stored from zero, and
// the two colours have three and four channels.
ParamBlockDesc2 g_block(0, u"params", 0, &g_desc, 0, 0,
                        {ParamDef(0, u"size", TYPE_FLOAT).Default(1.0f).Controls(0, {1001}),
                         ParamDef(1, u"delay", TYPE_TIMEVALUE).Default(0).Dim(stdTimeDim).Controls(0, {1002}),
                         ParamDef(2, u"pick", TYPE_INDEX).Default(0),
                         ParamDef(3, u"tint", TYPE_RGBA).Default(Color(0.2f, 0.2f, 0.2f)),
                         ParamDef(4, u"glow", TYPE_FRGBA).Default(AColor(0.2f, 0.2f, 0.2f, 0.2f))});
// A class whose module the host loads later: its stored defaults wait for the replacement notice.
HostClassDesc g_late(u"Late", u"Late", u"Objects", GEOMOBJECT_CLASS_ID, Class_ID(0x99, 0x1), nullptr);
ParamBlockDesc2 g_lateBlock(0, u"params", 0, &g_late, 0, 0, {ParamDef(0, u"level", TYPE_INT).Default(1)});

// The least a parameter block needs as its owner.
class Owner : public ReferenceTarget {
public:
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
};

ZarnParamDefaultInterface* Iface() {
    return static_cast<ZarnParamDefaultInterface*>(GetCOREInterface(PARAM_DEFAULT_INTERFACE));
}

class InterfaceTest : public ::testing::Test {
protected:
    // The settings directory is redirected before the store is reset, so that the store works with
    // a DefaultParameters.ini in the test's directory and leaves the user's own alone.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("presetkeeper_iface_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        IPathConfigMgr::GetPathConfigMgr()->SetDir(APP_USER_SETTINGS_DIR,
                                                   WStr::FromUTF8(dir.string()).data());
        // In quiet mode HostIsQuiet answers true, which keeps a failed write from opening a
        // message box and blocking the test.
        GetCOREInterface()->SetQuietMode(TRUE);
        DefaultsStore::Get().Reset();
        ASSERT_NE(Iface(), nullptr);
    }
    void TearDown() override {
        GetCOREInterface()->SetQuietMode(FALSE);
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(InterfaceTest, FindParamFromControlInAndOutOfARollout) {
    // The variable's address serves as the module handle under which the dialog is registered,
    // looked up and unregistered; its value is not used.
    static int module = 0;
    ZarnSDK::ResourceManager::RegisterDialog(&module, 400,
                                             {{ZarnSDK::DialogControl::Kind::Edit, 1001, u""},
                                              {ZarnSDK::DialogControl::Kind::Edit, 1002, u""},
                                              {ZarnSDK::DialogControl::Kind::Edit, 1003, u""}});
    Owner owner;
    RefHolder<IParamBlock2> pb(CreateParameterBlock2(&g_block, &owner));
    IParamMap2* map = CreateRParamMap2(0, pb.get(), GetCOREInterface(), &module, 400, u"Widget", 0);
    ASSERT_NE(map, nullptr);
    ClassDesc* cd = nullptr;
    WStr name;
    // The outputs start at values a successful search does not give, so the checks below show that
    // they were written.
    ParamID id = -1;
    int tab = -1;
    IParamBlock2* found = nullptr;
    EXPECT_TRUE(
        Iface()->FindParamFromControl(GetDlgItem(map->GetHWnd(), 1002), &cd, &name, &id, &tab, &found));
    EXPECT_EQ(cd, &g_desc);
    EXPECT_EQ(name, WStr(u"delay"));
    // Control 1002 belongs to delay, whose ParamID is 1. The tab index is 0 because delay is a
    // single value.
    EXPECT_EQ(id, 1);
    EXPECT_EQ(tab, 0);
    EXPECT_EQ(found, pb.get());
    // A caller may pass null for the outputs it does not want and still learn whether a parameter
    // was found.
    EXPECT_TRUE(Iface()->FindParamFromControl(GetDlgItem(map->GetHWnd(), 1001), nullptr, nullptr, nullptr,
                                              nullptr, nullptr));
    // A control of the page that no parameter owns, and a window outside any rollout.
    EXPECT_FALSE(
        Iface()->FindParamFromControl(GetDlgItem(map->GetHWnd(), 1003), &cd, &name, &id, &tab, &found));
    HWND loose = CreateWindowExW(0, u"Edit", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(Iface()->FindParamFromControl(loose, &cd, &name, &id, &tab, &found));
    DestroyWindow(loose);
    DestroyParamMap2(map);
    ZarnSDK::ResourceManager::UnregisterDialogs(&module);
}

TEST_F(InterfaceTest, ResetWritesTheBlocksUnitsAndRefusesFloats) {
    Owner owner;
    RefHolder<IParamBlock2> pb(CreateParameterBlock2(&g_block, &owner));
    // The default is given in user units, here 3 frames; the reset below must write 3 *
    // GetTicksPerFrame() ticks to the block.
    ASSERT_EQ(DefaultsStore::Get().SetDefaultByName(&g_desc, u"delay", FPValue::Int(3), false, true),
              success);
    ASSERT_EQ(DefaultsStore::Get().SetDefaultByName(&g_desc, u"pick", FPValue::Int(2), false, true), success);
    EXPECT_EQ(Iface()->ResetParamToDefault(pb.get(), 1, 0), success);
    EXPECT_EQ(pb->GetInt(1), 3 * GetTicksPerFrame());
    EXPECT_EQ(Iface()->ResetParamToDefault(pb.get(), 2, 0), success);
    // The default of 2 counts from one, as scripts do, and the block stores the index from zero,
    // hence 1.
    EXPECT_EQ(pb->GetInt(2), 1);
    // A value unlike the default of 1.0, so that a reset which wrote anything would show.
    pb->SetValue(0, 0, 5.0f);
    EXPECT_EQ(Iface()->ResetParamToDefault(pb.get(), 0, 0), invalidParameterValue);
    EXPECT_EQ(pb->GetFloat(0), 5.0f);
    EXPECT_EQ(Iface()->IsDefaultParamValueOverridden(pb.get(), 1), paramOverridden);
    EXPECT_EQ(Iface()->IsDefaultParamValueOverridden(&g_desc, u"size"), paramNotOverridden);

    // The present value becomes the default, in user units.
    pb->SetValue(0, 0, 4.5f);
    EXPECT_EQ(Iface()->SetDefaultParamValueFromCurrent(pb.get(), 0, 0, false), success);
    FPValue v;
    EXPECT_EQ(Iface()->GetDefaultParamFPValue(&g_desc, u"size", v), success);
    EXPECT_EQ(v.AsFloat(), 4.5f);
    // The two null cases answer differently: a null class gives classNotFound, a null block gives
    // -1.
    EXPECT_EQ(Iface()->GetDefaultParamFPValue(nullptr, u"size", v), classNotFound);
    EXPECT_EQ(Iface()->GetDefaultParamFPValue(static_cast<IParamBlock2*>(nullptr), 0, v), -1);
    EXPECT_EQ(Iface()->RestoreFactoryDefaultValue(pb.get(), 0), success);
}

// Colours made defaults from their present value pass through the host's colour management, the input
// conversion first where the pipeline wants it; without colour management they stay as read.
TEST_F(InterfaceTest, ColoursFromTheirPresentValuePassThroughTheColourPipeline) {
    using namespace ZarnSDK::ColorManagement;
    Owner owner;
    RefHolder<IParamBlock2> pb(CreateParameterBlock2(&g_block, &owner));
    // Records the channel count of the conversions in call order, which shows both how often the
    // pipeline ran and on which colour.
    std::vector<int> channels;
    const PixelConversion conversion = [&](ConverterKind kind, float* px, int n) {
        channels.push_back(n);
        for (int c = 0; c < n; ++c)
            px[c] = kind == ConverterKind::Input ? px[c] * 2.0f : px[c] + 0.1f;
    };
    // From 0.2: unmanaged stays 0.2 even with the input flag set; managed gives 0.2 + 0.1 = 0.3;
    // with input it gives 0.2 * 2 + 0.1 = 0.5. The reverse order would give (0.2 + 0.1) * 2 = 0.6,
    // so the last case also fixes the order.
    const struct {
        bool managed, input;
        float expected;
    } cases[] = {{false, true, 0.2f}, {true, false, 0.3f}, {true, true, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        SetColorManagement(c.managed, c.input, conversion);
        for (ParamID id : {ParamID(3), ParamID(4)}) {
            ASSERT_EQ(Iface()->SetDefaultParamValueFromCurrent(pb.get(), id, 0, false), success);
            FPValue v;
            ASSERT_EQ(Iface()->GetDefaultParamFPValue(pb.get(), id, v), success);
            // The fourth component is read for the four-channel colour, which shows that the
            // conversion covers it as well.
            EXPECT_NEAR(id == 3 ? v.AsPoint3().x : v.AsPoint4().w, c.expected, 1e-6f);
            // The default comes back as a point type, although the parameters are declared as
            // TYPE_RGBA and TYPE_FRGBA.
            EXPECT_EQ(v.type, id == 3 ? TYPE_POINT3 : TYPE_POINT4);
            DefaultsStore::Get().RestoreFactoryDefault(pb.get(), id);
        }
    }
    // Colour management is a host-wide setting, and the conversion captures locals of this test,
    // so it must be switched off before they go out of scope.
    SetColorManagement(false);
    // The unmanaged case adds nothing, the next adds 3 and 4, and the last adds two calls per
    // colour: 3, 3, 4, 4.
    EXPECT_EQ(channels, (std::vector<int>{3, 4, 3, 3, 4, 4}));
}

TEST_F(InterfaceTest, StartUpAppliesTheFileAndADeferredClassGetsItsDefaultsWhenItArrives) {
    {
        std::ofstream out(dir / "DefaultParameters.ini");
        // A section names the super class and the two halves of the class id in hexadecimal, so
        // Class_ID(0x77, 0x88) is found under 77:88.
        out << "[10:77:88]\nsize=f:9\n[10:99:1]\nlevel=i:4\n";
    }
    int result = -1;
    // Writing the file does not change the defaults in memory; they wait for the callbacks.
    EXPECT_EQ(Iface()->IsDefaultParamValueOverridden(&g_desc, u"size"), paramNotOverridden);
    // Before the host has started, a replacement is only queued, and 80 does nothing.
    ClassDescReplaced record{nullptr, &g_late};
    NotifyInfo info{NOTIFY_CLASSDESC_REPLACED, &record};
    QueueReplacedClass(nullptr, &info);
    ApplyAllDefaults(nullptr, nullptr);
    EXPECT_EQ(std::get<int>(*g_lateBlock.GetParamDef(0)->cur_def), 1);
    // This call also marks the start as done: the same ApplyAllDefaults that had no effect above
    // takes effect after it.
    ApplyPendingDefaults(nullptr, nullptr); // 156: the queue
    EXPECT_EQ(std::get<int>(*g_lateBlock.GetParamDef(0)->cur_def), 4);
    ApplyAllDefaults(nullptr, nullptr); // 80: the whole file
    EXPECT_EQ(std::get<float>(*g_block.GetParamDef(0)->cur_def), 9.0f);
    EXPECT_EQ(Iface()->IsDefaultParamValueOverridden(&g_desc, u"size"), paramOverridden);
    // A notice without its record changes nothing.
    NotifyInfo empty{172, nullptr};
    QueueReplacedClass(nullptr, &empty);
    EXPECT_TRUE(Iface()->IsClassCompatible(&g_desc, &result));
    EXPECT_EQ(result, success);
    // g_desc and g_late outlive the test, so both overrides are taken back.
    EXPECT_EQ(Iface()->RestoreFactoryDefaultValue(&g_desc, u"size"), success);
    EXPECT_EQ(Iface()->RestoreFactoryDefaultValue(&g_late, u"level"), success);
}

TEST_F(InterfaceTest, TheDispatcherChecksItsArgumentsAndAnswersUnknownIds) {
    FPValue result;
    FPParams one{FPValue::ClassDesc(&g_desc)};
    EXPECT_EQ(Iface()->Invoke(9, result, &one), FPS_NO_SUCH_FUNCTION);
    // Function 2 takes four arguments and gets one, which is reported by an exception; an unknown
    // id is reported by a status.
    EXPECT_THROW(Iface()->Invoke(2, result, &one), ZarnSDK::Util::OutOfRangeException);
    // A result not passed by reference is left alone.
    FPParams compatible{FPValue::ClassDesc(&g_desc), FPValue::Int(42)};
    EXPECT_EQ(Iface()->Invoke(0, result, &compatible), FPS_OK);
    EXPECT_TRUE(result.AsBool());
    EXPECT_EQ(compatible.params[1].AsInt(), 42);
    FPParams set{FPValue::ClassDesc(&g_desc), FPValue::String(u"size"),
                 FPValue::ScriptValue(Float::intern(3.0f)), FPValue::Bool(false)};
    EXPECT_EQ(Iface()->Invoke(2, result, &set), FPS_OK);
    EXPECT_EQ(result.AsInt(), success);
    EXPECT_EQ(std::get<float>(*g_block.GetParamDef(0)->cur_def), 3.0f);
    // A text cannot become a float default. The dispatch itself still succeeds, and the refusal
    // travels in the result.
    FPParams bad{FPValue::ClassDesc(&g_desc), FPValue::String(u"size"),
                 FPValue::ScriptValue(new String(u"text")), FPValue::Bool(false)};
    EXPECT_EQ(Iface()->Invoke(2, result, &bad), FPS_OK);
    EXPECT_EQ(result.AsInt(), invalidParameterValue);
    DefaultsStore::Get().RestoreFactoryDefault(&g_desc, u"size");
}

} // namespace
} // namespace presetkeeper
