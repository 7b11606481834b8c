// The clip list: editing, names, the take commands and take lists it exchanges with the KVX
// exporter, and the animation range it sets.

#include "export/realtimeprep/game_export_controller.h"
#include "export/realtimeprep/tests/realtimeprep_host.h"

using namespace realtimeprep_test;
namespace K = GameExportKey;

namespace {

// Fixture for the one test that reads and sets the host's animation range. The ClipList tests work
// on a bare AnimationClipInfoStruct and so use plain TEST.
class Clips : public HostTest {};

// The prefix ends in a blank and the expected takes begin with one, so a finished command holds
// two blanks between the parameter and its argument.
const WStr kPrefix = u"KvxExporterSetParam #SplitAnimationIntoTakes ";

// Collects the names in list order, so that one comparison checks count, order and spelling
// together.
std::vector<std::string> Names(const AnimationClipInfoStruct& clips) {
    std::vector<std::string> names;
    for (const auto& clip : clips.Clips())
        names.push_back(clip.takeName.ToUTF8());
    return names;
}

} // namespace

// A rename is compared with the other clips, not with the clip itself: clip 1 asking for Walk
// while clip 0 holds it becomes Walk01, but clip 0 may ask for its own name and keep it. Index 7
// lies outside the three clips and changes nothing.
TEST(ClipList, EditsKeepNamesApartAndTheCurrentClipInside) {
    AnimationClipInfoStruct clips;
    EXPECT_EQ(clips.AddClip(u"Walk", 0, 30, true), 0);
    EXPECT_EQ(clips.AddClip(u"Run", 31, 50, true), 1);
    EXPECT_EQ(clips.AddClip(u"Jump", 51, 60, false), 2);
    clips.RenameClip(1, u"Walk");
    clips.RenameClip(0, u"Walk");
    clips.RenameClip(7, u"Lost");
    EXPECT_EQ(Names(clips), (std::vector<std::string>{"Walk", "Walk01", "Jump"}));

    clips.SetCurrentClipIndex(1);
    // Removal keeps the index number rather than the clip: with 1 current, removing clip 0 leaves
    // Walk01 and Jump, and 1 now means Jump. Removing Jump leaves nothing at 1, so the index drops
    // to -1.
    clips.RemoveClip(0);
    EXPECT_EQ(clips.GetCurrentClipIndex(), 1) << "the current index now names the next clip";
    EXPECT_EQ(clips.GetClip(2), nullptr);
    clips.RemoveClip(1);
    EXPECT_EQ(clips.GetCurrentClipIndex(), -1) << "the current clip was the last one";
    clips.RemoveClip(5);
    EXPECT_EQ(Names(clips), (std::vector<std::string>{"Walk01"}));
    clips.SetCurrentClipIndex(4);
    EXPECT_EQ(clips.GetCurrentClipIndex(), -1);

    // The three parts are joined without a separator, so the clip name follows "hero" directly. An
    // index past the end gives an empty path.
    EXPECT_EQ(clips.GetClipFilePath(0, u"/out/hero", u".kvx"), WStr(u"/out/heroWalk01.kvx"));
    EXPECT_EQ(clips.GetClipFilePath(1, u"/out/hero", u".kvx"), WStr());
    EXPECT_FALSE(clips.HasInvalidRange());
    // A start equal to the end already counts as an invalid range.
    clips.AddClip(u"Still", 5, 5, false);
    EXPECT_TRUE(clips.HasInvalidRange()) << "enabled or not";

    AnimationClipInfoStruct copy;
    copy.CopyFrom(static_cast<const ValueStruct&>(clips));
    EXPECT_EQ(Names(copy), Names(clips));
    // Copying the list onto itself must keep both clips; clearing the target before reading the
    // source would lose them.
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.Count(), 2);
    copy.Clear();
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(copy.GetCurrentClipIndex(), -1);
}

TEST(ClipList, NamesAreWordsAndDollarsWithoutBlanks) {
    const struct {
        const char16_t* name;
        bool valid;
    } cases[] = {
        {u"Walk", true},   {u"walk_2", true},     {u"2nd", true},
        {u"Walk$1", true}, {u"2nd take", false}, // blanks end a name in the take syntax and the take list
        {u"", false},      {u" Walk", false},     {u"-Walk", false},
        {u"$Walk", false}, {u"Walk\tTab", false}, {u"a\"b", false},
        {u"../up", false}, {u"w\u00e4lk", false}, {u"Walk;print", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnimationClipInfoStruct::IsValidName(c.name), c.valid) << WStr(c.name).ToUTF8();
        // The name under test goes in second, behind a good one, so the check has to look past the
        // first clip. AddClip stores a bad name as it is; HasInvalidName is what reports it.
        AnimationClipInfoStruct clips;
        clips.AddClip(u"Fine", 0, 1, true);
        clips.AddClip(c.name, 0, 1, true);
        EXPECT_EQ(clips.HasInvalidName(), !c.valid);
    }
    EXPECT_FALSE(AnimationClipInfoStruct().HasInvalidName());
}

TEST(ClipList, TakeCommandsCarryOnlyEnabledClipsWithValidNames) {
    AnimationClipInfoStruct clips;
    clips.AddClip(u"Walk", 0, 30, true);
    clips.AddClip(u"Run", 31, 50, true);
    clips.AddClip(u"Off", 51, 60, false);
    clips.AddClip(u"Still", 61, 61, true);
    clips.AddClip(u"Pay$1", -5, 2, true);
    clips.AddClip(u"Bad name; print 1", 0, 5, true);
    const WStr clear = kPrefix + u" \"-clear\";";
    // The same string takes the result of each call, so a call must replace its content: an
    // appended command would break the comparisons.
    WStr out;
    clips.GetExporterCommand(out, kPrefix, false);
    EXPECT_EQ(out, clear + kPrefix + u" #Walk 0 30;" + kPrefix + u" #Run 31 50;" + kPrefix +
                       u" #Still 61 61;" + kPrefix + u" #'Pay$1' -5 2;");
    clips.GetExporterCommand(out, kPrefix, true);
    EXPECT_EQ(out, clear) << "no current clip";
    // Asking for the current clip alone is stricter than asking for the list: clip 3 (61 to 61)
    // yields no take here, though the full command above carries it. Clip 2 is disabled and clip 5
    // has an invalid name. The clear command comes first in every case.
    const struct {
        int current;
        WStr takes;
    } currentOnly[] = {
        {0, kPrefix + u" #Walk 0 30;"}, {2, u""}, {3, u""}, {4, kPrefix + u" #'Pay$1' -5 2;"}, {5, u""}};
    for (const auto& c : currentOnly) {
        clips.SetCurrentClipIndex(c.current);
        clips.GetExporterCommand(out, kPrefix, true);
        EXPECT_EQ(out, clear + c.takes) << c.current;
    }
}

TEST(ClipList, TakeListsFromTheExporterBecomeEnabledClips) {
    // Fields are read in order, and one that fails ends the reading of its line: Big has a start
    // that does not fit, so its end=1 is dropped too. In "name= start=1 end=2" the blank after the
    // equals sign is skipped, so "start=1" becomes the name and no start is found. Empty lines add
    // no clip, but "garbage" adds an unnamed one.
    const struct {
        const char16_t* text;
        std::vector<std::string> names;
        std::vector<std::pair<int, int>> frames;
    } cases[] = {
        {u"name=Walk start=0 end=30\nname=Run start=31 end=50\n", {"Walk", "Run"}, {{0, 30}, {31, 50}}},
        {u"\n\nname=A start=1 end=2\n\n", {"A"}, {{1, 2}}},
        {u"name=Walk Cycle start=0 end=10", {"Walk"}, {{0, 0}}}, // the name ends at the blank
        {u"name=Half start=7", {"Half"}, {{7, 0}}},
        {u"name=Neg start=-3 end=-1\r", {"Neg"}, {{-3, -1}}},
        {u"garbage", {""}, {{0, 0}}},
        {u"name= start=1 end=2", {"start=1"}, {{0, 0}}},
        {u"name=Big start=99999999999 end=1", {"Big"}, {{0, 0}}}, // does not fit: not given
        {u"name=AnExtremelyLongTakeNameThatGoesOnAndOnAndOn start=1 end=2",
         {"AnExtremelyLongTakeNameThatGoesOnAndOnA"}, // 39 characters
         {{1, 2}}},
        {u"", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WStr(c.text).ToUTF8());
        AnimationClipInfoStruct clips;
        // A disabled clip that is also the current one: reading must replace the list and reset
        // the current index, even when the text is empty.
        clips.AddClip(u"Old", 0, 1, false);
        clips.SetCurrentClipIndex(0);
        clips.ReadExporterText(c.text);
        EXPECT_EQ(Names(clips), c.names);
        // The loop indexes c.frames by clip number, so a differing count has to stop the test
        // here.
        ASSERT_EQ(clips.Count(), static_cast<int>(c.frames.size()));
        for (int i = 0; i < clips.Count(); ++i) {
            EXPECT_EQ(clips.GetClip(i)->startFrame, c.frames[i].first);
            EXPECT_EQ(clips.GetClip(i)->endFrame, c.frames[i].second);
            EXPECT_TRUE(clips.GetClip(i)->enabled);
            EXPECT_LE(clips.GetClip(i)->takeName.Length(), kMaxTakeNameLength);
        }
        EXPECT_EQ(clips.GetCurrentClipIndex(), -1);
    }
    // A huge list is read whole.
    WStr huge;
    for (int i = 0; i < 20000; ++i)
        huge += WStr::Format(u"name=T%d start=%d end=%d\n", i, i, i + 1);
    AnimationClipInfoStruct clips;
    clips.ReadExporterText(huge);
    ASSERT_EQ(clips.Count(), 20000);
    EXPECT_EQ(clips.GetClip(19999)->takeName, WStr(u"T19999"));
}

TEST_F(Clips, TheClipRangeBecomesTheHostsAnimationRangeInTicks) {
    GameExportController controller;
    AnimationClipInfoStruct* clips = controller.GetCurrentPreset()->GetClips();
    clips->AddClip(u"Back", 40, 10, true);
    clips->AddClip(u"Still", 5, 5, true);
    clips->AddClip(u"Far", 2000000000, 2100000000, true);
    clips->AddClip(u"Max", 2147483647, 2147483647, true);
    const int tpf = GetTicksPerFrame();
    // Back runs from 40 to 10 and is put in order. Still has no length and gets one frame, 5 to 6.
    // Far overflows 32 bits once multiplied into ticks, and for Max even adding that one frame
    // would overflow an int.
    const struct {
        int clip;
        Interval range;
    } cases[] = {
        {0, Interval(10 * tpf, 40 * tpf)},
        {1, Interval(5 * tpf, 6 * tpf)},
        {2, Interval(TIME_PosInfinity, TIME_PosInfinity)}, // ticks beyond host time are clamped
        {3, Interval(TIME_PosInfinity, TIME_PosInfinity)},
    };
    Interface* core = GetCOREInterface();
    for (const auto& c : cases) {
        // A known range before each case shows that the call itself set the new one.
        core->SetAnimRange(Interval(0, 100));
        EXPECT_TRUE(controller.SetClipRange(c.clip));
        EXPECT_EQ(core->GetAnimRange(), c.range) << c.clip;
    }
    core->SetAnimRange(Interval(0, 100));
    // An index without a clip returns false and must leave the host's range alone.
    EXPECT_FALSE(controller.SetClipRange(4));
    EXPECT_FALSE(controller.SetClipRange(-1));
    EXPECT_EQ(core->GetAnimRange(), Interval(0, 100));

    controller.PlayClip(0);
    EXPECT_TRUE(core->IsAnimPlaying());
    controller.StopPlayback();
    EXPECT_FALSE(core->IsAnimPlaying());
    controller.PlayClip(9);
    EXPECT_FALSE(core->IsAnimPlaying());
    // With the clip list taken out of the preset, the call has to fail rather than reach through a
    // null pointer.
    controller.GetCurrentPreset()->SetStruct(K::AnimationClip, nullptr);
    EXPECT_FALSE(controller.SetClipRange(0));
}
