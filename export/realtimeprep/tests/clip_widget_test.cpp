// The clip table: rows from the current preset's clip list, edits written through, additions and
// deletions rebuilding the rows, and single-clip playback in the host.

#include "export/realtimeprep/tests/dialog_host.h"
#include "platform/zkernel/interval.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

using namespace realtimeprep_test;

namespace {

class ClipWidget : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        GameExportController::GetInstance()->SetCurrentPresetIndex(0);
        clips = Current().GetClips();
        ASSERT_NE(clips, nullptr);
        widget = std::make_unique<AnimationClipWidget>();
        widget->show(); // so that clicks land on laid-out buttons
    }
    void TearDown() override {
        widget.reset();
        GetCOREInterface()->EndAnimPlayback();
        DialogTest::TearDown();
    }
    const ClipRowWidgets& Row(int i) const { return widget->clipRows().at(static_cast<size_t>(i)); }
    // Walk 0..30, Run 31..50, Jump 60..80.
    void ThreeClips() {
        clips->AddClip(u"Walk", 0, 30, true);
        clips->AddClip(u"Run", 31, 50, true);
        clips->AddClip(u"Jump", 60, 80, false);
        widget->rebuildClipRows();
    }
    static qint64 IconOf(const QPushButton* button) { return button->icon().cacheKey(); }
    static qint64 Icon(const char* name) {
        return ZarnSDK::LoadZarnMultiResIcon(QString::fromLatin1(name)).cacheKey();
    }
    static Interval Range() { return GetCOREInterface()->GetAnimRange(); }
    static bool Playing() { return GetCOREInterface()->IsAnimPlaying() != FALSE; }

    AnimationClipInfoStruct* clips = nullptr;
    std::unique_ptr<AnimationClipWidget> widget;
};

TEST_F(ClipWidget, RowsShowTheClipsAndTheAddRow) {
    EXPECT_EQ(widget->objectName(), QStringLiteral("AnimationClipWidget"));
    QWidget* contents = widget->scrollArea()->widget();
    ASSERT_NE(contents, nullptr);
    EXPECT_TRUE(widget->clipRows().empty());
    EXPECT_NE(contents->findChild<QPushButton*>("addClipUI"), nullptr);
    ASSERT_EQ(contents->findChildren<QLineEdit*>("clipNameUI").size(), 1);
    EXPECT_FALSE(contents->findChild<QLineEdit*>("clipNameUI")->isEnabled());
    // With no clips the header box changes nothing else.
    widget->selectAllBox()->setChecked(true);
    EXPECT_EQ(clips->Count(), 0);

    ThreeClips();
    ASSERT_EQ(widget->clipRows().size(), 3u);
    EXPECT_EQ(Row(1).clipNameUI->text(), QStringLiteral("Run"));
    EXPECT_EQ(Row(1).clipStartUI->text(), QStringLiteral("31"));
    EXPECT_EQ(Row(1).clipEndUI->text(), QStringLiteral("50"));
    EXPECT_FALSE(Row(2).selectedClipUI->isChecked());
    EXPECT_EQ(IconOf(Row(0).deleteClipUI), Icon("Common/Delete"));
    EXPECT_EQ(IconOf(Row(0).rangeUI), Icon("RealtimePrep/AdjustTimeline"));
    EXPECT_EQ(IconOf(Row(0).playUI), Icon("RealtimePrep/PlayClip"));
    EXPECT_EQ(IconOf(widget->scrollArea()->widget()->findChild<QPushButton*>("addClipUI")),
              Icon("RealtimePrep/AddClip"));

    // The header box sets every clip, through the rows' own boxes.
    widget->selectAllBox()->setChecked(false);
    widget->selectAllBox()->setChecked(true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(clips->GetClip(i)->enabled);
        EXPECT_TRUE(Row(i).selectedClipUI->isChecked());
    }
    Row(0).selectedClipUI->setChecked(false);
    EXPECT_FALSE(clips->GetClip(0)->enabled);
}

TEST_F(ClipWidget, AddingAndDeletingRebuildOnceTheHandlerIsDone) {
    SetFrameRate(30); // 160 ticks a frame
    GetCOREInterface()->SetAnimRange(Interval(1600, 8000));
    GetCOREInterface()->StartAnimPlayback();
    auto* add = widget->scrollArea()->widget()->findChild<QPushButton*>("addClipUI");
    QPointer<QWidget> before = widget->scrollArea()->widget();
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(clips->Count(), 1);
    const AnimationClipEntry& added = *clips->GetClip(0);
    EXPECT_EQ(added.takeName, WStr());
    EXPECT_EQ(added.startFrame, 10);
    EXPECT_EQ(added.endFrame, 50);
    EXPECT_TRUE(added.enabled);
    EXPECT_FALSE(Playing());
    ASSERT_EQ(widget->clipRows().size(), 1u);
    // The rows the clicked button stood in go once the event loop is back, hidden until then.
    ASSERT_FALSE(before.isNull());
    EXPECT_TRUE(before->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(before.isNull());

    QPointer<QPushButton> remove = Row(0).deleteClipUI;
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(clips->Count(), 0);
    EXPECT_TRUE(widget->clipRows().empty());
    ASSERT_FALSE(remove.isNull());
    // A late signal from a retired row matches no row.
    Q_EMIT remove->clicked();
    EXPECT_EQ(clips->Count(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(remove.isNull());
}

TEST_F(ClipWidget, FrameEditsStoreWholeFrames) {
    ThreeClips();
    const struct {
        QString typed;
        QString shown;
        int stored;
    } cases[] = {
        {QStringLiteral("12"), QStringLiteral("12"), 12},
        {QStringLiteral("-7"), QStringLiteral("-7"), -7},
        {QString(), QStringLiteral("0"), 0},                               // an empty edit shows and stores 0
        {QStringLiteral("99999999999"), QStringLiteral("99999999999"), 0}, // beyond 32 bits
        {QStringLiteral("2147483647"), QStringLiteral("2147483647"), 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Type(Row(1).clipStartUI, c.typed);
        EXPECT_EQ(Row(1).clipStartUI->text(), c.shown);
        EXPECT_EQ(clips->GetClip(1)->startFrame, c.stored);
        Type(Row(1).clipEndUI, c.typed);
        EXPECT_EQ(clips->GetClip(1)->endFrame, c.stored);
    }
    // Through the keyboard the validator refuses what does not fit.
    Row(0).clipEndUI->clear();
    QTest::keyClicks(Row(0).clipEndUI, "99999999999");
    EXPECT_LT(Row(0).clipEndUI->text().size(), 11);
}

TEST_F(ClipWidget, RenamingShowsTheNameAsStored) {
    ThreeClips();
    Type(Row(1).clipNameUI, QStringLiteral("Walk"));
    EXPECT_EQ(Row(1).clipNameUI->text(), QStringLiteral("Walk01"));
    EXPECT_EQ(clips->GetClip(1)->takeName, WStr(u"Walk01"));
    Type(Row(0).clipNameUI, QStringLiteral("Walk"));
    EXPECT_EQ(clips->GetClip(0)->takeName, WStr(u"Walk")) << "its own name changes nothing";
}

TEST_F(ClipWidget, PlayAndRangeDriveHostPlayback) {
    SetFrameRate(30);
    ThreeClips();
    const qint64 play = Icon("RealtimePrep/PlayClip");
    const qint64 stop = Icon("RealtimePrep/StopClip");

    // Play row 2, then again: it starts with the stop icon, then stops.
    Row(2).playUI->click();
    EXPECT_EQ(widget->playingClip(), 2);
    EXPECT_TRUE(Playing());
    EXPECT_EQ(Range().Start(), 60 * 160);
    EXPECT_EQ(Range().End(), 80 * 160);
    EXPECT_EQ(IconOf(Row(2).playUI), stop);
    Row(2).playUI->click();
    EXPECT_EQ(widget->playingClip(), -1);
    EXPECT_FALSE(Playing());
    EXPECT_EQ(IconOf(Row(2).playUI), play);

    // Row 1 while row 0 plays: the stop icon moves, playback restarts on clip 1.
    Row(0).playUI->click();
    Row(1).playUI->click();
    EXPECT_EQ(widget->playingClip(), 1);
    EXPECT_EQ(IconOf(Row(0).playUI), play);
    EXPECT_EQ(IconOf(Row(1).playUI), stop);
    EXPECT_EQ(Range().Start(), 31 * 160);
    EXPECT_TRUE(Playing());

    // The range button of the playing row restarts it; of another row, moves to it.
    Row(1).rangeUI->click();
    EXPECT_EQ(widget->playingClip(), 1);
    EXPECT_TRUE(Playing());
    Row(0).rangeUI->click();
    EXPECT_EQ(widget->playingClip(), 0);
    EXPECT_EQ(IconOf(Row(0).playUI), stop);
    EXPECT_EQ(IconOf(Row(1).playUI), play);
    EXPECT_EQ(Range().End(), 30 * 160);

    // The host's playback mode forgets the clip; playback goes on.
    GetCOREInterface()->PushStdCommandMode(CID_ANIMPLAYBACK);
    EXPECT_EQ(widget->playingClip(), -1);
    EXPECT_EQ(IconOf(Row(0).playUI), play);
    EXPECT_TRUE(Playing());
    GetCOREInterface()->PopCommandMode();

    // The host plays, no clip of the table does: the range button restarts over the clip, icons stay.
    Row(2).rangeUI->click();
    EXPECT_EQ(widget->playingClip(), -1);
    EXPECT_EQ(Range().Start(), 60 * 160);
    EXPECT_TRUE(Playing());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(IconOf(Row(i).playUI), play);
    // Not playing: the range button only sets the range.
    GetCOREInterface()->EndAnimPlayback();
    Row(0).rangeUI->click();
    EXPECT_FALSE(Playing());
    EXPECT_EQ(Range().Start(), 0);
}

TEST_F(ClipWidget, TheModeCallbackLivesAsLongAsTheWidget) {
    const size_t before = GetCOREInterface()->GetCommandModeStack().Callbacks().size();
    {
        AnimationClipWidget second;
        EXPECT_EQ(GetCOREInterface()->GetCommandModeStack().Callbacks().size(), before + 1);
    }
    EXPECT_EQ(GetCOREInterface()->GetCommandModeStack().Callbacks().size(), before);
    GetCOREInterface()->PushStdCommandMode(CID_ANIMPLAYBACK); // reaches no dead widget
    GetCOREInterface()->PopCommandMode();
}

} // namespace
