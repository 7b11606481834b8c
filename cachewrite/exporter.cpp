/*
 * Carries one export from the host's call to the finished file. DoExport fills the shared options
 * record, shows the dialog unless prompts are suppressed, and turns the outcome of RunExport,
 * exceptions included, into a return code and a usage record. RunExport checks the options, has
 * the archive written under a temporary name sample by sample, and commits it to the target at the
 * end. The archive must be closed before that commit. Failures in either go to the host log or a
 * message box, depending on the suppress flag stored at the start.
 */
#include "cachewrite/exporter.h"

#include "cachewrite/export_options.h"
#include "cachewrite/frame_loop.h"
#include "cachewrite/module.h"
#include "cachewrite/options_dialog.h"
#include "cachewrite/run_state.h"
#include "cachewrite/target_file.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/zarnutil/ini.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/node_sanitizer.h"
#include "platform/zkernel/prompts.h"
#include "platform/zusage/analytics.h"

#include <chrono>
#include <cstdint>

namespace cachewrite {

namespace {

bool IsAscii(const std::string& utf8) {
    // Every non-ASCII character in UTF-8 consists of bytes from 0x80 up, so testing bytes is
    // enough. The unsigned type matters, because a signed char could never reach 0x80.
    for (unsigned char c : utf8) {
        if (c >= 0x80)
            return false;
    }
    return true;
}

} // namespace

FPValue ExecuteScriptString(const MCHAR* text, int sourceCode) {
    FPValue result;
    if (!ExecuteZarnScriptScript(text, static_cast<ZarnScript::ScriptSource>(sourceCode), TRUE, &result,
                                 TRUE))
        result.Free();
    return result;
}

ZarnAlembicExport::~ZarnAlembicExport() {
    // The destructor body runs before the members are destroyed, so the archive goes first
    // whatever their order in the class.
    archive_.reset();
}

BOOL ZarnAlembicExport::SupportsOptions(int ext, DWORD options) {
    // Answers with the masked bit rather than 1, so callers should test for nonzero.
    return ext == 0 ? static_cast<BOOL>(options & SCENE_EXPORT_SELECTED) : 0;
}

void ZarnAlembicExport::ReportFailure(int captionId, const WStr& text) {
    if (suppressPrompts_) {
        // The message is passed as an argument to "%s", so a percent sign in a file name or error
        // text is not taken as a format.
        GetCOREInterface()->Log()->LogEntry(SYSLOG_ERROR, 0, Text(captionId).data(), u"%s", text.data());
        return;
    }
    ZarnSDK::PromptService::Get().MessageBox(text.data(), Text(captionId).data(), MB_OK);
}

// Returns 1 on success, 0 on failure and 2 when the options dialog is not accepted.
int ZarnAlembicExport::DoExport(const MCHAR* name, ExpInterface*, Interface* i, BOOL suppressPrompts,
                                DWORD options) {
    core_ = i ? i : GetCOREInterface();
    suppressPrompts_ = suppressPrompts != FALSE;
    ResetRunCounters();
    ZarnAlembicOptions& o = GetExportOptions();
    // Cleared so that a run failing before its target is open does not leave the previous run's
    // name behind.
    o.TempArchiveName = WStr();
    const auto t0 = std::chrono::steady_clock::now();

    o.FileName = WStr(name ? name : u"");
    o.SelectedOnly = (options & SCENE_EXPORT_SELECTED) != 0;
    // The file name and selection flag set above survive this call, since neither is a persisted
    // key.
    LoadOptions();

    ZarnSDK::Util::NodeSanitizer& sanitizer = ZarnSDK::Util::NodeSanitizer::GetInstance();
    sanitizer.Initialize({core_->GetRootNode()}, WStr(u"/"), false, o.SelectedOnly, true);

    if (!suppressPrompts_) {
        if (!ShowOptionsDialog(o))
            return 2;
        // Only a confirmed dialog writes the settings back; a run with suppressed prompts leaves
        // the file as it was.
        SaveOptions();
    }

    bool ok = false;
    try {
        ok = RunExport();
    } catch (const std::exception& e) {
        archive_.reset();
        // A throw skips the ProgressEnd calls in RunExport, so it is made here.
        core_->ProgressEnd();
        ReportFailure(kErrorCaptionText, Text(kErrorText) + WStr::FromUTF8(e.what()));
    } catch (...) {
        archive_.reset();
        core_->ProgressEnd();
        ReportFailure(kErrorCaptionText, Text(kErrorText) + Text(kUnknownErrorText));
    }
    sanitizer.Clear();

    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const RunState& run = CurrentRun();
    // Failed runs are recorded too, with ok false, but a cancelled dialog has already returned.
    // The time counts from t0 and so includes the dialog.
    ZarnSDK::TrackFileExport(WStr(name ? name : u""), ok,
                             {{WStr(u"EXPORT_TIME"), WStr::Format(u"%.3f", elapsed)},
                              {WStr(u"NUM_NODES"), WStr::Format(u"%d", run.nodeCount)},
                              {WStr(u"SIM_DATA"), WStr(run.simulationDataSeen ? u"True" : u"False")},
                              {WStr(u"PARTICLE_DATA"), WStr(run.particleDataSeen ? u"True" : u"False")}},
                             ~std::uint64_t(0));
    return ok ? 1 : 0;
}

bool ZarnAlembicExport::RunExport() {
    ExecuteScriptString(u"zarn select", 2);
    ZarnAlembicOptions& o = GetExportOptions();
    INode* root = core_->GetRootNode();

    FramePlan plan;
    plan.timeRange = o.AnimTimeRange;
    plan.startFrame = o.AnimStartFrame;
    plan.endFrame = o.AnimEndFrame;
    plan.samplesPerFrame = o.AnimSamplesPerFrame;
    plan.ticksPerFrame = GetTicksPerFrame();
    plan.currentTime = core_->GetTime();
    // This check and the two after it come before the target is opened and the progress bar
    // started, so their early returns have nothing to undo.
    if (!FitsHostTime(plan)) {
        ReportFailure(kErrorCaptionText,
                      Text(kErrorText) + WStr::Format(u"the frames %d to %d lie outside the scene's time",
                                                      o.AnimStartFrame, o.AnimEndFrame));
        return false;
    }
    const std::string target = o.FileName.ToUTF8();
    if (o.ArchiveType == 0 && !IsAscii(target)) {
        ReportFailure(kErrorCaptionText, Text(kErrorText) +
                                             u"HDF5 archives take ASCII file names only; choose Ogawa for " +
                                             o.FileName);
        return false;
    }
    // LoadOptions limits the stored key to 0 and 1, but the record is shared and writable, so the
    // value is checked again where it is used.
    if (o.ArchiveType != 0 && o.ArchiveType != 1) {
        ReportFailure(kErrorCaptionText,
                      Text(kErrorText) + WStr::Format(u"no archive type %d", o.ArchiveType));
        return false;
    }

    // Must be declared before the guard: locals are destroyed in reverse order, so the archive is
    // released first and this object after it.
    TargetFile file;
    if (!file.Open(ZarnSDK::Util::ToFsPath(o.FileName.str()))) {
        if (file.GetProblem() == TargetFile::Problem::Locked)
            ReportFailure(kLockedCaptionText, Text(kLockedText));
        else
            ReportFailure(kErrorCaptionText, Text(kErrorText) + WStr::FromUTF8(file.Error()));
        return false;
    }
    o.TempArchiveName = WStr::FromUTF8(file.WritePath().string());

    core_->ProgressStart(Text(kProgressTitleText).data(), TRUE);
    // The archive closes before the temporary file goes, however the run ends.
    struct ArchiveGuard {
        // A reference, so that the reset acts on the member itself.
        std::unique_ptr<ZarnAlembicArchive>& archive;
        ~ArchiveGuard() { archive.reset(); }
    } guard{archive_};
    archive_ =
        std::make_unique<ZarnAlembicArchive>(root, file.WritePath().string(), FirstSampleSeconds(plan));
    if (!archive_->IsValid()) {
        core_->ProgressEnd();
        ReportFailure(kErrorCaptionText,
                      Text(kErrorText) + u"the archive could not be opened: " + o.FileName);
        return false;
    }
    archive_->BuildNodeTree();
    ForEachSample(plan, [&](TimeValue t, int percent) {
        archive_->WriteSample(t);
        if (o.AnimTimeRange != 0)
            core_->ProgressUpdate(percent, TRUE);
    });
    // Closed explicitly, because the guard's reset would only run after Commit, when the file must
    // already be complete.
    archive_->Close();
    archive_.reset();
    core_->ProgressEnd();
    if (!file.Commit()) {
        ReportFailure(kErrorCaptionText, Text(kErrorText) + WStr::FromUTF8(file.Error()));
        return false;
    }
    return true;
}

void* ZarnAlembicExportClassDesc::Create(BOOL) {
    // Converted to the base pointer before it becomes void*, since a receiver casting back to
    // SceneExport needs exactly that address. The caller takes over the new object.
    return static_cast<SceneExport*>(new ZarnAlembicExport);
}

HINSTANCE ZarnAlembicExportClassDesc::HInstance() {
    return ModuleInstance();
}

ZarnAlembicExportClassDesc& ExportClassDesc() {
    static ZarnAlembicExportClassDesc desc;
    return desc;
}

} // namespace cachewrite
