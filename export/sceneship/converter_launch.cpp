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
#include <filesystem>
#include <unistd.h>

namespace sceneship {

namespace {

constexpr char16_t kLogTitle[] = u"Scene export";
constexpr int kStartWaitMs = 30000;
constexpr int kKillWaitMs = 10000;
constexpr int kWaitSliceMs = 100;

bool g_keepTemporaryFiles = false;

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

void LogFailure(Interface* core, const WStr& text) {
    if (core)
        core->Log()->LogEntry(SYSLOG_ERROR, 0, kLogTitle, u"%s", text.data());
}

// The application folder, unless the output file lies in it: then the host's export folder.
QString WorkingDirectoryFor(const WStr& outputPath) {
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

float ProgressAfterTick(float& elapsedMs, float intervalMs) {
    elapsedMs += intervalMs;
    const float fraction = 1.0f - intervalMs / elapsedMs;
    return static_cast<float>(100.0 * std::pow(static_cast<double>(fraction), 5));
}

QVXCommuChannel::QVXCommuChannel() = default;

QVXCommuChannel::~QVXCommuChannel() {
    KillConverter();
    CloseChannel();
    OnConverterFinished();
}

void QVXCommuChannel::StartProgress() {
    elapsed_ = 0;
    core_->ProgressStart(Translate("QVXCommuChannel", "glTF export").toStdU16String().c_str(), TRUE);
    progressShown_ = true;
    if (!QCoreApplication::instance())
        return; // no event loop to drive a timer
    timer_ = std::make_unique<QTimer>();
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { OnProgressTick(); });
    timer_->start(static_cast<int>(kProgressInterval));
}

void QVXCommuChannel::OnProgressTick() {
    const float percent = ProgressAfterTick(elapsed_, kProgressInterval);
    if (percent < 100.0f && progressShown_)
        core_->ProgressUpdate(static_cast<int>(percent), TRUE, nullptr);
}

void QVXCommuChannel::OnConverterFinished() {
    if (finished_)
        return;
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
    if (!folder_.isNull() && !KeepTemporaryExportFiles()) {
        std::error_code ignored; // what cannot be removed stays; nothing else is touched
        std::filesystem::remove_all(std::filesystem::path(folder_.ToUTF8()), ignored);
    }
}

void QVXCommuChannel::KillConverter() {
    if (!process_ || process_->state() == QProcess::NotRunning)
        return;
    process_->kill();
    process_->waitForFinished(kKillWaitMs);
}

void QVXCommuChannel::CloseChannel() {
    if (handle_ != 0)
        CloseCommuChannel(handle_);
    handle_ = 0;
}

bool LaunchConverter(QVXCommuChannel& channel, const WStr& relativePath, const WStr& outputPath,
                     std::unique_ptr<ExportUsageRecord> usage) {
    channel.core_ = ServiceLocator::GetCoreInterface();
    channel.usage_ = std::move(usage);
    channel.outputPath_ = outputPath;
    const std::filesystem::path program =
        std::filesystem::path(ConfiguredFolder(kConverterFolderId).ToUTF8()) / relativePath.ToUTF8();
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
    folder.setAutoRemove(false);
    channel.folder_ = FromQString(folder.path() + u'/');

    channel.process_ = std::make_unique<QProcess>();
    QProcess& process = *channel.process_;
    // What the converter writes reaches the host's console.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (QCoreApplication::instance())
        process.setWorkingDirectory(WorkingDirectoryFor(outputPath));
    QObject::connect(&process, &QProcess::finished, &process, [&channel] { channel.OnConverterFinished(); });
    process.start(QString::fromStdString(program.string()),
                  {ToQString(channel.name_), ToQString(outputPath), ToQString(channel.folder_)},
                  QIODevice::ReadWrite);
    if (!process.waitForStarted(kStartWaitMs)) {
        LogFailure(channel.core_, WStr(u"the converter ") + WStr::FromUTF8(program.string()) +
                                      u" could not be started: " + FromQString(process.errorString()));
        channel.OnConverterFinished();
        return false;
    }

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

void FinishShipping(QVXCommuChannel& channel, bool shipped) {
    if (shipped && channel.handle_ != 0) {
        if (FRW::SendResult end = FRW::SendEndBlock(channel.handle_); !end) {
            LogFailure(channel.core_, WStr::FromUTF8(end.error));
            shipped = false;
        }
    }
    if (!shipped)
        channel.KillConverter();
    channel.CloseChannel();

    bool exited = false;
    int exitCode = -1;
    if (QProcess* process = channel.process_.get()) {
        while (process->state() != QProcess::NotRunning) {
            if (!process->waitForFinished(kWaitSliceMs))
                QCoreApplication::processEvents();
        }
        exited = process->exitStatus() == QProcess::NormalExit;
        exitCode = process->exitCode();
        if (shipped && !exited)
            LogFailure(channel.core_, u"the converter ended abnormally");
        else if (shipped && exitCode != 0)
            LogFailure(channel.core_,
                       WStr::Format(u"the converter failed with exit code %d; its log is %s.log", exitCode,
                                    channel.outputPath_.data()));
    }
    channel.OnConverterFinished();
    channel.succeeded_ = channel.process_ && shipped && exited && exitCode == 0;
    channel.process_.reset();
}

} // namespace sceneship
