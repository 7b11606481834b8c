// The dialog's material building and delivery: selection, teapot placeholders, material editor and
// material library, as one undo step.

#include "materials/surfaceload/material_builder.h"
#include "materials/surfaceload/surfaceload_dlg.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/bailout.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hold.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/mtleditor.h"
#include "platform/zkernel/node_monitor.h"
#include "platform/zkernel/object.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressBar>
#include <QTreeWidget>

namespace surfaceload {

namespace {

// Used with GEOMOBJECT_CLASS_ID, which is why the instance may be cast to Object.
constexpr Class_ID kTeapotClass(0xacad13d3, 0xacad26d9);

// Only a pointer is passed on, so the length comes from the terminating zero that QString::utf16()
// supplies.
WStr W(const QString& s) {
    return WStr(reinterpret_cast<const MCHAR*>(s.utf16()));
}

QString Q(const WStr& s) {
    return QString::fromUtf16(s.data());
}

// Each message box in these functions is shown only when this is false. Without a core interface
// it answers false, so the boxes do appear.
bool Quiet() {
    return GetCOREInterface() && GetCOREInterface()->GetQuietMode(TRUE);
}

// The materials of one run, held until the run ends.
using Holders = std::vector<RefHolder<Mtl>>;

} // namespace

// Returns bare pointers in tree order; the caller has to take references. An unchecked item, or
// one without a usable map, yields nothing, so the result can be shorter than the tree.
std::vector<Mtl*> surfaceloadDlg::BuildMaterialsFromTree() {
    const int kind = materialMode_->currentIndex();
    // Any mode other than Physical uses the PBR parameter names.
    const bool pbr = kind != kPhysicalMaterial;
    ShowProgress(treeWidget_->topLevelItemCount());
    const ZarnSDK::Util::BailOutManager bailOut;
    std::vector<Mtl*> made;
    IParamBlock2* block = nullptr;
    // Each tree item is one material, even when two neighbours carry the same name.
    for (int i = 0; i < treeWidget_->topLevelItemCount(); ++i) {
        // Bailing out ends the loop but keeps what was made so far, and CreateMaterials still
        // delivers it.
        if (bailOut.ShouldBail())
            break;
        progressBar_->setValue(i);
        QTreeWidgetItem* item = treeWidget_->topLevelItem(i);
        // A partly checked item is built too, by the same test UpdateCreateButton counts with.
        if (item->checkState(0) == Qt::Unchecked)
            continue;
        block = nullptr;
        bool created = false;
        for (int c = 0; c < item->childCount(); ++c) {
            const QString file = item->child(c)->text(0);
            progressBar_->setFormat(file);
            // The tree row is the data source here: column 0 holds the path and column 1 the label
            // PopulateMaterialTree wrote with SlotLabel, now turned back into a slot.
            const MapSlot slot = SlotOfLabel(item->child(c)->text(1));
            // Values below Basecolor stand for no map. Skipping them before the creation step
            // means an item with only such files makes no empty material.
            if (slot < Basecolor)
                continue;
            // The flag records the attempt, not its success. If the host returns null, later files
            // of the item do not try again, and the null block makes them skip the wiring.
            if (!created) {
                created = true;
                if (Mtl* mtl = CreateImporterMaterial(kind, item->text(0), block))
                    made.push_back(mtl);
            }
            if (block)
                AssignMapToMaterial(block, pbr, file, slot);
        }
    }
    // The loop put file names into the bar's format, so the percentage text is restored for the
    // next user of the bar.
    progressBar_->setFormat(QStringLiteral("%p%"));
    HideProgress();
    return made;
}

// Builds the materials, then hands the same list to up to three receivers in turn: scene nodes,
// material editor, library. The receivers are independent, so declining one question does not stop
// the next.
void surfaceloadDlg::CreateMaterials() {
    Interface* ip = GetCOREInterface();
    // Read once, so that Begin here and Accept at the end are either both called or both left out.
    const bool replaying = theHold.RestoreOrRedoing();
    if (!replaying)
        theHold.Begin();
    SaveImporterSettings();
    // These references keep the materials alive while no node, editor slot or library refers to
    // them yet.
    Holders holders;
    for (Mtl* m : BuildMaterialsFromTree())
        holders.emplace_back(m);
    const int m = static_cast<int>(holders.size());
    ShowProgress(m);
    INodeMtlEditor* editor = INodeMtlEditor::GetInstance();
    // With no materials or no core interface the deliveries are skipped, but the cleanup and the
    // closing of the hold below still run.
    if (m > 0 && ip) {
        if (assignToSelection_->isChecked()) {
            const int n = ip->GetSelNodeCount();
            bool placeholders = false;
            // With 2 selected nodes and 5 materials the question is asked. In quiet mode it is
            // not, and no placeholders are made.
            if (n < m && !Quiet())
                placeholders = QMessageBox::warning(
                                   this, tr("PBR Importer"),
                                   tr("More materials imported than selected objects. Create teapot "
                                      "placeholders?"),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
            ShowProgress(n);
            // The selection is copied before the first SetMtl, so the indices below do not depend
            // on the live selection.
            std::vector<INode*> selected;
            for (int i = 0; i < n; ++i)
                selected.push_back(ip->GetSelNode(i));
            for (int i = 0; i < n; ++i) {
                if (!selected[static_cast<size_t>(i)])
                    continue;
                progressBar_->setValue(i + 1);
                // Materials repeat when there are more nodes: 5 nodes and 2 materials give 0, 1,
                // 0, 1, 0. The modulo relies on m > 0, tested above.
                Mtl* mtl = holders[static_cast<size_t>(i % m)].get();
                selected[static_cast<size_t>(i)]->SetMtl(mtl);
                progressBar_->setFormat(Q(mtl->GetName()));
            }
            if (placeholders) {
                auto* teapot = static_cast<Object*>(CreateInstance(GEOMOBJECT_CLASS_ID, kTeapotClass));
                if (teapot) {
                    // One object is shared by all placeholder nodes; this reference holds it while
                    // its radius is set and the nodes are created.
                    RefHolder<Object> keep(teapot);
                    if (IParamBlock2* pb = teapot->GetParamBlock(0)) {
                        // NameToIndex gives a position, while SetValue wants the parameter's ID,
                        // hence the conversion. A negative index means there is no such parameter,
                        // and the radius stays at its default.
                        const int r = pb->GetDesc()->NameToIndex(u"radius");
                        if (r >= 0)
                            pb->SetValue(pb->GetDesc()->IndextoID(r), 0, 20.0f);
                    }
                    // The first n materials are the selection's share. With n = 2 and m = 5,
                    // materials 2, 3 and 4 get teapots at y = 100, 150 and 200.
                    for (int i = n; i < m; ++i) {
                        Mtl* mtl = holders[static_cast<size_t>(i)].get();
                        INode* node = ip->CreateObjectNode(teapot);
                        node->SetName(W(QStringLiteral("Teapot_PBR_") + Q(mtl->GetName())).data());
                        node->Move(0, Matrix3::Identity, Point3(0.0f, 50.0f * static_cast<float>(i), 0.0f));
                        node->SetMtl(mtl);
                    }
                }
            }
        }
        ShowProgress(m);
        if (populateMEdit_->isChecked() && editor) {
            if (editor->GetMtlEditMode() == MTL_EDIT_MODE_COMPACT) {
                // Stays m when all fit. Otherwise it becomes the slot limit, or 0 if the user says
                // No, which leaves the editor untouched while the library step still runs.
                int count = m;
                if (m > NUM_MEDIT_SLOTS) {
                    if (Quiet())
                        count = NUM_MEDIT_SLOTS;
                    else
                        count = QMessageBox::warning(
                                    this, tr("PBR Importer"),
                                    tr("More than 24 materials created. Only the first 24 populate "
                                       "the Compact Material Editor. Ok?"),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes
                                    ? NUM_MEDIT_SLOTS
                                    : 0;
                }
                for (int i = 0; i < count; ++i) {
                    progressBar_->setValue(i + 1);
                    // Material i goes to slot i, so each run starts again at slot 0.
                    editor->PutMtlToMtlEditor(holders[static_cast<size_t>(i)].get(), i);
                }
            } else {
                editor->OpenMtlDlg();
                // Looked up by name first, so a later run adds to the existing view instead of
                // making a second one.
                int view = editor->GetViewByName(u"PBR Import");
                if (view < 0)
                    view = editor->CreateView(u"PBR Import");
                if (MtlEditView* v = editor->GetView(view)) {
                    for (int i = 0; i < m; ++i) {
                        progressBar_->setValue(i + 1);
                        // Nodes are all created at the same point; LayoutNodes after the loop
                        // spreads them out.
                        v->CreateMaterialNode(holders[static_cast<size_t>(i)].get(), IPoint2(0, 0));
                    }
                    v->LayoutNodes();
                    editor->SetActiveView(view);
                }
            }
        }
        if (makeMtlLib_->isChecked() && editor) {
            MtlBaseLib* lib = nullptr;
            // A custom path takes precedence over the name in the combo box; picking a list entry
            // clears the path.
            if (!customLibPath_.isEmpty()) {
                lib = OpenCustomLibrary(*editor);
            } else {
                // The library chosen by name: the last open library of that name.
                std::vector<MtlBaseLib*> libs;
                std::vector<WStr> names;
                editor->GetMtlLibraries(libs, names);
                for (size_t i = 0; i < libs.size(); ++i) {
                    if (names[i] == W(mtlLibs_->currentText()))
                        lib = libs[i];
                }
            }
            if (lib) {
                for (int i = 0; i < m; ++i) {
                    progressBar_->setValue(i + 1);
                    lib->Add(holders[static_cast<size_t>(i)].get());
                }
                // Only a library given by path is written to disk here. One chosen by name just
                // receives the materials.
                if (!customLibPath_.isEmpty() && !editor->SaveMtlLib(lib, W(customLibPath_)) && !Quiet())
                    QMessageBox::warning(
                        this, tr("PBR Importer"),
                        tr("The material library %1 could not be saved.").arg(customLibPath_));
                editor->UpdateMtlLibs();
            }
        }
    }
    progressBar_->setFormat(QStringLiteral("%p%"));
    HideProgress();
    treeWidget_->clearSelection();
    // Our references are dropped while the hold is still open; from here on the materials live
    // through whatever took them.
    holders.clear();
    if (ip)
        ip->RedrawViews(ip->GetTime(), REDRAW_NORMAL);
    UpdateCreateButton();
    // The function has no early return, so an opened hold is closed here whatever was delivered.
    if (!replaying)
        theHold.Accept(W(tr("Import PBR Materials")).data());
}

// Refills the combo box from the open libraries without losing the custom path. The flag silences
// the two mtlLibs handlers, which would otherwise overwrite or clear customLibPath_ during clear()
// and addItem().
void surfaceloadDlg::RefreshLibraryList() {
    // PopulateMaterialTree calls this with the flag already set, so the former value is restored
    // rather than false.
    const bool was = populating_;
    populating_ = true;
    mtlLibs_->clear();
    if (INodeMtlEditor* editor = INodeMtlEditor::GetInstance()) {
        std::vector<MtlBaseLib*> libs;
        std::vector<WStr> names;
        editor->GetMtlLibraries(libs, names);
        for (const WStr& name : names)
            mtlLibs_->addItem(Q(name));
    }
    // Adding items makes the combo box show a library name, so the path is put back last.
    if (!customLibPath_.isEmpty())
        mtlLibs_->setEditText(customLibPath_);
    populating_ = was;
}

// A save dialog is used, so a file that does not exist yet can be named.
void surfaceloadDlg::on_mtlLibBrowse_clicked() {
    const QString file = QFileDialog::getSaveFileName(this, tr("Select Material Library to Save To"),
                                                      QString(), tr("Zarn Material Libraries (*.zmt)"));
    if (file.isEmpty())
        return;
    // Set before the call below, because OpenCustomLibrary reads the member.
    customLibPath_ = file;
    if (INodeMtlEditor* editor = INodeMtlEditor::GetInstance())
        OpenCustomLibrary(*editor);
    RefreshLibraryList();
}

// Loads by full path and registers the bare file name, for example "wood.zmt" for "/lib/wood.zmt".
// Returns null on failure, after a warning unless in quiet mode, so callers that use the result
// must test it.
MtlBaseLib* surfaceloadDlg::OpenCustomLibrary(INodeMtlEditor& editor) {
    MtlBaseLib* lib = editor.LoadMtlLib(W(customLibPath_), W(QFileInfo(customLibPath_).fileName()));
    // The editor logged why; the file is left as it is.
    if (!lib && !Quiet())
        QMessageBox::warning(this, tr("PBR Importer"),
                             tr("The material library %1 could not be opened.").arg(customLibPath_));
    return lib;
}

// A pick from the list switches from path to name. Index -1 means no entry is current and leaves
// the path alone.
void surfaceloadDlg::on_mtlLibs_currentIndexChanged(int idx) {
    if (!populating_ && idx >= 0)
        customLibPath_.clear();
}

// Typed text is taken as a library path.
void surfaceloadDlg::on_mtlLibs_editTextChanged(const QString& text) {
    if (!populating_)
        customLibPath_ = text;
}

} // namespace surfaceload
