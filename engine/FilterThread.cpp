// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FilterThread.h"

#include "engine/CracklePass.h"
#include "engine/FilterPass.h"
#include "engine/FlacStages.h"
#include "engine/FormatMessage.h"
#include "engine/JobProgress.h"
#include "engine/Messages.h"
#include "engine/ModelFillPass.h"
#include "engine/SourceCheck.h"
#include "engine/ThumpPass.h"
#include "flac/FlacReader.h"
#include "flac/InfoComments.h"
#include "platform/FileServices.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace engine {

namespace {

// The system's text for an errno value; empty for none.
std::string SystemReason(int error)
{
    return error == 0 ? std::string() : std::generic_category().message(error);
}

std::string WithPassNumber(std::string text, int pass)
{
    return text.replace(text.find("%d"), 2, std::to_string(pass));
}

// The sentence that says what stands under a target that is no regular file; null for a
// regular file or nothing at all.
const char* NotRegularReason(platform::FileKind kind)
{
    namespace d = messages::details;
    switch (kind) {
    case platform::FileKind::Missing:
    case platform::FileKind::Regular:
        return nullptr;
    case platform::FileKind::Directory:
        return d::kFolder;
    case platform::FileKind::Pipe:
        return d::kPipe;
    case platform::FileKind::CharacterDevice:
        return d::kCharacterDevice;
    case platform::FileKind::BlockDevice:
        return d::kBlockDevice;
    case platform::FileKind::Socket:
        return d::kSocket;
    case platform::FileKind::DanglingLink:
        return d::kDanglingLink;
    }
    return nullptr;
}

} // namespace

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
    , Restoration(request.Restoration)
    , status_(status)
    , repairs_(repairs)
    , flacTarget_(flac::HasFlacName(TargetPath))
    , tempDirectory_(std::move(request.TempDirectory))
    , defaultsSampleRate_(request.DefaultsSampleRate)
    , passAtDefaults_(request.PassAtDefaults)
    , keepChunks_(request.KeepChunks)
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

JobProgress TFilterThread::Progress() const
{
    return {Status, ChainLength(), FrameCount, CurrentFrame, LeftPops, RightPops};
}

void TFilterThread::ShowStatus()
{
    const JobProgress progress = Progress();
    Synchronize([this, &progress] { status_.ShowJobStatus(progress); });
}

void TFilterThread::PostStatus(JobStatus status)
{
    WaitForShownProgress();
    Status = status;
    ShowStatus();
}

void TFilterThread::SetProgress(std::uint32_t frame,
                                std::uint32_t leftPops,
                                std::uint32_t rightPops)
{
    WaitForShownProgress();
    CurrentFrame = frame;
    LeftPops = leftPops;
    RightPops = rightPops;
}

void TFilterThread::PostProgress(std::uint32_t frame,
                                 std::uint32_t leftPops,
                                 std::uint32_t rightPops)
{
    SetProgress(frame, leftPops, rightPops);
    {
        const std::lock_guard lock(progressGuard_);
        progressPending_ = true;
    }
    // The job lives on at least until its final posting, which the main thread runs after this.
    Queue([this, progress = Progress()] {
        status_.ShowJobStatus(progress);
        const std::lock_guard lock(progressGuard_);
        progressPending_ = false;
        progressShown_.notify_one();
    });
}

void TFilterThread::PostPassEnd(std::uint32_t frame,
                                std::uint32_t leftPops,
                                std::uint32_t rightPops)
{
    SetProgress(frame, leftPops, rightPops);
    ShowStatus();
}

void TFilterThread::WaitForShownProgress()
{
    std::unique_lock lock(progressGuard_);
    progressShown_.wait(lock, [this] { return !progressPending_; });
}

void TFilterThread::Show(const std::string& text, platform::MessageIcon icon)
{
    Show(text, std::string(), icon);
}

void TFilterThread::Show(const std::string& text,
                         const std::string& detail,
                         platform::MessageIcon icon)
{
    platform::CurrentServices().ShowMessage(text, detail, icon);
}

void TFilterThread::ShowFailure(const std::string& text)
{
    Show(text, platform::MessageIcon::Error);
}

void TFilterThread::ShowFailure(const std::string& text, const std::string& detail)
{
    Show(text, detail, platform::MessageIcon::Error);
}

std::unique_ptr<platform::ByteStream>
TFilterThread::OpenFileOrReport(const std::string& path, const char* mode, const char* message)
{
    auto& files = platform::Files();
    errno = 0;
    auto stream = std::string(mode) == "rb" ? files.OpenRead(path) : files.OpenWrite(path);
    if (!stream) {
        Show(FormatMessage(message, path), SystemReason(errno), platform::MessageIcon::Error);
    } else if (path == resultOutput_) {
        stream->WriteBackEarly();
    }
    return stream;
}

PassResult TFilterThread::FilterPass(const std::string& inputPath,
                                     const std::string& outputPath,
                                     const PassParameters& parameters)
{
    engine::FilterPass pass(parameters);
    return pass.Run({inputPath, outputPath, static_cast<int>(Status), repairs_, *this});
}

std::vector<TFilterThread::ChainedPass> TFilterThread::PassChain(DetectionSpans& spans) const
{
    std::vector<ChainedPass> chain;
    if (Restoration.CrackleStrength != RestorationPasses::kOff) {
        chain.push_back({JobStatus::Crackle,
                         std::make_unique<CracklePass>(Restoration.CrackleStrength),
                         repairs_});
    }
    if (Restoration.ThumpStrength != RestorationPasses::kOff) {
        chain.push_back(
            {JobStatus::Thumps, std::make_unique<ThumpPass>(Restoration.ThumpStrength), repairs_});
    }
    const bool fill = ModelFillRuns();
    for (int pass = 1; pass <= PassCount; ++pass) {
        chain.push_back({PassStatus(pass),
                         std::make_unique<engine::FilterPass>(Passes[pass - 1]),
                         fill ? &spans : repairs_});
    }
    if (fill) {
        chain.push_back({JobStatus::ModelFill, std::make_unique<ModelFillPass>(spans), nullptr});
    }
    return chain;
}

bool TFilterThread::ModelFillRuns() const
{
    return Restoration.ModelFill && !floatSource_;
}

std::int32_t TFilterThread::ChainLength() const
{
    const auto on = [](std::int32_t strength) { return strength != RestorationPasses::kOff; };
    return std::clamp(PassCount, 0, kMaxPasses) + on(Restoration.ThumpStrength) +
           on(Restoration.CrackleStrength) + (ModelFillRuns() ? 1 : 0);
}

bool TFilterThread::CheckStrengths()
{
    const auto valid = [](std::int32_t strength) {
        return strength == RestorationPasses::kOff || (strength >= RestorationPasses::kWeakest &&
                                                       strength <= RestorationPasses::kStrongest);
    };
    if (valid(Restoration.ThumpStrength) && valid(Restoration.CrackleStrength)) {
        return true;
    }
    Show(messages::kBadStrength, platform::MessageIcon::Error);
    return false;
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
    overwrite_ = false;
    floatSource_ = false;
    flacSource_.reset();

    if (PassCount < 1 || PassCount > kMaxPasses) {
        Show(messages::kBadPassCount, platform::MessageIcon::Error);
        return JobStatus::Error;
    }
    for (int pass = 1; pass <= PassCount; ++pass) {
        const PassParameters& p = Passes[pass - 1];
        if (IsAccepted(p)) {
            continue;
        }
        // Defaults too wide for the rate are no mistake of the user's, who gave no widths.
        const bool tooWide = p.Shoulders > kMaxWidth || p.PopWindow > kMaxWidth;
        if (passAtDefaults_[static_cast<std::size_t>(pass - 1)] && tooWide) {
            std::string detail = messages::kRateTooHighDetail;
            detail.replace(detail.find("%s"), 2, std::to_string(p.Shoulders));
            detail.replace(detail.find("%s"), 2, std::to_string(p.PopWindow));
            Show(WithPassNumber(
                     FormatMessage(messages::kRateTooHigh, std::to_string(defaultsSampleRate_)),
                     pass),
                 detail,
                 platform::MessageIcon::Error);
        } else {
            Show(WithPassNumber(messages::kBadParameters, pass), platform::MessageIcon::Error);
        }
        return JobStatus::Error;
    }
    if (!CheckStrengths()) {
        return JobStatus::Error;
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
    const JobStatus target = CheckTarget();
    if (target != JobStatus::None) {
        return target;
    }
    DetectionSpans detectionSpans(repairs_);
    const std::vector<ChainedPass> chain = PassChain(detectionSpans);
    Status = chain.front().stage;

    if (!NameTempFile(TempPath1)) {
        return JobStatus::Error;
    }
    const JobStatus space = CheckDiskSpace(WavSizeOfSource());
    if (space != JobStatus::None) {
        files.Remove(TempPath1);
        return space;
    }

    // Each pass reads the one before and the last output becomes the target. A pass's temporary
    // input goes once the pass has ended. Every output is a fresh file made exclusively: a name
    // used before may have been taken by someone else in a shared temporary directory since.
    std::string input = SourcePath;
    const bool resultStaysHere = files.SameFileSystem(TempPath1, TargetPath).value_or(false);
    flac::Tags tags;
    if (flacSource_) {
        const JobStatus decoded = DecodeSource(tags);
        if (decoded != JobStatus::None) {
            files.Remove(TempPath1);
            return decoded;
        }
        input = DecodedPath;
    }
    const auto passes = static_cast<int>(chain.size());
    for (int pass = 1; pass <= passes; ++pass) {
        std::string& output = pass % 2 == 1 ? TempPath1 : TempPath2;
        const ChainedPass& link = chain[static_cast<std::size_t>(pass - 1)];
        Status = link.stage;
        if (pass > 1 && !NameTempFile(output)) {
            files.Remove(input);
            return JobStatus::Error;
        }
        resultOutput_ = pass == passes && resultStaysHere && !flacTarget_ ? output : std::string();
        PassContext context{input, output, static_cast<int>(link.stage), link.repairs, *this};
        // A FLAC source has no chunks, and a FLAC target none to hold: its tags come from the
        // source in the encoding (EncodeResult).
        if (pass == passes && keepChunks_ && !flacSource_ && !flacTarget_) {
            context.keptChunksFrom = SourcePath;
        }
        const PassResult result = link.pass->Run(context);
        if (input != SourcePath) {
            RemoveTempInput(input);
        }
        if (result != PassResult::Done) {
            files.Remove(output);
            return result == PassResult::Aborted ? JobStatus::Aborted : JobStatus::Error;
        }
        input = output;
    }
    if (flacTarget_) {
        const JobStatus encoded = EncodeResult(input, tags, resultStaysHere);
        if (encoded != JobStatus::None) {
            return encoded;
        }
        input = EncodedPath;
    }
    return Save(input);
}

JobStatus TFilterThread::DecodeSource(flac::Tags& tags)
{
    auto& files = platform::Files();
    Status = JobStatus::Decoding;
    if (!NameTempFile(DecodedPath)) {
        return JobStatus::Error;
    }
    resultOutput_.clear();
    FlacDecodeStage stage;
    const PassResult result = stage.Run({SourcePath, DecodedPath, 0, nullptr, *this});
    if (result != PassResult::Done) {
        files.Remove(DecodedPath);
        return result == PassResult::Aborted ? JobStatus::Aborted : JobStatus::Error;
    }
    // A FLAC target carries the source's comments and pictures on.
    tags = stage.Tags();
    return JobStatus::None;
}

JobStatus
TFilterThread::EncodeResult(const std::string& input, const flac::Tags& tags, bool resultStaysHere)
{
    auto& files = platform::Files();
    Status = JobStatus::Encoding;
    if (!NameTempFile(EncodedPath)) {
        files.Remove(input);
        return JobStatus::Error;
    }
    flac::Tags written = tags;
    // Kept chunks of a WAV source reach a FLAC file only as the INFO texts with a Vorbis name.
    if (keepChunks_ && !flacSource_) {
        std::optional<flac::InfoComments> info;
        if (auto source = OpenFileOrReport(SourcePath, "rb", messages::kCantOpen)) {
            info = flac::InfoCommentsOfWave(*source, files.FileSize(SourcePath).value_or(0));
            if (!info) {
                ShowFailure(FormatMessage(messages::kReadFailed, SourcePath));
            }
        }
        if (!info) {
            files.Remove(EncodedPath);
            files.Remove(input);
            return JobStatus::Error;
        }
        written.comments = std::move(info->comments);
    }
    resultOutput_ = resultStaysHere ? EncodedPath : std::string();
    FlacEncodeStage stage(written);
    const PassResult result = stage.Run({input, EncodedPath, 0, nullptr, *this});
    RemoveTempInput(input);
    if (result != PassResult::Done) {
        files.Remove(EncodedPath);
        return result == PassResult::Aborted ? JobStatus::Aborted : JobStatus::Error;
    }
    return JobStatus::None;
}

std::uint64_t TFilterThread::WavSizeOfSource() const
{
    if (!flacSource_) {
        return platform::Files().FileSize(SourcePath).value_or(0);
    }
    return DecodedSize(*flacSource_);
}

void TFilterThread::RemoveTempInput(const std::string& path)
{
    auto& files = platform::Files();
    // Giving the space back takes a while for a long recording; the next pass need not wait for
    // it where it has room enough without it (twice the file's size, so that others writing
    // there meanwhile do not make it fail). Otherwise the space comes back before it starts.
    const std::optional<std::uint64_t> size = files.FileSize(path);
    const std::optional<std::uint64_t> free = files.FreeSpace(path);
    if (size && free && *free / 2 >= *size) {
        files.Discard(path);
    } else {
        files.Remove(path);
    }
}

JobStatus TFilterThread::Validate()
{
    std::string upper = SourcePath;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    // A FLAC source is known by its signature, whatever its name; a WAV source by its name
    // first, as always.
    const bool wavName = upper.find(".WAV") != std::string::npos;
    if (!wavName && !flac::HasFlacName(SourcePath)) {
        // Only a regular file is looked into here: opening a named pipe would wait for a writer.
        auto& files = platform::Files();
        auto source = files.KindOf(SourcePath) == platform::FileKind::Regular
                          ? files.OpenRead(SourcePath)
                          : nullptr;
        if (!source || !flac::HasFlacSignature(*source)) {
            Show(FormatMessage(messages::kNotWav, SourcePath), platform::MessageIcon::Error);
            return JobStatus::Error;
        }
    }
    auto source = OpenFileOrReport(SourcePath, "rb", messages::kCantOpen);
    if (!source) {
        return JobStatus::Error;
    }
    if (flac::HasFlacSignature(*source)) {
        return ValidateFlac(*source);
    }
    if (!wavName) {
        Show(FormatMessage(messages::kNotCompatible, SourcePath),
             messages::details::kNotFlacSignature,
             platform::MessageIcon::Error);
        return JobStatus::Error;
    }
    wave::SampleLayout layout;
    const std::string incompatibility = IncompatibilityOf(*source, &layout);
    source->Close();
    if (!incompatibility.empty()) {
        Show(FormatMessage(messages::kNotCompatible, SourcePath),
             incompatibility,
             platform::MessageIcon::Error);
        return JobStatus::Error;
    }
    floatSource_ = layout.floatingPoint;
    // Floating-point samples go only where they can be held: refused here, before any pass
    // runs, rather than by the pass or the encoding that cannot take them.
    const bool modelPasses = Restoration.ThumpStrength != RestorationPasses::kOff ||
                             Restoration.CrackleStrength != RestorationPasses::kOff;
    if (layout.floatingPoint && (flacTarget_ || modelPasses)) {
        Show(FormatMessage(flacTarget_ ? messages::kFlacTargetNeedsPcm
                                       : messages::kRestorationNeedsPcm,
                           SourcePath),
             platform::MessageIcon::Error);
        return JobStatus::Error;
    }
    return JobStatus::None;
}

JobStatus TFilterThread::ValidateFlac(platform::ByteStream& source)
{
    const flac::OpenResult opened =
        flac::Reader::Open(source, platform::Files().FileSize(SourcePath).value_or(0));
    const char* refusal = nullptr;
    std::string reason;
    if (!opened.reader) {
        refusal = opened.fault->kind == flac::ReadFault::Kind::ReadFailed
                      ? messages::kReadFailed
                      : messages::kNotCompatible;
        reason = opened.fault->reason;
    } else {
        const flac::StreamFormat& format = opened.reader->Format();
        if (format.totalFrames > kMaxFrames) {
            refusal = messages::kNotCompatible;
            reason = messages::details::kTooManyFrames;
        }
        flacSource_ = format;
    }
    source.Close();
    if (refusal != nullptr) {
        flacSource_.reset();
        Show(FormatMessage(refusal, SourcePath), reason, platform::MessageIcon::Error);
        return JobStatus::Error;
    }
    return JobStatus::None;
}

JobStatus TFilterThread::CheckTarget()
{
    auto& files = platform::Files();
    // Saving would put a regular file in place of a device, a pipe or a folder, or in place of
    // a link that leads nowhere; and a folder that can't take a new file would be found only
    // after every pass. Both are refused before anything is written.
    if (const char* reason = NotRegularReason(files.KindOf(TargetPath))) {
        Show(FormatMessage(messages::kTargetNotRegular, TargetPath),
             reason,
             platform::MessageIcon::Error);
        return JobStatus::Error;
    }
    if (const std::error_code refusal = files.NewFileRefusal(TargetPath)) {
        Show(FormatMessage(messages::kTargetNotCreatable, TargetPath),
             FormatMessage(messages::details::kFolderRefused, platform::DirectoryOf(TargetPath)) +
                 refusal.message(),
             platform::MessageIcon::Error);
        return JobStatus::Error;
    }
    return JobStatus::None;
}

JobStatus TFilterThread::CheckDiskSpace(std::uint64_t sourceSize)
{
    auto& files = platform::Files();
    // A pass's input and output are the most temporary files that are ever there at once; a FLAC
    // stage makes two as well, beside a single pass.
    const bool oneAtATime = ChainLength() == 1 && !flacSource_ && !flacTarget_;
    const std::uint64_t needed = oneAtATime ? sourceSize : 2 * sourceSize;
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
    errno = 0;
    if (platform::Files().ReplaceFile(result, TargetPath)) {
        return JobStatus::Complete;
    }
    Show(std::string(messages::kSaveFailed) + FormatMessage(messages::kResultKept, result),
         SystemReason(errno),
         platform::MessageIcon::Error);
    return JobStatus::Error;
}

} // namespace engine
