/*
 * Lets a person choose a material or map class and creates an object of it, and shows the
 * parameter dialog of the object being edited. The panel holds at most one such dialog: Edit()
 * removes the old one and its rollups, then asks the new object for its own, handing over the
 * panel for it to fill. Requests to open a sub-material arrive at a native window and are passed
 * on through Qt's event queue, so that the asking dialog is not destroyed while still running.
 */
#include "platform/ZarnQtBridge/material_browser.h"

#include "platform/ZarnQtBridge/paramblock_widget.h"
#include "platform/win/services/window_geometry.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/core.h"

#include <QComboBox>
#include <QMetaObject>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ZarnSDK {

MtlBase* DoMaterialBrowseDlg(QWidget* parent, DWORD flags, BOOL& newMat, BOOL& cancel) {
    // Set to the cancelled state first, so the early return below needs no further assignment.
    newMat = FALSE;
    cancel = TRUE;
    std::vector<ClassDesc*> offered;
    for (SClass_ID sclass : {MATERIAL_CLASS_ID, TEXMAP_CLASS_ID}) {
        if ((sclass == MATERIAL_CLASS_ID && (flags & BROWSE_MAPSONLY)) ||
            (sclass == TEXMAP_CLASS_ID && (flags & BROWSE_MATSONLY)))
            continue;
        for (ClassDesc* cd : ClassDirectory::Get().ClassesOf(sclass))
            if (cd->IsPublic())
                offered.push_back(cd);
    }
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("materialBrowser"));
    dialog.setWindowTitle(QStringLiteral("Material/Map Browser"));
    auto* classes = new QComboBox(&dialog);
    classes->setObjectName(QStringLiteral("classes"));
    for (ClassDesc* cd : offered)
        classes->addItem(QString::fromStdU16String(cd->ClassName()));
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("ok"));
    auto* no = new QPushButton(QStringLiteral("Cancel"), &dialog);
    no->setObjectName(QStringLiteral("cancel"));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(no, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(classes);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(no);
    layout->addLayout(buttons);
    if (dialog.exec() != QDialog::Accepted || classes->currentIndex() < 0 || offered.empty())
        return nullptr;
    // The combo box was filled from the same list in the same order, so its index serves for both.
    // Sorting the combo would break this.
    ClassDesc* chosen = offered[static_cast<size_t>(classes->currentIndex())];
    void* made = chosen->Create(FALSE);
    MtlBase* mtl = nullptr;
    // Create() hands back a bare pointer, so it must be cast to the class it was made as before it
    // converts to MtlBase; the superclass ID tells which.
    if (made && chosen->SuperClassID() == MATERIAL_CLASS_ID)
        mtl = static_cast<Mtl*>(made);
    else if (made)
        mtl = static_cast<Texmap*>(made);
    // From here the choice counts as made: if Create() gave null, the result is null with both
    // cancel and newMat FALSE.
    cancel = FALSE;
    newMat = mtl != nullptr;
    return mtl;
}

namespace {

constexpr UINT kOpenSubMaterial = 0x4401;

// The panel's window: it opens a sub-material asked for, after the dialog that asked has returned (the
// dialog goes when another object is edited).
LRESULT EditorWindowProc(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
    auto* panel = reinterpret_cast<MtlParamsPanel*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    auto* sub = reinterpret_cast<MtlBase*>(lParam);
    if (msg != kOpenSubMaterial || !panel || !sub)
        return 0;
    // The queued call carries this holder, which keeps the sub-material referenced until the panel
    // opens it. With the panel as context object, Qt drops the call if the panel is destroyed
    // first.
    RefHolder<MtlBase> held(sub);
    QMetaObject::invokeMethod(
        panel, [panel, held] { panel->Edit(held.get()); }, Qt::QueuedConnection);
    return 1;
}

} // namespace

MtlParamsPanel::MtlParamsPanel(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("mtlParams"));
    window_ = CreateWindowExW(0, WC_DIALOG, u"Material Editor", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // The panel pointer goes in before the procedure that reads it.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditorWindowProc));
}

MtlParamsPanel::~MtlParamsPanel() {
    // The parameter dialog was given this window, so it goes before the window does.
    Edit(nullptr);
    DestroyWindow(window_);
}

// The order matters: the old dialog goes while its rollups still exist, then the rollups, then the
// object is exchanged. CreateParamDlg() comes last because it may add rollups at once, which a
// later DeleteRollups() would remove.
void MtlParamsPanel::Edit(MtlBase* mtl) {
    if (dlg_) {
        dlg_->DeleteThis();
        dlg_ = nullptr;
    }
    DeleteRollups();
    edited_.Reset(mtl);
    if (mtl)
        dlg_ = mtl->CreateParamDlg(window_, this);
}

MtlBase* MtlParamsPanel::Edited() const {
    return static_cast<MtlBase*>(static_cast<ReferenceTarget*>(edited_.get()));
}

QWidget* MtlParamsPanel::Rollup(int i) const {
    return i >= 0 && i < NumRollups() ? rollups_[static_cast<size_t>(i)] : nullptr;
}

TimeValue MtlParamsPanel::GetTime() {
    Interface* core = GetCOREInterface();
    return core ? core->GetTime() : 0;
}

void MtlParamsPanel::AddQtRollup(ReferenceMaker* owner, IParamBlock2* block, QWidget* widget, const WStr& title,
                                 int, int) {
    if (!widget)
        return;
    widget->setParent(this);
    widget->setWindowTitle(QString::fromStdU16String(title.str()));
    layout_->addWidget(widget);
    rollups_.push_back(widget);
    // The block is set before UpdateUI(), so the first refresh already has values to read. Other
    // widgets are only placed in the layout.
    if (auto* bound = qobject_cast<QZarnParamBlockWidget*>(widget)) {
        bound->SetParamBlock(owner, block);
        bound->UpdateUI(GetTime());
    }
}

HWND MtlParamsPanel::AddRollupPage(HINSTANCE module, LPCWSTR dialog, DLGPROC proc, LPCWSTR title, LPARAM param,
                                   DWORD flags, int category) {
    HWND page = pages_.Add(module, dialog, proc, title, param, flags, category);
    if (page) {
        // UpdateWindow() paints only what is marked invalid, so the whole page is marked first.
        InvalidateRect(page, nullptr, TRUE);
        UpdateWindow(page);
    }
    return page;
}

void MtlParamsPanel::DeleteRollups() {
    // Deleting a widget also takes it out of the layout and the panel's children. The list is
    // cleared afterwards so that Rollup() cannot hand out a dead pointer. Dialog pages are not
    // touched.
    for (QWidget* w : rollups_)
        delete w;
    rollups_.clear();
}

} // namespace ZarnSDK
