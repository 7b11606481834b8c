/*
 * Builds the modifier's two parameter panels and the target rows in the first one, and keeps them
 * in step with the parameter block. CreateConformRollup() makes a panel for a map id,
 * SetParamBlock() links it to its modifier and block, and UpdateStates() then reads the block to
 * decide which controls are shown or enabled. Controls are found again by object name, so the
 * names given in the constructors must match those used in UpdateStates() and in the on_ slots.
 * The target list is only a view: edits go to the modifier by position, and the rows are rebuilt
 * from it.
 */
#include "meshtools/conform/conform_rollup.h"

#include "meshtools/conform/conform_mod.h"
#include "meshtools/conform/conform_module.h"
#include "meshtools/conform/target_pick.h"
#include "platform/ZarnQtBridge/qzarnspinners.h"
#include "platform/ZarnQtBridge/zarnqtbridge.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hold.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/rollupflags.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Falls back to the source text when no translation is found for this context and text, so the
// English wording doubles as the lookup key.
QString Tr(const char* context, const char* text) {
    return QCoreApplication::translate(context, text);
}

// Returns the widget it was given, so creation, naming and adding to a layout can be one
// expression. An empty tip leaves the tool tip unset.
template <class W>
W* Named(W* w, const char* name, const QString& tip = QString()) {
    w->setObjectName(QString::fromLatin1(name));
    if (!tip.isEmpty())
        w->setToolTip(tip);
    return w;
}

// An entry's user data is its index in the list, so reordering the items changes the number that
// goes with a label.
QComboBox* Combo(QWidget* parent, const char* name, const char* context, std::initializer_list<const char*> items,
                 const char* tip) {
    auto* box = Named(new QComboBox(parent), name, Tr(context, tip));
    int i = 0;
    for (const char* item : items)
        box->addItem(Tr(context, item), i++);
    box->setCurrentIndex(0);
    return box;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* context, const char* text, const char* tip) {
    return Named(new QCheckBox(Tr(context, text), parent), name, Tr(context, tip));
}

QGroupBox* Group(QWidget* parent, const char* name, const char* context, const char* title) {
    auto* g = Named(new QGroupBox(Tr(context, title), parent), name);
    g->setFlat(true);
    return g;
}

// A right-aligned label and its spinner in one grid row, the spinner column twice as wide.
ZarnSDK::QzarnDoubleSpinBox* Spinner(QGridLayout* grid, int row, const char* labelName, const char* name,
                                     const char* context, const char* text, const char* tip, bool percent,
                                     bool world = false) {
    auto* label = Named(new QLabel(Tr(context, text)), labelName);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ZarnSDK::QzarnDoubleSpinBox* spin =
        world ? new ZarnSDK::QzarnWorldSpinBox() : new ZarnSDK::QzarnDoubleSpinBox();
    Named(spin, name, Tr(context, tip));
    if (percent)
        spin->setSuffix(QStringLiteral("%"));
    grid->addWidget(label, row, 0);
    grid->addWidget(spin, row, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 2);
    return spin;
}

// Searches the whole tree below root and gives null when the name is missing or the widget is not
// a W.
template <class W>
W* Find(QWidget* root, const char* name) {
    return root->findChild<W*>(QString::fromLatin1(name));
}

// A name that matches nothing is skipped silently, here and in Enable(), so a misspelt name shows
// up only as a control that never changes state.
void Show(QWidget* root, const char* name, bool on) {
    if (auto* w = Find<QWidget>(root, name))
        w->setVisible(on);
}

void Enable(QWidget* root, const char* name, bool on) {
    if (auto* w = Find<QWidget>(root, name))
        w->setEnabled(on);
}

// These serve both as object names and as translation contexts, so changing one also cuts its
// texts off from their translations.
constexpr const char* kMain = "ConformRollup";
constexpr const char* kAdvanced = "ConformAdvancedRollup";
constexpr const char* kEntry = "TargetListEntry";

} // namespace

// Asks for five rows of one and a half text lines. The row height is truncated before the
// multiplication: a line spacing of 15 gives 22.5, cut to 22, and so a height of 110, not 112.
QSize TargetList::sizeHint() const {
    return QSize(100, 5 * static_cast<int>(1.5 * fontMetrics().lineSpacing()));
}

// --- ConformRollup ---

ConformRollup::ConformRollup(QWidget* parent) : QZarnParamBlockWidget(parent) {
    setObjectName(QString::fromLatin1(kMain));
    setWindowTitle(QStringLiteral("Form"));
    auto* layout = new QVBoxLayout(this);

    auto* targets = Group(nullptr, "conformGroup", kMain, "Targets");
    auto* tgrid = new QGridLayout(targets);
    list_ = Named(new TargetList(targets), "conformTargetList");
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setDropIndicatorShown(false);
    list_->setCursor(Qt::ArrowCursor);
    tgrid->addWidget(list_, 0, 0, 1, 2);
    // The button is checkable, so a click has already toggled it when its slot runs;
    // SetPickChecked() brings it back in line when the pick mode ends.
    auto* pick = Named(new QPushButton(Tr(kMain, "Pick Object"), targets), "conformTargetPick",
                       Tr(kMain, "Enables object selection mode for constraining target objects. Click again to "
                                 "exit this mode "));
    pick->setCheckable(true);
    auto* del = Named(new QToolButton(targets), "conformTargetDelete",
                      Tr(kMain, "Deletes the selected targets from the Targets list "));
    del->setIcon(ZarnSDK::LoadZarnMultiResIcon(QStringLiteral("Common\\Delete.png")));
    tgrid->addWidget(pick, 1, 0);
    tgrid->addWidget(del, 1, 1);
    layout->addWidget(new ZarnSDK::QZarnResizableWidget(Qt::Vertical, targets, this));

    auto* method = Group(this, "axisGroup_4", kMain, "Method");
    auto* mgrid = new QVBoxLayout(method);
    mgrid->addWidget(Combo(method, "Method", kMain, {"Volume", "Shrink Wrap"}, "Specifies the projection method "));
    mgrid->addWidget(Named(new QLabel(Tr(kMain, "Direction"), method), "ProjectionMethod_2",
                           Tr(kMain, "Specifies the projection direction")));
    mgrid->addWidget(Combo(method, "VolumeDirection", kMain, {"Axis", "Target Direction", "Helper Origin"},
                           "Specifies the projection direction "));
    // Has two entries more than the volume list. UpdateStates() shows just one of the two combo
    // boxes, chosen by the method.
    mgrid->addWidget(Combo(method, "ShrinkDirection", kMain,
                           {"Axis", "Target Direction", "Helper Direction", "Vertex Normal", "Closest Point"},
                           "Specifies the projection direction "));
    auto* axes = new QHBoxLayout();
    // A button group is exclusive by default, so checking one axis releases the other two. The ids
    // 0, 1 and 2 stand for X, Y and Z, in the order of the arrays below.
    auto* group = new QButtonGroup(this);
    group->setObjectName(QStringLiteral("axisDirection"));
    const char* axisNames[] = {"XAxisDirection", "YAxisDirection", "ZAxisDirection"};
    const char* axisIcons[] = {"EditUVW\\AlignToX.png", "EditUVW\\AlignToY.png", "EditUVW\\AlignToZ.png"};
    const char* axisTips[] = {"Sets the conform to the X axis ", "Sets the conform to the Y axis ",
                              "Sets the conform to the Z axis"};
    for (int i = 0; i < 3; ++i) {
        auto* b = Named(new QPushButton(method), axisNames[i], Tr(kMain, axisTips[i]));
        b->setCheckable(true);
        b->setIcon(ZarnSDK::LoadZarnMultiResIcon(QString::fromLatin1(axisIcons[i])));
        group->addButton(b, i);
        axes->addWidget(b);
    }
    mgrid->addLayout(axes);
    mgrid->addWidget(Combo(method, "axisSign", kMain, {"Negative", "Positive", "Closest"},
                           "Sets the direction of the conform along the specified axis "));
    auto* helper = Named(new QPushButton(Tr(kMain, "Pick Look At Helper"), method), "lookAtHelper",
                         Tr(kMain, "Select to pick a reference object from the scene "));
    // Without this policy the button would not emit customContextMenuRequested, and
    // LookAtRightClick() would not run.
    helper->setContextMenuPolicy(Qt::CustomContextMenu);
    // Connected by hand because the slot's name does not follow the on_<object>_<signal> pattern
    // that connectSlotsByName() looks for.
    connect(helper, &QWidget::customContextMenuRequested, this, &ConformRollup::LookAtRightClick);
    mgrid->addWidget(helper);
    mgrid->addWidget(Check(method, "lookPerVertex", kMain, "Per Vertex",
                           "Calculates the projection from the helper object through each vertex instead of along "
                           "a single path"));
    layout->addWidget(method);

    auto* params = Group(this, "axisGroup_2", kMain, "Parameters");
    auto* pgrid = new QGridLayout(params);
    Spinner(pgrid, 0, "selectionAmountL", "selectionAmount", kMain, "Influence ",
            "Sets the percentage of the object that conforms with the target surface ", true);
    Spinner(pgrid, 1, "selectionFalloffL", "selectionFalloff", kMain, "Falloff ",
            "Sets the additional soft selected portion of the object to be conformed ", true);
    Spinner(pgrid, 2, "adoptNormalL", "AdoptNormal", kMain, "Use Normal ",
            "Sets the percentage of the target normal to adopt ", true);
    pgrid->addWidget(Check(params, "BlendNormals", kMain, "Blend Normals",
                           "Uses the normals of the target surface to deform the conform object"),
                     3, 0, 1, 2);
    auto* items = Named(new QWidget(params), "ProjectionDirectionItems");
    auto* radial = Named(new QWidget(items), "radialItems");
    (new QVBoxLayout(items))->addWidget(radial);
    auto* distance = Group(radial, "useDistance", kMain, "Distance");
    distance->setCheckable(true);
    distance->setToolTip(Tr(kMain, "When used the only vertices within the Distance and Falloff are affected"));
    (new QVBoxLayout(radial))->addWidget(distance);
    auto* dgrid = new QGridLayout(distance);
    Spinner(dgrid, 0, "distanceL", "distance", kMain, "Distance ",
            "Sets the distance to the target surface where vertices are fully conformed", false, true);
    Spinner(dgrid, 1, "distanceFalloffL", "distanceFalloff", kMain, "Falloff ",
            "Sets the additional distance value for where the effect on the vertices falls off to zero", false, true);
    pgrid->addWidget(items, 4, 0, 1, 2);
    layout->addWidget(params);

    auto* options = Group(this, "axisGroup_3", kMain, "Options");
    auto* ogrid = new QGridLayout(options);
    ogrid->addWidget(Check(options, "ApplyToWholeObject", kMain, "Apply To Whole Object",
                           "Applies the conform to all vertices regardless of the stack selection"),
                     0, 0, 1, 2);
    ogrid->addWidget(Check(options, "OffsetBlended", kMain, "Offset Along Blended Normals",
                           "Uses the blended normal as the offset direction. This option is only available when "
                           "Blend Normals is enabled"),
                     1, 0, 1, 2);
    Spinner(ogrid, 2, "offsetL_2", "Offset", kMain, "Offset ",
            "Moves the object  relative to the surface  along the projection normal ", false);
    Spinner(ogrid, 3, "strengthL", "Strength", kMain, "Strength ",
            "Sets the strength of the conform relative to the original object\u2019s position", true);
    Spinner(ogrid, 4, "volumeAmountL", "VolumeAmount", kMain, "Volume ",
            "Sets the volume of the conform. 0% projects all vertices to the surface and at 100% the conformed "
            "object will retain its full volume ",
            true);
    layout->addWidget(options);

    // Owned by the rollup, not by the menu that shows it, so it can be reused each time the menu
    // opens.
    clear_ = new QAction(Tr(kMain, "Clear"), this);
    clear_->setToolTip(Tr(kMain, "Clear the look at object"));
    // Must stay last: it matches the on_ slots to children by object name, so it finds only those
    // that are already created, named and placed under this widget.
    QMetaObject::connectSlotsByName(this);
}

// The modifier may already point to a newer rollup, so the link is cleared only when it still
// refers to this one.
ConformRollup::~ConformRollup() {
    if (mod_ && mod_->MainRollup() == this)
        mod_->SetMainRollup(nullptr);
}

void ConformRollup::SetParamBlock(ReferenceMaker* owner, IParamBlock2* const block) {
    // The host takes the block back before the rollup goes: the modifier's link goes with it.
    if (mod_ && mod_->MainRollup() == this && mod_ != owner)
        mod_->SetMainRollup(nullptr);
    // Gives null when the owner is some other kind of object or null itself; the methods that use
    // the modifier then return early.
    mod_ = dynamic_cast<ConformMod*>(owner);
    pb_ = block;
    if (mod_)
        mod_->SetMainRollup(this);
    Interface* core = GetCOREInterface();
    // Brings the controls in line with the new block at once; without an interface to ask for the
    // current time, time 0 is used.
    UpdateStates(core ? core->GetTime() : 0);
}

void ConformRollup::UpdateUI(const TimeValue t) {
    RefreshTargetList();
    UpdateStates(t);
}

void ConformRollup::UpdateParameterUI(const TimeValue t, const ParamID paramId, const int) {
    // The tables have no control; a change of them (a pick adding a target) must not end the pick mode.
    if (paramId == pb_targets || paramId == pb_monitors)
        return;
    // The target list is left alone here; UpdateUI() is the path that refreshes both the rows and
    // the states.
    UpdateStates(t);
}

// Derives visibility and enabling from the block alone and writes no parameter, so it can be
// repeated after any change. It also ends a running pick mode, which is why UpdateParameterUI()
// filters the table parameters out before calling it.
void ConformRollup::UpdateStates(TimeValue t) {
    if (!mod_ || !pb_)
        return;
    const bool cached = pb_->GetInt(pb_useCache) != 0;
    // Disables the whole panel while the result is cached. The button that turns the cache off
    // again sits in the advanced rollup, so it stays within reach.
    setEnabled(!cached);
    if (cached)
        return;
    const bool volume = pb_->GetInt(pb_method) == kMethodVolume;
    for (const char* name : {"selectionAmountL", "selectionAmount", "selectionFalloffL", "selectionFalloff",
                             "volumeAmountL", "VolumeAmount"})
        Show(this, name, volume);
    // Either value above zero is enough: an influence of 0 with a falloff of 10 still counts as
    // soft.
    const bool soft = pb_->GetFloat(pb_selectionAmount, t) > 0 || pb_->GetFloat(pb_selectionFalloff, t) > 0;
    Show(this, "BlendNormals", volume);
    Enable(this, "BlendNormals", volume && soft);
    // Needs a blended normal from one of two sources. With Use Normal at 0, the volume method, an
    // influence of 25 and Blend Normals on, the box is enabled; under shrink wrap with Use Normal
    // at 0 it is not, whatever Blend Normals holds.
    Enable(this, "OffsetBlended",
           pb_->GetFloat(pb_adoptNormal, t) != 0 || (volume && soft && pb_->GetInt(pb_blendNormals)));
    Show(this, "ShrinkDirection", !volume);
    Show(this, "VolumeDirection", volume);
    // The two methods keep separate direction parameters, yet the tests below compare both against
    // the same set of direction constants.
    const int d = volume ? pb_->GetInt(pb_volumeDirection) : pb_->GetInt(pb_shrinkDirection);
    for (const char* name : {"XAxisDirection", "YAxisDirection", "ZAxisDirection"})
        Show(this, name, d == kDirAxis);
    // The sign also applies to vertex normals, so it stays visible there although the three axis
    // buttons are hidden.
    Show(this, "axisSign", d == kDirAxis || d == kDirVertexNormal);
    Show(this, "lookAtHelper", d == kDirHelper);
    // Casting from the helper through single vertices is offered for shrink wrap only; the volume
    // method shows the helper button without it.
    Show(this, "lookPerVertex", d == kDirHelper && !volume);
    Show(this, "useDistance", false);
    // With no helper node set, the caption returns to its prompt, for example after the Clear
    // action. A caption that belongs to an existing helper is not touched here.
    if (!pb_->GetINode(pb_lookAtHelper))
        if (auto* b = Find<QPushButton>(this, "lookAtHelper"))
            b->setText(Tr(kMain, "Pick Look At Helper"));
    if (Interface* core = GetCOREInterface())
        core->ClearPickMode();
}

// Throws away the rows and creates them again from the modifier's targets. A row stores its
// position for good, so any change in the number or order of targets calls for a rebuild, not an
// edit of single rows.
void ConformRollup::Rebuild(bool keepSelection) {
    if (!mod_)
        return;
    // Must be read before the list is cleared, since clearing destroys the items that hold the
    // selection.
    const std::vector<int> selected = keepSelection ? SelectedRows() : std::vector<int>();
    const int before = list_->count();
    const int n = mod_->CountTargets();
    list_->clear();
    // Setting a row's check box emits stateChanged just as a click does. While this flag is up the
    // row's slot ignores it, so filling the list does not write back to the modifier or record
    // undo steps.
    rebuilding_ = true;
    for (int j = 0; j < n; ++j) {
        TargetInfo info;
        if (!mod_->GetTargetInfo(j, info))
            continue;
        auto* item = new QListWidgetItem(QString(), list_);
        auto* row = new TargetListEntryWidget(mod_, j, list_);
        // A target without a node still gets a row, with an empty name, and so keeps its place in
        // the list.
        row->Set(info.node ? QString::fromStdU16String(std::u16string(info.node->GetName())) : QString(),
                 info.enabled);
        // The item's own text is empty, so it takes its height from the row widget; otherwise the
        // widget could be cut off.
        item->setSizeHint(row->sizeHint());
        list_->setItemWidget(item, row);
        // The old selection is restored only if the number of rows is unchanged. With row 1
        // selected and the list going from 3 to 2 targets, position 1 may now be another target,
        // so nothing is selected.
        if (keepSelection && before == n && std::find(selected.begin(), selected.end(), j) != selected.end())
            item->setSelected(true);
    }
    rebuilding_ = false;
}

void ConformRollup::RefreshTargetList() {
    Rebuild(true);
}

void ConformRollup::RebuildTargetList() {
    Rebuild(false);
}

// Returns rows in ascending order. They equal target positions only while the list matches the
// modifier, so callers should use them before changing targets.
std::vector<int> ConformRollup::SelectedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->isSelected())
            rows.push_back(i);
    return rows;
}

void ConformRollup::SetPickChecked(bool checked) {
    if (auto* b = Find<QPushButton>(this, "conformTargetPick"))
        b->setChecked(checked);
}

void ConformRollup::LookAtRightClick(const QPoint& pos) {
    auto* helper = Find<QPushButton>(this, "lookAtHelper");
    if (!helper || !pb_)
        return;
    // The menu lives only for this call; exec() blocks until it closes and returns null when it is
    // dismissed, which fails the comparison and leaves the helper as it was.
    QMenu menu;
    menu.addAction(clear_);
    // The cast gives the null a pointer type, so that the overload for nodes is chosen.
    if (menu.exec(helper->mapToGlobal(pos)) == clear_)
        pb_->SetValue(pb_lookAtHelper, 0, static_cast<INode*>(nullptr));
}

// Works as a toggle: if a standard pick mode is active it is ended and the button released,
// otherwise a new one is started.
void ConformRollup::on_conformTargetPick_clicked() {
    Interface* core = GetCOREInterface();
    if (!core || !mod_)
        return;
    CommandMode* mode = core->GetCommandMode();
    if (mode && mode->ID() == CID_STDPICK) {
        core->PopCommandMode();
        SetPickChecked(false);
        return;
    }
    // The pick item is a single shared instance, so it has to be told which modifier receives the
    // picks before the mode starts.
    TargetPickItem::Instance().SetModifier(mod_);
    core->SetPickMode(&TargetPickItem::Instance());
}

// Removes the selected targets as one undo step. The selection is gathered into a bit array first,
// so all rows refer to positions before anything is removed.
void ConformRollup::on_conformTargetDelete_clicked() {
    if (!mod_)
        return;
    const int n = mod_->CountTargets();
    BitArray rows(n);
    for (int r : SelectedRows())
        if (r < n)
            rows.Set(r);
    // Leaves before the hold is opened, so a click with nothing selected adds no entry to the undo
    // history.
    if (rows.NumberSet() == 0)
        return;
    theHold.Begin();
    mod_->RemoveTargets(rows, true);
    theHold.Accept(GetString(kRemoveTargetsText));
}

// --- ConformAdvancedRollup ---

ConformAdvancedRollup::ConformAdvancedRollup(QWidget* parent) : QZarnParamBlockWidget(parent) {
    setObjectName(QString::fromLatin1(kAdvanced));
    setWindowTitle(QStringLiteral("Form"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Named(new QLabel(Tr(kAdvanced, "Selection Output"), this), "selectionOutputL"));
    layout->addWidget(Combo(this, "SelectionOutput", kAdvanced,
                            {"Existing", "Selection", "Missed", "Ray Distance", "Min/Max Hit Distance"},
                            "Sets what is output for the selection up the Modifier stack "));
    layout->addWidget(Check(this, "normalizeSelection", kAdvanced, "Normalize Selection",
                            "When enabled, the selection values are normalized 0-1"));
    layout->addWidget(Check(this, "BetterNormals", kAdvanced, "Use Interpolated Normals",
                            "When enabled, the conform object uses interpolated normals from the surface for more "
                            "accurate deformation"));
    layout->addWidget(Check(this, "clearSpecifiedNormals", kAdvanced, "Clear Specified Normals",
                            "Clears existing normals on the object"));
    layout->addWidget(Check(this, "MoveMissesToClosest", kAdvanced, "Move Misses to Closest",
                            "Moves missed projections to the closest point on the target objects "));
    layout->addWidget(Check(this, "ignoreSelectionMisses", kAdvanced, "Ignore Selection Misses",
                            "If a selection misses the targets, move the vertices back to their original position."));
    auto* cache = Named(new QPushButton(Tr(kAdvanced, "Cache"), this), "UseCache",
                        Tr(kAdvanced, "Caches the deformation result at the frame it is enabled on "));
    cache->setCheckable(true);
    layout->addWidget(cache);
}

ConformAdvancedRollup::~ConformAdvancedRollup() {
    if (mod_ && mod_->AdvancedRollup() == this)
        mod_->SetAdvancedRollup(nullptr);
}

// Follows the same order as in the main rollup: the previous modifier drops its link to this panel
// before the new one gets it, so two modifiers do not end up pointing to the same panel.
void ConformAdvancedRollup::SetParamBlock(ReferenceMaker* owner, IParamBlock2* const block) {
    if (mod_ && mod_->AdvancedRollup() == this && mod_ != owner)
        mod_->SetAdvancedRollup(nullptr);
    mod_ = dynamic_cast<ConformMod*>(owner);
    pb_ = block;
    if (mod_)
        mod_->SetAdvancedRollup(this);
    Interface* core = GetCOREInterface();
    UpdateStates(core ? core->GetTime() : 0);
}

void ConformAdvancedRollup::UpdateStates(TimeValue t) {
    if (!mod_ || !pb_)
        return;
    const bool cached = pb_->GetInt(pb_useCache) != 0;
    // UseCache is left out of this list on purpose of access: it must stay usable while cached, or
    // the cache could not be switched off.
    for (const char* name : {"selectionOutputL", "SelectionOutput", "BetterNormals", "clearSpecifiedNormals",
                             "MoveMissesToClosest", "ignoreSelectionMisses"})
        Enable(this, name, !cached);
    if (cached) {
        Enable(this, "ignoreSelectionMisses", false);
        Enable(this, "normalizeSelection", false);
        return;
    }
    const bool soft = pb_->GetFloat(pb_selectionAmount, t) > 0 || pb_->GetFloat(pb_selectionFalloff, t) > 0;
    // Needs the volume method together with an influence or falloff above zero, the same soft
    // condition the main rollup uses for Blend Normals.
    Enable(this, "ignoreSelectionMisses", pb_->GetInt(pb_method) == kMethodVolume && soft);
    const int output = pb_->GetInt(pb_selectionOutput);
    // Normalising is offered only for the two distance outputs; for the others the box is greyed,
    // but its stored value stays as it is.
    Enable(this, "normalizeSelection", output == kOutRayDistance || output == kOutMinMax);
}

// --- A row ---

TargetListEntryWidget::TargetListEntryWidget(ConformMod* mod, int position, QWidget* parent)
    : QWidget(parent), mod_(mod), position_(position) {
    setObjectName(QString::fromLatin1(kEntry));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    enable_ = Named(new QCheckBox(this), "enable", Tr(kEntry, "Enable Target"));
    name_ = Named(new QLabel(QStringLiteral("TextLabel"), this), "name");
    layout->addWidget(enable_);
    layout->addWidget(name_, 2);
    QMetaObject::connectSlotsByName(this);
}

// Can emit stateChanged, so it is called while the rollup's rebuilding flag is set.
void TargetListEntryWidget::Set(const QString& name, bool enabled) {
    name_->setText(name);
    enable_->setChecked(enabled);
}

// Passes a change on to the modifier, recorded for undo, only when it comes from the user: without
// a main rollup, or during a rebuild, it is ignored.
void TargetListEntryWidget::on_enable_stateChanged(int state) {
    ConformRollup* rollup = mod_ ? mod_->MainRollup() : nullptr;
    if (rollup && !rollup->Rebuilding())
        mod_->SetTargetEnabled(state == Qt::Checked, position_, true);
}

// Map id 0 gives the main panel and 1 the advanced one; other ids give null. The new panel is
// registered with the modifier here, but it knows its own modifier and block only after
// SetParamBlock(), and until then its UpdateStates() does nothing.
QWidget* CreateConformRollup(ReferenceMaker& owner, IParamBlock2& pb, int mapID, WStr& title, int& flags, int&) {
    auto* mod = dynamic_cast<ConformMod*>(&owner);
    if (mapID == 0) {
        title = WStr(Tr(kMain, "Conform").toStdU16String());
        auto* r = new ConformRollup();
        if (mod)
            mod->SetMainRollup(r);
        (void)pb;
        return r;
    }
    if (mapID == 1) {
        title = WStr(Tr(kMain, "Advanced").toStdU16String());
        // Adds the closed flag to whatever the caller has set, so the advanced panel starts folded
        // while other flags are kept.
        flags |= APPENDROLL_CLOSED;
        auto* r = new ConformAdvancedRollup();
        if (mod)
            mod->SetAdvancedRollup(r);
        return r;
    }
    return nullptr;
}
