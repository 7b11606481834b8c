#pragma once
// The plug-in's side of the converter program: starting it with its channel, the host progress display
// while it runs, the end of shipping, the wait for its exit and the clean-up once it has ended.

#include "export/sceneship/usage_record.h"
#include "platform/ferrow/ferrow.h"
#include "platform/zarnutil/wstr.h"

#include <chrono>
#include <cstdint>
#include <memory>

class Interface;
class Primitive;
class QProcess;
class QTimer;

namespace sceneship {

// The script primitive SetKeepTempGLTFExportFiles and the flag it sets: while set, an export leaves its
// temporary folders behind.
Primitive& KeepTempFilesPrimitive();
bool KeepTemporaryExportFiles();

inline constexpr float kProgressInterval = 250.0f; // ms
// Moves the elapsed time on by one interval and gives the percentage to show then: 0 after the first
// tick, creeping towards 100 without reaching it.
float ProgressAfterTick(float& elapsedMs, float intervalMs);

// One export's converter run.
class QVXCommuChannel {
public:
    QVXCommuChannel();
    // Ends what is still running: the converter is killed and its end handled.
    virtual ~QVXCommuChannel();
    QVXCommuChannel(const QVXCommuChannel&) = delete;
    QVXCommuChannel& operator=(const QVXCommuChannel&) = delete;

    bool Succeeded() const { return succeeded_; }
    FerrowHandle Handle() const { return handle_; }
    const WStr& ChannelName() const { return name_; }
    // The export's own temporary folder, with a separator at its end; the converter's third argument.
    const WStr& ChannelFolder() const { return folder_; }
    std::uint32_t& SolidBodyFileCounter() { return bodyFileCounter_; }

    // How long the channel waits for the converter to open it and to take the settings block.
    std::chrono::milliseconds peerWait = kFerrowAttachWait;

private:
    friend bool LaunchConverter(QVXCommuChannel&, const WStr&, const WStr&,
                                std::unique_ptr<ExportUsageRecord>);
    friend void FinishShipping(QVXCommuChannel&, bool);

    void StartProgress();
    void OnProgressTick();
    // Runs once, when the converter has ended or could not be started.
    void OnConverterFinished();
    void KillConverter();
    void CloseChannel();

    FerrowHandle handle_ = 0;
    WStr name_;
    WStr folder_;
    WStr outputPath_;
    std::uint32_t bodyFileCounter_ = 0;
    std::unique_ptr<QProcess> process_;
    std::unique_ptr<QTimer> timer_;
    std::unique_ptr<ExportUsageRecord> usage_;
    Interface* core_ = nullptr;
    float elapsed_ = 0;
    bool progressShown_ = false;
    bool finished_ = false;
    bool succeeded_ = false;
};

// Starts the converter (folder 20 followed by the relative path) with the channel name, the output
// path and the export's folder, shows the progress display and makes the channel. False, with the
// reason in the host log, when the converter cannot be started or the channel cannot be made; the
// converter is then ended.
bool LaunchConverter(QVXCommuChannel& channel, const WStr& relativePath, const WStr& outputPath,
                     std::unique_ptr<ExportUsageRecord> usage);

// Ends shipping: with the whole scene shipped, sends the end block, closes the channel and waits for
// the converter, processing host events meanwhile; otherwise the converter is killed. Records success:
// the whole scene shipped and the converter exited normally with 0. Failures go to the host log.
void FinishShipping(QVXCommuChannel& channel, bool shipped);

} // namespace sceneship
