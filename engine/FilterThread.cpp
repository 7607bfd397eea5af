#include "engine/FilterThread.h"

#include "engine/Messages.h"
#include "platform/FileServices.h"
#include "platform/TempDirectory.h"
#include "wave/Wave.h"

#include <algorithm>
#include <cstdio>

namespace engine {

std::string FormatMessage(const char* format, const std::string& text)
{
    std::string out = format;
    const auto at = out.find("%s");
    if (at != std::string::npos) {
        out.replace(at, 2, text);
    }
    return out;
}

TFilterThread::TFilterThread(JobRequest request, StatusRoutine& status, RepairObserver* repairs)
    : TFilterThread(true, std::move(request), status, repairs)
{}

TFilterThread::TFilterThread(bool start,
                             JobRequest request,
                             StatusRoutine& status,
                             RepairObserver* repairs)
    : SourcePath(std::move(request.SourcePath))
    , TargetPath(std::move(request.TargetPath))
    , PassCount(request.PassCount)
    , SensitivityMax(request.SensitivityMax)
    , status_(status)
    , repairs_(repairs)
    , tempDirectory_(std::move(request.TempDirectory))
{
    std::copy_n(request.Passes.begin(), std::clamp(PassCount, 0, kMaxPasses), Passes.begin());
    if (start) {
        SetFreeOnTerminate(true);
        Start();
    }
}

std::unique_ptr<TFilterThread>
TFilterThread::Prepare(JobRequest request, StatusRoutine& status, RepairObserver* repairs)
{
    return std::unique_ptr<TFilterThread>(
        new TFilterThread(false, std::move(request), status, repairs));
}

void TFilterThread::ShowStatus()
{
    Synchronize([this] { status_.ShowJobStatus(*this); });
}

void TFilterThread::PostStatus(JobStatus status)
{
    Status = status;
    ShowStatus();
}

void TFilterThread::Show(const std::string& text, platform::MessageIcon icon)
{
    platform::CurrentServices().ShowMessage(text, icon);
}

std::unique_ptr<platform::ByteStream>
TFilterThread::OpenFileOrReport(const std::string& path, const char* mode, const char* message)
{
    auto& files = platform::Files();
    auto stream = std::string(mode) == "rb" ? files.OpenRead(path) : files.OpenWrite(path);
    if (!stream) {
        Show(FormatMessage(message, ShownPath(path)), platform::MessageIcon::Error);
    }
    return stream;
}

const std::string& TFilterThread::ShownPath(const std::string& path) const
{
    return path == SourcePath && !shownSource_.empty() ? shownSource_ : path;
}

void TFilterThread::Execute()
{
    PostStatus(RunJob());
}

bool TFilterThread::NameTempFile(std::string& path)
{
    auto name = platform::Files().CreateUniqueFile(tempDirectory_, "Tamre");
    if (!name) {
        Show(FormatMessage(messages::kNoTempFile, platform::ResolveTempDirectory(tempDirectory_)),
             platform::MessageIcon::Error);
        return false;
    }
    path = *name;
    return true;
}

JobStatus TFilterThread::RunJob()
{
    DoneFrames = 0;
    DoneLeftPops = 0;
    DoneRightPops = 0;
    overwrite_ = false;

    if (PassCount < 1 || PassCount > kMaxPasses) {
        Show(messages::kBadPassCount, platform::MessageIcon::Error);
        return JobStatus::Error;
    }
    for (int pass = 1; pass <= PassCount; ++pass) {
        const PassParameters& p = Passes[pass - 1];
        if (!IsAccepted(p) || SensitivityMax + 10 - p.Sensitivity < 1) {
            std::string text = messages::kBadParameters;
            text.replace(text.find("%d"), 2, std::to_string(pass));
            Show(text, platform::MessageIcon::Error);
            return JobStatus::Error;
        }
    }

    auto& files = platform::Files();
    if (SourcePath == TargetPath || files.SameFile(SourcePath, TargetPath)) {
        if (platform::CurrentServices().ShowMessage(messages::kOverwriteSource,
                                                    platform::MessageIcon::Question) !=
            platform::MessageAnswer::Yes) {
            return JobStatus::Aborted;
        }
        overwrite_ = true;
    }

    const JobStatus validation = Validate();
    if (validation != JobStatus::None) {
        return validation;
    }
    Status = JobStatus::Pass1;

    if (!NameTempFile(TempPath1)) {
        return JobStatus::Error;
    }
    const JobStatus space = CheckDiskSpace(files.FileSize(SourcePath).value_or(0));
    if (space != JobStatus::None) {
        files.Remove(TempPath1);
        return space;
    }

    // Each pass reads the one before and the last output becomes the target. The two temporary
    // names take turns as outputs (pass 3 writes under pass 1's name again); a pass's temporary
    // input goes once the pass has ended.
    std::string input = SourcePath;
    for (int pass = 1; pass <= PassCount; ++pass) {
        std::string& output = pass % 2 == 1 ? TempPath1 : TempPath2;
        Status = PassStatus(pass);
        if (pass == 2 && !NameTempFile(output)) {
            files.Remove(input);
            return JobStatus::Error;
        }
        const PassResult result = FilterPass(input, output, Passes[pass - 1]);
        if (pass > 1) {
            files.Remove(input);
        }
        if (result != PassResult::Done) {
            files.Remove(output);
            return result == PassResult::Aborted ? JobStatus::Aborted : JobStatus::Error;
        }
        input = output;
    }
    return Save(input);
}

JobStatus TFilterThread::Validate()
{
    shownSource_ = SourcePath;
    std::transform(shownSource_.begin(), shownSource_.end(), shownSource_.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    if (shownSource_.find(".WAV") == std::string::npos) {
        Show(FormatMessage(messages::kNotWav, shownSource_), platform::MessageIcon::Error);
        return JobStatus::Error;
    }
    auto source = platform::Files().OpenRead(SourcePath);
    if (!source) {
        Show(FormatMessage(messages::kCantOpen, shownSource_), platform::MessageIcon::Error);
        return JobStatus::Error;
    }
    std::uint8_t riff[wave::kRiffHeaderSize];
    const bool isRiffWave = source->Read(riff, sizeof riff) == sizeof riff &&
                            std::equal(riff, riff + 4, "RIFF") &&
                            std::equal(riff + 8, riff + 12, "WAVE");
    bool compatible = false;
    if (isRiffWave) {
        const auto format = wave::ReadFormatFields(*source);
        if (format && format->IsProcessable()) {
            wave::FindChunk(*source, "data");
            compatible = !source->Eof();
        }
    }
    source->Close();
    if (!compatible) {
        Show(FormatMessage(messages::kNotCompatible, shownSource_), platform::MessageIcon::Error);
        return JobStatus::Error;
    }
    return JobStatus::None;
}

JobStatus TFilterThread::CheckDiskSpace(std::uint64_t sourceSize)
{
    auto& files = platform::Files();
    const std::uint64_t needed = PassCount == 1 ? sourceSize : 2 * sourceSize;
    // Where free space cannot be read, the check passes and write errors decide.
    const auto tempFree = files.FreeSpace(TempPath1);
    if (tempFree && *tempFree < needed) {
        Show(messages::kNoTempSpace, platform::MessageIcon::Information);
        return JobStatus::Error;
    }
    const auto sameFileSystem = files.SameFileSystem(TempPath1, TargetPath);
    if (sameFileSystem.has_value() && !*sameFileSystem && !overwrite_) {
        const auto targetFree = files.FreeSpace(TargetPath);
        if (targetFree && *targetFree < needed) {
            Show(messages::kNoTargetSpace, platform::MessageIcon::Information);
            return JobStatus::Error;
        }
    }
    return JobStatus::None;
}

JobStatus TFilterThread::Save(const std::string& result)
{
    PostStatus(JobStatus::Saving);
    // The target (the source itself, when overwriting) is replaced in one step and never
    // deleted first, so a recording is never left without a copy.
    if (platform::Files().ReplaceFile(result, TargetPath)) {
        return JobStatus::Complete;
    }
    Show(std::string(messages::kSaveFailed) + FormatMessage(messages::kResultKept, result),
         platform::MessageIcon::Error);
    return JobStatus::Error;
}

} // namespace engine
