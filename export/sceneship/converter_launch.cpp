/*
 * Runs the converter program for one export and judges what came of it. LaunchConverter makes a
 * temporary folder, starts the process and then creates the channel for it; the scene is shipped
 * through that channel, and FinishShipping ends the stream, waits for the process and records
 * success. The state of a run lives in its QVXCommuChannel. Clean-up is gathered in
 * OnConverterFinished, which may be reached from Qt's finished signal, a failed launch,
 * FinishShipping or the destructor, and does its work once.
 */
#include "export/sceneship/converter_launch.h"

#include "export/records/block_sender.h"
#include "export/sceneship/module_translations.h"
#include "export/sceneship/service_locator.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/zkernel/core.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace sceneship {

namespace {

constexpr char16_t kLogTitle[] = u"Scene export";
constexpr int kStartWaitMs = 30000;
constexpr int kKillWaitMs = 10000;
// How long AwaitConverter sleeps between looks, and so about how late a cancel or a stall is
// noticed.
constexpr int kWaitSliceMs = 100;

// Shared by all exports of the process and read when a run is cleaned up, so a change made during
// an export still counts for it.
bool g_keepTemporaryFiles = false;

// With any other number of arguments the flag stays as it is; the script gets true either way.
Value* SetKeepTempGLTFExportFiles(Value** args, int count) {
    if (count == 1)
        g_keepTemporaryFiles = args[0]->to_bool() != FALSE;
    return &true_value;
}

QString ToQString(const WStr& s) {
    return QString::fromUtf16(s.data(), s.Length());
}

WStr FromQString(const QString& s) {
    return WStr(s.toStdU16String());
}

// The text is passed as an argument and not as the format, so a percent sign in a path or message
// is printed as it stands.
void LogFailure(Interface* core, const WStr& text) {
    if (core)
        core->Log()->LogEntry(SYSLOG_ERROR, 0, kLogTitle, u"%s", text.data());
}

// One line of the converter: "warning: " lines are warnings, all else says why it failed.
void LogConverterLine(Interface* core, QByteArray line) {
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (!core || line.trimmed().isEmpty())
        return;
    // "warning: no normals" is logged as the warning "no normals" and "error: bad file" as the
    // error "bad file"; a line with neither prefix is logged whole, as an error.
    const bool warning = line.startsWith("warning: ");
    if (warning || line.startsWith("error: "))
        line.remove(0, line.indexOf(' ') + 1);
    core->Log()->LogEntry(warning ? SYSLOG_WARN : SYSLOG_ERROR, 0, kLogTitle, u"%s",
                          WStr::FromUTF8(line.toStdString()).data());
}

// The application folder, unless the output file lies in it: then the host's export folder.
QString WorkingDirectoryFor(const WStr& outputPath) {
    // Canonical paths make two spellings or a symbolic link to the same folder compare equal. A
    // folder that does not exist gives an empty path, hence the check for empty below.
    const QString application = QDir(QCoreApplication::applicationDirPath()).canonicalPath();
    const QString output = QFileInfo(ToQString(outputPath)).absoluteDir().canonicalPath();
    if (!application.isEmpty() && application == output)
        return ToQString(ConfiguredFolder(kDocumentFolderId));
    return QCoreApplication::applicationDirPath();
}

} // namespace

Primitive& KeepTempFilesPrimitive() {
    static Primitive primitive(u"SetKeepTempGLTFExportFiles", SetKeepTempGLTFExportFiles);
    return primitive;
}

bool KeepTemporaryExportFiles() {
    return g_keepTemporaryFiles;
}

// The share is (1 - interval / elapsed) to the fifth power. With 250 ms ticks the first gives 0,
// the second 0.5^5 or about 3.1 percent, and the fortieth, at 10 s, 0.975^5 or about 88 percent.
// The interval must be above zero, or the first call divides zero by zero.
float ProgressAfterTick(float& elapsedMs, float intervalMs) {
    elapsedMs += intervalMs;
    const float fraction = 1.0f - intervalMs / elapsedMs;
    return static_cast<float>(100.0 * std::pow(static_cast<double>(fraction), 5));
}

QVXCommuChannel::QVXCommuChannel() = default;

// After FinishShipping process_ is empty, so the kill applies only to a run that was abandoned.
// The process has to go first, before the folders it writes to are removed.
QVXCommuChannel::~QVXCommuChannel() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        KillConverter();
        RemoveConverterTemporaries();
    }
    CloseChannel();
    OnConverterFinished();
}

void QVXCommuChannel::StartProgress() {
    elapsed_ = 0;
    core_->ProgressStart(Translate("QVXCommuChannel", "glTF export").toStdU16String().c_str(), TRUE);
    // Set before the check for an event loop, so that OnConverterFinished closes the display even
    // when no timer was made.
    progressShown_ = true;
    if (!QCoreApplication::instance())
        return; // no event loop to drive a timer
    timer_ = std::make_unique<QTimer>();
    // The timer is its own context object, so the connection goes away with it and no tick can
    // reach this object afterwards.
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { OnProgressTick(); });
    timer_->start(static_cast<int>(kProgressInterval));
}

void QVXCommuChannel::OnProgressTick() {
    const float percent = ProgressAfterTick(elapsed_, kProgressInterval);
    // The percentage is cut to a whole number, and 100 is left to OnConverterFinished, even if
    // rounding brings the formula there on a very long run.
    if (percent < 100.0f && progressShown_)
        core_->ProgressUpdate(static_cast<int>(percent), TRUE, nullptr);
}

void QVXCommuChannel::OnConverterFinished() {
    if (finished_)
        return;
    // Set before the work below, so a finished signal that arrives during it returns at once.
    finished_ = true;
    if (usage_) {
        SendUsage(*usage_);
        usage_.reset();
    }
    if (progressShown_) {
        core_->ProgressUpdate(100, TRUE, nullptr);
        core_->ProgressEnd();
        progressShown_ = false;
    }
    if (timer_) {
        timer_->stop();
        timer_.reset();
    }
    // folder_ is filled only once the temporary folder exists, so a launch that failed earlier
    // removes nothing.
    if (!folder_.isNull() && !KeepTemporaryExportFiles()) {
        std::error_code ignored; // what cannot be removed stays; nothing else is touched
        std::filesystem::remove_all(std::filesystem::path(folder_.ToUTF8()), ignored);
    }
}

void QVXCommuChannel::KillConverter() {
    if (!process_ || process_->state() == QProcess::NotRunning)
        return;
    process_->kill();
    // Waiting lets Qt collect the exit, which moves the state to NotRunning and emits finished;
    // OnConverterFinished can therefore run inside this call.
    process_->waitForFinished(kKillWaitMs);
}

void QVXCommuChannel::CloseChannel() {
    if (handle_ != 0)
        CloseCommuChannel(handle_);
    // Zero means no channel, so closing again, as the destructor does after FinishShipping, has no
    // effect.
    handle_ = 0;
}

bool LaunchConverter(QVXCommuChannel& channel, const WStr& relativePath, const WStr& outputPath,
                     std::unique_ptr<ExportUsageRecord> usage) {
    channel.core_ = ServiceLocator::GetCoreInterface();
    channel.usage_ = std::move(usage);
    channel.outputPath_ = outputPath;
    // relativePath must really be relative: joined with an absolute path, the configured folder
    // would be dropped.
    const std::filesystem::path program =
        std::filesystem::path(ConfiguredFolder(kConverterFolderId).ToUTF8()) / relativePath.ToUTF8();
    // The name is fixed before the start because the converter gets it as its first argument,
    // while the channel itself is made later, when the converter's process id is known.
    channel.name_ = WStr(MakeChannelName(static_cast<std::uint32_t>(getpid())));

    // The export's own folder below the host's temporary folder: only it is removed afterwards.
    QTemporaryDir folder(ToQString(ConfiguredFolder(kChannelFolderId)) +
                         QStringLiteral("/QVX_export-XXXXXX"));
    if (!folder.isValid()) {
        LogFailure(channel.core_,
                   WStr(u"no temporary folder could be made in ") + ConfiguredFolder(kChannelFolderId));
        channel.OnConverterFinished();
        return false;
    }
    // The local object would otherwise delete the folder on return, while the converter still uses
    // it. From here on OnConverterFinished removes it.
    folder.setAutoRemove(false);
    channel.folder_ = FromQString(folder.path() + u'/');

    channel.process_ = std::make_unique<QProcess>();
    QProcess& process = *channel.process_;
    // What the converter says reaches the host log.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (QCoreApplication::instance())
        process.setWorkingDirectory(WorkingDirectoryFor(outputPath));
    // The lambda holds a reference to the channel, which is sound because the channel owns the
    // process and cannot be copied or moved.
    QObject::connect(&process, &QProcess::finished, &process, [&channel] { channel.OnConverterFinished(); });
    const std::filesystem::path output(outputPath.ToUTF8());
    // Taken before the start, as the converter could write its output at any time after it.
    // ReportEnding compares against this identity and this time.
    channel.outputBefore_ = IdentifyFile(output);
    channel.startedAt_ = std::filesystem::file_time_type::clock::now();
    process.start(QString::fromStdString(program.string()),
                  {ToQString(channel.name_), ToQString(outputPath), ToQString(channel.folder_)},
                  QIODevice::ReadWrite);
    if (!process.waitForStarted(kStartWaitMs)) {
        LogFailure(channel.core_, WStr(u"the converter ") + WStr::FromUTF8(program.string()) +
                                      u" could not be started: " + FromQString(process.errorString()));
        channel.OnConverterFinished();
        return false;
    }

    // Kept because QProcess reports 0 once the process has ended, while the staging folder's name
    // still needs the id.
    channel.converterPid_ = process.processId();
    channel.StartProgress();
    channel.handle_ = CreateCommunicationChannel(
        channel.name_.str(), 7, static_cast<std::uint32_t>(process.processId()), channel.peerWait);
    if (channel.handle_ == 0) {
        LogFailure(channel.core_,
                   WStr(u"no channel to the converter could be made: ") + WStr::FromUTF8(FerrowLastError()));
        channel.KillConverter();
        channel.OnConverterFinished();
        return false;
    }
    return true;
}

// A normal exit is looked for first in each round, so a converter that has just ended counts as
// exited even if the user cancels at that moment. process_ must be set.
QVXCommuChannel::Ending QVXCommuChannel::AwaitConverter() {
    // The stall clock starts here, so time spent on shipping does not count towards the limit.
    ConverterActivity activity(static_cast<pid_t>(converterPid_), ConverterStallLimit());
    while (process_->state() != QProcess::NotRunning) {
        if (process_->waitForFinished(kWaitSliceMs))
            break;
        ForwardConverterOutput(false);
        if (core_ && core_->GetCancel()) {
            KillConverter();
            return Ending::Cancelled;
        }
        if (activity.Stalled()) {
            KillConverter();
            return Ending::Stalled;
        }
        // Lets the progress timer tick and the host take in clicks during the wait.
        QCoreApplication::processEvents();
    }
    return Ending::Exited;
}

void QVXCommuChannel::ForwardConverterOutput(bool all) {
    if (!process_)
        return;
    while (process_->canReadLine())
        LogConverterLine(core_, process_->readLine());
    // The loop above has taken the complete lines, so what is left is at most one last line
    // without its newline.
    if (all)
        LogConverterLine(core_, process_->readAll());
}

void QVXCommuChannel::RemoveConverterTemporaries() {
    // The id is 0 until a converter has started; there is then no staging folder to name.
    if (converterPid_ <= 0)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(
        ConverterStagingFolder(std::filesystem::path(outputPath_.ToUTF8()), converterPid_), ignored);
}

// The order of the checks matters: a converter ended on purpose would look like a crash by its
// exit status, so cancelled, stalled and unshipped runs are dealt with before that status is read.
bool QVXCommuChannel::ReportEnding(Ending ending, bool shipped) {
    const WStr output = outputPath_;
    if (ending == Ending::Cancelled) {
        LogFailure(core_, WStr(u"the export to ") + output + u" was cancelled; the converter was ended");
        return false;
    }
    if (ending == Ending::Stalled) {
        const auto limit = std::chrono::duration<double>(ConverterStallLimit()).count();
        LogFailure(core_,
                   WStr::Format(u"the converter did nothing for %g s and was ended; nothing was written "
                                u"to %s",
                                limit, output.data()));
        return false;
    }
    if (!shipped)
        return false; // the reason is logged already
    if (process_->exitStatus() != QProcess::NormalExit) {
        // Killed or crashed: Qt gives the signal as the exit code then.
        const int signal = process_->exitCode();
        LogFailure(core_, WStr::Format(u"the converter ended abnormally (signal %d, %hs)", signal,
                                       strsignal(signal)));
        return false;
    }
    const std::filesystem::path log = std::filesystem::path(output.ToUTF8() + ".log");
    std::error_code ec;
    // The log's name is the output's with ".log" added, as in a.glb.log. One older than this run's
    // start is not mentioned, and a time that cannot be read counts as older.
    const bool logWritten =
        std::filesystem::exists(log, ec) && std::filesystem::last_write_time(log, ec) >= startedAt_;
    const WStr logNote = logWritten ? WStr(u"; its log is ") + WStr::FromUTF8(log.string()) : WStr();
    if (const int code = process_->exitCode(); code != 0) {
        LogFailure(core_, WStr::Format(u"the converter failed with exit code %d", code) + logNote);
        return false;
    }
    const std::optional<FileIdentity> now = IdentifyFile(std::filesystem::path(output.ToUTF8()));
    // An exit code of 0 is not enough. A missing file, or one with the same device, inode and
    // modification time as before the start, means that nothing was written.
    if (!now || now == outputBefore_) {
        LogFailure(core_, WStr(u"the converter ended without writing ") + output + logNote);
        return false;
    }
    return true;
}

void FinishShipping(QVXCommuChannel& channel, bool shipped) {
    if (shipped && channel.handle_ != 0) {
        // If the end block cannot be sent the converter lacks the end of the scene, so the run is
        // treated as unshipped and killed below.
        if (FRW::SendResult end = FRW::SendEndBlock(channel.handle_); !end) {
            LogFailure(channel.core_, WStr::FromUTF8(end.error));
            shipped = false;
        }
    }
    if (!shipped)
        channel.KillConverter();
    // Closed before the wait, so that the converter sees the channel end and does not wait for
    // more blocks.
    channel.CloseChannel();

    bool written = false;
    // There is no process when the launch failed before making one; only the shared clean-up is
    // left to do then.
    if (channel.process_) {
        const QVXCommuChannel::Ending ending = channel.AwaitConverter();
        channel.ForwardConverterOutput(true);
        written = channel.ReportEnding(ending, shipped);
        channel.RemoveConverterTemporaries();
    }
    channel.OnConverterFinished();
    channel.succeeded_ = written;
    channel.process_.reset();
}

} // namespace sceneship
