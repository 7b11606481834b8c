/*
 * Builds the importer dialog in code and keeps its material tree in step with the texture files
 * the user adds. Files come from two dialogs or a drop and go into store_; PopulateMaterialTree
 * then regroups them by the current rules and redraws the tree, the exceptions and the resolution
 * boxes. The tree rows carry the paths and slot labels from which materials are later made.
 * Handlers are connected by object name at the end of the constructor, so names set in BuildForm
 * are part of the wiring. While code changes widgets itself, populating_ tells several handlers to
 * do nothing.
 */
#include "materials/surfaceload/surfaceload_dlg.h"

#include "materials/surfaceload/folder_scan.h"
#include "materials/surfaceload/importer_settings.h"
#include "platform/zkernel/core.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace surfaceload {

namespace {

// The wrapper makes Qt treat the tip as rich text, which it wraps. The paragraph is therefore
// HTML, and quotes in it are written as &quot;.
QString Tip(const QString& paragraph) {
    return QStringLiteral("<html><head/><body><p>%1</p></body></html>").arg(paragraph);
}

// One row of the shading rules: it yields an editor with its label and tip, and links that editor
// to a slot and an ini key.
struct SlotRule {
    MapSlot slot;
    // Object name of the editor widget.
    const char* editor;
    // Key in the settings file; ListEditor compares it with case, so "AO" must be spelled as in
    // ListSettingKeys.
    const char* key;
    const char* title;
    // Default items, one per line, in force until the settings file supplies its own list.
    const char* text;
    // The end of a sentence: BuildForm appends it to kSlotTipLead.
    const char* tip;
};

// In the order the "Settings" tab shows them.
constexpr SlotRule kSlotRules[] = {
    {Basecolor, "diffList", "diffuse",
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "Base Color / Albedo"),
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "albedo\ndiffuse\nbasecolor\ncolor\ncol"),
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "treat it as a diffuse/base color component.")},
    {Metalness, "mtlList", "metalness", QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "Metalness"),
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "metal\nmetalness\nmetallic\nmet"),
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "treat it as a metalness component.")},
    {Roughness, "roughList", "roughness", QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "Roughness"),
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "rgh\nrough\nroughness"),
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "treat it as a roughness component.")},
    {Glossiness, "glossList", "glossiness", QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "Glossiness"),
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "gloss\nglossiness"),
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "treat it as a glossiness component.")},
    {Emission, "emissionList", "emission", QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "Emission"),
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "emit\nemission"),
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "treat it as an emission component.")},
    {AO, "AOList", "AO", QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "AO"),
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "ao\nambientocclusion"),
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "treat it as ambient occlulsion.")},
    {Opacity, "opacityList", "opacity", QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "Opacity"),
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "opacity\nopaque\nopac"),
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "treat it as opacity.")},
    {Normal, "normalList", "normal", QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "Normal"),
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "normal\nnorm\nnrml\nnrm\nnormal-dx\nnm"),
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "treat it as a normal map.")},
    {Displacement, "dispList", "displacement",
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "Displacement"),
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "displacement\ndisp\nheight"),
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "treat it as a displacement map.")},
    {Ignored, "ignoreList", "ignore", QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "Ignored"),
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "bump\npreview"),
     QT_TRANSLATE_NOOP("surfaceload::surfaceloadDlg", "ignore the file.")},
};

// The macro only marks the text for translation; tr() in BuildForm looks it up at run time.
constexpr const char* kSlotTipLead = QT_TRANSLATE_NOOP(
    "surfaceload::surfaceloadDlg", "After stripping any suffixes, if the end of what remains matches this, ");

// The object name is what connectSlotsByName matches: "importFiles" leads to
// on_importFiles_clicked. A minimum width of 0 leaves the size to the layout.
QPushButton* Button(QWidget* parent, const char* name, const QString& text, int minWidth = 0) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    if (minWidth)
        b->setMinimumWidth(minWidth);
    return b;
}

// The name serves the same automatic connection as for buttons, for example
// on_expandAll_stateChanged.
QCheckBox* Check(QWidget* parent, const char* name, const QString& text, bool checked) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    c->setChecked(checked);
    return c;
}

} // namespace

// The order counts: widgets first, then the settings that fill them, then the library list that
// shows the loaded path, and the automatic connections last.
surfaceloadDlg::surfaceloadDlg(QWidget* parent) : QDialog(parent) {
    BuildForm();
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Must precede the load, which reads the path from this member.
    settingsPath_ = ImporterSettingsPath();
    LoadImporterSettings();
    treeWidget_->setHeaderLabels({tr("Material / File"), tr("Interpretation")});
    treeWidget_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    treeWidget_->header()->setStretchLastSection(false);
    treeWidget_->setUniformRowHeights(true); // one line per row: the view need not measure each
    treeWidget_->setSelectionBehavior(QAbstractItemView::SelectRows);
    treeWidget_->setWordWrap(false);
    // The filter sits on both objects because key presses go to the tree, while drag and drop
    // events go to its viewport.
    treeWidget_->installEventFilter(this);
    treeWidget_->viewport()->installEventFilter(this);
    progressBar_->hide();
    // Stays hidden until PopulateMaterialTree has an exception to list.
    exceptionGroup_->hide();
    RefreshLibraryList();
    // Done last, so the state changes made while loading do not run the on_..._stateChanged
    // handlers and write the settings back.
    QMetaObject::connectSlotsByName(this);
}

surfaceloadDlg::~surfaceloadDlg() = default;

// Created without a parent; the layout it is added to gives it one and so its owner.
QPlainTextEdit* surfaceloadDlg::RuleEditor(const char* name, const QString& text, const QString& tip) {
    auto* e = new QPlainTextEdit;
    e->setObjectName(QLatin1String(name));
    e->setPlainText(text);
    e->setToolTip(Tip(tip));
    return e;
}

// Creates both tabs and fills the member pointers the other methods use. The default texts and
// check states set here are starting values, many of which LoadImporterSettings replaces.
void surfaceloadDlg::BuildForm() {
    setObjectName(QStringLiteral("surfaceloadDlg"));
    resize(972, 739);
    setWindowTitle(tr("PBR Importer"));
    auto* outer = new QVBoxLayout(this);
    tabWidget_ = new QTabWidget(this);
    tabWidget_->setObjectName(QStringLiteral("tabWidget"));
    tabWidget_->setToolTip(tr("Import Textures or Change the Settings"));
    outer->addWidget(tabWidget_);

    // --- Import tab ---
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tab"));
    auto* importLayout = new QVBoxLayout(tab);
    auto* splitter = new QSplitter(Qt::Vertical, tab);
    splitter->setObjectName(QStringLiteral("splitter"));
    auto* treeArea = new QWidget(splitter);
    treeArea->setObjectName(QStringLiteral("widget_3"));
    auto* treeLayout = new QVBoxLayout(treeArea);

    auto* intake = new QHBoxLayout;
    auto* importFiles = Button(treeArea, "importFiles", tr("Import Files...."), 250);
    importFiles->setToolTip(
        Tip(tr("Click here to select file(s). You can also drag/drop files into the window.")));
    auto* importFolder = Button(treeArea, "importFolder", tr("Import Folder...."), 250);
    importFolder->setToolTip(
        Tip(tr("Click here to select a folder. You can also drag/drop folders into the window. "
               "If the &quot;Include Subfolders&quot; is checked, these will also be searched.")));
    includeSubfolders_ = Check(treeArea, "includeSubfolders", tr("Include Subfolders"), true);
    includeSubfolders_->setToolTip(
        Tip(tr("If checked and a folder is added, the subfolders to that folder are also added.")));
    auto* clearList = Button(treeArea, "clearList", tr("Clear List"), 120);
    clearList->setToolTip(Tip(tr("This clears the list.")));
    intake->addWidget(importFiles);
    intake->addWidget(importFolder);
    intake->addWidget(includeSubfolders_);
    intake->addStretch();
    intake->addWidget(clearList);
    treeLayout->addLayout(intake);

    auto* resRow = new QHBoxLayout;
    // Holds one check box per resolution token. PopulateMaterialTree adds them as needed and finds
    // them again as children of this widget.
    resolutions_ = new QWidget(treeArea);
    resolutions_->setObjectName(QStringLiteral("resolutions"));
    resolutionLayout_ = new QHBoxLayout(resolutions_);
    resolutionLayout_->setObjectName(QStringLiteral("horizontalLayout"));
    auto* matched = new QLabel(tr("Matched Materials / Textures:"), resolutions_);
    matched->setObjectName(QStringLiteral("label_15"));
    resolutionLayout_->addWidget(matched);
    // The stretch comes before any box is added, so the label stays left and the boxes line up on
    // the right.
    resolutionLayout_->addStretch();
    resRow->addWidget(resolutions_, 1);
    expandAll_ = Check(treeArea, "expandAll", tr("Expand All"), false);
    expandAll_->setMinimumWidth(120);
    expandAll_->setToolTip(Tip(tr("When checked, expands each material to reveal the subcomponents.")));
    resRow->addWidget(expandAll_);
    treeLayout->addLayout(resRow);

    treeWidget_ = new QTreeWidget(treeArea);
    treeWidget_->setObjectName(QStringLiteral("treeWidget"));
    treeWidget_->setColumnCount(2);
    treeWidget_->setMinimumSize(500, 250);
    treeWidget_->setAcceptDrops(true);
    treeWidget_->setDragEnabled(false);
    // Rows cannot be dragged out. Drops are handled by eventFilter, which passes them to the
    // dialog.
    treeWidget_->setDragDropMode(QAbstractItemView::DropOnly);
    treeWidget_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    treeWidget_->setToolTip(
        Tip(tr("Shows the result of parsing files/and folder as materials and the textures used to "
               "define them. Select the textures to be used and click the &quot;Create Materials "
               "from List&quot; button.")));
    treeLayout->addWidget(treeWidget_);

    auto* searchRow = new QHBoxLayout;
    auto* find = new QLabel(tr("Find:"), treeArea);
    find->setObjectName(QStringLiteral("label_17"));
    search_ = new QLineEdit(treeArea);
    search_->setObjectName(QStringLiteral("search"));
    auto* deleteSelected = Button(treeArea, "deleteSelected", tr("Delete Selected"));
    deleteSelected->setToolTip(
        tr("Remove selected materials or textures from the list. Shortcut: Delete key."));
    auto* toggleSelected = Button(treeArea, "toggleSelected", tr("Toggle Selected"));
    toggleSelected->setToolTip(tr("Toggle the checkmark on selected materials. Shortcut: Space bar."));
    searchRow->addWidget(find);
    searchRow->addWidget(search_);
    searchRow->addWidget(deleteSelected);
    searchRow->addWidget(toggleSelected);
    searchRow->addWidget(Button(treeArea, "checkAll", tr("Check All")));
    searchRow->addWidget(Button(treeArea, "checkNone", tr("Check None")));
    treeLayout->addLayout(searchRow);

    // Second pane of the splitter, so hiding it gives the tree the whole height.
    exceptionGroup_ = new QWidget(splitter);
    exceptionGroup_->setObjectName(QStringLiteral("exceptionGroup"));
    auto* exceptionLayout = new QVBoxLayout(exceptionGroup_);
    auto* exceptions = new QLabel(tr("Exceptions:"), exceptionGroup_);
    exceptions->setObjectName(QStringLiteral("label_14"));
    unknownTable_ = new QTreeWidget(exceptionGroup_);
    unknownTable_->setObjectName(QStringLiteral("unknownTable"));
    unknownTable_->setColumnCount(2);
    unknownTable_->setHeaderHidden(true);
    unknownTable_->setUniformRowHeights(true);
    unknownTable_->setToolTip(
        Tip(tr("Any exceptions, unknown maps, or things not matching any of the rules get listed here.")));
    exceptionLayout->addWidget(exceptions);
    exceptionLayout->addWidget(unknownTable_);
    importLayout->addWidget(splitter);

    auto* line = new QFrame(tab);
    line->setFrameShape(QFrame::HLine);
    importLayout->addWidget(line);

    auto* options = new QWidget(tab);
    options->setObjectName(QStringLiteral("widget_2"));
    auto* optionsLayout = new QVBoxLayout(options);
    auto* first = new QHBoxLayout;
    populateMEdit_ = Check(options, "populateMEdit", tr("Populate Material Editor"), true);
    populateMEdit_->setToolTip(Tip(tr(
        "When checked, if using Compact Material Editor, each imported material will be written to a "
        "material "
        "sample slot (which will overwrite materials that already exist in the material editor). If using "
        "Nodeboard Material Editor, a view named &quot;PBR Importer&quot; will be created and populated with "
        "the materials.<br/>")));
    assignToSelection_ = Check(options, "assignToSelection", tr("Assign to Selection"), true);
    assignToSelection_->setToolTip(Tip(
        tr("Adds the created materials to the current selection. If multiple materials are selected they are "
           "assigned to the objects in a round-robin fashion. If more materials are selected than objects, "
           "teapot "
           "placeholders will be created to showcase the materials.")));
    materialMode_ = new QComboBox(options);
    materialMode_->setObjectName(QStringLiteral("materialMode"));
    // The positions double as the material kind: index 0 must be kPhysicalMaterial and index 1
    // kPbrMaterial, as BuildMaterialsFromTree passes the index on unchanged.
    materialMode_->addItems({tr("Physical Material"), tr("PBR Material")});
    materialMode_->setCurrentIndex(1);
    materialMode_->setToolTip(Tip(tr("What kind of material are we creating?")));
    auto* create = new QLabel(tr("Create:"), options);
    create->setObjectName(QStringLiteral("label"));
    createMaterials_ = Button(options, "createMaterials", tr("Create 0 Material(s)"), 250);
    createMaterials_->setToolTip(Tip(
        tr("Click this button to create materials from the materials/textures checked in the list above. The "
           "settings on the left define what happens with the imported materials.")));
    first->addWidget(populateMEdit_);
    first->addWidget(assignToSelection_);
    first->addWidget(materialMode_);
    first->addStretch();
    first->addWidget(create);
    first->addWidget(createMaterials_);
    auto* second = new QHBoxLayout;
    makeMtlLib_ = Check(options, "makeMtlLib", tr("Add to Material Library"), false);
    makeMtlLib_->setToolTip(Tip(tr("Add the imported materials to a Material Library file.")));
    mtlLibs_ = new QComboBox(options);
    mtlLibs_->setObjectName(QStringLiteral("mtlLibs"));
    // Editable, so the user can either pick an open library or type a file path.
    mtlLibs_->setEditable(true);
    mtlLibs_->setEnabled(false);
    mtlLibBrowse_ = new QToolButton(options);
    mtlLibBrowse_->setObjectName(QStringLiteral("mtlLibBrowse"));
    mtlLibBrowse_->setText(QStringLiteral("..."));
    mtlLibBrowse_->setEnabled(false);
    // These two connections exist before the settings are loaded, so a stored "on" also enables
    // the combo box and the browse button.
    connect(makeMtlLib_, &QCheckBox::toggled, mtlLibs_, &QWidget::setEnabled);
    connect(makeMtlLib_, &QCheckBox::toggled, mtlLibBrowse_, &QWidget::setEnabled);
    second->addWidget(makeMtlLib_);
    second->addWidget(mtlLibs_, 1);
    second->addWidget(mtlLibBrowse_);
    optionsLayout->addLayout(first);
    optionsLayout->addLayout(second);
    importLayout->addWidget(options);

    progressBar_ = new QProgressBar(tab);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setAlignment(Qt::AlignCenter);
    importLayout->addWidget(progressBar_);
    tabWidget_->addTab(tab, tr("Import"));

    // --- Settings tab ---
    auto* tab2 = new QWidget;
    tab2->setObjectName(QStringLiteral("tab_2"));
    auto* settingsLayout = new QVBoxLayout(tab2);
    auto* base = new QGroupBox(tr("Base Rules"), tab2);
    base->setObjectName(QStringLiteral("groupBox"));
    auto* baseLayout = new QHBoxLayout(base);
    // This list has no settings key, so edits to it last only as long as the dialog.
    extList_ = RuleEditor(
        "extList", tr("exr\njpg\npng\nexr\ntga\ntif"),
        tr("These are the extensions considered. Any file with any other extensions will simply be "
           "ignored."));
    suffixList_ =
        RuleEditor("suffixList", tr("_acescg\n_raw\n"),
                   tr("These are suffixes of the file names that are stripped off before matching with the "
                      "various shading component. This is for the case when there are additional suffixes "
                      "that are not related to the shading component, like for example color space names "
                      "or similar."));
    resList_ = RuleEditor(
        "resList", tr("1k\n2k\n3k\n4k\n6k\n8k\n10k\n12k\n16k"),
        tr("These tokens are considered resolutions. If multiple textures are found with only these "
           "differing, separate materials will be built."));
    // The three base editors differ only in title, so one loop gives each a labelled column.
    for (auto [editor, title] :
         {std::pair{extList_, tr("Accepted Extensions")}, std::pair{suffixList_, tr("Suffixes to Strip")},
          std::pair{resList_, tr("Resolutions")}}) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(title, base));
        column->addWidget(editor);
        baseLayout->addLayout(column);
    }
    settingsLayout->addWidget(base);
    auto* shading = new QGroupBox(tr("Shading Component Rules"), tab2);
    shading->setObjectName(QStringLiteral("groupBox_2"));
    auto* shadingLayout = new QHBoxLayout(shading);
    // Filled with null first, so a slot without a rule row is recognisable.
    slotLists_.assign(kSlotCount, nullptr);
    for (const SlotRule& r : kSlotRules) {
        QPlainTextEdit* e = RuleEditor(r.editor, tr(r.text), tr(kSlotTipLead) + tr(r.tip));
        // Stored by slot value, not by table position, so the rows can be shown in any order.
        slotLists_[static_cast<size_t>(r.slot)] = e;
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(tr(r.title), shading));
        column->addWidget(e);
        shadingLayout->addLayout(column);
    }
    settingsLayout->addWidget(shading);
    tabWidget_->addTab(tab2, tr("Settings"));
}

// Reads the editors anew on each call, so it reflects edits not yet saved. A caller that handles
// many files should keep the result, as ScanTextureFolder does.
ImporterRules surfaceloadDlg::CurrentRules() const {
    ImporterRules rules;
    rules.extensions = SplitRuleList(extList_->toPlainText());
    rules.suffixes = SplitRuleList(suffixList_->toPlainText());
    rules.resolutions = SplitRuleList(resList_->toPlainText());
    for (int s = 0; s < kSlotCount; ++s) {
        // A slot without an editor keeps the empty list it started with.
        if (slotLists_[static_cast<size_t>(s)])
            rules.slots[static_cast<size_t>(s)] =
                SplitRuleList(slotLists_[static_cast<size_t>(s)]->toPlainText());
    }
    return rules;
}

// Maps a settings key to its editor: two fixed keys first, then the rule table. An unknown key
// gives null.
QPlainTextEdit* surfaceloadDlg::ListEditor(const QString& key) const {
    if (key == QLatin1String("suffix"))
        return suffixList_;
    if (key == QLatin1String("resolutions"))
        return resList_;
    for (const SlotRule& r : kSlotRules) {
        if (key == QLatin1String(r.key))
            return slotLists_[static_cast<size_t>(r.slot)];
    }
    return nullptr;
}

// Without a core interface the message is dropped.
void surfaceloadDlg::Log(const QString& message) const {
    // The message is passed as an argument to "%s", so a percent sign in a file name is not taken
    // as a format.
    if (Interface* ip = GetCOREInterface())
        ip->Log()->LogEntry(SYSLOG_WARN, 0, u"PBR Importer", u"%s",
                            reinterpret_cast<const char16_t*>(message.utf16()));
}

// Fills the widgets from the file. A read error is only logged, and the defaults that come back
// are applied.
void surfaceloadDlg::LoadImporterSettings() {
    std::string error;
    const ImporterSettings s = ReadImporterSettings(settingsPath_, &error);
    if (!error.empty())
        Log(QString::fromStdString(error));
    // Only lists with content are present, so the other editors keep their built-in text.
    for (const auto& [key, text] : s.lists) {
        if (QPlainTextEdit* e = ListEditor(key))
            e->setPlainText(text);
    }
    // Keeps the check box handlers from saving half-loaded settings, should they be connected. The
    // flag ends as false, so this must not be called from inside another guarded section.
    populating_ = true;
    expandAll_->setChecked(s.expandAll);
    populateMEdit_->setChecked(s.populateMEdit);
    assignToSelection_->setChecked(s.assignToSelection);
    makeMtlLib_->setChecked(s.makeMtlLib);
    populating_ = false;
    customLibPath_ = s.customMtlLibPath;
}

// Writes the complete set each time, even when one box changed. A failure goes to the log and the
// return value, with no message box.
bool surfaceloadDlg::SaveImporterSettings() {
    std::vector<std::pair<QString, QString>> lists;
    // Relies on ListEditor finding an editor for each key; a key added to one place needs a match
    // in the other.
    for (const QString& key : ListSettingKeys())
        lists.emplace_back(key, ListEditor(key)->toPlainText());
    ImporterSettings flags;
    flags.expandAll = expandAll_->isChecked();
    flags.populateMEdit = populateMEdit_->isChecked();
    flags.assignToSelection = assignToSelection_->isChecked();
    flags.makeMtlLib = makeMtlLib_->isChecked();
    flags.customMtlLibPath = customLibPath_;
    std::string error;
    if (!WriteImporterSettings(settingsPath_, lists, flags, &error)) {
        Log(QStringLiteral("cannot save %1: %2").arg(settingsPath_, QString::fromStdString(error)));
        return false;
    }
    return true;
}

// With a maximum of 0, Qt shows a busy indicator instead of a percentage.
void surfaceloadDlg::ShowProgress(int maximum) {
    progressBar_->setMaximum(maximum);
    progressBar_->show();
}

void surfaceloadDlg::HideProgress() {
    progressBar_->hide();
}

// Only feeds the store. The caller redraws the tree afterwards, so several dropped folders cost
// one rebuild.
void surfaceloadDlg::ScanTextureFolder(const QString& folder, bool showProgress) {
    FolderScan scan;
    scan.includeSubfolders = includeSubfolders_->isChecked();
    // Nothing edits the rules while a scan runs: read once, not once per file.
    const ImporterRules rules = CurrentRules();
    // Capturing the local rules by reference works because Scan calls back before it returns.
    scan.addFile = [this, &rules](const QString& path) { store_.AddTextureFile(path, rules); };
    if (showProgress) {
        scan.progress = [this](int position, int count) {
            // The number of entries is first known at the first callback, so that is where the bar
            // gets its maximum.
            if (position == 1)
                ShowProgress(count);
            progressBar_->setValue(position);
        };
    }
    scan.log = [this](const QString& message) { Log(message); };
    scan.Scan(folder);
    if (showProgress)
        HideProgress();
}

// Adds to the store without touching the tree; PopulateMaterialTree has to follow.
void surfaceloadDlg::AddTextureFile(const QString& path) {
    store_.AddTextureFile(path, CurrentRules());
}

// Leaves out top-level rows without files, which can exist briefly after a deletion.
std::vector<QTreeWidgetItem*> surfaceloadDlg::MaterialItems() const {
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < treeWidget_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = treeWidget_->topLevelItem(i);
        if (item->childCount() > 0)
            items.push_back(item);
    }
    return items;
}

// Redraws everything derived from the store: regroup by the current rules, then tree, exceptions,
// resolution boxes, button and library list. Needed after any change of files, rules or enabled
// resolutions.
void surfaceloadDlg::PopulateMaterialTree() {
    // Some callers have already set the flag, so the old value is restored at the end; setting
    // false would lift their guard too early.
    const bool was = populating_;
    populating_ = true;
    unknownTable_->clear();
    store_.Rebuild(CurrentRules());

    treeWidget_->clear();
    // Built apart and added at once: the view takes them in one go.
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(store_.Materials().size()));
    for (const auto& [key, entry] : store_.Materials()) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, entry.materialName);
        // Check marks do not carry over a rebuild: each material comes back checked.
        item->setCheckState(0, Qt::Checked);
        QString summary;
        for (const TextureRecord& r : entry.textures) {
            auto* child = new QTreeWidgetItem(item);
            // More than display text: creation loads this path, and deletion uses it to find the
            // record in the store.
            child->setText(0, r.path);
            child->setText(1, SlotLabel(r.slot));
            // The tags of all files are joined into column 1, so a collapsed row still shows which
            // maps it has.
            summary += SlotTag(r.slot) + u' ';
        }
        item->setText(1, summary);
        items.push_back(item);
    }
    treeWidget_->addTopLevelItems(items);
    treeWidget_->resizeColumnToContents(1);
    const bool expand = expandAll_->isChecked();
    // New items are collapsed and not spanned. Expanded all at once, so the view lays them out once;
    // the expanded slot's spanning is set here.
    if (expand) {
        // Spanning is kept by the view, so it can be set only after the items were added above.
        for (QTreeWidgetItem* item : MaterialItems())
            item->setFirstColumnSpanned(true);
        treeWidget_->expandAll();
    }

    unknownTable_->clear();
    for (const auto& [kind, records] : store_.Exceptions()) {
        // Nothing in this method hides the group again; on_clearList_clicked does.
        exceptionGroup_->show();
        auto* top = new QTreeWidgetItem;
        top->setText(0, kind);
        for (const TextureRecord& r : records) {
            auto* child = new QTreeWidgetItem(top);
            child->setText(0, r.path);
            child->setText(1, kind);
        }
        unknownTable_->addTopLevelItem(top);
        top->setExpanded(true);
    }

    // Boxes are hidden, not deleted: one of them may be the sender of the toggle that led here,
    // and a token that returns reuses its box.
    for (QCheckBox* box : resolutions_->findChildren<QCheckBox*>())
        box->hide();
    for (const auto& [token, enabled] : store_.Resolutions()) {
        // The token is also the object name, which is how a box from an earlier rebuild is found.
        auto* box = resolutions_->findChild<QCheckBox*>(token);
        if (!box) {
            box = new QCheckBox(token, resolutions_);
            box->setObjectName(token);
            resolutionLayout_->addWidget(box, 0, Qt::AlignRight);
            // Connected only on creation, so a reused box does not report the same toggle twice.
            connect(box, &QCheckBox::toggled, this, &surfaceloadDlg::OnResolutionToggled);
        }
        // This can emit toggled, but populating_ is set, so OnResolutionToggled returns at once.
        box->setChecked(enabled);
        box->show();
    }
    UpdateCreateButton();
    RefreshLibraryList();
    populating_ = was;
}

// Copies the state of the shown boxes into the store and regroups. The guard stops the setChecked
// calls of the rebuild from coming back here.
void surfaceloadDlg::OnResolutionToggled() {
    if (populating_)
        return;
    populating_ = true;
    for (QCheckBox* box : resolutions_->findChildren<QCheckBox*>()) {
        // Hidden boxes belong to tokens no longer in the list. isHidden() asks about the box's own
        // setting, so the test holds even while the tab is not on screen.
        if (!box->isHidden())
            store_.SetResolutionEnabled(box->text(), box->isChecked());
    }
    PopulateMaterialTree();
    populating_ = false;
}

// Counts with the same rule BuildMaterialsFromTree uses, so a partly checked material is included.
// At 0 the button is disabled.
void surfaceloadDlg::UpdateCreateButton() {
    int count = 0;
    for (QTreeWidgetItem* item : MaterialItems()) {
        if (item->checkState(0) != Qt::Unchecked)
            ++count;
    }
    createMaterials_->setText(tr("Create %1 Material(s)").arg(count));
    createMaterials_->setEnabled(count > 0);
}

void surfaceloadDlg::on_importFiles_clicked() {
    QFileDialog dialog(this, tr("Select Files to Import"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList files = dialog.selectedFiles();
    ShowProgress(static_cast<int>(files.size()));
    int i = 0;
    for (const QString& f : files) {
        // Incremented before use, so the bar runs from 1 to the number of files.
        progressBar_->setValue(++i);
        AddTextureFile(f);
    }
    HideProgress();
    // Once after all files: rebuilding per file would regroup the whole store each time.
    PopulateMaterialTree();
}

void surfaceloadDlg::on_importFolder_clicked() {
    QFileDialog dialog(this, tr("Select Folder with Material(s)"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Cancelling or an empty choice leaves the list as it is.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ScanTextureFolder(QFileInfo(dialog.selectedFiles().front()).absoluteFilePath(), true);
    PopulateMaterialTree();
}

// Files and folders arrive as URLs; any other payload is not accepted, so no drop follows.
void surfaceloadDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// Takes a mix of files and folders and redraws once at the end. Also reached through eventFilter
// for drops on the tree.
void surfaceloadDlg::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls()) {
        const QString path = url.toLocalFile();
        // A URL that is not a local file gives an empty path.
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        if (info.isDir())
            ScanTextureFolder(path, true);
        else if (info.isFile())
            AddTextureFile(path);
    }
    PopulateMaterialTree();
}

// Returning true keeps the event from the tree's own handling; other events, including keys such
// as the arrows, go on to the base class.
bool surfaceloadDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == treeWidget_ || watched == treeWidget_->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
            dragEnterEvent(static_cast<QDragEnterEvent*>(event));
            return true;
        case QEvent::Drop:
            dropEvent(static_cast<QDropEvent*>(event));
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space) {
                // The key calls the button's handler directly, so key and button act on the whole
                // selection alike.
                on_toggleSelected_clicked();
                return true;
            }
            if (key == Qt::Key_Delete) {
                on_deleteSelected_clicked();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Gives all selected materials the same state rather than flipping each. Selected file rows are
// ignored.
void surfaceloadDlg::on_toggleSelected_clicked() {
    populating_ = true;
    std::optional<bool> check;
    for (QTreeWidgetItem* item : MaterialItems()) {
        if (!item->isSelected())
            continue;
        // The first selected material decides: if it is checked and a second is not, both end up
        // unchecked.
        if (!check)
            check = item->checkState(0) != Qt::Checked;
        item->setCheckState(0, *check ? Qt::Checked : Qt::Unchecked);
    }
    // No handler listens for check state changes as such, so code that sets them must refresh the
    // button itself.
    UpdateCreateButton();
    populating_ = false;
}

// Turns on only the rows that are off, then recounts for the button.
void surfaceloadDlg::on_checkAll_clicked() {
    populating_ = true;
    for (QTreeWidgetItem* item : MaterialItems()) {
        if (item->checkState(0) == Qt::Unchecked)
            item->setCheckState(0, Qt::Checked);
    }
    UpdateCreateButton();
    populating_ = false;
}

void surfaceloadDlg::on_checkNone_clicked() {
    populating_ = true;
    for (QTreeWidgetItem* item : MaterialItems()) {
        if (item->checkState(0) == Qt::Checked)
            item->setCheckState(0, Qt::Unchecked);
    }
    UpdateCreateButton();
    populating_ = false;
}

// Removes the records from the store first, while the rows still hold the paths, and then the rows
// themselves.
void surfaceloadDlg::on_deleteSelected_clicked() {
    populating_ = true;
    // Paths first, items after: deleting a material deletes its selected children with it.
    const QList<QTreeWidgetItem*> selected = treeWidget_->selectedItems();
    for (QTreeWidgetItem* item : selected) {
        // A material row stands for all its files, so each of them leaves the store, selected or
        // not.
        for (int c = 0; c < item->childCount(); ++c)
            store_.RemoveRecord(item->child(c)->text(0));
        if (item->parent())
            store_.RemoveRecord(item->text(0));
    }
    std::vector<QTreeWidgetItem*> doomed;
    for (QTreeWidgetItem* item : selected) {
        bool underDoomed = false;
        // If a material and one of its files are both selected, only the material is listed:
        // deleting it deletes the file row, and a second delete would hit freed memory.
        for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
            underDoomed = underDoomed || up->isSelected();
        if (!underDoomed)
            doomed.push_back(item);
    }
    for (QTreeWidgetItem* item : doomed)
        delete item;
    bool emptied = false;
    // A material that lost its last file is still a row here. Only then is the tree rebuilt;
    // otherwise the remaining rows keep their check marks.
    for (int i = 0; i < treeWidget_->topLevelItemCount(); ++i)
        emptied = emptied || treeWidget_->topLevelItem(i)->childCount() == 0;
    if (emptied)
        PopulateMaterialTree();
    UpdateCreateButton();
    populating_ = false;
}

void surfaceloadDlg::on_clearList_clicked() {
    // Hidden before the rebuild, which would show it again if there were exceptions to list.
    exceptionGroup_->hide();
    store_.Clear();
    PopulateMaterialTree();
}

void surfaceloadDlg::on_treeWidget_itemSelectionChanged() {
    UpdateCreateButton();
}

// A click may have switched a check box, so the count on the button is taken again.
void surfaceloadDlg::on_treeWidget_itemClicked(QTreeWidgetItem*, int) {
    UpdateCreateButton();
}

void surfaceloadDlg::on_treeWidget_itemExpanded(QTreeWidgetItem* item) {
    // Expanding the whole tree reports the file rows too; they keep their interpretation column.
    if (item->childCount() > 0)
        item->setFirstColumnSpanned(true);
}

// Brings back column 1, where the map tags of the collapsed material are shown.
void surfaceloadDlg::on_treeWidget_itemCollapsed(QTreeWidgetItem* item) {
    item->setFirstColumnSpanned(false);
}

// Selects the rows whose first column matches the typed regular expression, ignoring case, so
// Delete or Space can then act on them.
void surfaceloadDlg::on_search_textEdited(const QString& text) {
    populating_ = true;
    const QRegularExpression pattern(text, QRegularExpression::CaseInsensitiveOption);
    for (QTreeWidgetItemIterator it(treeWidget_); *it; ++it) {
        QTreeWidgetItem* item = *it;
        // Files under a collapsed material are passed over, since selecting rows the user cannot
        // see would let Delete remove them unnoticed.
        if (item->parent() && !item->parent()->isExpanded())
            continue;
        // An empty pattern would match each row, and a half-typed one such as "(" is invalid; both
        // clear the selection instead.
        item->setSelected(!text.isEmpty() && pattern.isValid() && pattern.match(item->text(0)).hasMatch());
    }
    populating_ = false;
}

void surfaceloadDlg::on_expandAll_stateChanged(int state) {
    if (populating_)
        return;
    SaveImporterSettings();
    // Expanding or collapsing a row triggers the two handlers above, which adjust the column
    // spanning.
    for (QTreeWidgetItem* item : MaterialItems())
        item->setExpanded(state != 0);
}

// Ensures at least one delivery stays on. Checking the fallback runs its own stateChanged handler,
// which saves again, so the file ends with the corrected flags.
void surfaceloadDlg::KeepOneDelivery(QCheckBox* fallback) {
    if (!assignToSelection_->isChecked() && !populateMEdit_->isChecked() && !makeMtlLib_->isChecked())
        fallback->setChecked(true);
}

void surfaceloadDlg::on_makeMtlLib_stateChanged(int) {
    if (populating_)
        return;
    SaveImporterSettings();
    // With the other two off, unchecking the library turns the material editor on.
    KeepOneDelivery(populateMEdit_);
}

void surfaceloadDlg::on_assignToSelection_stateChanged(int) {
    if (populating_)
        return;
    SaveImporterSettings();
    KeepOneDelivery(populateMEdit_);
}

void surfaceloadDlg::on_populateMEdit_stateChanged(int) {
    if (populating_)
        return;
    SaveImporterSettings();
    // This box cannot be its own fallback, so the selection takes over.
    KeepOneDelivery(assignToSelection_);
}

// Rereads the open libraries, as they may have changed since the list was last filled.
void surfaceloadDlg::on_makeMtlLib_toggled(bool) {
    RefreshLibraryList();
}

// Acts only on the return to the Import tab, index 0: the edited rules are saved and applied to
// the files already in the store.
void surfaceloadDlg::on_tabWidget_currentChanged(int index) {
    if (populating_ || index != 0)
        return;
    SaveImporterSettings();
    PopulateMaterialTree();
}

void surfaceloadDlg::on_createMaterials_clicked() {
    CreateMaterials();
}

} // namespace surfaceload
