#pragma once
// The importer dialog: file intake (buttons, drops, script), the rule editors of the "Settings" tab, the
// tree of matched materials with their files, the exception list, the resolution boxes and the delivery
// options. It owns the importer data; its create button builds host materials from the checked tree.

#include "materials/surfaceload/texture_sets.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class QHBoxLayout;
class Mtl;
class MtlBaseLib;
class INodeMtlEditor;

namespace surfaceload {

class surfaceloadDlg : public QDialog {
    Q_OBJECT
public:
    explicit surfaceloadDlg(QWidget* parent = nullptr);
    ~surfaceloadDlg() override;

    void ScanTextureFolder(const QString& folder, bool showProgress);
    void AddTextureFile(const QString& path);
    void PopulateMaterialTree();
    void LoadImporterSettings();
    // False when the file could not be written (the reason goes to the host log).
    bool SaveImporterSettings();
    void UpdateCreateButton();
    void RefreshLibraryList();
    // The materials of the checked tree items, in tree order (Physical or PBR, as chosen), each held by
    // the list until the caller lets it go.
    std::vector<Mtl*> BuildMaterialsFromTree();
    void CreateMaterials();

    // The rules as the editors hold them now.
    ImporterRules CurrentRules() const;
    const TextureSetStore& Store() const { return store_; }
    const QString& CustomLibraryPath() const { return customLibPath_; }
    QString SettingsPath() const { return settingsPath_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private Q_SLOTS:
    void on_mtlLibBrowse_clicked();
    void on_importFolder_clicked();
    void on_importFiles_clicked();
    void on_treeWidget_itemSelectionChanged();
    void on_treeWidget_itemClicked(QTreeWidgetItem* item, int column);
    void on_treeWidget_itemExpanded(QTreeWidgetItem* item);
    void on_treeWidget_itemCollapsed(QTreeWidgetItem* item);
    void on_createMaterials_clicked();
    void on_clearList_clicked();
    void on_checkAll_clicked();
    void on_checkNone_clicked();
    void on_populateMEdit_stateChanged(int state);
    void on_makeMtlLib_stateChanged(int state);
    void on_assignToSelection_stateChanged(int state);
    void on_expandAll_stateChanged(int state);
    void on_mtlLibs_currentIndexChanged(int idx);
    void on_mtlLibs_editTextChanged(const QString& text);
    void on_deleteSelected_clicked();
    void on_toggleSelected_clicked();
    void on_tabWidget_currentChanged(int index);
    void on_makeMtlLib_toggled(bool state);
    void on_search_textEdited(const QString& text);
    void OnResolutionToggled();

private:
    void BuildForm();
    QPlainTextEdit* RuleEditor(const char* name, const QString& text, const QString& tip);
    QPlainTextEdit* ListEditor(const QString& key) const;
    void KeepOneDelivery(QCheckBox* fallback);
    void ShowProgress(int maximum);
    void HideProgress();
    // The material items (those with children), in tree order.
    std::vector<QTreeWidgetItem*> MaterialItems() const;
    void Log(const QString& message) const;
    // The library of the custom path, opened or made; null (the user told) when its file is damaged.
    MtlBaseLib* OpenCustomLibrary(INodeMtlEditor& editor);

    TextureSetStore store_;
    bool populating_ = false;
    QString customLibPath_;
    QString settingsPath_;

    QTabWidget* tabWidget_ = nullptr;
    QPushButton* createMaterials_ = nullptr;
    QCheckBox* populateMEdit_ = nullptr;
    QCheckBox* assignToSelection_ = nullptr;
    QComboBox* materialMode_ = nullptr;
    QCheckBox* makeMtlLib_ = nullptr;
    QComboBox* mtlLibs_ = nullptr;
    QToolButton* mtlLibBrowse_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QWidget* resolutions_ = nullptr;
    QHBoxLayout* resolutionLayout_ = nullptr;
    QTreeWidget* treeWidget_ = nullptr;
    QCheckBox* expandAll_ = nullptr;
    QCheckBox* includeSubfolders_ = nullptr;
    QLineEdit* search_ = nullptr;
    QWidget* exceptionGroup_ = nullptr;
    QTreeWidget* unknownTable_ = nullptr;
    QPlainTextEdit* extList_ = nullptr;
    QPlainTextEdit* suffixList_ = nullptr;
    QPlainTextEdit* resList_ = nullptr;
    // Rule editors by slot (Ignored to Displacement); Unknown's is null.
    std::vector<QPlainTextEdit*> slotLists_;
};

} // namespace surfaceload
