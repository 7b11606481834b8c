#pragma once
// The real-time export dialog: one non-modal dialog per process, in which the user picks the format
// (KVX or glTF), edits that format's preset, chooses what to export and where, and exports. Every
// control writes its value into the current preset as it changes; the preset reaches its file when an
// export starts. The controller holds one preset per format: 1 for glTF, 2 for KVX.
//
// (Host headers stay out of this header: moc reads it.)

#include <QDialog>
#include <vector>

class AnimationClipWidget;
class GameExportController;
class GameExportPreset;
class INode;
struct NotifyInfo;
template <typename T>
class Tab;
using INodeTab = Tab<INode*>;
class WStr;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class RealtimePrepComboBox;

namespace ZarnSDK {
class QzarnRollup;
class QzarnRollupContainer;
} // namespace ZarnSDK

// The dialog's controls, owned by Qt through their parents.
struct RealtimePrepControls {
    // Top row.
    QComboBox* fileFormatUI = nullptr;
    QComboBox* exportTypeCombo = nullptr;
    RealtimePrepComboBox* exportSetNameCombo = nullptr;
    // Rollups, top to bottom as shown: output, geometry, misc, animation, shell materials.
    ZarnSDK::QzarnRollupContainer* rollupContainer = nullptr;
    ZarnSDK::QzarnRollup* geometryRollup = nullptr;
    ZarnSDK::QzarnRollup* miscRollup = nullptr;
    ZarnSDK::QzarnRollup* outputRollup = nullptr;
    ZarnSDK::QzarnRollup* animationRollup = nullptr;
    ZarnSDK::QzarnRollup* shellMaterialRollup = nullptr;
    // Geometry.
    QCheckBox* mSmoothingGroupsUI = nullptr;
    QCheckBox* mSmoothMeshUI = nullptr;
    QCheckBox* mSplitvertextNormalUI = nullptr;
    QCheckBox* mTriangulateUI = nullptr;
    QCheckBox* mTangentsbinormalsUI = nullptr;
    QCheckBox* mSkinningUi = nullptr;
    QCheckBox* mBlendshapesUI = nullptr;
    // Misc.
    QCheckBox* camerasUI = nullptr;
    QCheckBox* mLightsUI = nullptr;
    QComboBox* upaxisUI = nullptr;
    QLabel* advancedSettingsLabel = nullptr;
    // Animation.
    QCheckBox* mAnimationUi = nullptr;
    QCheckBox* useAnimationClipsUI = nullptr;
    AnimationClipWidget* clipWidget = nullptr;
    QWidget* clipGroup = nullptr;
    QCheckBox* bakeAnimationUI = nullptr;
    QRadioButton* singleClipFileUI = nullptr;    // one KVX file per clip (MultiKvxFiles 1)
    QRadioButton* multipleClipFilesUI = nullptr; // one file holding all clips (MultiKvxFiles 0)
    // Output.
    QLineEdit* fileNameUI = nullptr;
    QLineEdit* folderPathUI = nullptr;
    QToolButton* browseFolderUI = nullptr;
    QCheckBox* embedTexturesUI = nullptr;
    QCheckBox* openInViewerUI = nullptr;
    QLabel* viewerLabel = nullptr;
    QComboBox* viewerUI = nullptr;
    // Shell materials.
    QComboBox* shellMaterialUI = nullptr; // "ShellMaterialUseBakedMtlComboBox"
    // Bottom row.
    QPushButton* helpButton = nullptr;
    QPushButton* exportUI = nullptr;
};

class RealtimePrepDialog : public QDialog {
    Q_OBJECT
public:
    explicit RealtimePrepDialog(QWidget* parent = nullptr);
    ~RealtimePrepDialog() override;

    // Opens the dialog (made, attached to the host and shown on first use) or refreshes and raises it.
    static RealtimePrepDialog* OpenDialog();
    // Hides the dialog when it exists; also the callback of host notifications 6 and 8.
    static void HideDialog();
    static void HideDialog(void* param, NotifyInfo* info);
    static bool IsShown();
    // Switches the format selector when the dialog exists (the switch runs through its signal).
    static void SetFileFormat(int index);
    // The dialog of the process, or null.
    static RealtimePrepDialog* Instance();
    // Deletes the dialog and its notifier when the module unloads, and with them every callback they
    // registered with the host.
    static void DestroyDialog();

    const RealtimePrepControls& controls() const { return ui_; }

    // The scene finder (find_geometry.h).
    class FindGeometryTreeEnumProc;

    // Viewer items by format: the KVX viewer for KVX, the web viewers otherwise.
    void UpdateViewerItems(bool kvx);
    // Finds the KVX viewer (stored location, uninstall entries, or the user) and starts it on the file.
    void LaunchKvxViewer(WStr exportedPath);
    // The viewer program named by the uninstall entries, or empty.
    WStr FindKvxViewer();

    bool ExportKvxRun(GameExportPreset& preset);
    bool ExportGltfRun(GameExportPreset& preset);

    // The export button's state and tooltip for the format, the export type and the selection.
    void UpdateExportButton();
    // Selects the nodes of the preset's object set (export type 2); false when there is none.
    bool SelectObjectSetNodes();

public Q_SLOTS:
    void onHelp();
    void onExport();
    void selectPath();
    void getStatusfromUI();
    void onAdvanceSetting();
    void onSaveMultipleClipFiles();
    void onSaveSingleClipFile();
    void onResetWidget();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Bind { CheckState, Checked, Index, BakedIndex, Text };
    struct Binding {
        QWidget* control;
        int key;
        Bind kind;
        bool loaded; // set from the preset by onResetWidget
    };

    // The widget tree.
    void buildCentralLayout();
    QWidget* buildTopRow();
    void buildRollups();
    QWidget* buildGeoSection(QWidget* parent);
    QWidget* buildMiscSection(QWidget* parent);
    QWidget* buildCoordinateSection(QWidget* parent);
    QWidget* buildAnimationSection(QWidget* parent);
    QWidget* buildClipGroup(QWidget* parent);
    QWidget* buildOutputPathRow(QWidget* parent);
    QWidget* buildOutputSection(QWidget* parent);
    QWidget* buildShellMaterialSection(QWidget* parent);
    void bindControls();

    GameExportPreset* currentPreset() const;
    const Binding* bindingOf(const QObject* control) const;
    void store(const QObject* control);
    void load(const QWidget* control);

    void OnFileFormatChanged(int index);
    void EnableGeometryOptions(bool enable);
    void FixFileNameExtension();
    void onAnimationChanged(int state);
    void onUseAnimationClipsChanged(int state, QWidget* clipGroup);
    void SetClipFileMode(int mode);
    void onOpenInViewerChanged(int state);
    void onExportTypeChanged(int index);
    static void SelectionChangedProc(void* param, NotifyInfo* info);

    // The host selection before a run, and selected again after it.
    static void saveSelection(INodeTab& saved);
    static void restoreSelection(INodeTab& saved);

    GameExportController* controller_;
    RealtimePrepControls ui_;
    std::vector<Binding> bindings_;
};
