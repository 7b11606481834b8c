/*
 * Builds the options form in code, copies an options record into its widgets and, once the user
 * accepts, copies the widgets back into the record. ShowOptionsDialog() runs the three steps in a
 * fixed order: SetupOptionsForm() creates the widgets, FillOptionsForm() sets their texts, limits
 * and values, and ReadOptionsForm() collects the result. The steps share no pointers. They find
 * each widget again by its object name, so a name must be spelled alike in the setup code, the two
 * DataBox tables, TabOrder() and the fill and read code. Choices in the format and coordinate
 * combo boxes are matched by their displayed text.
 */
#include "cachewrite/options_dialog.h"

#include "cachewrite/export_options.h"
#include "cachewrite/module.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/interval.h"
#include "platform/zkernel/node_sanitizer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>

#include <climits>

namespace cachewrite {

namespace {

// The context string is part of the lookup key, so a text is translated only if the catalog lists
// it under this same context.
QString Tr(const char* text) {
    return QCoreApplication::translate("AlembicExportOptions", text);
}

// The parent given here owns the widget and deletes it. The object name is the handle by which
// Find() gets it back later.
template <class W>
W* Make(QWidget* parent, const char* name) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Searches all descendants of the dialog, not just direct children, and also matches classes
// derived from W. The result is null when no widget has both the name and the type, and callers
// use it unchecked, so renaming a widget means changing every lookup of it.
template <class W>
W* Find(const QDialog& dialog, const char* name) {
    return dialog.findChild<W*>(QString::fromLatin1(name));
}

// Returns the base type, so callers cast back to the layout class they have just created; the cast
// must name that same class.
QLayout* Named(QLayout* layout, const char* name) {
    layout->setObjectName(QString::fromLatin1(name));
    return layout;
}

// The check boxes of the export data, with the options they show.
struct DataBox {
    // The name serves as the object name when the box is built and as the search key when it is
    // filled and read.
    const char* name;
    const char* text;
    // Null marks a box with no option behind it: it is built and hidden, but neither filled nor
    // read.
    bool ZarnAlembicOptions::*option;
};

// Table order is row order in the grid. The list is split in two because the extra channels row
// sits between the halves. Entries here need a non-null option, since the loops over this table
// use it without a test.
const DataBox kDataBoxesBeforeChannels[] = {
    {"uvs", "UVs", &ZarnAlembicOptions::ExportUVs},
    {"normals", "Normals", &ZarnAlembicOptions::ExportNormals},
    {"vertexColors", "Vertex Colors", &ZarnAlembicOptions::ExportVertexColors},
};

// Rows below the extra channels combo box. Null options are allowed here, as the loops over this
// table that touch the record test for them.
const DataBox kDataBoxesAfterChannels[] = {
    {"velocity", "Velocity", &ZarnAlembicOptions::ExportVelocity},
    {"materialIDs", "Material IDs", &ZarnAlembicOptions::ExportMaterialIDs},
    {"visibility", "Visibility", &ZarnAlembicOptions::ExportVisibility},
    {"layerName", "Layer Name", &ZarnAlembicOptions::ExportLayerName},
    {"materialName", "Material Name", &ZarnAlembicOptions::ExportMaterialName},
    {"objectID", "Object ID", &ZarnAlembicOptions::ExportObjectID},
    {"customAttributes", "Custom Attributes", &ZarnAlembicOptions::ExportCustomAttributes},
    {"particleAsMesh", "Particle Shape as Mesh", &ZarnAlembicOptions::ExportParticleAsMesh},
    {"flattenHierachy", "Flatten Hierachy", nullptr},
    {"transformCache", "Transform Cache", nullptr},
    {"objectAttributes", "Object Attributes", &ZarnAlembicOptions::ExportObjectAttributes},
    {"splinesAsNURBS", "Splines As NURBS", &ZarnAlembicOptions::ExportSplinesAsNURBS},
    {"preserveInstances", "Preserve Instances", &ZarnAlembicOptions::ExportPreserveInstances},
};

const char* const kChannelsTip =
    "Allows you to control whether the extra map channels are exported and their "
    "size.  Some other applications only support UV data versus UVW data";

// Works on the UTF-8 form, where every byte of a non-ASCII character is 0x80 or more: "é" becomes
// C3 A9 and fails at its first byte. The loop variable is unsigned because a signed char would
// hold such bytes as negative numbers and never reach 0x80. An empty name passes.
bool IsAscii(const WStr& name) {
    for (unsigned char c : name.ToUTF8()) {
        if (c >= 0x80)
            return false;
    }
    return true;
}

} // namespace

// The box just edited wins and pushes its partner to its own value. With a range of 10 to 20,
// entering 50 as the start moves the end to 50; entering 5 as the end then moves the start to 5.
// Setting a partner's value from code does not emit its editingFinished signal, so the two boxes
// do not call each other back.
void QabcSpinBox::validate_other() {
    if (lower_ && lower_->value() > value())
        lower_->setValue(value());
    if (upper_ && upper_->value() < value())
        upper_->setValue(value());
}

// Each entry must be the object name of a widget that SetupOptionsForm() creates, because
// neighbouring entries are looked up and chained there. A new widget needs an entry here to get
// its place in the chain.
const std::vector<const char*>& TabOrder() {
    static const std::vector<const char*> order = {"selectionBox",
                                                   "format",
                                                   "coordSystem",
                                                   "hiddenNodes",
                                                   "appendShapeSuffix",
                                                   "cleanupMeshes",
                                                   "single",
                                                   "activeTimeSegments",
                                                   "range",
                                                   "rangeStart",
                                                   "rangeEnd",
                                                   "samplesPerFrame",
                                                   "Presets",
                                                   "uvs",
                                                   "normals",
                                                   "vertexColors",
                                                   "extraChannelsCombo",
                                                   "velocity",
                                                   "materialIDs",
                                                   "visibility",
                                                   "layerName",
                                                   "materialName",
                                                   "objectID",
                                                   "customAttributes",
                                                   "particleAsMesh",
                                                   "flattenHierachy",
                                                   "transformCache",
                                                   "objectAttributes",
                                                   "splinesAsNURBS",
                                                   "preserveInstances"};
    return order;
}

void SetupOptionsForm(QDialog& dialog) {
    // The translations must be in place before the first Tr() call, since each text is looked up
    // once, while the widget is built.
    ModuleTranslations().Install();
    if (dialog.objectName().isEmpty())
        dialog.setObjectName(QStringLiteral("AlembicExportOptions"));
    dialog.resize(300, 896);
    dialog.setMinimumWidth(300);
    dialog.setModal(true);
    dialog.setWindowTitle(Tr("Alembic Export Options"));
    auto* main = static_cast<QGridLayout*>(Named(new QGridLayout(&dialog), "gridLayout"));

    // Export
    auto* exportGroup = Make<QGroupBox>(&dialog, "ExportGroup");
    exportGroup->setTitle(Tr("Export"));
    auto* exportGrid = static_cast<QGridLayout*>(Named(new QGridLayout(exportGroup), "gridLayout_2"));
    auto* selectionRow = static_cast<QHBoxLayout*>(Named(new QHBoxLayout, "SelectionInfoHLayout"));
    auto* selectionBox = Make<QCheckBox>(exportGroup, "selectionBox");
    // Disabled and checked for good: the box only accompanies the node count beside it, and
    // neither the fill nor the read step touches it.
    selectionBox->setEnabled(false);
    selectionBox->setChecked(true);
    auto* selectionInfo = Make<QLabel>(exportGroup, "selectionInfo");
    selectionInfo->setText(Tr("Selection Info"));
    selectionRow->addWidget(selectionBox);
    selectionRow->addWidget(selectionInfo, 1);
    exportGrid->addLayout(selectionRow, 0, 0, 1, 2);
    auto* formatL = Make<QLabel>(exportGroup, "formatL");
    formatL->setText(Tr("Format"));
    formatL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* format = Make<QComboBox>(exportGroup, "format");
    format->addItem(Tr("Ogawa"));
    format->addItem(Tr("HDF5"));
    exportGrid->addWidget(formatL, 1, 0);
    exportGrid->addWidget(format, 1, 1);
    auto* coordL = Make<QLabel>(exportGroup, "coordSystemL");
    coordL->setText(Tr("Coordinate System"));
    coordL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* coord = Make<QComboBox>(exportGroup, "coordSystem");
    coord->addItem(Tr("Y-up"));
    coord->addItem(Tr("Z-up"));
    exportGrid->addWidget(coordL, 2, 0);
    exportGrid->addWidget(coord, 2, 1);
    // Rows 0 to 2 hold the selection, format and coordinate rows, so the check boxes start at row
    // 3. The same counter is reset to 0 for the data group.
    int row = 3;
    for (const auto& [name, text] :
         {std::pair{"hiddenNodes", "Export Hidden Geometry"},
          std::pair{"appendShapeSuffix", "Add Shape Suffix"}, std::pair{"cleanupMeshes", "Cleanup Meshes"}}) {
        auto* box = Make<QCheckBox>(exportGroup, name);
        box->setText(Tr(text));
        exportGrid->addWidget(box, row++, 0, 1, 2);
    }
    main->addWidget(exportGroup, 0, 0);

    // Animation
    auto* animation = Make<QGroupBox>(&dialog, "AnimationGroup");
    animation->setTitle(Tr("Animation"));
    auto* animGrid = static_cast<QGridLayout*>(Named(new QGridLayout(animation), "AnimationGrid"));
    auto* single = Make<QRadioButton>(animation, "single");
    auto* singleRow = static_cast<QHBoxLayout*>(Named(new QHBoxLayout, "SingleHLayout"));
    auto* singleLabel = Make<QLabel>(animation, "singleLabel");
    singleLabel->setText(Tr("Single"));
    singleRow->addWidget(singleLabel);
    singleRow->addStretch();
    animGrid->addWidget(single, 0, 0);
    animGrid->addLayout(singleRow, 0, 1);

    auto* active = Make<QRadioButton>(animation, "activeTimeSegments");
    auto* activeRow = static_cast<QHBoxLayout*>(Named(new QHBoxLayout, "ActiveHLayout"));
    auto* activeLabel = Make<QLabel>(animation, "activeLabel");
    activeLabel->setText(Tr("Active Time Segments:"));
    auto* activeStart = Make<QLabel>(animation, "activeStart");
    auto* activeTo = Make<QLabel>(animation, "activeToLabel");
    auto* activeEnd = Make<QLabel>(animation, "activeEnd");
    // Placeholders until FillOptionsForm() writes the host's range.
    activeStart->setText(QStringLiteral("0"));
    activeEnd->setText(QStringLiteral("0"));
    activeTo->setText(Tr("to"));
    activeStart->setAlignment(Qt::AlignCenter);
    activeEnd->setAlignment(Qt::AlignCenter);
    for (QWidget* w : {static_cast<QWidget*>(activeLabel), static_cast<QWidget*>(activeStart),
                       static_cast<QWidget*>(activeTo), static_cast<QWidget*>(activeEnd)})
        activeRow->addWidget(w);
    animGrid->addWidget(active, 1, 0);
    animGrid->addLayout(activeRow, 1, 1);

    auto* range = Make<QRadioButton>(animation, "range");
    auto* rangeRow = static_cast<QHBoxLayout*>(Named(new QHBoxLayout, "RangeFrameHLayout"));
    auto* rangeLabel = Make<QLabel>(animation, "rangeLabel");
    rangeLabel->setText(Tr("Range:"));
    auto* rangeStart = Make<QabcSpinBox>(animation, "rangeStart");
    auto* rangeTo = Make<QLabel>(animation, "rangeToLabel");
    rangeTo->setText(Tr("to"));
    auto* rangeEnd = Make<QabcSpinBox>(animation, "rangeEnd");
    rangeStart->setAlignment(Qt::AlignRight);
    rangeEnd->setAlignment(Qt::AlignRight);
    for (QWidget* w : {static_cast<QWidget*>(rangeLabel), static_cast<QWidget*>(rangeStart),
                       static_cast<QWidget*>(rangeTo), static_cast<QWidget*>(rangeEnd)})
        rangeRow->addWidget(w);
    animGrid->addWidget(range, 2, 0);
    animGrid->addLayout(rangeRow, 2, 1);

    auto* sampleRow = static_cast<QHBoxLayout*>(Named(new QHBoxLayout, "RangeSampleHLayout"));
    auto* sampleLabel = Make<QLabel>(animation, "rangeSampleLabel");
    sampleLabel->setText(Tr("Samples per Frame:"));
    auto* samples = Make<QSpinBox>(animation, "samplesPerFrame");
    samples->setAlignment(Qt::AlignRight);
    sampleRow->addWidget(sampleLabel);
    sampleRow->addWidget(samples);
    animGrid->addLayout(sampleRow, 3, 0, 1, 2);
    // Makes the three time range modes exclude one another, so ReadOptionsForm() finds at most one
    // of them checked.
    auto* group = new QButtonGroup(&dialog);
    group->setObjectName(QStringLiteral("buttonGroup"));
    group->setExclusive(true);
    group->addButton(single);
    group->addButton(active);
    group->addButton(range);
    main->addWidget(animation, 1, 0);

    // Export data
    auto* data = Make<QGroupBox>(&dialog, "ExportDataGroup");
    data->setTitle(Tr("Export Data"));
    auto* dataGrid = static_cast<QGridLayout*>(Named(new QGridLayout(data), "gridLayout_4"));
    row = 0;
    auto* presetsL = Make<QLabel>(data, "presetsL");
    presetsL->setText(Tr("Presets"));
    auto* presets = Make<QComboBox>(data, "Presets");
    presets->addItem(Tr("Default"));
    dataGrid->addWidget(presetsL, row, 0);
    dataGrid->addWidget(presets, row++, 1);
    // The row counter runs on through both tables and the channels row between them, so adding a
    // table entry shifts the rows below without further changes.
    for (const DataBox& b : kDataBoxesBeforeChannels) {
        auto* box = Make<QCheckBox>(data, b.name);
        box->setText(Tr(b.text));
        dataGrid->addWidget(box, row++, 0, 1, 2);
    }
    auto* channelsRow = static_cast<QGridLayout*>(Named(new QGridLayout, "gridLayout_5"));
    auto* channelsL = Make<QLabel>(data, "label");
    channelsL->setText(Tr("Extra Channels"));
    // Left empty here; FillOptionsForm() adds the items.
    auto* channels = Make<QComboBox>(data, "extraChannelsCombo");
    channelsL->setToolTip(Tr(kChannelsTip));
    channels->setToolTip(Tr(kChannelsTip));
    channelsRow->addWidget(channelsL, 0, 0);
    channelsRow->addWidget(channels, 0, 1);
    dataGrid->addLayout(channelsRow, row++, 0, 1, 2);
    for (const DataBox& b : kDataBoxesAfterChannels) {
        auto* box = Make<QCheckBox>(data, b.name);
        box->setText(Tr(b.text));
        dataGrid->addWidget(box, row++, 0, 1, 2);
    }
    main->addWidget(data, 2, 0);

    auto* buttons = Make<QDialogButtonBox>(&dialog, "buttonBox");
    buttons->setOrientation(Qt::Horizontal);
    buttons->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    main->addWidget(buttons, 3, 0);

    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The frame boxes follow the range button. These signals fire only when a button changes
    // state, so the fill step sets the starting state itself.
    QObject::connect(range, &QRadioButton::toggled, rangeStart, &QWidget::setEnabled);
    QObject::connect(range, &QRadioButton::toggled, rangeEnd, &QWidget::setEnabled);
    // Inverted on purpose: checking the single frame mode disables the samples box, and leaving it
    // enables the box again.
    QObject::connect(single, &QRadioButton::toggled, samples, &QWidget::setDisabled);
    // Looks children up by object name, so it has to run after they have been created and named.
    QMetaObject::connectSlotsByName(&dialog);

    const std::vector<const char*>& order = TabOrder();
    // Starts at 1 because each step links an entry to the one before it. It runs last, when every
    // named widget exists.
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(Find<QWidget>(dialog, order[i - 1]), Find<QWidget>(dialog, order[i]));
}

// Needs a dialog that SetupOptionsForm() has built. The record is not const because a non-ASCII
// file name changes its archive type here, before the user has answered.
void FillOptionsForm(QDialog& dialog, ZarnAlembicOptions& o) {
    auto* buttons = Find<QDialogButtonBox>(dialog, "buttonBox");
    buttons->button(QDialogButtonBox::Ok)->setText(QText(kOkText));
    buttons->button(QDialogButtonBox::Cancel)->setText(QText(kCancelText));
    const int nodes = ZarnSDK::Util::NodeSanitizer::GetInstance().GetNodeCount();
    // The chosen text carries a "%1" placeholder that is replaced by the node count.
    Find<QLabel>(dialog, "selectionInfo")
        ->setText(
            QText(o.SelectedOnly ? kSelectedNodesText : kAllNodesText).replace("%1", QString::number(nodes)));
    Find<QCheckBox>(dialog, "hiddenNodes")->setChecked(o.ExportHidden);

    auto* format = Find<QComboBox>(dialog, "format");
    // Replaces the setup texts with the module's own strings. The selection below and
    // ReadOptionsForm() compare against these same strings, so all of them must use the same text
    // constants.
    format->setItemText(0, QText(kOgawaText));
    format->setItemText(1, QText(kHdf5Text));
    // Gives -1 when the text is not found, hence the hdf5 >= 0 tests before the item is used.
    const int hdf5 = format->findText(QText(kHdf5Text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Single items can be disabled only through the standard item model. The cast gives null for
    // another kind of model, and the item then stays selectable.
    auto* model = qobject_cast<QStandardItemModel*>(format->model());
    if (!IsAscii(o.FileName)) {
        // HDF5 archives take ASCII file names only.
        o.ArchiveType = 1;
        // The disabled item keeps the user from switching back to HDF5 in the open dialog.
        if (model && hdf5 >= 0)
            model->item(hdf5)->setEnabled(false);
    } else if (model && hdf5 >= 0) {
        // Undoes the disabling when the same form is filled again with an ASCII name.
        model->item(hdf5)->setEnabled(true);
    }
    // Must follow the file name test, which may just have changed the archive type. A value of 1
    // selects Ogawa and any other value HDF5.
    format->setCurrentIndex(format->findText(QText(o.ArchiveType == 1 ? kOgawaText : kHdf5Text)));

    auto* coord = Find<QComboBox>(dialog, "coordSystem");
    coord->setItemText(0, QText(kYUpText));
    coord->setItemText(1, QText(kZUpText));
    // Here too 1 selects the first item, Y-up, and any other value selects Z-up.
    coord->setCurrentIndex(coord->findText(QText(o.CoordinateSystem == 1 ? kYUpText : kZUpText)));
    Find<QCheckBox>(dialog, "appendShapeSuffix")->setChecked(o.AddShapeSuffix);
    Find<QCheckBox>(dialog, "cleanupMeshes")->setChecked(o.CleanupMeshes);

    // A value outside 0 to 2 checks no button. If the user then picks none, ReadOptionsForm()
    // leaves the time settings of the record as they were.
    if (o.AnimTimeRange == 0)
        Find<QRadioButton>(dialog, "single")->setChecked(true);
    else if (o.AnimTimeRange == 1)
        Find<QRadioButton>(dialog, "activeTimeSegments")->setChecked(true);
    else if (o.AnimTimeRange == 2)
        Find<QRadioButton>(dialog, "range")->setChecked(true);
    // The host's range is in ticks and the labels show frames. At 160 ticks per frame, an end of
    // 16000 ticks is shown as frame 100.
    const int tpf = GetTicksPerFrame();
    const Interval hostRange = GetCOREInterface()->GetAnimRange();
    Find<QLabel>(dialog, "activeStart")->setText(QString::number(hostRange.Start() / tpf));
    Find<QLabel>(dialog, "activeEnd")->setText(QString::number(hostRange.End() / tpf));

    auto* rangeStart = Find<QabcSpinBox>(dialog, "rangeStart");
    auto* rangeEnd = Find<QabcSpinBox>(dialog, "rangeEnd");
    // The limits must be widened before the value is set: a spin box starts with a range of 0 to
    // 99, so a start frame of 150 would be cut to 99 and a negative one raised to 0.
    rangeStart->setRange(INT_MIN, INT_MAX);
    rangeStart->setUpperPartner(rangeEnd);
    rangeStart->setValue(o.AnimStartFrame);
    // Ordering is checked when an edit finishes, not on every keystroke. Otherwise typing 120 as
    // the end of a range starting at 100 would pass through 1 and drag the start down with it.
    QObject::connect(rangeStart, &QSpinBox::editingFinished, rangeStart, &QabcSpinBox::validate_other);
    rangeEnd->setRange(INT_MIN, INT_MAX);
    rangeEnd->setLowerPartner(rangeStart);
    rangeEnd->setValue(o.AnimEndFrame);
    QObject::connect(rangeEnd, &QSpinBox::editingFinished, rangeEnd, &QabcSpinBox::validate_other);
    auto* samples = Find<QSpinBox>(dialog, "samplesPerFrame");
    // Allows from one sample per frame up to one per tick. The limits come first so that the
    // stored value is clamped to them: 0 becomes 1.
    samples->setRange(1, tpf);
    samples->setValue(o.AnimSamplesPerFrame);
    // Set directly because toggled signals cannot be relied on here. With the single mode stored,
    // the range button goes from unchecked to unchecked, emits nothing, and the frame boxes would
    // stay enabled.
    rangeStart->setEnabled(o.AnimTimeRange == 2);
    rangeEnd->setEnabled(o.AnimTimeRange == 2);
    samples->setEnabled(o.AnimTimeRange != 0);

    for (const DataBox& b : kDataBoxesBeforeChannels)
        Find<QCheckBox>(dialog, b.name)->setChecked(o.*b.option);
    auto* channels = Find<QComboBox>(dialog, "extraChannelsCombo");
    // Emptied first so that filling the form a second time does not double the items. The items
    // are added in the order of their stored values 0, 1 and 2, so index and value are the same
    // number.
    channels->clear();
    channels->addItem(QText(kNoChannelsText), 0);
    channels->addItem(QText(kUVChannelsText), 1);
    channels->addItem(QText(kUVWChannelsText), 2);
    // A value no item has shows the default, so that accepting never stores a missing choice.
    channels->setCurrentIndex(o.ExportExtraChannels >= 0 && o.ExportExtraChannels <= 2 ? o.ExportExtraChannels
                                                                                       : 1);
    for (const DataBox& b : kDataBoxesAfterChannels) {
        if (b.option)
            Find<QCheckBox>(dialog, b.name)->setChecked(o.*b.option);
    }
    // Two of these belong to the preset choice, which has a single item, and two are the boxes
    // without an option. Looking them up as QWidget covers the label, the combo box and the check
    // boxes alike.
    for (const char* hidden : {"presetsL", "Presets", "flattenHierachy", "transformCache"})
        Find<QWidget>(dialog, hidden)->hide();
}

// Expects a form that FillOptionsForm() has filled, since the format and coordinate choices are
// recognised by the texts set there.
void ReadOptionsForm(const QDialog& dialog, ZarnAlembicOptions& o) {
    o.ExportHidden = Find<QCheckBox>(dialog, "hiddenNodes")->isChecked();
    // Any text other than the Ogawa one is stored as 0, the HDF5 value.
    o.ArchiveType = Find<QComboBox>(dialog, "format")->currentText() == QText(kOgawaText) ? 1 : 0;
    o.CoordinateSystem = Find<QComboBox>(dialog, "coordSystem")->currentText() == QText(kYUpText) ? 1 : 0;
    o.AddShapeSuffix = Find<QCheckBox>(dialog, "appendShapeSuffix")->isChecked();
    o.CleanupMeshes = Find<QCheckBox>(dialog, "cleanupMeshes")->isChecked();
    // The single frame mode stores only the mode; the frames and sample count in the record keep
    // their earlier values.
    if (Find<QRadioButton>(dialog, "single")->isChecked()) {
        o.AnimTimeRange = 0;
    } else if (Find<QRadioButton>(dialog, "activeTimeSegments")->isChecked()) {
        o.AnimTimeRange = 1;
        // The frame labels of this mode are display only and are not read back; from the form,
        // only the sample count is taken.
        UseAnimationRange();
        o.AnimSamplesPerFrame = Find<QSpinBox>(dialog, "samplesPerFrame")->value();
    } else if (Find<QRadioButton>(dialog, "range")->isChecked()) {
        o.AnimTimeRange = 2;
        // Finds the QabcSpinBox too, because the search accepts derived classes.
        o.AnimStartFrame = Find<QSpinBox>(dialog, "rangeStart")->value();
        o.AnimEndFrame = Find<QSpinBox>(dialog, "rangeEnd")->value();
        o.AnimSamplesPerFrame = Find<QSpinBox>(dialog, "samplesPerFrame")->value();
    }
    for (const DataBox& b : kDataBoxesBeforeChannels)
        o.*b.option = Find<QCheckBox>(dialog, b.name)->isChecked();
    // The index is the stored value itself, as the items were added in that order. It is -1 when
    // nothing is selected, and the record then keeps its value.
    const int channels = Find<QComboBox>(dialog, "extraChannelsCombo")->currentIndex();
    if (channels >= 0)
        o.ExportExtraChannels = channels;
    for (const DataBox& b : kDataBoxesAfterChannels) {
        // Boxes without an option have nowhere to store their state.
        if (b.option)
            o.*b.option = Find<QCheckBox>(dialog, b.name)->isChecked();
    }
}

bool ShowOptionsDialog(ZarnAlembicOptions& options) {
    // The dialog lives on the stack and owns its widgets, so they are all gone when this function
    // returns. The parent is there for modality and placement.
    QDialog dialog(GetCOREInterface()->GetZarnMainWindow(),
                   Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetupOptionsForm(dialog);
    FillOptionsForm(dialog, options);
    // Has to come after the fill step, which hides rows and changes texts. The size fitted here
    // replaces the starting size from the setup, while the minimum width of 300 still holds.
    dialog.adjustSize();
    // Blocks until the user answers. Cancelling or closing the window returns before the widgets
    // are read.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    ReadOptionsForm(dialog, options);
    return true;
}

} // namespace cachewrite
