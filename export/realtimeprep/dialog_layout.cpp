// The export dialog's widget tree, built in code: the top row, five rollups and the bottom buttons, and
// which handler each control's signal reaches.

#include "export/realtimeprep/animation_clip_widget.h"
#include "export/realtimeprep/export_targets.h"
#include "export/realtimeprep/game_export_keys.h"
#include "export/realtimeprep/label_tables.h"
#include "export/realtimeprep/module_resources.h"
#include "export/realtimeprep/realtimeprep_dialog.h"
#include "export/realtimeprep/ui_text.h"
#include "platform/ZarnQtBridge/qzarnrollup.h"
#include "platform/ZarnQtBridge/qzarnstyle.h"
#include "platform/ZarnQtBridge/zarnqtbridge.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using namespace realtimeprep;
namespace K = GameExportKey;

namespace {

int Scaled(int pixels) {
    return static_cast<int>(pixels * ZarnSDK::GetUIScaleFactor(-1));
}

// The margins of a section's layout, scaled.
void SetScaledMargins(QLayout* layout, int left, int top, int right, int bottom) {
    layout->setContentsMargins(Scaled(left), Scaled(top), Scaled(right), Scaled(bottom));
}

// The item starts at zero size, and the horizontal policy decides how it takes up spare width,
// which keeps the widgets before it to the left. It has no parent: the layout that receives it
// through addItem takes ownership.
QSpacerItem* HorizontalSpacer(QSizePolicy::Policy horizontal = QSizePolicy::Expanding) {
    return new QSpacerItem(0, 0, horizontal, QSizePolicy::Minimum);
}

// A section's widget and its layout, each named.
template <typename Layout>
std::pair<QWidget*, Layout*> NamedSection(QWidget* parent, const char* name, const char* layoutName) {
    // Constructing the layout on the section installs it there, so no setLayout call is needed.
    // The section belongs to `parent` and the layout to the section; the returned pointers are
    // only for filling them in and must not be deleted.
    auto* section = new QWidget(parent);
    section->setObjectName(QString::fromLatin1(name));
    auto* layout = new Layout(section);
    layout->setObjectName(QString::fromLatin1(layoutName));
    return {section, layout};
}

// Both numbers are resource ids that ResourceText turns into strings. A null `name` leaves the
// object name empty, as the two boxes of the output section do. No signal is connected here
// because the callers need different handlers.
QCheckBox* OptionBox(const char* name, int text, int tip, QWidget* parent) {
    auto* box = new QCheckBox(ResourceText(text), parent);
    if (name)
        box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(ResourceText(tip));
    return box;
}

} // namespace

// The order matters. FillLabelTables runs before the builders, which take item and button texts
// from the label tables, and the rollup container must exist before buildRollups, which builds
// nothing without one. The container joins the layout only after buildTopRow's widget, so it sits
// below it.
void RealtimePrepDialog::buildCentralLayout() {
    FillLabelTables();
    auto* centralLayout = new QVBoxLayout(this);
    centralLayout->setObjectName(QStringLiteral("centralLayout"));
    ui_.rollupContainer = new ZarnSDK::QzarnRollupContainer(this);
    centralLayout->addWidget(buildTopRow(), 0, Qt::AlignTop);
    buildRollups();
    centralLayout->addWidget(ui_.rollupContainer);

    auto* bottom = new QHBoxLayout;
    // The stretch comes first and takes the spare width, which pushes both buttons to the right
    // edge.
    bottom->addStretch();
    ui_.helpButton = new QPushButton(tr("Help"), this);
    ui_.helpButton->setObjectName(QStringLiteral("helpButton"));
    ui_.helpButton->setAutoDefault(false);
    connect(ui_.helpButton, &QPushButton::clicked, this, &RealtimePrepDialog::onHelp);
    bottom->addWidget(ui_.helpButton);
    ui_.exportUI = new QPushButton(ResourceText(kExportButtonText), this);
    ui_.exportUI->setObjectName(QStringLiteral("exportUI"));
    // Push buttons inside a QDialog are auto-default unless told otherwise, so Enter pressed in a
    // line edit could press one. Turning this off here and on the help button keeps typing a file
    // name from starting an export or opening help.
    ui_.exportUI->setAutoDefault(false);
    connect(ui_.exportUI, &QPushButton::clicked, this, &RealtimePrepDialog::onExport);
    bottom->addWidget(ui_.exportUI);
    centralLayout->addLayout(bottom);

    // The binding table copies the control pointers held in ui_ at this moment, so it can only be
    // filled once every builder has run. The reset follows last, when both the controls and their
    // bindings exist.
    bindControls();
    onResetWidget();
}

QWidget* RealtimePrepDialog::buildTopRow() {
    auto* container = new QWidget(this);
    auto* layout = new QVBoxLayout(container);

    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(new QLabel(tr(" File Format :"), container));
    ui_.fileFormatUI = new QComboBox(container);
    ui_.fileFormatUI->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    // Adding the first item moves the current index from -1 to 0, which emits currentIndexChanged.
    // The items are therefore added before the connect, or OnFileFormatChanged would run while the
    // rollups do not exist yet. bindControls binds this box by index, so the item order matters: 0
    // is KVX, 1 is glTF.
    ui_.fileFormatUI->addItem(tr("KVX"));
    ui_.fileFormatUI->addItem(tr("GL Transmission Format (.gltf/.glb)"));
    connect(ui_.fileFormatUI, &QComboBox::currentIndexChanged, this,
            &RealtimePrepDialog::OnFileFormatChanged);
    formatRow->addWidget(ui_.fileFormatUI);
    layout->addLayout(formatRow);

    auto* objectSetLayout = new QHBoxLayout;
    objectSetLayout->setObjectName(QStringLiteral("objectSetLayout"));
    ui_.exportTypeCombo = new QComboBox(container);
    ui_.exportTypeCombo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui_.exportTypeCombo->setToolTip(ResourceText(kExportTypeTip));
    ui_.exportSetNameCombo = new RealtimePrepComboBox(controller_, container);
    ui_.exportSetNameCombo->setToolTip(ResourceText(kObjectSetTip));
    objectSetLayout->addWidget(ui_.exportTypeCombo);
    objectSetLayout->addWidget(ui_.exportSetNameCombo);
    layout->addLayout(objectSetLayout);
    for (const auto& [key, name] : ExportTypeNames())
        ui_.exportTypeCombo->addItem(name);
    // Filling the box has already selected its first item; -1 clears that again. Both happen
    // before the connect, so onExportTypeChanged does not run during construction. Starting from
    // -1 also means that choosing the first item counts as a change and emits the signal.
    ui_.exportTypeCombo->setCurrentIndex(-1);

    connect(ui_.exportTypeCombo, &QComboBox::currentIndexChanged, this,
            &RealtimePrepDialog::onExportTypeChanged);
    RealtimePrepComboBox* sets = ui_.exportSetNameCombo;
    // The combo box is sender, context and captured pointer at once, so the connection ends with
    // it and the lambda cannot outlive its pointer. When the selection is cleared the index is -1,
    // and itemText then gives an empty string.
    connect(sets, &QComboBox::currentIndexChanged, sets,
            [sets](int i) { sets->selSetChanged(sets->itemText(i)); });
    connect(sets, &RealtimePrepComboBox::clicked, this, &RealtimePrepDialog::UpdateExportButton);
    return container;
}

void RealtimePrepDialog::buildRollups() {
    ZarnSDK::QzarnRollupContainer* container = ui_.rollupContainer;
    if (!container)
        return;
    // Every rollup is a child of the container from the start. All five are made before any
    // section because each section builder takes its rollup as the parent widget.
    const auto make = [container](const QString& title) {
        return new ZarnSDK::QzarnRollup(title, ROLLUP_CAT_STANDARD, container);
    };
    ui_.geometryRollup = make(ResourceText(kGeometryRollupTitle));
    ui_.miscRollup = make(ResourceText(kMiscRollupTitle));
    ui_.outputRollup = make(tr("Output"));
    ui_.animationRollup = make(tr("Animation"));
    ui_.shellMaterialRollup = make(tr("Shell Materials"));

    // The addRollup calls follow a different order from the creation above: output, geometry,
    // misc, animation, shell materials. A rollup gets its section before it is handed to the
    // container.
    ui_.outputRollup->setWidget(buildOutputSection(ui_.outputRollup));
    container->addRollup(ui_.outputRollup);
    ui_.geometryRollup->setWidget(buildGeoSection(ui_.geometryRollup));
    container->addRollup(ui_.geometryRollup);
    ui_.miscRollup->setWidget(buildMiscSection(ui_.miscRollup));
    container->addRollup(ui_.miscRollup);
    ui_.animationRollup->setWidget(buildAnimationSection(ui_.animationRollup));
    container->addRollup(ui_.animationRollup);
    ui_.shellMaterialRollup->setWidget(buildShellMaterialSection(ui_.shellMaterialRollup));
    container->addRollup(ui_.shellMaterialRollup);
    // The format switch shows and hides the rollups by format.
    ui_.shellMaterialRollup->hide();
}

QWidget* RealtimePrepDialog::buildGeoSection(QWidget* parent) {
    const auto [geoWidget, grid] = NamedSection<QGridLayout>(parent, "geoWidget", "gridLayout");
    SetScaledMargins(grid, 16, 6, 0, 6);
    struct Option {
        // A pointer to member lets one table row name the field of ui_ that its check box is
        // stored in, so the loop below can create, store, place and connect all seven in the same
        // way.
        QCheckBox* RealtimePrepControls::*box;
        const char* name;
        int text, row, column;
    };
    // Row 3 is left out on purpose: the separator line goes there, with skinning and blend shapes
    // below it in row 4. A new option must avoid row 3 and also row 5, which holds the spacer.
    static constexpr Option options[] = {
        {&RealtimePrepControls::mSmoothingGroupsUI, "mSmoothingGroupsUI", 200, 0, 0},
        {&RealtimePrepControls::mSmoothMeshUI, "mSmoothMeshUI", 201, 1, 0},
        {&RealtimePrepControls::mSplitvertextNormalUI, "mSplitvertextNormalUI", 202, 2, 0},
        {&RealtimePrepControls::mTriangulateUI, "mTriangulateUI", 203, 0, 1},
        {&RealtimePrepControls::mTangentsbinormalsUI, "mTangentsbinormalsUI", 204, 1, 1},
        {&RealtimePrepControls::mSkinningUi, "mSkinningUi", 205, 4, 0},
        {&RealtimePrepControls::mBlendshapesUI, "mBlendshapesUI", 206, 4, 1},
    };
    for (const Option& o : options) {
        // The tip id is found by offset, so tips must be numbered in the same order as texts.
        // Triangulate's text 203 is three after the 200 of the smoothing groups, so its tip is
        // three after kSmoothingGroupsTip. A text id outside that run would pick up an unrelated
        // tip.
        QCheckBox* box =
            OptionBox(o.name, o.text, o.text - kSmoothingGroupsText + kSmoothingGroupsTip, geoWidget);
        ui_.*o.box = box;
        grid->addWidget(box, o.row, o.column);
        // stateChanged also fires when code changes the box, not only on a click, so loading
        // values into the controls reaches getStatusfromUI too.
        connect(box, &QCheckBox::stateChanged, this, &RealtimePrepDialog::getStatusfromUI);
    }
    auto* line = new QFrame(geoWidget);
    line->setObjectName(QStringLiteral("line_shapecore"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // A column span of -1 stretches the line to the right edge of the grid, however many columns
    // there are.
    grid->addWidget(line, 3, 0, 1, -1);
    // The expanding spacer in the last row takes up any extra height, so the option rows stay
    // together at the top.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 0);
    return geoWidget;
}

QWidget* RealtimePrepDialog::buildMiscSection(QWidget* parent) {
    const auto [miscWidget, grid] = NamedSection<QGridLayout>(parent, "miscWidget", "gridLayoutMisc");
    SetScaledMargins(grid, 16, 6, 0, 6);
    // Here the tip ids are written out instead of computed. Text and tip lie 80 apart, as in 207
    // and 127, and the same distance holds for the other literal pairs in the animation and
    // coordinate sections.
    ui_.camerasUI = OptionBox("_camerasUI", 207, 127, miscWidget);
    ui_.mLightsUI = OptionBox("mLightsUI", 209, 129, miscWidget);
    for (QCheckBox* box : {ui_.camerasUI, ui_.mLightsUI}) {
        box->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
        connect(box, &QCheckBox::stateChanged, this, &RealtimePrepDialog::getStatusfromUI);
    }
    grid->addWidget(ui_.camerasUI, 0, 0);
    grid->addWidget(ui_.mLightsUI, 1, 0);
    grid->addWidget(buildCoordinateSection(miscWidget), 0, 1);

    auto* advanced = new QHBoxLayout;
    ui_.advancedSettingsLabel = new QLabel(miscWidget);
    // The link's own activation signal is not connected; the dialog receives the label's events
    // through its event filter instead.
    ui_.advancedSettingsLabel->installEventFilter(this);
    const QString name = tr("Advanced Settings");
    // ColorGroup(0) is QPalette::Active, so the link takes the colour used in an active window.
    // The text below embeds it as a hex name.
    const QColor link = QZarnStyle::getColor(ui_.advancedSettingsLabel->palette(), QZarnStyle::HyperLinkText,
                                             QPalette::ColorGroup(0));
    // Escaping keeps a translation containing an ampersand, quote or angle bracket from breaking
    // the markup. Passing all four values to a single arg call fills the places in one go, so a
    // percent sign followed by a digit inside a translation is not taken for another place.
    ui_.advancedSettingsLabel->setText(
        QStringLiteral("<a href=\"%1\" title=\"%2\"><font color=\"%3\">%4</font></a>")
            .arg(name.toHtmlEscaped(), name.toHtmlEscaped(), link.name(), name.toHtmlEscaped()));
    advanced->addWidget(ui_.advancedSettingsLabel);
    advanced->addItem(HorizontalSpacer());
    grid->addLayout(advanced, 1, 1);
    return miscWidget;
}

QWidget* RealtimePrepDialog::buildCoordinateSection(QWidget* parent) {
    const auto [coordWidget, layout] = NamedSection<QHBoxLayout>(parent, "coordWidget", "hLayout");
    auto* label = new QLabel(ResourceText(211), coordWidget);
    label->setObjectName(QStringLiteral("label"));
    label->setToolTip(ResourceText(131));
    ui_.upaxisUI = new QComboBox(coordWidget);
    ui_.upaxisUI->setObjectName(QStringLiteral("upaxisUI"));
    ui_.upaxisUI->setMaxVisibleItems(2);
    ui_.upaxisUI->setMinimumWidth(30); // not scaled: a floor at every scale
    // The position in the list is what bindControls binds to UpAxis, so the two entries must keep
    // their order. They are added before the connect below, so selecting the first one does not
    // call getStatusfromUI in the middle of construction.
    ui_.upaxisUI->addItem(UpAxisNames().at(0));
    ui_.upaxisUI->addItem(UpAxisNames().at(1));
    layout->addWidget(label);
    layout->addWidget(ui_.upaxisUI);
    layout->addItem(HorizontalSpacer());
    connect(ui_.upaxisUI, &QComboBox::currentIndexChanged, this, &RealtimePrepDialog::getStatusfromUI);
    return coordWidget;
}

QWidget* RealtimePrepDialog::buildAnimationSection(QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* layout = new QVBoxLayout(section);
    layout->setObjectName(QStringLiteral("animationLayout"));
    SetScaledMargins(layout, 16, 6, 0, 6);
    ui_.mAnimationUi = OptionBox("mAnimationUi", 208, 128, section);
    connect(ui_.mAnimationUi, &QCheckBox::stateChanged, this, &RealtimePrepDialog::onAnimationChanged);
    ui_.useAnimationClipsUI = new QCheckBox(tr("Use Animation Clips"), section);
    // The clip option, the clip list and the clip group all start disabled; of the four parts of
    // this section only the animation box can be used at first. Enabling them is left to code
    // outside this builder.
    ui_.useAnimationClipsUI->setEnabled(false);
    ui_.clipWidget = new AnimationClipWidget(section);
    ui_.clipWidget->setEnabled(false);
    ui_.clipGroup = buildClipGroup(section);
    ui_.clipGroup->setEnabled(false);
    QWidget* clipGroup = ui_.clipGroup;
    // The lambda copies the group's pointer, so buildClipGroup must have run before this connect.
    // This box reports to onUseAnimationClipsChanged rather than directly to getStatusfromUI. Its
    // bound key is one of the two conditions under which ExportKvx writes one file per clip.
    connect(ui_.useAnimationClipsUI, &QCheckBox::stateChanged, this,
            [this, clipGroup](int state) { onUseAnimationClipsChanged(state, clipGroup); });
    layout->addWidget(ui_.mAnimationUi);
    layout->addWidget(ui_.useAnimationClipsUI);
    layout->addWidget(ui_.clipWidget);
    layout->addWidget(ui_.clipGroup);
    return section;
}

QWidget* RealtimePrepDialog::buildClipGroup(QWidget* parent) {
    auto* clipGroup = new QWidget(parent);
    clipGroup->setObjectName(QStringLiteral("clipGroup"));
    clipGroup->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    auto* layout = new QVBoxLayout(clipGroup);
    layout->setObjectName(QStringLiteral("vLayout"));

    auto* bakeRow = new QHBoxLayout;
    bakeRow->setObjectName(QStringLiteral("hLayout"));
    ui_.bakeAnimationUI = OptionBox("bakeAnimationUI", 210, 130, clipGroup);
    connect(ui_.bakeAnimationUI, &QCheckBox::stateChanged, this, &RealtimePrepDialog::getStatusfromUI);
    bakeRow->addWidget(ui_.bakeAnimationUI);
    bakeRow->addItem(HorizontalSpacer());
    layout->addLayout(bakeRow);

    // Siblings without a button group: they exclude each other all the same.
    auto* radioRow = new QHBoxLayout;
    radioRow->setObjectName(QStringLiteral("hLayoutRadio"));
    // The single-file button takes entry 1 of the names and the multiple-files button entry 0, the
    // reverse of their order in the row. Their exclusion relies on both having clipGroup as
    // parent, so moving one to another parent would let both be checked.
    ui_.singleClipFileUI = new QRadioButton(ClipFileModeNames().at(1), clipGroup);
    // clicked is emitted for the user's action but not for setChecked, so code can set either
    // button without running its save handler.
    connect(ui_.singleClipFileUI, &QRadioButton::clicked, this, &RealtimePrepDialog::onSaveSingleClipFile);
    ui_.multipleClipFilesUI = new QRadioButton(ClipFileModeNames().at(0), clipGroup);
    connect(ui_.multipleClipFilesUI, &QRadioButton::clicked, this,
            &RealtimePrepDialog::onSaveMultipleClipFiles);
    radioRow->addWidget(ui_.singleClipFileUI);
    radioRow->addWidget(ui_.multipleClipFilesUI);
    radioRow->addItem(HorizontalSpacer());
    layout->addLayout(radioRow);
    return clipGroup;
}

QWidget* RealtimePrepDialog::buildOutputPathRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* grid = new QGridLayout(row);
    grid->addWidget(new QLabel(ResourceText(kFileNameLabel), row), 0, 0);
    // Both edits share this setup. textChanged fires on each keystroke and on setText, so
    // getStatusfromUI runs for unfinished names and paths as well and has to cope with them.
    const auto pathEdit = [this, row](int tip, int placeholder) {
        auto* edit = new QLineEdit(row);
        edit->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
        edit->setToolTip(ResourceText(tip));
        edit->setPlaceholderText(ResourceText(placeholder));
        connect(edit, &QLineEdit::textChanged, this, &RealtimePrepDialog::getStatusfromUI);
        return edit;
    };
    ui_.fileNameUI = pathEdit(kFileNameTip, kFileNamePlaceholder);
    // editingFinished comes when Enter is pressed or the field loses focus, so the extension is
    // corrected after typing and not under the user's cursor. A name set by code does not trigger
    // it. The folder field has no such step.
    connect(ui_.fileNameUI, &QLineEdit::editingFinished, this, &RealtimePrepDialog::FixFileNameExtension);
    grid->addWidget(ui_.fileNameUI, 0, 1);
    grid->addWidget(new QLabel(ResourceText(kFolderLabel), row), 1, 0);
    ui_.folderPathUI = pathEdit(kFolderTip, kFolderPlaceholder);
    grid->addWidget(ui_.folderPathUI, 1, 1);
    ui_.browseFolderUI = new QToolButton(row);
    ui_.browseFolderUI->setAutoRaise(true);
    ui_.browseFolderUI->setIcon(ZarnSDK::LoadZarnMultiResIcon(QStringLiteral("Common/Folder")));
    ui_.browseFolderUI->setToolTip(ResourceText(kBrowseTip));
    connect(ui_.browseFolderUI, &QToolButton::clicked, this, &RealtimePrepDialog::selectPath);
    grid->addWidget(ui_.browseFolderUI, 1, 2);
    return row;
}

QWidget* RealtimePrepDialog::buildOutputSection(QWidget* parent) {
    auto* container = new QWidget(parent);
    auto* layout = new QVBoxLayout(container);
    SetScaledMargins(layout, 16, 6, 0, 6);
    layout->addWidget(buildOutputPathRow(container), 0, Qt::AlignBottom);

    ui_.embedTexturesUI = OptionBox(nullptr, kEmbedTexturesText, kEmbedTexturesTip, container);
    connect(ui_.embedTexturesUI, &QCheckBox::stateChanged, this, &RealtimePrepDialog::getStatusfromUI);
    layout->addWidget(ui_.embedTexturesUI);

    auto* viewerRow = new QHBoxLayout;
    ui_.openInViewerUI = OptionBox(nullptr, kOpenInViewerText, kOpenInViewerTip, container);
    ui_.openInViewerUI->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    connect(ui_.openInViewerUI, &QCheckBox::stateChanged, this, &RealtimePrepDialog::onOpenInViewerChanged);
    viewerRow->addWidget(ui_.openInViewerUI);
    auto* viewerChoice = new QHBoxLayout;
    ui_.viewerLabel = new QLabel(tr("Viewer:"), container);
    ui_.viewerLabel->hide();
    ui_.viewerUI = new QComboBox(container);
    // QT_TR_NOOP only marks the literals for the translation tools; the translation itself happens
    // in tr(item) at run time. The index is bound to ReviewViewer, so inserting or reordering
    // items would change the meaning of a stored choice.
    for (const char* item : {QT_TR_NOOP("KVX review"), QT_TR_NOOP("Default Web Browser"),
                             QT_TR_NOOP("Babylon.JS sandbox"), QT_TR_NOOP("Google Model Viewer")})
        ui_.viewerUI->addItem(tr(item));
    ui_.viewerUI->setEnabled(false);
    ui_.viewerUI->hide(); // never shown: the choice is kept, no web viewer starts
    connect(ui_.viewerUI, &QComboBox::currentIndexChanged, this, &RealtimePrepDialog::getStatusfromUI);
    viewerChoice->addWidget(ui_.viewerLabel);
    viewerChoice->addWidget(ui_.viewerUI);
    viewerChoice->addItem(HorizontalSpacer(QSizePolicy::MinimumExpanding));
    viewerRow->addLayout(viewerChoice);
    layout->addLayout(viewerRow);
    UpdateViewerItems(true);
    return container;
}

QWidget* RealtimePrepDialog::buildShellMaterialSection(QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* layout = new QHBoxLayout(section);
    SetScaledMargins(layout, 18, 6, 0, 16);
    layout->addWidget(new QLabel(tr("Export:"), section));
    ui_.shellMaterialUI = new QComboBox(section);
    ui_.shellMaterialUI->setObjectName(QStringLiteral("ShellMaterialUseBakedMtlComboBox"));
    // Index 0 stands for the baked materials and 1 for the originals. The table in bindControls
    // gives this box its own kind, BakedIndex, instead of the plain Index of the other combo
    // boxes, so the order here and that conversion belong together.
    ui_.shellMaterialUI->addItem(tr("Baked Materials"));
    ui_.shellMaterialUI->addItem(tr("Original Materials"));
    // The width is worked out from the items when the box is first shown, so both entries have to
    // be in place by then. As the rollup starts hidden, that moment may come long after
    // construction.
    ui_.shellMaterialUI->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    layout->addWidget(ui_.shellMaterialUI);
    layout->addStretch();
    connect(ui_.shellMaterialUI, &QComboBox::currentIndexChanged, this, &RealtimePrepDialog::getStatusfromUI);
    return section;
}

void RealtimePrepDialog::bindControls() {
    using B = Bind;
    // Each row ties a control to a preset key and to the form in which its value is held. The
    // pointers are copied, so recreating a control requires filling the table again, and a new
    // control bound to a key needs a row here. The export type and set boxes, the clip list and
    // the two clip file buttons are absent: they work through their own handlers or classes.
    bindings_ = {
        {ui_.mSmoothingGroupsUI, K::SmoothingGroups, B::CheckState, true},
        {ui_.mSmoothMeshUI, K::SmoothMeshExport, B::CheckState, true},
        {ui_.mSplitvertextNormalUI, K::NormalsPerPoly, B::CheckState, true},
        {ui_.mTriangulateUI, K::Triangulate, B::CheckState, true},
        {ui_.mTangentsbinormalsUI, K::TangentSpaceExport, B::CheckState, true},
        {ui_.mSkinningUi, K::Skin, B::CheckState, true},
        {ui_.mBlendshapesUI, K::Shape, B::CheckState, true},
        {ui_.mAnimationUi, K::Animation, B::CheckState, true},
        {ui_.bakeAnimationUI, K::BakeAnimation, B::CheckState, true},
        {ui_.mLightsUI, K::Lights, B::CheckState, true},
        {ui_.camerasUI, K::Cameras, B::CheckState, true},
        {ui_.embedTexturesUI, K::EmbedTextures, B::CheckState, true},
        {ui_.openInViewerUI, K::KVXReview, B::CheckState, true},
        {ui_.useAnimationClipsUI, K::UseAnimationClips, B::Checked, true},
        {ui_.upaxisUI, K::UpAxis, B::Index, true},
        {ui_.fileFormatUI, K::ModelExportFormat, B::Index, false},
        {ui_.viewerUI, K::ReviewViewer, B::Index, false},
        {ui_.shellMaterialUI, K::UseBakedMaterials, B::BakedIndex, true},
        {ui_.folderPathUI, K::Path, B::Text, true},
        {ui_.fileNameUI, K::Filename, B::Text, true},
    };
}
