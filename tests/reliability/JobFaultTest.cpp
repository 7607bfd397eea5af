// SPDX-License-Identifier: GPL-3.0-or-later
// Whole jobs under the faults users meet: full disks at every stage, targets that cannot be
// written, the source and the target as one file, a source that goes away or shrinks while it is
// read. Each case runs on a job thread in this process and through the tamrel-cli binary, and
// checks the outcome, the message, and every file: the source and an existing target untouched
// unless the job completed, and no temporary file left except a result the message names.

#include "ReliabilityFixtures.h"
#include "cli/Console.h"
#include "platform/TempDirectory.h"
#include "tests/engine/EngineFixtures.h"
#include "wave/Wave.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fnmatch.h>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace reliability {
namespace {

namespace fs = std::filesystem;
using engine::JobStatus;
using engine::PassParameters;
using engine_test::ScriptedServices;
using engine_test::TempDir;
using testing_support::CanonicalWav;
using testing_support::MusicWithClicks;
using Bytes = std::vector<std::uint8_t>;

const std::vector<PassParameters> kPasses{{150, 15, 75}, {60, 20, 65}, {20, 6, 65}};

// Frames of the test recording: about 4 MB, so that a pass takes long enough for a watcher to
// catch it running, and of a size whose last page is under half full (see TempFillsUpDuringPass2).
constexpr std::uint32_t kFrames = 1024 * 1023 + 239;
static_assert((44 + 4 * std::uint64_t{kFrames}) % 4096 == 1000);

const Bytes& Recording()
{
    static const Bytes bytes = CanonicalWav(MusicWithClicks(kFrames, {1000, 600000}, {900000}));
    return bytes;
}

// The same frames under a data size of FFFFFFFF, as a recorder that was cut off leaves it.
const Bytes& RecordingOfUnknownLength()
{
    static const Bytes bytes = [] {
        Bytes b = Recording();
        wave::WriteU32(b.data() + 40, 0xFFFFFFFFu);
        return b;
    }();
    return bytes;
}

enum class Runner
{
    Thread,
    Cli,
};

enum class Act
{
    FillTemp,
    FillTarget,
    RemoveSource,
    TruncateSource,
};

// Something another program does while the job runs, at the start of a stage (the stage's first
// posting) or, in this process only, at the last posting of a pass (after its last frame is read).
struct Trigger
{
    JobStatus stage;
    bool atPassEnd;
    Act act;
};

enum class Message
{
    None,
    WriteFailed, // about a temporary file
    ReadFailed,  // about the source
    CantOpenSource,
    SaveFailedResultKept, // and the temporary file that holds the result
    OverwriteDeclined,    // the tool's line for the question nobody could answer
    TargetNotRegular,     // refused before the first pass
    TargetNotCreatable, // the target's folder can't take a new file: refused before the first pass
};

enum class SourceAfter
{
    Intact,
    Result,
    Gone,
    AsCut, // as the test cut it short: the job touched it no further
};

// What a case sets up: the files, the mounts, the job's request and the faults.
struct World
{
    TempDir dir;
    TempDir logs;
    std::vector<ScopedMount> mounts;
    std::string source = dir.Path("in.wav");
    std::string target = dir.Path("out.wav");
    std::string temp = dir.Path("tmp");
    std::string tempFs;   // root of the file system a FillTemp fills
    std::string targetFs; // root of the file system a FillTarget fills
    Bytes sourceBytes = Recording();
    std::optional<Bytes> existingTarget = CanonicalWav(MusicWithClicks(500, {}, {}));
    int passCount = 2;
    bool yes = false;
    bool sameFile = false; // the target names the source
    std::optional<Trigger> trigger;
    std::function<std::unique_ptr<platform::FileServices>(World&)> files; // this process only
    std::string skip;
    std::string locked; // a folder made read-only, opened again for the clean-up

    World() = default;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    ~World()
    {
        if (!locked.empty()) {
            std::error_code ignored;
            fs::permissions(locked, fs::perms::owner_all, ignored);
        }
    }
};

struct Case
{
    const char* name;
    std::function<void(World&)> arrange;
    JobStatus status;
    Message message;
    SourceAfter source;
    // The fault is injected into this process, or comes at a moment (a pass's last posting, the
    // saving) that no watcher outside the tool could catch.
    bool inProcessOnly = false;
    // The reason shown under the message: what stands under the target, or the system's error
    // text (for a target's folder, after the folder's name).
    const char* reason = nullptr;
    // Made of permissions, which root is not held back by: run as nobody when root.
    bool asOrdinaryUser = false;
};

// A mount of the case's own, or a reason to skip.
std::string Mount(World& w, ScopedMount mount)
{
    if (!mount.Mounted()) {
        w.skip = mount.error();
    }
    const std::string root = mount.path();
    w.mounts.push_back(std::move(mount));
    return root;
}

// A device node made in the case's own folder: the same device as /dev/null, so that nothing
// could come of a write to it, and no real device node is touched.
void MakeNullDevice(World& w, const std::string& path)
{
    if (!RunningAsRoot()) {
        w.skip = "making a device node needs root";
        return;
    }
    if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        w.skip = std::string("cannot make a device node: ") + std::strerror(errno);
    }
}

std::string MountTmpfs(World& w, const std::string& name, std::uint64_t bytes)
{
    if (!RunningAsRoot()) {
        w.skip = "mounting a tmpfs needs root";
        return w.dir.Path(name);
    }
    return Mount(w, ScopedMount::Tmpfs(w.dir.Path(name), bytes));
}

void TempOnTmpfs(World& w, std::uint64_t bytes)
{
    w.tempFs = MountTmpfs(w, "tempfs", bytes);
    w.temp = w.tempFs + "/tmp";
}

std::uint64_t SourceSize(const World& w)
{
    return w.sourceBytes.size();
}

// Output streams that fail once the nth one opened (every one for 0) has taken `budget` bytes.
class OutputFaults : public platform::FileServices
{
public:
    OutputFaults(int nth, std::size_t budget)
        : nth_(nth)
        , budget_(budget)
    {}

    std::unique_ptr<platform::ByteStream> OpenWrite(const std::string& path) override
    {
        auto stream = FileServices::OpenWrite(path);
        if (!stream || (nth_ != 0 && ++opened_ != nth_)) {
            return stream;
        }
        return std::make_unique<platform::ByteStream>(
            std::make_unique<engine_test::FailingWriteBackend>(std::move(stream), budget_));
    }

private:
    int nth_;
    std::size_t budget_;
    int opened_ = 0;
};

// A source that ends early as it is read, though the file keeps its size: what a stream sees of
// a file cut short on a network share whose size the client still has cached.
class SourceEndsEarly : public platform::FileServices
{
public:
    SourceEndsEarly(std::string source, std::uint64_t end)
        : source_(std::move(source))
        , end_(end)
    {}

    std::unique_ptr<platform::ByteStream> OpenRead(const std::string& path) override
    {
        if (path != source_ || ++opened_ == 1) {
            return FileServices::OpenRead(path); // the first opening validates
        }
        const Bytes all = testing_support::ReadFile(path);
        const auto* first = reinterpret_cast<const std::byte*>(all.data());
        return platform::OpenMemoryStream(
            std::make_shared<std::vector<std::byte>>(first, first + end_));
    }

private:
    std::string source_;
    std::uint64_t end_;
    int opened_ = 0;
};

// Removes the source once the job has validated it and asks for its size.
class SourceRemovedAfterValidation : public platform::FileServices
{
public:
    explicit SourceRemovedAfterValidation(std::string source)
        : source_(std::move(source))
    {}

    std::optional<std::uint64_t> FileSize(const std::string& path) override
    {
        auto size = FileServices::FileSize(path);
        if (path == source_) {
            ::unlink(path.c_str());
        }
        return size;
    }

private:
    std::string source_;
};

const Case kCases[] = {
    {"TempFillsUpDuringPass1",
     [](World& w) {
         TempOnTmpfs(w, 3 * SourceSize(w));
         w.trigger = Trigger{JobStatus::Pass1, false, Act::FillTemp};
     },
     JobStatus::Error,
     Message::WriteFailed,
     SourceAfter::Intact},
    // Twice the source's size is free, as the space check asks, but the two files of pass 2 take
    // one page more than that: the disk fills at pass 2's last page.
    {"TempFillsUpDuringPass2",
     [](World& w) { TempOnTmpfs(w, PagesFor(2 * SourceSize(w)) * PageSize()); },
     JobStatus::Error,
     Message::WriteFailed,
     SourceAfter::Intact},
    {"TempFillsUpDuringPass3",
     [](World& w) {
         w.passCount = 3;
         TempOnTmpfs(w, 3 * SourceSize(w));
         w.trigger = Trigger{JobStatus::Pass3, false, Act::FillTemp};
     },
     JobStatus::Error,
     Message::WriteFailed,
     SourceAfter::Intact},
    // The pass's last bytes go out when it rewrites its header to the frames it found; a disk
    // that fills just then must still fail the job, or the source is replaced by a cut-off copy.
    {"TempFillsUpAsThePassEndsOverwritingASourceOfUnknownLength",
     [](World& w) {
         w.sourceBytes = RecordingOfUnknownLength();
         w.passCount = 1;
         w.target = w.source;
         w.yes = w.sameFile = true;
         TempOnTmpfs(w, 3 * SourceSize(w));
         w.trigger = Trigger{JobStatus::Pass1, true, Act::FillTemp};
     },
     JobStatus::Error,
     Message::WriteFailed,
     SourceAfter::Intact,
     true},
    {"LastWriteOfASourceOfUnknownLengthFails",
     [](World& w) {
         w.sourceBytes = RecordingOfUnknownLength();
         w.passCount = 1;
         w.files = [](World& w) {
             return std::make_unique<OutputFaults>(1, w.sourceBytes.size() - 100);
         };
     },
     JobStatus::Error,
     Message::WriteFailed,
     SourceAfter::Intact,
     true},
    {"WriteFailsInPass2",
     [](World& w) { w.files = [](World&) { return std::make_unique<OutputFaults>(2, 1 << 20); }; },
     JobStatus::Error,
     Message::WriteFailed,
     SourceAfter::Intact,
     true},
    {"WriteFailsInPass3",
     [](World& w) {
         w.passCount = 3;
         w.files = [](World&) { return std::make_unique<OutputFaults>(3, 1 << 20); };
     },
     JobStatus::Error,
     Message::WriteFailed,
     SourceAfter::Intact,
     true},
    {"TargetFillsUpWhileTheResultIsCopiedToIt",
     [](World& w) {
         w.targetFs = MountTmpfs(w, "targetfs", 3 * SourceSize(w));
         w.target = w.targetFs + "/takes/out.wav";
         fs::create_directory(w.targetFs + "/takes");
         w.trigger = Trigger{JobStatus::Saving, false, Act::FillTarget};
     },
     JobStatus::Error,
     Message::SaveFailedResultKept,
     SourceAfter::Intact,
     true,
     "No space left on device"},
    // Overwriting the only copy: its disk has no room for the result beside it, and the
    // original must stay until the result stands in its place.
    {"OverwrittenSourceLeavesNoRoomForTheResult",
     [](World& w) {
         const std::string root =
             MountTmpfs(w, "sourcefs", (2 * PagesFor(SourceSize(w)) - 1) * PageSize());
         w.source = w.target = root + "/in.wav";
         w.existingTarget.reset();
         w.yes = w.sameFile = true;
     },
     JobStatus::Error,
     Message::SaveFailedResultKept,
     SourceAfter::Intact,
     false,
     "No space left on device"},
    // One file system reached through two mounts: rename() refuses to cross them.
    {"TempOnAnotherMountOfTheTargetsFileSystem",
     [](World& w) {
         if (!RunningAsRoot()) {
             w.skip = "bind mounts need root";
             return;
         }
         fs::create_directory(w.dir.Path("real"));
         w.temp = Mount(w, ScopedMount::Bind(w.dir.Path("real"), w.dir.Path("bound"))) + "/tmp";
     },
     JobStatus::Complete,
     Message::None,
     SourceAfter::Intact},
    {"TargetDirectoryMissing",
     [](World& w) {
         w.target = w.dir.Path("missing/out.wav");
         w.existingTarget.reset();
     },
     JobStatus::Error,
     Message::TargetNotCreatable,
     SourceAfter::Intact,
     false,
     "No such file or directory"},
    {"TargetDirectoryIsAFile",
     [](World& w) {
         testing_support::WriteFile(w.dir.Path("notes.txt"), {'n', 'o', 't', 'e', 's'});
         w.target = w.dir.Path("notes.txt/out.wav");
         w.existingTarget.reset();
     },
     JobStatus::Error,
     Message::TargetNotCreatable,
     SourceAfter::Intact,
     false,
     "Not a directory"},
    {"TargetDirectoryNotWritable",
     [](World& w) {
         fs::create_directory(w.dir.Path("locked"));
         testing_support::WriteFile(w.dir.Path("locked/out.wav"), *w.existingTarget);
         fs::permissions(w.dir.Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
         w.locked = w.dir.Path("locked");
         w.target = w.dir.Path("locked/out.wav");
         w.existingTarget.reset(); // written above, inside the locked folder
     },
     JobStatus::Error,
     Message::TargetNotCreatable,
     SourceAfter::Intact,
     false,
     "Permission denied",
     true},
    {"TargetOnAReadOnlyFileSystem",
     [](World& w) {
         if (!RunningAsRoot()) {
             w.skip = "bind mounts need root";
             return;
         }
         fs::create_directory(w.dir.Path("shelf"));
         testing_support::WriteFile(w.dir.Path("shelf/out.wav"), *w.existingTarget);
         const std::string root = Mount(
             w, ScopedMount::Bind(w.dir.Path("shelf"), w.dir.Path("readonly"), /*readOnly=*/true));
         w.target = root + "/out.wav";
         w.existingTarget.reset(); // written above, under the read-only mount
     },
     JobStatus::Error,
     Message::TargetNotCreatable,
     SourceAfter::Intact,
     false,
     "Read-only file system"},
    {"TargetNamesAFolder",
     [](World& w) {
         fs::create_directory(w.dir.Path("takes"));
         testing_support::WriteFile(w.dir.Path("takes/take1.wav"), *w.existingTarget);
         w.target = w.dir.Path("takes");
         w.existingTarget.reset();
     },
     JobStatus::Error,
     Message::TargetNotRegular,
     SourceAfter::Intact,
     false,
     "It is a folder."},
    {"TargetIsANamedPipe",
     [](World& w) {
         w.existingTarget.reset();
         ::mkfifo(w.target.c_str(), 0600);
     },
     JobStatus::Error,
     Message::TargetNotRegular,
     SourceAfter::Intact,
     false,
     "It is a named pipe."},
    {"TargetIsACharacterDevice",
     [](World& w) {
         w.existingTarget.reset();
         MakeNullDevice(w, w.target);
     },
     JobStatus::Error,
     Message::TargetNotRegular,
     SourceAfter::Intact,
     false,
     "It is a character device."},
    {"TargetLinksToACharacterDevice",
     [](World& w) {
         w.existingTarget.reset();
         MakeNullDevice(w, w.dir.Path("null"));
         fs::create_symlink("null", w.target);
     },
     JobStatus::Error,
     Message::TargetNotRegular,
     SourceAfter::Intact,
     false,
     "It is a character device."},
    {"TargetIsADanglingLink",
     [](World& w) {
         w.existingTarget.reset();
         fs::create_symlink("gone.wav", w.target);
     },
     JobStatus::Error,
     Message::TargetNotRegular,
     SourceAfter::Intact,
     false,
     "It is a symbolic link that leads nowhere."},
    {"SourceOverwrittenThroughALinkedFolder",
     [](World& w) {
         fs::create_directory_symlink(w.dir.path(), w.dir.Path("alias"));
         w.target = w.dir.Path("alias/in.wav");
         w.existingTarget.reset();
         w.yes = w.sameFile = true;
     },
     JobStatus::Complete,
     Message::None,
     SourceAfter::Result},
    {"SourceUnderAnotherSpellingNotOverwrittenWithoutAgreement",
     [](World& w) {
         fs::create_directory_symlink(w.dir.path(), w.dir.Path("alias"));
         w.target = w.dir.Path("alias/in.wav");
         w.existingTarget.reset();
         w.sameFile = true;
     },
     JobStatus::Aborted,
     Message::OverwriteDeclined,
     SourceAfter::Intact},
    {"SourceOverwrittenThroughASymbolicLink",
     [](World& w) {
         fs::create_symlink("in.wav", w.dir.Path("link.wav"));
         w.target = w.dir.Path("link.wav");
         w.existingTarget.reset();
         w.yes = w.sameFile = true;
     },
     JobStatus::Complete,
     Message::None,
     SourceAfter::Result},
    // The open source is read to its end although its name is gone.
    {"SourceRemovedWhileItIsRead",
     [](World& w) {
         w.trigger = Trigger{JobStatus::Pass1, false, Act::RemoveSource};
     },
     JobStatus::Complete,
     Message::None,
     SourceAfter::Gone},
    {"SourceRemovedBeforeItIsRead",
     [](World& w) {
         w.files = [](World& w) {
             return std::make_unique<SourceRemovedAfterValidation>(w.source);
         };
     },
     JobStatus::Error,
     Message::CantOpenSource,
     SourceAfter::Gone,
     true,
     "No such file or directory"},
    // A source that shrinks under the job is not taken for a short recording: the result would
    // silently lack the end.
    {"SourceCutShortWhileItIsRead",
     [](World& w) {
         w.trigger = Trigger{JobStatus::Pass1, false, Act::TruncateSource};
     },
     JobStatus::Error,
     Message::ReadFailed,
     SourceAfter::AsCut},
    {"SourceStreamEndsBeforeTheFileDoes",
     [](World& w) {
         w.files = [](World& w) {
             return std::make_unique<SourceEndsEarly>(w.source, w.sourceBytes.size() / 2);
         };
     },
     JobStatus::Error,
     Message::ReadFailed,
     SourceAfter::Intact,
     true},
};

// What was under a path before the job: nothing, a file's bytes, or a folder's entries; and the
// type of the name itself and of what it leads to (a link, a pipe, a device...).
struct Snapshot
{
    std::optional<Bytes> file;
    std::optional<std::vector<std::string>> folder;
    fs::file_type type = fs::file_type::none;
    fs::file_type leadsTo = fs::file_type::none;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot Take(const std::string& path)
{
    std::error_code error;
    const fs::file_type type = fs::symlink_status(path, error).type();
    const fs::file_type leadsTo = fs::status(path, error).type();
    if (type == fs::file_type::directory) {
        return {std::nullopt, Entries(path), type, leadsTo};
    }
    return {FileBytes(path), std::nullopt, type, leadsTo};
}

// The bytes a fault-free job makes of the source.
const Bytes& ReferenceResult(const Bytes& source, int passCount)
{
    static std::map<std::pair<const Bytes*, int>, Bytes> results;
    auto& result = results[{&source, passCount}];
    if (result.empty()) {
        TempDir scratch;
        testing_support::WriteFile(scratch.Path("in.wav"), source);
        platform::SetTempDirectory(scratch.path());
        ScriptedServices services;
        engine_test::RecordingStatus status;
        engine::TFilterThread::Prepare(
            engine_test::MakeRequest(
                passCount, kPasses, scratch.Path("in.wav"), scratch.Path("out.wav")),
            status)
            ->RunHere();
        platform::SetTempDirectory("");
        result = testing_support::ReadFile(scratch.Path("out.wav"));
    }
    return result;
}

void Perform(World& w, Act act)
{
    switch (act) {
    case Act::FillTemp:
        FillFileSystem(w.tempFs);
        break;
    case Act::FillTarget:
        FillFileSystem(w.targetFs);
        break;
    case Act::RemoveSource:
        ::unlink(w.source.c_str());
        break;
    case Act::TruncateSource:
        ::truncate(w.source.c_str(), static_cast<off_t>(w.sourceBytes.size() / 2));
        break;
    }
}

struct RunOutcome
{
    JobStatus status = JobStatus::None;
    std::vector<std::string> messages; // lines as the user reads them, questions left out
    bool asked = false;                // the overwrite question came up
    bool triggerMissed = false;        // the watcher came too late to act at its stage
    std::string detail;                // what went wrong in the run itself
};

// The status routine of the window's job: records the postings and acts at the trigger.
class TriggeredStatus : public engine_test::RecordingStatus
{
public:
    TriggeredStatus(World& w, std::optional<Trigger> trigger)
        : world_(w)
        , trigger_(trigger)
    {}

    void ShowJobStatus(const engine::JobProgress& progress) override
    {
        RecordingStatus::ShowJobStatus(progress);
        if (!trigger_ || progress.Status != trigger_->stage) {
            return;
        }
        const bool due = trigger_->atPassEnd
                             ? progress.CurrentFrame == kFrames + 1
                             : progress.Status == JobStatus::Saving || progress.CurrentFrame == 1;
        if (due) {

            Perform(world_, trigger_->act);
            trigger_.reset();
        }
    }

private:
    World& world_;
    std::optional<Trigger> trigger_;
};

RunOutcome RunOnThread(World& w)
{
    RunOutcome run;
    ScriptedServices services;
    if (w.yes) {
        services.answers.push_back(platform::MessageAnswer::Yes);
    }
    std::unique_ptr<platform::FileServices> files = w.files ? w.files(w) : nullptr;
    std::optional<platform::ScopedFileServices> installed;
    if (files) {
        installed.emplace(*files);
    }
    platform::SetTempDirectory(w.temp);
    TriggeredStatus status(w, w.trigger);
    new engine::TFilterThread(engine_test::MakeRequest(w.passCount, kPasses, w.source, w.target),
                              status);
    platform::Thread::WaitForAll();
    platform::SetTempDirectory("");

    int finals = 0;
    for (const auto& posting : status.postings) {
        finals += engine::IsFinal(posting.status) ? 1 : 0;
    }
    if (finals != 1) {
        run.detail = "final postings: " + std::to_string(finals);
    }
    run.status = status.postings.empty() ? JobStatus::None : status.postings.back().status;
    for (const auto& shown : services.shown) {
        if (shown.icon == platform::MessageIcon::Question) {
            run.asked = true;
        } else {
            run.messages.push_back(shown.text);
            if (!shown.detail.empty()) {
                run.messages.push_back(shown.detail);
            }
        }
    }
    return run;
}

std::string Widths(const PassParameters& p)
{
    return std::to_string(p.Shoulders) + "," + std::to_string(p.PopWindow) + "," +
           std::to_string(p.Sensitivity);
}

RunOutcome RunCli(World& w)
{
    RunOutcome run;
    std::vector<std::string> args{"-q", "-n", std::to_string(w.passCount), "--temp-dir", w.temp};
    for (int pass = 1; pass <= w.passCount; ++pass) {
        args.push_back("--pass" + std::to_string(pass));
        args.push_back(Widths(kPasses[pass - 1]));
    }
    if (w.yes) {
        args.push_back("-y");
    }
    args.push_back(w.source);
    args.push_back(w.target);
    Child child(TAMREL_CLI, args, w.logs.path());
    if (!child.Started()) {
        run.detail = "tamrel-cli did not start";
        return run;
    }
    if (w.trigger) {
        const int pass = static_cast<int>(w.trigger->stage);
        const auto output = StopWhenOutputBegins(child, w.temp, pass, std::chrono::seconds(60));
        if (!output) {
            run.triggerMissed = true;
        } else {
            // Caught too late when the pass has already written its whole output.
            std::error_code gone;
            run.triggerMissed = fs::file_size(*output, gone) + 1 >= w.sourceBytes.size() || gone;
            Perform(w, w.trigger->act);
            child.Signal(SIGCONT);
        }
    }
    const ChildOutcome outcome = child.Wait();
    switch (outcome.exitCode) {
    case 0:
        run.status = JobStatus::Complete;
        break;
    case 1:
        run.status = JobStatus::Error;
        break;
    case 2:
        run.status = JobStatus::Aborted;
        break;
    default:
        run.detail = "exit " + std::to_string(outcome.exitCode) + ", signal " +
                     std::to_string(outcome.signal) + "\n" + outcome.err;
    }
    std::string::size_type at = 0;
    while (at < outcome.err.size()) {
        const auto end = outcome.err.find('\n', at);
        run.messages.push_back(outcome.err.substr(at, end - at));
        at = end == std::string::npos ? outcome.err.size() : end + 1;
    }
    return run;
}

// The message a case expects, as the user reads it, as a pattern in which "*" stands for a
// temporary file's name.
std::string ExpectedPattern(const World& w, Message message)
{
    const std::string tempFile = w.temp + "/Tamre*";
    switch (message) {
    case Message::None:
        return "";
    case Message::WriteFailed:
        return "Error writing file \"" + tempFile + "\".";
    case Message::ReadFailed:
        return "Error reading file \"" + w.source + "\".";
    case Message::CantOpenSource:
        return "Can't open file \"" + w.source + "\".";
    case Message::SaveFailedResultKept:
        return "Error renaming or saving temporary file to Target filename.\n\nThe result is kept "
               "in \"" +
               tempFile + "\".";
    case Message::OverwriteDeclined:
        // "[[]" is a plain "[".
        return "Are you sure you want to overwrite the source file? [[]y/N] no*";
    case Message::TargetNotRegular:
        return "The target \"" + w.target + "\" is not a regular file; nothing has been written.";
    case Message::TargetNotCreatable:
        return "The result can't be saved as \"" + w.target + "\"; nothing has been written.";
    }
    return "";
}

// The lines a case expects: its message, then the reason under it.
std::vector<std::string> ExpectedLines(const World& w, const Case& c, Runner runner)
{
    // In this process the question is asked and answered, and shows in `asked`.
    if (c.message == Message::None ||
        (c.message == Message::OverwriteDeclined && runner == Runner::Thread)) {
        return {};
    }
    std::vector<std::string> lines{ExpectedPattern(w, c.message)};
    if (c.reason != nullptr) {
        lines.push_back(c.message == Message::TargetNotCreatable
                            ? "\"" + platform::DirectoryOf(w.target) + "\": " + c.reason
                            : std::string(c.reason));
    }
    if (runner == Runner::Cli) {
        for (std::string& line : lines) {
            line = "tamrel-cli: " + cli::OneLine(line);
        }
    }
    return lines;
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

void PrintTo(Runner runner, std::ostream* os)
{
    *os << (runner == Runner::Thread ? "on a job thread" : "through tamrel-cli");
}

class JobFaults : public testing::TestWithParam<std::tuple<Case, Runner>>
{
};

TEST_P(JobFaults, StatusMessageAndEveryFileAsExpected)
{
    const auto& [c, runner] = GetParam();
    if (c.asOrdinaryUser && RunningAsRoot()) {
        RunAsOrdinaryUser();
        return;
    }
    // A watcher outside the process can come too late, when the machine is busy: try again.
    for (int attempt = 1;; ++attempt) {
        World w;
        c.arrange(w);
        if (!w.skip.empty()) {
            GTEST_SKIP() << w.skip;
        }
        fs::create_directories(w.temp);
        testing_support::WriteFile(w.source, w.sourceBytes);
        if (w.existingTarget && !w.sameFile) {
            testing_support::WriteFile(w.target, *w.existingTarget);
        }
        const Bytes& result = ReferenceResult(w.sourceBytes, w.passCount);
        const Snapshot targetBefore = Take(w.target);
        const bool targetWasLink = fs::is_symlink(fs::symlink_status(w.target));
        const std::string sourceDir = fs::canonical(platform::DirectoryOf(w.source)).string();
        std::error_code noTargetDir;
        const std::string targetDir =
            fs::weakly_canonical(platform::DirectoryOf(w.target), noTargetDir).string();
        const auto sourceDirBefore = Entries(sourceDir);
        const auto targetDirBefore = Entries(targetDir);

        const RunOutcome run = runner == Runner::Thread ? RunOnThread(w) : RunCli(w);
        if (run.triggerMissed && attempt < 3) {
            continue;
        }
        ASSERT_FALSE(run.triggerMissed) << "the watcher never caught the stage";
        ASSERT_EQ(run.detail, "");

        EXPECT_EQ(run.status, c.status);
        if (runner == Runner::Thread) {
            EXPECT_EQ(run.asked, w.sameFile) << "the overwrite question";
        }
        const std::vector<std::string> expected = ExpectedLines(w, c, runner);
        const std::string shown = run.messages.empty() ? "" : run.messages[0];
        EXPECT_EQ(run.messages.size(), expected.size()) << shown;
        for (std::size_t i = 0; i < std::min(expected.size(), run.messages.size()); ++i) {
            EXPECT_EQ(fnmatch(expected[i].c_str(), run.messages[i].c_str(), FNM_NOESCAPE), 0)
                << run.messages[i] << "\n  does not match\n"
                << expected[i];
        }

        const auto sourceAfter = FileBytes(w.source);
        switch (c.source) {
        case SourceAfter::Intact:
            EXPECT_TRUE(sourceAfter == w.sourceBytes) << "the source is byte for byte as it was";
            break;
        case SourceAfter::Result:
            EXPECT_TRUE(sourceAfter == result) << "the source holds the whole result";
            break;
        case SourceAfter::Gone:
            EXPECT_FALSE(sourceAfter) << "a removed source is not brought back";
            break;
        case SourceAfter::AsCut:
            EXPECT_TRUE(sourceAfter == Bytes(w.sourceBytes.begin(),
                                             w.sourceBytes.begin() + w.sourceBytes.size() / 2));
            break;
        }
        if (!w.sameFile) {
            if (c.status == JobStatus::Complete) {
                EXPECT_TRUE(FileBytes(w.target) == result) << "the target holds the whole result";
            } else {
                EXPECT_TRUE(Take(w.target) == targetBefore) << "what stood under the target stays";
            }
        }
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(w.target)), targetWasLink)
            << "a link named as the target stays a link";
        if (c.status != JobStatus::Complete) {
            const Snapshot targetAfter = Take(w.target);
            EXPECT_EQ(targetAfter.type, targetBefore.type) << "the target keeps its type";
            EXPECT_EQ(targetAfter.leadsTo, targetBefore.leadsTo) << "and so does what it leads to";
        }

        const auto kept = Entries(w.temp);
        if (c.message == Message::SaveFailedResultKept) {
            ASSERT_EQ(kept.size(), 1u) << "only the result is kept";
            EXPECT_NE(shown.find(w.temp + "/" + kept[0]), std::string::npos) << "and named";
            EXPECT_TRUE(FileBytes(w.temp + "/" + kept[0]) == result) << "the kept result is whole";
        } else {
            EXPECT_TRUE(kept.empty()) << "left in the temporary folder: " << kept.front();
        }
        // Nothing beside the source or the target but what the job was to make.
        auto expectedSourceDir = sourceDirBefore;
        if (c.source == SourceAfter::Gone) {
            std::erase(expectedSourceDir, fs::path(w.source).filename().string());
        }
        if (c.status == JobStatus::Complete && !w.sameFile && targetDir == sourceDir &&
            !targetBefore.file) {
            expectedSourceDir.push_back(fs::path(w.target).filename().string());
            std::sort(expectedSourceDir.begin(), expectedSourceDir.end());
        }
        EXPECT_EQ(Entries(sourceDir), expectedSourceDir);
        if (targetDir != sourceDir) {
            auto expectedTargetDir = targetDirBefore;
            if (c.status == JobStatus::Complete && !targetBefore.file) {
                expectedTargetDir.push_back(fs::path(w.target).filename().string());
                std::sort(expectedTargetDir.begin(), expectedTargetDir.end());
            }
            EXPECT_EQ(Entries(targetDir), expectedTargetDir);
        }
        return;
    }
}

std::vector<std::tuple<Case, Runner>> Runs()
{
    std::vector<std::tuple<Case, Runner>> runs;
    for (const Case& c : kCases) {
        runs.emplace_back(c, Runner::Thread);
        if (!c.inProcessOnly) {
            runs.emplace_back(c, Runner::Cli);
        }
    }
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Reliability,
                         JobFaults,
                         testing::ValuesIn(Runs()),
                         [](const testing::TestParamInfo<std::tuple<Case, Runner>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Runner::Thread ? "_OnAJobThread"
                                                                               : "_ThroughTheTool");
                         });

} // namespace
} // namespace reliability
