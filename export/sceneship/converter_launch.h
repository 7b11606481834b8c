#pragma once
// The plug-in's side of the converter program: starting it with its channel, the host progress display
// while it runs, the end of shipping, the wait for its exit and the clean-up once it has ended.

#include "export/sceneship/converter_watch.h"
#include "export/sceneship/usage_record.h"
#include "platform/ferrow/ferrow.h"
#include "platform/zarnutil/wstr.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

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

    // How the wait for the converter ended.
    enum class Ending { Exited, Cancelled, Stalled };

    void StartProgress();
    void OnProgressTick();
    // Runs once, when the converter has ended or could not be started.
    void OnConverterFinished();
    void KillConverter();
    void CloseChannel();
    // Waits for the converter's end, forwarding what it says, until it ends, the user cancels or it
    // stops doing anything.
    Ending AwaitConverter();
    // Puts the converter's complete lines into the host log; with `all`, the rest too.
    void ForwardConverterOutput(bool all);
    // Judges how the converter ended, says so in the host log and answers whether the file was written.
    bool ReportEnding(Ending ending, bool shipped);
    // Removes what a converter that was ended left of its output's files.
    void RemoveConverterTemporaries();

    FerrowHandle handle_ = 0;
    WStr name_;
    WStr folder_;
    WStr outputPath_;
    std::uint32_t bodyFileCounter_ = 0;
    std::unique_ptr<QProcess> process_;
    std::unique_ptr<QTimer> timer_;
    std::unique_ptr<ExportUsageRecord> usage_;
    Interface* core_ = nullptr;
    std::int64_t converterPid_ = 0;
    std::optional<FileIdentity> outputBefore_; // what the output path held when the converter started
    std::filesystem::file_time_type startedAt_;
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
// the converter, processing host events and carrying the converter's errors and warnings into the host
// log meanwhile; otherwise the converter is killed. A converter that the user cancels through the
// progress display, or that does nothing for ConverterStallLimit(), is ended. Whatever ends it, the
// temporaries of its output are removed. Records success: the whole scene shipped, the converter
// exited normally with 0 and the output file is a new one. Failures go to the host log with the reason.
void FinishShipping(QVXCommuChannel& channel, bool shipped);

} // namespace sceneship
