// The key table, preset values and defaults, unique names, the controller and output paths.

#include "export/realtimeprep/game_export_controller.h"
#include "export/realtimeprep/tests/realtimeprep_host.h"
#include "export/realtimeprep/unique_names.h"

#include <set>

using namespace realtimeprep_test;
using T = GameExportValueType;
namespace K = GameExportKey;

namespace {

class Presets : public HostTest {};

// Collects the key indexes from 0 up to K::Count for which the test holds. The callbacks are
// lambdas without captures, since only those convert to a plain function pointer. Comparing whole
// sets makes a failure print the keys involved and not just a count.
std::set<int> KeysWhere(bool (*pick)(int)) {
    std::set<int> keys;
    for (int key = 0; key < K::Count; ++key)
        if (pick(key))
            keys.insert(key);
    return keys;
}

} // namespace

TEST(KeyTable, TypesNamesAndKvxSettingsAsTheTableGivesThem) {
    // Storage types by index.
    EXPECT_EQ(KeysWhere([](int k) { return GameExportPreset::KeyType(k) == T::String; }),
              (std::set<int>{0, 17, 24, 41, 44, 45}));
    EXPECT_EQ(KeysWhere([](int k) { return GameExportPreset::KeyType(k) == T::Int; }),
              (std::set<int>{1, 4, 6, 7, 8, 15, 37, 40, 42, 47, 48}));
    EXPECT_EQ(KeysWhere([](int k) { return GameExportPreset::KeyType(k) == T::Float; }),
              (std::set<int>{13, 27, 28}));
    EXPECT_EQ(KeysWhere([](int k) { return GameExportPreset::KeyType(k) == T::Struct; }),
              (std::set<int>{39}));
    // The four sets above hold 6 + 11 + 3 + 1 = 21 keys, so 30 of the 51 must be Bool. As a key
    // has one type, this also shows that no index from 0 to 50 is left without a type.
    EXPECT_EQ(KeysWhere([](int k) { return GameExportPreset::KeyType(k) == T::Bool; }).size(),
              51u - 6 - 11 - 3 - 1);
    // Exchange types: the enumerated keys travel as text; keys 0, 1 and 40 to 50 have no setting.
    EXPECT_EQ(KeysWhere([](int k) { return GameExportPreset::KvxParamType(k) == T::String; }),
              (std::set<int>{4, 15, 17, 24, 37}));
    EXPECT_EQ(KeysWhere([](int k) { return GameExportPreset::KvxParamType(k) == T::None; }),
              (std::set<int>{0, 1, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50}));
    // 51 keys less the 13 without an exchange type leaves 38, so a setting name and an exchange
    // type have to be added to the table together.
    EXPECT_EQ(KeysWhere([](int k) { return KeyInfo(k).kvxName != nullptr; }).size(), 38u);
    // Ini names are the key names; three settings are named apart.
    const struct {
        int key;
        const char16_t* ini;
        const char16_t* kvx;
    } names[] = {{K::PointCacheSet, u"PointCacheSet", u"SelectionSet"},
                 {K::ExportSet, u"ExportSet", u"SelectionSetExport"},
                 {K::AnimationClip, u"AnimationClip", u"SplitAnimationIntoTakes"},
                 {K::UpAxis, u"UpAxis", u"UpAxis"},
                 {K::UseBakedMaterials, u"UseBakedMaterials", nullptr}};
    for (const auto& n : names) {
        EXPECT_EQ(std::u16string(KeyInfo(n.key).iniName), n.ini);
        // A key without a setting has a null kvxName, and building a string from null is
        // undefined. Both sides therefore turn null into "-" before they are compared, as the
        // UseBakedMaterials row needs.
        EXPECT_EQ(KeyInfo(n.key).kvxName ? std::u16string(KeyInfo(n.key).kvxName) : u"-",
                  n.kvx ? n.kvx : u"-");
    }
    // The indexes just outside the table, one below and one above, answer None instead of reading
    // past its ends.
    EXPECT_EQ(GameExportPreset::KeyType(-1), T::None);
    EXPECT_EQ(GameExportPreset::KeyType(51), T::None);
}

TEST_F(Presets, ANewPresetTakesTheExportersSettingsThenTheFixedDefaults) {
    kvx::KvxSettings& exporter = kvx::KvxSettings::Get();
    // The exporter has to be changed before the preset is built, because the constructor is what
    // reads it. Cameras is switched on here so that the false expected further down can only come
    // from a fixed default laid over the exporter's value.
    ASSERT_TRUE(exporter.Set(u"ScaleFactor", FPValue::Float(2.5f)));
    ASSERT_TRUE(exporter.Set(u"ConvertUnit", FPValue::String(u"m")));
    ASSERT_TRUE(exporter.Set(u"Cameras", FPValue::Bool(true)));
    QVX_GLTF_ExportOptions::GetInstance().SetShellMaterialUseBakedMtl(false);
    QVX_GLTF_ExportOptions::GetInstance().SetLastExportDir(u"/saved/folder");
    QVX_GLTF_ExportOptions::GetInstance().SaveTozarnINI();
    // Memory now differs from what was saved a line earlier. Finding /saved/folder in the preset
    // proves that it reads the options back from the ini file and does not take the values the
    // singleton happens to hold.
    QVX_GLTF_ExportOptions::GetInstance().SetLastExportDir(u"/not/saved");

    const GameExportPreset preset(u"Mine");
    EXPECT_EQ(preset.GetString(K::PresetName), WStr(u"Mine"));
    // From the exporter.
    EXPECT_EQ(preset.GetFloat(K::ScaleFactor), 2.5f);
    // The exporter holds this enumerated setting as text and the preset holds it as a number: "m"
    // arrives as 3.
    EXPECT_EQ(preset.GetInt(K::ConvertUnit), 3);
    EXPECT_EQ(preset.GetInt(K::AxisConversionMethod), 1);
    EXPECT_EQ(preset.GetInt(K::BakeFrameEnd), 100);
    EXPECT_EQ(preset.GetString(K::FileVersion), WStr(u"KVX202000"));
    EXPECT_TRUE(preset.GetBool(K::ColladaTriangulate));
    // Fixed values over the exporter's.
    EXPECT_FALSE(preset.GetBool(K::Cameras));
    EXPECT_EQ(preset.GetInt(K::UpAxis), 0);
    EXPECT_TRUE(preset.GetBool(K::SmoothingGroups));
    EXPECT_TRUE(preset.GetBool(K::BakeAnimation));
    EXPECT_TRUE(preset.GetBool(K::EnableKvxSetting));
    // The glTF options as saved.
    EXPECT_FALSE(preset.GetBool(K::UseBakedMaterials));
    EXPECT_EQ(preset.GetPath(), WStr(u"/saved/folder"));
    // Keys without a default have no entry and read as empty.
    for (int key : {int(K::PresetType), int(K::SelectionSet), int(K::KVXReview), int(K::Filename)})
        EXPECT_FALSE(preset.HasValue(key)) << key;
    EXPECT_EQ(preset.GetInt(K::PresetType), 0);
    EXPECT_FALSE(preset.GetBool(K::KVXReview));
    // The clip list exists from construction on, so callers can add to it at once. It starts
    // empty, with -1 as the index for no current clip.
    ASSERT_NE(preset.GetClips(), nullptr);
    EXPECT_EQ(preset.GetClips()->Count(), 0);
    EXPECT_EQ(preset.GetClips()->GetCurrentClipIndex(), -1);
}

TEST_F(Presets, SettersOfAnotherTypeChangeNothing) {
    GameExportPreset preset(u"p");
    // SelectionType is an Int key, so only this call may store. Had one of the next three been
    // converted, the value would have become 1 or 7 instead of staying 2.
    preset.SetInt(K::SelectionType, 2);
    preset.SetBool(K::SelectionType, true);
    preset.SetFloat(K::SelectionType, 7.0f);
    preset.SetString(K::SelectionType, u"1");
    EXPECT_EQ(preset.GetInt(K::SelectionType), 2);
    EXPECT_FALSE(preset.GetBool(K::SelectionType));
    // Not even an int is widened for a Float key. The check below only rules out 9, because the
    // value that stays is whichever one the exporter supplied.
    preset.SetInt(K::ScaleFactor, 9);
    preset.SetString(K::Lights, u"true");
    preset.SetBool(K::Path, true);
    preset.SetInt(-1, 1);
    preset.SetInt(51, 1);
    EXPECT_NE(preset.GetFloat(K::ScaleFactor), 9.0f);
    EXPECT_FALSE(preset.GetBool(K::Lights));
    EXPECT_FALSE(preset.HasValue(-1));
    EXPECT_FALSE(preset.HasValue(51));
    // Path is a String key. It refuses a struct even when that struct was properly made for
    // another key, and CreateStruct has nothing to make for it and gives null.
    preset.SetStruct(K::Path, preset.CreateStruct(K::AnimationClip));
    EXPECT_EQ(preset.GetStruct(K::Path), nullptr);
    EXPECT_EQ(preset.CreateStruct(K::Path), nullptr);
}

TEST(UniqueNames, NumbersTakenNamesOn) {
    // A name that is free comes back unchanged, and so does an empty one even when it is taken.
    // Otherwise the number at the end counts on, written with at least two digits: Take07 gives
    // Take08, and Preset without a number starts at 01. Walk9 gives Walk09 and not Walk10, because
    // the same number in two digits is already a free name.
    const struct {
        std::vector<WStr> taken;
        WStr name;
        WStr expected;
    } cases[] = {
        {{u"", u"x"}, u"", u""},
        {{}, u"Preset", u"Preset"},
        {{u"Preset"}, u"Preset", u"Preset01"},
        {{u"Preset", u"Preset01"}, u"Preset", u"Preset02"},
        {{u"Walk9"}, u"Walk9", u"Walk09"},
        {{u"Take07"}, u"Take07", u"Take08"},
        {{u"Preset"}, u"preset", u"preset"}, // exact comparison
        {{u"P123"}, u"P123", u"P124"},
        {{u"Big99999999999"}, u"Big99999999999", u"Big00"}, // does not fit 32 bits: from 0
        // The largest 32-bit number counts on instead of wrapping to a negative one.
        {{u"Max2147483647"}, u"Max2147483647", u"Max2147483648"},
        {{u"7"}, u"7", u"07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeUniqueName(c.taken, c.name), c.expected) << c.name.ToUTF8();
}

TEST_F(Presets, CopiesEveryKeyButKeepsClipsTheSourceLacks) {
    GameExportPreset source(u"source");
    source.SetFloat(K::ScaleFactor, 0.25f);
    source.SetString(K::Filename, u"hero");
    source.GetClips()->AddClip(u"Walk", 0, 30, true);
    GameExportPreset target(u"target");
    target.CopyFrom(source);
    EXPECT_EQ(target.GetString(K::PresetName), WStr(u"source"));
    EXPECT_EQ(target.GetFloat(K::ScaleFactor), 0.25f);
    EXPECT_EQ(target.GetFilename(), WStr(u"hero"));
    // The source has no entry for SelectionSet, as it has no default and was never set. After a
    // copy, HasValue therefore no longer tells whether the source had a value.
    EXPECT_TRUE(target.HasValue(K::SelectionSet)) << "every non-struct key gets an entry";
    ASSERT_EQ(target.GetClips()->Count(), 1);
    EXPECT_NE(target.GetClips(), source.GetClips()) << "a list of its own";

    GameExportPreset bare(u"bare");
    // A null struct leaves this source without a clip list. The same target is used again on
    // purpose: the one clip it got from the first copy must survive the second.
    bare.SetStruct(K::AnimationClip, nullptr);
    target.CopyFrom(bare);
    EXPECT_EQ(target.GetClips()->Count(), 1);
}

TEST_F(Presets, TheControllerStartsWithACopyOfTheBuiltInPresetAndNamesNewOnesApart) {
    GameExportController controller;
    ASSERT_EQ(controller.GetPresetCount(), 1);
    ASSERT_EQ(controller.GetTemplateCount(), 1);
    EXPECT_EQ(controller.GetCurrentPresetIndex(), 0);
    const WStr builtIn = controller.GetPreset(0)->GetString(K::PresetName);
    EXPECT_EQ(builtIn, controller.GetTemplate(0)->GetName());
    EXPECT_EQ(controller.GetPreset(1), nullptr);
    EXPECT_EQ(controller.GetPreset(-1), nullptr);

    // Marks the template with a scale that the exporter does not have, so the two presets created
    // below show where each took its values from.
    controller.GetTemplate(0)->GetPreset()->SetFloat(K::ScaleFactor, 4.0f);
    GameExportPreset* fromTemplate = controller.CreatePreset(builtIn, 0);
    // The controller's first preset already bears the built-in name, so the new one is numbered on
    // from it.
    EXPECT_EQ(fromTemplate->GetString(K::PresetName), builtIn + u"01");
    EXPECT_EQ(fromTemplate->GetFloat(K::ScaleFactor), 4.0f);
    // There is one template, so index 5 names none. The preset is still created, from the
    // exporter's settings.
    GameExportPreset* plain = controller.CreatePreset(u"Other", 5);
    EXPECT_EQ(plain->GetString(K::PresetName), WStr(u"Other"));
    EXPECT_EQ(plain->GetFloat(K::ScaleFactor), 1.0f) << "the exporter's, not the template's";
    EXPECT_EQ(controller.GetPresetCount(), 3);
    // Creating presets leaves the current one as it was; a caller has to select the new one
    // itself.
    EXPECT_EQ(controller.GetCurrentPresetIndex(), 0);
    // Three presets make 0 to 2 the valid indexes. The calls with 3 and -1 are ignored and neither
    // clamp nor clear the choice of 2.
    controller.SetCurrentPresetIndex(2);
    controller.SetCurrentPresetIndex(3);
    controller.SetCurrentPresetIndex(-1);
    EXPECT_EQ(controller.GetCurrentPresetIndex(), 2);
    EXPECT_EQ(GameExportController::GetInstance(), GameExportController::GetInstance());
}

TEST_F(Presets, OutputPathsJoinFolderNameAndExtension) {
    // Slashes at the end of the folder shrink to one, and a missing dot is added to the extension.
    // An extension the name already has, in whatever case, is not added twice, but a different one
    // is: hero.glb with .gltf becomes hero.glb.gltf. A backslash does not count as a separator, so
    // a slash still follows it.
    const struct {
        const char16_t* folder;
        const char16_t* name;
        const char16_t* extension;
        const char16_t* expected;
    } cases[] = {
        {u"D:/out//", u"hero", u".kvx", u"D:/out/hero.kvx"},
        {u"D:/out", u"hero.KVX", u".kvx", u"D:/out/hero.KVX"},
        {u"", u"hero", u".kvx", u"hero.kvx"},
        {u"/out", u"hero", u"kvx", u"/out/hero.kvx"},
        {u"/out", u"hero", u"", u"/out/hero"},
        {u"/out", u"hero.glb", u".gltf", u"/out/hero.glb.gltf"},
        {u"C:\\out\\", u"hero", u".glb", u"C:\\out\\/hero.glb"},
        {u"/", u"hero", u".kvx", u"/hero.kvx"}, // the root stays the root
    };
    GameExportPreset preset(u"p");
    for (const auto& c : cases) {
        // Every row sets both keys, so nothing carries over from the row before in the shared
        // preset.
        preset.SetString(K::Path, c.folder);
        preset.SetString(K::Filename, c.name);
        EXPECT_EQ(preset.GetOutputFilePath(c.extension), WStr(c.expected));
    }
}

TEST_F(Presets, StoredGltfOptionsReachTheHostConfiguration) {
    GameExportPreset preset(u"p");
    preset.SetBool(K::UseBakedMaterials, false);
    preset.SetString(K::Path, u"/exports/here");
    preset.StoreGltfOptions();
    QVX_GLTF_ExportOptions& options = QVX_GLTF_ExportOptions::GetInstance();
    // Both options are turned away from the stored values first. Without this the checks would
    // pass on what is still in memory, even if nothing had reached the ini file.
    options.SetShellMaterialUseBakedMtl(true);
    options.SetLastExportDir(WStr());
    ASSERT_TRUE(options.LoadFromzarnINI());
    EXPECT_FALSE(options.GetShellMaterialUseBakedMtl());
    EXPECT_EQ(options.GetLastExportDir(), WStr(u"/exports/here"));
}
