#pragma once
// The host's browser of materials and maps, and the material editor's parameter panel.
//
// The browser is a dialog, "materialBrowser", whose combo box "classes" lists the classes offered (by
// their names) and whose buttons are "ok" and "cancel"; answered headless as every dialog is
// (`--answer 'materialBrowser: set classes Bitmap; click ok'`), cancelled when nothing answers it.

#include "platform/ZarnQtBridge/ZarnQtBridge_export.h"
#include "platform/zkernel/mtl.h"
#include "platform/zkernel/mtlparams.h"
#include "platform/zkernel/utility.h"

#include <QWidget>

class QVBoxLayout;

namespace ZarnSDK {

// Browse flags: what the browser offers.
inline constexpr DWORD BROWSE_MATSONLY = 0x1;
inline constexpr DWORD BROWSE_MAPSONLY = 0x2;
inline constexpr DWORD BROWSE_INCNONE = 0x4;
inline constexpr DWORD BROWSE_INSTANCEONLY = 0x8;

// A new object of the chosen class (`newMat` set), or null; `cancel` says whether the person cancelled.
ZARNQTBRIDGE_EXPORT MtlBase* DoMaterialBrowseDlg(QWidget* parent, DWORD flags, BOOL& newMat, BOOL& cancel);

// The material editor's parameter panel: the rollups of the material or map being edited, one below the
// other. Its window (EditorWindow) is the one a parameter dialog sends its requests to: message 0x4401
// (slot, material) opens that sub-material in the panel once the message is answered.
class ZARNQTBRIDGE_EXPORT MtlParamsPanel : public QWidget, public IMtlParams {
    Q_OBJECT
public:
    explicit MtlParamsPanel(QWidget* parent = nullptr);
    ~MtlParamsPanel() override;
    // Shows the object's parameter dialog (null: none).
    void Edit(MtlBase* mtl);
    MtlBase* Edited() const;
    int NumRollups() const { return static_cast<int>(rollups_.size()); }
    QWidget* Rollup(int i) const;

    TimeValue GetTime() override;
    void AddQtRollup(ReferenceMaker* owner, IParamBlock2* block, QWidget* widget, const WStr& title, int flags,
                     int category) override;
    void DeleteRollups() override;
    // Dialog pages (headless windows) beside the Qt rollups; each belongs to the map that made it.
    // A page shows once added: it is painted.
    HWND AddRollupPage(HINSTANCE module, LPCWSTR dialog, DLGPROC proc, LPCWSTR title, LPARAM param, DWORD flags,
                       int category) override;
    void DeleteRollupPage(HWND page) override { pages_.Delete(page); }
    RollupPanel& Pages() { return pages_; }
    void MtlChanged() override { ++changes_; }
    int Changes() const { return changes_; }
    HWND EditorWindow() const { return window_; }

private:
    QVBoxLayout* layout_;
    ParamDlg* dlg_ = nullptr;
    RefWatch<ReferenceTarget> edited_;
    std::vector<QWidget*> rollups_;
    RollupPanel pages_;
    HWND window_ = nullptr;
    int changes_ = 0;
};

} // namespace ZarnSDK
