#pragma once
// What the dialog tests run in: an offscreen application with the host's Qt side answering dialogs,
// the utility's host records (realtimeprep_host.h), the controller's two format presets back at their
// defaults, and no dialog left from another test.

#include "export/realtimeprep/animation_clip_widget.h"
#include "export/realtimeprep/game_export_controller.h"
#include "export/realtimeprep/realtimeprep_dialog.h"
#include "export/realtimeprep/tests/realtimeprep_host.h"
#include "platform/ZarnQtBridge/qthost.h"
#include "platform/ZarnQtBridge/tests/qt_test_app.h"
#include "platform/ZarnQtBridge/zarnqtbridge.h"
#include "platform/zarnhost/sceneloader.h"
#include "platform/zkernel/object.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <vector>

namespace realtimeprep_test {

// A geometric object of a class that exports nothing.
class Placeholder : public GeomObject {
public:
    Class_ID ClassID() override { return Class_ID(0x1020, 0); }
};

class DialogTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        zarnqt_test::EnsureHost();
        ZarnSDK::SetUIScaleFactor(1.0f);
        // The presets the dialog imports once per process, back at their defaults.
        GameExportController* controller = GameExportController::GetInstance();
        for (int i = 0; i < controller->GetPresetCount(); ++i) {
            GameExportPreset* preset = controller->GetPreset(i);
            GameExportPreset fresh(preset->GetString(GameExportKey::PresetName).data());
            preset->CopyFrom(fresh);
        }
        controller->SetCurrentPresetIndex(0);
        ClearRecords();
    }
    void TearDown() override {
        RealtimePrepDialog::DestroyDialog();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ZarnSDK::SetUIScaleFactor(1.0f);
        HostTest::TearDown();
    }

    // The scene of the description text, built in the host.
    void LoadScene(const std::string& description) {
        WriteText(root / "scene.json", description);
        std::string error;
        ASSERT_TRUE(zarnhost::LoadScene(root / "scene.json", error)) << error;
    }
    static RealtimePrepDialog& Open() {
        RealtimePrepDialog* dialog = RealtimePrepDialog::OpenDialog();
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }
    static const RealtimePrepControls& Ui() { return RealtimePrepDialog::Instance()->controls(); }
    static GameExportPreset& Current() {
        GameExportController* controller = GameExportController::GetInstance();
        return *controller->GetPreset(controller->GetCurrentPresetIndex());
    }
    static void Queue(const std::u16string& text) {
        WStr error;
        ASSERT_TRUE(ZarnSDK::PromptService::Get().QueueDialogAnswer(WStr(text), &error)) << error.ToUTF8();
    }
    // Turns the event loop as the host does after a script: queued answers are given, the rest cancelled.
    static void Turn() { ZarnSDK::QtHost::TurnEventLoop(); }
    // The texts of the message boxes shown so far, and how each was answered.
    static std::vector<std::string> Boxes() {
        std::vector<std::string> boxes;
        for (const auto& prompt : ZarnSDK::PromptService::Get().History())
            if (prompt.caption.ToUTF8() == "Real-Time Exporter" || prompt.caption.ToUTF8() == "glTF export")
                boxes.push_back(prompt.text.ToUTF8());
        return boxes;
    }
    // Types the text into the edit and leaves it, as a person would.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->setText(text);
        Q_EMIT edit->editingFinished();
    }
};

} // namespace realtimeprep_test
