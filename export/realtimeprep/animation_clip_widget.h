#pragma once
// The table of animation clips in the export dialog's Animation rollup: a row per clip of the current
// preset (delete, name, start, end, range, play/stop, enabled) and a last row that adds a clip. Edits
// write through to the clip list at once; additions and deletions rebuild the rows. It plays single
// clips through the preset controller and forgets a running clip when the host leaves for its
// animation-playback command mode.
//
// (Host headers stay out of this header: moc reads it.)

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class AnimationClipInfoStruct;
class GameExportController;
class ManipCommandModeChangedCallback;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class WStr;

// One row's widgets, owned by the scroll area's contents.
struct ClipRowWidgets {
    QPushButton* deleteClipUI = nullptr;
    QLineEdit* clipNameUI = nullptr;
    QLineEdit* clipStartUI = nullptr;
    QLineEdit* clipEndUI = nullptr;
    QPushButton* rangeUI = nullptr;
    QPushButton* playUI = nullptr;
    QCheckBox* selectedClipUI = nullptr;
};

class AnimationClipWidget : public QWidget {
    Q_OBJECT
public:
    explicit AnimationClipWidget(QWidget* parent = nullptr);
    ~AnimationClipWidget() override;

    // The rows anew from the current preset's clip list; the playing clip is kept.
    void rebuildClipRows();
    // The clip's name, or empty text for an index outside the list (or no list).
    static WStr ClipNameAt(const AnimationClipInfoStruct* clips, int i);

    const std::vector<ClipRowWidgets>& clipRows() const { return clipRows_; }
    int playingClip() const { return playingClip_; }
    QCheckBox* selectAllBox() const { return selectAllUi_; }
    QScrollArea* scrollArea() const { return clipScrollArea_; }

public Q_SLOTS:
    void onEditClipName();
    void onEditClipStart();
    void onEditClipEnd();
    void onAddClip();
    void onDeleteClip();
    void onRange();
    void onPlay();
    void onSelected();
    void onSelectAll(int state);

private:
    friend class ManipCommandModeChangedCallback;

    void buildClipUi();
    // The current preset's clip list, or null.
    AnimationClipInfoStruct* clips() const;
    // The row whose widget in `field` sent the signal, or -1.
    template <typename W>
    int senderRow(W* ClipRowWidgets::*field) const;
    void editFrame(QLineEdit* ClipRowWidgets::*field, bool start);
    void showIcon(int row, const QIcon& icon);
    // Row i plays in place of the clip playing now.
    void playInstead(int i);
    void forgetPlayingClip();

    QIcon playIcon_;
    QIcon stopIcon_;
    QCheckBox* selectAllUi_ = nullptr;
    std::vector<ClipRowWidgets> clipRows_;
    GameExportController* controller_;
    QScrollArea* clipScrollArea_ = nullptr;
    QWidget* scrollAreaWidgetContents_ = nullptr;
    // Rows replaced by a rebuild, waiting for their deletion outside the widget.
    std::vector<QPointer<QWidget>> retiredRows_;
    int playingClip_ = -1;
    std::unique_ptr<ManipCommandModeChangedCallback> modeCallback_;
};
