/*
 * Builds and runs an editable table of animation clips whose rows mirror the clip list of the
 * current preset. Row i stands for clip i, and the slots find their clip by looking up which row's
 * widget sent the signal. Edits go straight into the list, while adding or deleting a clip stops
 * playback and rebuilds all rows. The widget remembers in playingClip_ which clip it started, with
 * -1 for none, and the play and stop icons follow that value. A callback registered with the host
 * resets it when the host enters its playback mode, and the destructor takes that callback back.
 */
#include "export/realtimeprep/animation_clip_widget.h"

#include "export/realtimeprep/game_export_controller.h"
#include "export/realtimeprep/module_resources.h"
#include "export/realtimeprep/ui_text.h"
#include "platform/ZarnQtBridge/zarnqtbridge.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/cmdmode.h"
#include "platform/zkernel/core.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <climits>
#include <cstdint>

using namespace realtimeprep;

namespace {

constexpr char kButtonStyle[] = "QPushButton{ border:0px;}";
constexpr char kNameStyle[] = "QLineEdit{ border:0px; font:10pt;padding:0px;}";
constexpr char kEndStyle[] = "QLineEdit{ border:0px; font:10pt; padding: 0px;}";

// The fraction is cut off: 35 pixels at a scale factor of 1.5 give 52.
int Scaled(int pixels) {
    return static_cast<int>(pixels * ZarnSDK::GetUIScaleFactor(-1));
}

QLabel* CentredLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The validator may be null; the disabled cells of the add row pass none.
QLineEdit* FrameEdit(const char* name, const char* style, QValidator* validator, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(Scaled(60));
    if (validator)
        edit->setValidator(validator);
    edit->setStyleSheet(QString::fromLatin1(style));
    return edit;
}

QPushButton* IconButton(const char* name, const QIcon& icon, const QString& tip, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(icon);
    button->setStyleSheet(QString::fromLatin1(kButtonStyle));
    button->setToolTip(tip);
    return button;
}

// Host ticks to whole frames, truncated toward zero.
int TicksToFrame(TimeValue ticks, int ticksPerFrame) {
    // A frame length of 0 gives frame 0 instead of a division by zero. With 160 ticks per frame,
    // 800 ticks give frame 5 and -250 ticks give frame -1.
    return ticksPerFrame == 0 ? 0 : static_cast<int>(static_cast<std::int64_t>(ticks) / ticksPerFrame);
}

} // namespace

// Forgets the playing clip when the host enters its animation-playback mode.
class ManipCommandModeChangedCallback : public CommandModeChangedCallback {
public:
    explicit ManipCommandModeChangedCallback(AnimationClipWidget* owner) : owner_(owner) {}
    void OnCommandModeChange(CommandMode* newMode) override;

private:
    // Not owned. The widget owns this callback and unregisters it in its destructor, so the
    // pointer is valid for as long as the host can call.
    AnimationClipWidget* owner_;
};

void ManipCommandModeChangedCallback::OnCommandModeChange(CommandMode* newMode) {
    // The new mode may be null. Only the widget's own state and icons are reset here; playback
    // itself is not touched.
    if (newMode && newMode->ID() == CID_ANIMPLAYBACK && owner_->playingClip_ != -1)
        owner_->forgetPlayingClip();
}

// The icons and the controller are set in the initializer list because buildClipUi already creates
// rows, which need the play icon and the current preset's clips. The mode callback is registered
// last, when the rows it may change exist.
AnimationClipWidget::AnimationClipWidget(QWidget* parent)
    : QWidget(parent, Qt::WindowFlags()),
      playIcon_(ZarnSDK::LoadZarnMultiResIcon(QStringLiteral("RealtimePrep/PlayClip"))),
      stopIcon_(ZarnSDK::LoadZarnMultiResIcon(QStringLiteral("RealtimePrep/StopClip"))),
      controller_(GameExportController::GetInstance()) {
    buildClipUi();
    modeCallback_ = std::make_unique<ManipCommandModeChangedCallback>(this);
    GetCOREInterface()->RegisterCommandModeChangedCallback(modeCallback_.get());
}

AnimationClipWidget::~AnimationClipWidget() {
    // Unregistering comes first, while the callback object and the rows are still alive, so the
    // host cannot call into a half-destroyed widget.
    GetCOREInterface()->UnRegisterCommandModeChangedCallback(modeCallback_.get());
    // Retired rows have no parent, so Qt's deletion of children does not reach them. The QPointer
    // is null for those the event loop has already deleted, and deleting null does nothing.
    for (const QPointer<QWidget>& old : retiredRows_)
        delete old.data();
}

WStr AnimationClipWidget::ClipNameAt(const AnimationClipInfoStruct* clips, int i) {
    const AnimationClipEntry* clip = clips ? clips->GetClip(i) : nullptr;
    return clip ? clip->takeName : WStr();
}

// The list is looked up anew on each call and not cached, so a slot works on the preset that is
// current at that moment. Callers must handle null.
AnimationClipInfoStruct* AnimationClipWidget::clips() const {
    const GameExportPreset* preset = controller_->GetPreset(controller_->GetCurrentPresetIndex());
    return preset ? preset->GetClips() : nullptr;
}

template <typename W>
int AnimationClipWidget::senderRow(W* ClipRowWidgets::*field) const {
    // sender() is null when a slot is called directly and not through a signal; the loop then does
    // not run and the result is -1. Since rows are built in list order, the index found is also
    // the clip's index.
    const QObject* from = sender();
    for (size_t i = 0; from && i < clipRows_.size(); ++i) {
        if (clipRows_[i].*field == from)
            return static_cast<int>(i);
    }
    return -1;
}

// Lays out the fixed part once: a heading row with the select-all box, and below it the scroll
// area whose contents rebuildClipRows replaces later.
void AnimationClipWidget::buildClipUi() {
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("AnimationClipWidget"));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto* gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    auto* nameHeading = CentredLabel("label", this);
    auto* startHeading = CentredLabel("label_2", this);
    startHeading->setFixedWidth(Scaled(60));
    auto* endHeading = CentredLabel("label_3", this);
    endHeading->setFixedWidth(Scaled(60));
    auto* rangeHeading = CentredLabel("label_4", this);
    rangeHeading->setFixedWidth(Scaled(35));
    selectAllUi_ = new QCheckBox(this);
    selectAllUi_->setObjectName(QStringLiteral("selectAllUi"));
    selectAllUi_->setLayoutDirection(Qt::RightToLeft);
    selectAllUi_->setToolTip(ResourceText(kSelectAllTip));
    selectAllUi_->setFixedWidth(Scaled(20));
    connect(selectAllUi_, &QCheckBox::stateChanged, this, &AnimationClipWidget::onSelectAll);
    auto* lastHeading = CentredLabel("label_6", this);
    lastHeading->setFixedWidth(Scaled(22));
    const Qt::Alignment centre = Qt::AlignHCenter | Qt::AlignVCenter;
    gridLayout->addWidget(nameHeading, 0, 0, centre);
    gridLayout->addWidget(startHeading, 0, 1, centre);
    gridLayout->addWidget(endHeading, 0, 2, centre);
    gridLayout->addWidget(rangeHeading, 0, 3, centre);
    gridLayout->addWidget(selectAllUi_, 0, 4, centre);
    gridLayout->addWidget(lastHeading, 0, 5, centre);
    verticalLayout->addLayout(gridLayout);

    clipScrollArea_ = new QScrollArea(this);
    clipScrollArea_->setObjectName(QStringLiteral("clipScrollArea"));
    QSizePolicy policy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    // A fresh QSizePolicy has no height-for-width setting, so the scroll area's own one is carried
    // over before the policy is replaced.
    policy.setHeightForWidth(clipScrollArea_->sizePolicy().hasHeightForWidth());
    clipScrollArea_->setSizePolicy(policy);
    clipScrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    clipScrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The contents follow the width of the viewport. With the horizontal bar switched off, columns
    // beyond that width could not be scrolled to.
    clipScrollArea_->setWidgetResizable(true);
    clipScrollArea_->setFrameShadow(QFrame::Raised);
    // The scroll area must exist by now, because the rebuild first takes the old contents out of
    // it.
    rebuildClipRows();
    verticalLayout->addWidget(clipScrollArea_);

    nameHeading->setText(ResourceText(kClipNameHeading));
    startHeading->setText(ResourceText(kClipStartHeading));
    endHeading->setText(ResourceText(kClipEndHeading));
}

void AnimationClipWidget::rebuildClipRows() {
    // The old rows go once the event loop is back, not here: a rebuild runs inside the clicked handler
    // of a button among them. Until then they stand hidden outside the widget, where no search by name
    // finds them, and match no row.
    std::erase_if(retiredRows_, [](const QPointer<QWidget>& old) { return old.isNull(); });
    // takeWidget hands ownership to the caller and returns null on the first build, when there is
    // nothing to retire yet.
    if (QWidget* old = clipScrollArea_->takeWidget()) {
        old->setParent(nullptr);
        old->hide();
        old->deleteLater();
        retiredRows_.emplace_back(old);
    }
    // The row pointers are dropped together with the old contents, so a late signal from an old
    // widget finds no row and its slot does nothing.
    clipRows_.clear();

    // Created without a parent; setWidget at the end passes it to the scroll area. The row widgets
    // are its children and are deleted with it.
    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scrollAreaWidgetContents_ = contents;
    // The layout goes onto the contents once the rows are in it: while the contents have a layout,
    // every widget added to the grid is first looked for all through it.
    auto* verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto* gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    // What every row shares, looked up once.
    const QIcon deleteIcon = ZarnSDK::LoadZarnMultiResIcon(QStringLiteral("Common/Delete"));
    const QIcon rangeIcon = ZarnSDK::LoadZarnMultiResIcon(QStringLiteral("RealtimePrep/AdjustTimeline"));
    const QString deleteTip = ResourceText(kDeleteClipTip);
    const QString namePlaceholder = ResourceText(kClipNamePlaceholder);
    const QString startTip = ResourceText(kClipStartTip);
    const QString endTip = ResourceText(kClipEndTip);
    const QString rangeTip = ResourceText(kClipRangeTip);
    const QString playTip = ResourceText(kPlayClipTip);
    const QString enabledTip = ResourceText(kClipEnabledTip);
    // One validator serves all the frame fields and belongs to the contents, so it lives as long
    // as they do. Its range admits negative frames.
    auto* frames = new QIntValidator(INT_MIN, INT_MAX, contents);

    const AnimationClipInfoStruct* list = clips();
    // Without a preset or list the count is 0 and only the add row is shown.
    const int count = list ? list->Count() : 0;
    clipRows_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The pointer is not tested because i stays below Count(), the range in which GetClip
        // returns an entry.
        const AnimationClipEntry& clip = *list->GetClip(i);
        ClipRowWidgets row;
        row.deleteClipUI = IconButton("deleteClipUI", deleteIcon, deleteTip, contents);
        connect(row.deleteClipUI, &QPushButton::clicked, this, &AnimationClipWidget::onDeleteClip);
        gridLayout->addWidget(row.deleteClipUI, i, 0);

        row.clipNameUI = new QLineEdit(contents);
        row.clipNameUI->setObjectName(QStringLiteral("clipNameUI"));
        row.clipNameUI->setStyleSheet(QString::fromLatin1(kNameStyle));
        row.clipNameUI->setText(ToQt(ClipNameAt(list, i)));
        row.clipNameUI->setPlaceholderText(namePlaceholder);
        connect(row.clipNameUI, &QLineEdit::editingFinished, this, &AnimationClipWidget::onEditClipName);
        gridLayout->addWidget(row.clipNameUI, i, 1);

        row.clipStartUI = FrameEdit("clipStartUI", kNameStyle, frames, contents);
        row.clipStartUI->setText(QString::number(clip.startFrame));
        row.clipStartUI->setToolTip(startTip);
        connect(row.clipStartUI, &QLineEdit::editingFinished, this, &AnimationClipWidget::onEditClipStart);
        gridLayout->addWidget(row.clipStartUI, i, 2);

        row.clipEndUI = FrameEdit("clipEndUI", kEndStyle, frames, contents);
        row.clipEndUI->setText(QString::number(clip.endFrame));
        row.clipEndUI->setToolTip(endTip);
        connect(row.clipEndUI, &QLineEdit::editingFinished, this, &AnimationClipWidget::onEditClipEnd);
        gridLayout->addWidget(row.clipEndUI, i, 3);

        auto* hLayout = new QHBoxLayout;
        hLayout->setObjectName(QStringLiteral("hLayout"));
        row.rangeUI = IconButton("rangeUI", rangeIcon, rangeTip, contents);
        connect(row.rangeUI, &QPushButton::clicked, this, &AnimationClipWidget::onRange);
        row.playUI = IconButton("playUI", playIcon_, playTip, contents);
        connect(row.playUI, &QPushButton::clicked, this, &AnimationClipWidget::onPlay);
        hLayout->addWidget(row.rangeUI);
        hLayout->addWidget(row.playUI);
        gridLayout->addLayout(hLayout, i, 4);

        row.selectedClipUI = new QCheckBox(contents);
        row.selectedClipUI->setObjectName(QStringLiteral("selectedClipUI"));
        // The box is set before its signal is connected, so filling in the row does not trigger
        // onSelected.
        row.selectedClipUI->setChecked(clip.enabled);
        row.selectedClipUI->setToolTip(enabledTip);
        connect(row.selectedClipUI, &QCheckBox::stateChanged, this, &AnimationClipWidget::onSelected);
        gridLayout->addWidget(row.selectedClipUI, i, 5);
        // The row is copied, but it holds only pointers; the widgets themselves stay with the
        // contents.
        clipRows_.push_back(row);
    }

    // The add row.
    gridLayout->addWidget(CentredLabel("label", contents), count, 0);
    // The cells of the add row are not entered in clipRows_, so senderRow and the select-all loop
    // pass them by. They sit in grid row count: with three clips in rows 0 to 2, the add row is
    // row 3.
    auto* nameCell = new QLineEdit(contents);
    nameCell->setObjectName(QStringLiteral("clipNameUI"));
    nameCell->setStyleSheet(QString::fromLatin1(kNameStyle));
    nameCell->setEnabled(false);
    gridLayout->addWidget(nameCell, count, 1);
    // These two cells are disabled placeholders, so they get neither a validator nor a connection.
    for (const auto& [name, column] : {std::pair{"clipStartUI", 2}, {"clipEndUI", 3}}) {
        auto* cell = FrameEdit(name, kNameStyle, nullptr, contents);
        cell->setPlaceholderText(tr("0"));
        cell->setEnabled(false);
        gridLayout->addWidget(cell, count, column);
    }
    auto* addLayout = new QHBoxLayout;
    addLayout->setObjectName(QStringLiteral("hLayout"));
    auto* addClip =
        IconButton("addClipUI", ZarnSDK::LoadZarnMultiResIcon(QStringLiteral("RealtimePrep/AddClip")),
                   ResourceText(kAddClipTip), contents);
    connect(addClip, &QPushButton::clicked, this, &AnimationClipWidget::onAddClip);
    addLayout->addWidget(addClip);
    auto* spare = new QLabel(contents);
    spare->setObjectName(QStringLiteral("label1"));
    addLayout->addWidget(spare);
    gridLayout->addLayout(addLayout, count, 4);
    gridLayout->addWidget(CentredLabel("label2", contents), count, 5);

    verticalLayout->addLayout(gridLayout);
    // The expanding spacer takes up the spare height and keeps the rows together at the top.
    verticalLayout->addItem(new QSpacerItem(20, 100, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // The layout has to be in place before setWidget, since a scroll area may not show contents
    // that get their layout afterwards.
    contents->setLayout(verticalLayout);
    clipScrollArea_->setWidget(contents);
}

void AnimationClipWidget::showIcon(int row, const QIcon& icon) {
    // The index can lie outside the rows: a rebuild keeps playingClip_ even when the new list is
    // shorter, and playInstead passes that value on.
    if (row >= 0 && row < static_cast<int>(clipRows_.size()))
        clipRows_[static_cast<size_t>(row)].playUI->setIcon(icon);
}

// Clears the record of the playing clip and puts the play icon back on all rows, so it does not
// matter which row showed the stop icon. Playback is left alone.
void AnimationClipWidget::forgetPlayingClip() {
    playingClip_ = -1;
    for (const ClipRowWidgets& row : clipRows_)
        row.playUI->setIcon(playIcon_);
}

void AnimationClipWidget::onEditClipName() {
    const int i = senderRow(&ClipRowWidgets::clipNameUI);
    AnimationClipInfoStruct* list = clips();
    if (i < 0 || !list)
        return;
    QLineEdit* edit = clipRows_[static_cast<size_t>(i)].clipNameUI;
    // The stored name can differ from the typed one, so the field is filled again from the list
    // afterwards.
    list->RenameClip(i, FromQt(edit->text()));
    // The name as stored: made unique, or the old one when refused.
    edit->setText(ToQt(ClipNameAt(list, i)));
}

// Shared by the start and end slots. The member pointer serves twice, to find the row that sent
// the signal and to reach its field; start selects which frame is written. Whether the start lies
// before the end is not checked here, and AnimationClipInfoStruct::HasInvalidRange answers that
// for the whole list.
void AnimationClipWidget::editFrame(QLineEdit* ClipRowWidgets::*field, bool start) {
    const int i = senderRow(field);
    if (i < 0)
        return;
    QLineEdit* edit = clipRows_[static_cast<size_t>(i)].*field;
    int frame = 0;
    // An emptied field counts as 0 and shows it; a text of "12" stores 12.
    if (edit->text().isEmpty()) {
        edit->setText(tr("0"));
    } else {
        bool ok = false;
        frame = edit->text().toInt(&ok, 10);
        if (!ok)
            frame = 0;
    }
    AnimationClipInfoStruct* list = clips();
    if (AnimationClipEntry* clip = list ? list->GetClip(i) : nullptr)
        (start ? clip->startFrame : clip->endFrame) = frame;
}

void AnimationClipWidget::onEditClipStart() {
    editFrame(&ClipRowWidgets::clipStartUI, true);
}

void AnimationClipWidget::onEditClipEnd() {
    editFrame(&ClipRowWidgets::clipEndUI, false);
}

// The new clip is enabled, has an empty name and spans the host's current animation range. With a
// range of 0 to 16000 ticks and 160 ticks per frame it runs from frame 0 to 100.
void AnimationClipWidget::onAddClip() {
    Interface* core = GetCOREInterface();
    const Interval range = core->GetAnimRange();
    const int ticksPerFrame = GetTicksPerFrame();
    if (AnimationClipInfoStruct* list = clips())
        list->AddClip(WStr(), TicksToFrame(range.Start(), ticksPerFrame),
                      TicksToFrame(range.End(), ticksPerFrame), true);
    controller_->StopPlayback();
    // The rebuilt rows all start with the play icon, so playback is stopped and the playing clip
    // cleared to match them.
    playingClip_ = -1;
    rebuildClipRows();
}

void AnimationClipWidget::onDeleteClip() {
    const int i = senderRow(&ClipRowWidgets::deleteClipUI);
    if (i < 0)
        return; // a late signal of a retired row
    if (AnimationClipInfoStruct* list = clips())
        list->RemoveClip(i);
    // Removing a clip moves the later ones up by one, so a remembered index could point at a
    // different clip. Playback is therefore stopped and the index cleared before the rebuild.
    controller_->StopPlayback();
    playingClip_ = -1;
    rebuildClipRows();
}

void AnimationClipWidget::onRange() {
    const int i = senderRow(&ClipRowWidgets::rangeUI);
    if (i < 0)
        return;
    // Read before SetClipRange, so that it tells whether the host was playing before the range
    // changed.
    const bool wasPlaying = GetCOREInterface()->IsAnimPlaying();
    controller_->SetClipRange(i);
    if (playingClip_ == -1) {
        if (wasPlaying) {
            controller_->StopPlayback();
            controller_->PlayClip(i);
        }
    } else if (playingClip_ == i) {
        // The clip is already playing, so it is stopped and started again now that its range has
        // been set.
        controller_->StopPlayback();
        controller_->PlayClip(i);
    } else {
        playInstead(i);
    }
}

// A click has three outcomes. With no clip remembered, row i starts; with i itself playing, it
// stops; with another clip playing, i takes over. If clip 2 is playing, a click on row 2 sets
// playingClip_ to -1 and a click on row 5 sets it to 5.
void AnimationClipWidget::onPlay() {
    const int i = senderRow(&ClipRowWidgets::playUI);
    if (i < 0)
        return;
    if (playingClip_ == -1) {
        // The host may be running an animation that was not started from this table, so that is
        // stopped first.
        if (GetCOREInterface()->IsAnimPlaying())
            controller_->StopPlayback();
        controller_->PlayClip(i);
        showIcon(i, stopIcon_);
        playingClip_ = i;
    } else if (playingClip_ == i) {
        showIcon(i, playIcon_);
        controller_->StopPlayback();
        playingClip_ = -1;
    } else {
        playInstead(i);
    }
}

void AnimationClipWidget::playInstead(int i) {
    // The old row gets its play icon back while playingClip_ still names it; the index is
    // overwritten only at the end.
    showIcon(playingClip_, playIcon_);
    controller_->StopPlayback();
    showIcon(i, stopIcon_);
    controller_->PlayClip(i);
    playingClip_ = i;
}

void AnimationClipWidget::onSelected() {
    const int i = senderRow(&ClipRowWidgets::selectedClipUI);
    AnimationClipInfoStruct* list = clips();
    // The condition groups as (list && i >= 0), so the list is asked only for a row that was
    // found. The box's state is read directly, because the slot takes no argument.
    if (AnimationClipEntry* clip = list && i >= 0 ? list->GetClip(i) : nullptr)
        clip->enabled = clipRows_[static_cast<size_t>(i)].selectedClipUI->isChecked();
}

void AnimationClipWidget::onSelectAll(int state) {
    const bool enabled = state == Qt::Checked;
    AnimationClipInfoStruct* list = clips();
    // The list is written first, whatever rows are on show. Each box that changes below then fires
    // onSelected, which stores the same value once more.
    for (int i = 0; list && i < list->Count(); ++i)
        list->GetClip(i)->enabled = enabled;
    for (const ClipRowWidgets& row : clipRows_)
        row.selectedClipUI->setChecked(enabled);
}
