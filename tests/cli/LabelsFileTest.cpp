// SPDX-License-Identifier: GPL-3.0-or-later
// tamrel-cli --labels against every kind of path a user can name: the source or the target in
// another spelling, existing files, links, folders, device nodes, pipes and standard output.
// Each case checks the exit status, the message, and every file in the case's folder, type for
// type and byte for byte: as it was, or the complete result.

#include "cli/Console.h"
#include "engine/FilterThread.h"
#include "engine/Messages.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// What stands under a name, as far as a user could tell.
struct Node
{
    // The order must match the names in PrintTo, which uses the value as an index.
    enum Kind
    {
        File,
        Folder,
        Link,
        CharDevice,
        Pipe,
        Other,
    } kind = Other;

    Bytes bytes;        // a file's
    std::string target; // a link's
    dev_t device = 0;   // a device node's
    mode_t mode = 0;

    // Compares every member, so Look and FileOf leave the fields that don't apply to a kind at
    // their defaults; a stray value there would make equal nodes differ.
    friend bool operator==(const Node&, const Node&) = default;
};

// Gives the length of a file and not its bytes, which for a WAV would flood the failure text. The
// stream is set back to decimal after the mode because the sizes and device numbers follow.
void PrintTo(const Node& n, std::ostream* os)
{
    static const char* const kinds[] = {"file", "folder", "link", "char device", "pipe", "other"};
    *os << kinds[n.kind] << " mode " << std::oct << n.mode << std::dec;
    if (n.kind == Node::File) {
        *os << ", " << n.bytes.size() << " bytes";
    } else if (n.kind == Node::Link) {
        *os << " to " << n.target;
    } else if (n.kind == Node::CharDevice) {
        *os << " " << major(n.device) << "," << minor(n.device);
    }
}

// Uses lstat so that a link is recorded as a link, with its own target, and not as whatever it
// leads to. A name that can't be examined comes back as Other with mode 0.
Node Look(const fs::path& path)
{
    struct stat st
    {
    };

    Node node;
    if (::lstat(path.c_str(), &st) != 0) {
        return node;
    }
    node.mode = st.st_mode & 07777;
    if (S_ISREG(st.st_mode)) {
        node.kind = Node::File;
        // Only regular files are opened. Opening a pipe could wait for a writer that never comes,
        // and a device has no contents to compare.
        node.bytes = testing_support::ReadFile(path.string());
    } else if (S_ISDIR(st.st_mode)) {
        node.kind = Node::Folder;
    } else if (S_ISLNK(st.st_mode)) {
        node.kind = Node::Link;
        node.target = fs::read_symlink(path).string();
    } else if (S_ISCHR(st.st_mode)) {
        node.kind = Node::CharDevice;
        // st_rdev is the device the node stands for; st_dev would be the file system it lies on.
        node.device = st.st_rdev;
    } else if (S_ISFIFO(st.st_mode)) {
        node.kind = Node::Pipe;
    }
    return node;
}

// Every name under a folder (links not followed) and what stands there.
std::map<std::string, Node> Tree(const fs::path& root)
{
    std::map<std::string, Node> tree;
    // The iterator doesn't enter linked folders by default. One case links "alias" to the very
    // folder being listed, and following it would go round in circles.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // lexically_relative works on the text of the path alone. fs::relative would resolve
        // links, and a link would then be filed under the name of its target.
        tree[entry.path().lexically_relative(root).string()] = Look(entry.path());
    }
    return tree;
}

Node FileOf(const Bytes& bytes, mode_t mode)
{
    Node node;
    node.kind = Node::File;
    node.bytes = bytes;
    node.mode = mode;
    return node;
}

mode_t NewFileMode()
{
    // The mask can be read only by setting it, so the second call puts the old one back. With a
    // mask of 022 a new file gets 0644. The tool, started by this process, inherits the same mask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The job each case runs.
enum class Job
{
    Completes,
    NotCompatible,     // an 8-bit source
    // Source and target are the same path here, so the tool has to ask before it goes on.
    OverwriteDeclined, // the target names the source, and nobody can say yes
};

// The scratch folder of one case: the files it names go in "case"; the tool's own output, the
// temporary folder and the fault-free run the results are compared with stay outside it.
class Scratch
{
public:
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "tamrel-labels-test-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in the string itself. If it fails, root_
        // stays empty, which Made reports and the destructor takes as nothing to remove.
        if (::mkdtemp(pattern.data()) != nullptr) {
            root_ = pattern;
            fs::create_directories(Dir());
            fs::create_directories(root_ / "tmp");
            fs::create_directories(root_ / "reference");
        }
    }

    ~Scratch()
    {
        if (!root_.empty()) {
            fs::remove_all(root_);
        }
    }

    // A copy would have a second destructor remove the same folder while the first was still in
    // use.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    bool Made() const { return !root_.empty(); }

    // Only this folder is compared before and after a run.
    fs::path Dir() const { return root_ / "case"; }

    std::string Path(const std::string& name) const { return (Dir() / name).string(); }

    std::string Root() const { return root_.string(); }

    std::string Temp() const { return (root_ / "tmp").string(); }

private:
    fs::path root_;
};

struct LabelsCase
{
    const char* name;
    // Makes the case's files beside in.wav and returns what --labels names.
    std::function<std::string(Scratch&)> arrange;
    Job job;
    // When empty the test uses -q. A case that gives its own options therefore runs without -q,
    // and its report becomes visible.
    std::vector<std::string> options;
    int exitCode;
    // Standard error: "%L" is the --labels argument, "%S" and "%T" the source and target paths,
    // "%J" the job's own message.
    std::string message;
    // What holds the labels afterwards: a name in the case's folder, "<stdout>", "<pipe>", or
    // nothing.
    std::string holder;
    bool needsRoot = false; // makes device nodes
    // The job completes although the tool fails afterwards, on the labels.
    bool completesAnyway = false;
};

void PrintTo(const LabelsCase& c, std::ostream* os)
{
    *os << c.name;
}

// Defined ahead of kCases because that table is built from it at start-up, and namespace-scope
// objects in one source file are initialised in the order of their definition.
const std::string kTry = "\nTry 'tamrel-cli --help' for more information.\n";

// Mode 0640 differs from the 0644 that a usual mask gives new files, so the tree comparison can
// tell a kept mode from a fresh one. It is set after writing, as the mask doesn't apply to a
// change of permissions.
std::string Existing(Scratch& s, const std::string& name, mode_t mode = 0640)
{
    testing_support::WriteFile(s.Path(name), {'o', 'l', 'd', '\n'});
    fs::permissions(s.Path(name), static_cast<fs::perms>(mode));
    return s.Path(name);
}

std::string Device(Scratch& s, const std::string& name, unsigned minorNumber)
{
    // Memory devices 1,3 (null) and 1,7 (full), made in the scratch folder only.
    if (::mknod(s.Path(name).c_str(), S_IFCHR | 0666, makedev(1, minorNumber)) != 0) {
        ADD_FAILURE() << "mknod " << name << ": " << std::strerror(errno);
    }
    return s.Path(name);
}

// Makes the pipe only. The test opens its reading end, because a tool that opens a pipe for
// writing would otherwise wait.
std::string Pipe(Scratch& s)
{
    if (::mkfifo(s.Path("labels.pipe").c_str(), 0600) != 0) {
        ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
    }
    return s.Path("labels.pipe");
}

// Exit status 64 goes with arguments that are refused before the job starts, 1 with a job or
// labels file that fails, and 2 with the declined overwrite. An empty message means standard error
// must be silent, and an empty holder that no labels are looked for.
const LabelsCase kCases[] = {
    {"NamesTheSource",
     [](Scratch& s) { return s.Path("in.wav"); },
     Job::Completes,
     {},
     64,
     "tamrel-cli: --labels names the source \"%S\"" + kTry,
     ""},
    {"NamesTheSourceInAnotherSpelling",
     [](Scratch& s) {
         // The folder has to exist, or the system could not resolve "takes/.." on the way to
         // in.wav.
         fs::create_directory(s.Path("takes"));
         return s.Path("takes/../././in.wav");
     },
     Job::Completes,
     {},
     64,
     "tamrel-cli: --labels names the source \"%S\"" + kTry,
     ""},
    {"LinkToTheSource",
     [](Scratch& s) {
         // A relative link is resolved from the folder it lies in, so this leads to the case's own
         // in.wav.
         fs::create_symlink("in.wav", s.Path("labels.txt"));
         return s.Path("labels.txt");
     },
     Job::Completes,
     {},
     64,
     "tamrel-cli: --labels names the source \"%S\"" + kTry,
     ""},
    {"HardLinkToTheSource",
     [](Scratch& s) {
         // The two names share no text and neither is a link to the other; only the identity of
         // the file, its device and inode, shows that they are the same.
         fs::create_hard_link(s.Path("in.wav"), s.Path("labels.txt"));
         return s.Path("labels.txt");
     },
     Job::Completes,
     {},
     64,
     "tamrel-cli: --labels names the source \"%S\"" + kTry,
     ""},
    {"NamesTheExistingTarget",
     [](Scratch& s) {
         Existing(s, "out.wav");
         return s.Path("out.wav");
     },
     Job::Completes,
     {},
     64,
     "tamrel-cli: --labels names the target \"%T\"" + kTry,
     ""},
    {"NamesTheNewTargetThroughALinkedFolder",
     [](Scratch& s) {
         // The target doesn't exist yet, so there is no file identity to compare. The two
         // spellings meet only once the folder part is resolved.
         fs::create_directory_symlink(s.Dir(), s.Path("alias"));
         return s.Path("alias/out.wav");
     },
     Job::Completes,
     {},
     64,
     "tamrel-cli: --labels names the target \"%T\"" + kTry,
     ""},
    {"LinkToTheTargetNotMadeYet",
     [](Scratch& s) {
         // This link leads nowhere for now, but the job's own target would appear behind it and
         // the labels would then overwrite the music.
         fs::create_symlink("out.wav", s.Path("labels.txt"));
         return s.Path("labels.txt");
     },
     Job::Completes,
     {},
     64,
     "tamrel-cli: --labels names the target \"%T\"" + kTry,
     ""},
    {"NewFileWhenTheJobCompletes",
     [](Scratch& s) { return s.Path("labels.txt"); },
     Job::Completes,
     {},
     0,
     "",
     "labels.txt"},
    {"NewFileNotMadeWhenTheJobFails",
     [](Scratch& s) { return s.Path("labels.txt"); },
     Job::NotCompatible,
     {},
     1,
     "%J",
     ""},
    {"ExistingFileReplacedWhenTheJobCompletes",
     [](Scratch& s) { return Existing(s, "labels.txt"); },
     Job::Completes,
     {},
     0,
     "",
     "labels.txt"},
    {"ExistingFileKeptWhenTheJobFails",
     [](Scratch& s) { return Existing(s, "labels.txt"); },
     Job::NotCompatible,
     {},
     1,
     "%J",
     ""},
    {"ExistingFileKeptWhenTheOverwriteIsDeclined",
     [](Scratch& s) { return Existing(s, "labels.txt"); },
     Job::OverwriteDeclined,
     {},
     2,
     "%J",
     ""},
    {"FileBehindALinkReplacedAndTheLinkKept",
     [](Scratch& s) {
         fs::create_directory(s.Path("notes"));
         // The unusual mode 0604 must still be there after the replacement, on the file behind the
         // link, while the link keeps its own entry in the tree.
         Existing(s, "notes/labels.txt", 0604);
         fs::create_symlink("notes/labels.txt", s.Path("labels.txt"));
         return s.Path("labels.txt");
     },
     Job::Completes,
     {},
     0,
     "",
     "notes/labels.txt"},
    {"LinkThatLeadsNowhere",
     [](Scratch& s) {
         // The folder "gone" is never made, so unlike a link to a coming target this one can't
         // lead to a file at any point of the run.
         fs::create_symlink("gone/labels.txt", s.Path("labels.txt"));
         return s.Path("labels.txt");
     },
     Job::Completes,
     {},
     1,
     "tamrel-cli: can't create the labels file \"%L\": it is a symbolic link that leads "
     "nowhere\n",
     ""},
    {"Folder",
     [](Scratch& s) {
         fs::create_directory(s.Path("labels"));
         return s.Path("labels");
     },
     Job::Completes,
     {},
     1,
     "tamrel-cli: can't create the labels file \"%L\": Is a directory\n",
     ""},
    {"MissingFolder",
     [](Scratch& s) { return s.Path("missing/labels.txt"); },
     Job::Completes,
     {},
     1,
     "tamrel-cli: can't create the labels file \"%L\": No such file or directory\n",
     ""},
    {"PipeWhenTheJobCompletes", Pipe, Job::Completes, {}, 0, "", "<pipe>"},
    {"PipeWhenTheJobFails", Pipe, Job::NotCompatible, {}, 1, "%J", ""},
    {"StandardOutputTakesTheSummaryOffIt",
     [](Scratch&) { return std::string("-"); },
     Job::Completes,
     {"--window-defaults", "-n", "1"},
     0,
     "Complete: 3 pops found in the left channel, 2 in the right.\n"
     "  from the window's defaults for the source's sample rate\n"
     "  pass 1 (300,50,80): 132300 frames, 3 pops left, 2 right\n",
     "<stdout>"},
    // A link such as /dev/stdout, while standard output is a file.
    {"LinkToStandardOutput",
     [](Scratch&) { return std::string("/proc/self/fd/1"); },
     Job::Completes,
     {},
     0,
     "",
     "<stdout>"},
    {"StandardOutputWithTheJsonReport",
     [](Scratch&) { return std::string("-"); },
     Job::Completes,
     {"--json"},
     64,
     "tamrel-cli: --labels names standard output, where --json writes" + kTry,
     ""},
    {"NullDeviceWhenTheJobCompletes",
     [](Scratch& s) { return Device(s, "null", 3); },
     Job::Completes,
     {},
     0,
     "",
     "",
     true},
    {"NullDeviceWhenTheJobFails",
     [](Scratch& s) { return Device(s, "null", 3); },
     Job::NotCompatible,
     {},
     1,
     "%J",
     "",
     true},
    {"LinkToANullDevice",
     [](Scratch& s) {
         Device(s, "null", 3);
         fs::create_symlink("null", s.Path("labels.txt"));
         return s.Path("labels.txt");
     },
     Job::Completes,
     {},
     0,
     "",
     "",
     true},
    // The job completes; the labels cannot be written, and the device stays a device.
    {"FullDevice",
     [](Scratch& s) { return Device(s, "full", 7); },
     Job::Completes,
     {},
     1,
     "tamrel-cli: error writing the labels file \"%L\": No space left on device\n",
     "",
     true,
     true},
};

void ReplaceAll(std::string& text, const std::string& hole, const std::string& with)
{
    // The search goes on behind the inserted text, so a replacement that contains the hole itself
    // is neither expanded again nor able to keep the loop running for ever.
    for (auto at = text.find(hole); at != std::string::npos;
         at = text.find(hole, at + with.size())) {
        text.replace(at, hole.size(), with);
    }
}

// The job's own message, as the tool prints it.
std::string JobMessage(Job job, const std::string& source)
{
    switch (job) {
    case Job::Completes:
        return "";
    case Job::NotCompatible:
        return "tamrel-cli: File \"" + source +
               "\" is not a compatible format. See Tamrel Help for details on supported "
               "formats.\ntamrel-cli: 8 bits per sample; 16 or 24 are needed\n";
    case Job::OverwriteDeclined:
        return "tamrel-cli: Are you sure you want to overwrite the source file? [y/N] no: standard "
               "input is not a terminal (-y agrees)\n";
    }
    // Every job returns from the switch; this line serves only a value outside the enumeration.
    return "";
}

class LabelsFileTest : public testing::TestWithParam<LabelsCase>
{
};

// Runs the tool twice where the job can complete: once into a plain new labels file as the
// reference, and once with the path of the case. The case folder is listed before and after the
// second run, and the listing may differ only by the target and the labels.
TEST_P(LabelsFileTest, StatusMessageAndEveryFileAsExpected)
{
    const LabelsCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0) {
        GTEST_SKIP() << "making device nodes needs root";
    }
    Scratch s;
    ASSERT_TRUE(s.Made());
    const std::string source = s.Path("in.wav");
    const std::string target = c.job == Job::OverwriteDeclined ? source : s.Path("out.wav");
    // Three seconds of stereo, 132300 frames, with three clicks left and two right. These are the
    // figures in the summary that the standard output case expects.
    const Bytes music = testing_support::CanonicalWav(
        testing_support::MusicWithClicks(3 * 44100, {20000, 60000, 100000}, {40000, 80000}));
    if (c.job == Job::NotCompatible) {
        testing_support::WavBuilder()
            .Riff()
            .Format(1, 2, 44100, 2, 8)
            .Data(testing_support::MusicWithClicks(1000, {}, {}))
            .WriteTo(source);
    } else {
        testing_support::WriteFile(source, music);
    }
    std::vector<std::string> options =
        c.options.empty() ? std::vector<std::string>{"-q"} : c.options;
    // The tool's temporary files go to a folder of their own, so they don't disturb the tree
    // comparison and anything left behind can be detected at the end.
    options.insert(options.begin(), {"--temp-dir", s.Temp()});

    // The labels and the target of the same job with a plain new labels file.
    std::vector<std::string> reference = options;
    // The reference run shares the case's options, since other detection settings could give other
    // labels.
    const std::string referenceLabels = s.Root() + "/reference/labels.txt";
    std::erase(reference, "--json");
    reference.insert(reference.end(),
                     {"--labels", referenceLabels, source, s.Root() + "/reference/out.wav"});
    // The condition is the job and not the exit status: a case refused for its labels path still
    // has a job that completes when the labels go elsewhere. The other jobs have no result to
    // compare with.
    if (c.job == Job::Completes) {
        testing_support::Child run(TAMREL_CLI, reference, s.Root() + "/reference");
        ASSERT_EQ(run.Wait().exitCode, 0);
    }

    // The source is already written at this point, which the hard link case needs. The listing is
    // taken afterwards, so the case's own links, pipes and devices count as what must stay.
    const std::string labels = c.arrange(s);
    const auto before = Tree(s.Dir());
    int reader = -1;
    // The second condition catches the failing job, whose holder is empty although the path is a
    // pipe. Opening for reading without blocking succeeds before there is a writer, and its
    // presence lets the tool open the other end without waiting.
    if (c.holder == "<pipe>" || fs::is_fifo(fs::symlink_status(labels))) {
        reader = ::open(labels.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
    }
    std::vector<std::string> args = options;
    args.insert(args.end(), {"--labels", labels, source, target});
    testing_support::Child child(TAMREL_CLI, args, s.Root());
    // The pipe is read only after the tool has ended, so the labels must fit in the pipe's buffer,
    // which the few labels of this music do. With the writer gone, read returns 0 once the pipe is
    // empty and the loop below stops.
    const testing_support::ChildOutcome ended = child.Wait();
    std::string piped;
    if (reader >= 0) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) {
            piped.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(reader);
    }

    EXPECT_EQ(ended.exitCode, c.exitCode) << ended.err;
    std::string message = c.message;
    ReplaceAll(message, "%J", JobMessage(c.job, source));
    ReplaceAll(message, "%L", labels);
    ReplaceAll(message, "%S", source);
    ReplaceAll(message, "%T", target);
    const bool toStandardOutput = c.holder == "<stdout>";
    // The whole of standard error is compared, so one unexpected warning fails the case.
    EXPECT_EQ(ended.err, message);

    // Cases with a holder are ones whose job completes, so the reference labels exist whenever
    // they are read here.
    const Bytes expectedLabels =
        c.holder.empty() ? Bytes{} : testing_support::ReadFile(referenceLabels);
    if (c.holder == "<pipe>") {
        EXPECT_EQ(piped, std::string(expectedLabels.begin(), expectedLabels.end()));
    } else if (reader >= 0) {
        EXPECT_EQ(piped, "") << "a job that failed before its first pass writes no label";
    }
    if (toStandardOutput) {
        EXPECT_EQ(ended.out, std::string(expectedLabels.begin(), expectedLabels.end()));
    }

    // Every name as it was, but for the complete result under the target and the labels' holder.
    auto expected = before;
    // The target is expected with the mode of an ordinary new file, so one that kept the narrower
    // mode of a private temporary file would fail. FullDevice exits with 1 but has finished its
    // target by then, hence the second condition.
    if (c.exitCode == 0 || c.completesAnyway) {
        expected["out.wav"] =
            FileOf(testing_support::ReadFile(s.Root() + "/reference/out.wav"), NewFileMode());
    }
    // Names in angle brackets are streams checked above and have no entry in the folder.
    if (!c.holder.empty() && c.holder[0] != '<') {
        // A file that was there before keeps its mode and gets new contents; a new one gets the
        // mode the mask leaves. With the holder "notes/labels.txt" the link's own entry stays as
        // it was listed.
        const auto old = before.find(c.holder);
        expected[c.holder] =
            FileOf(expectedLabels, old != before.end() ? old->second.mode : NewFileMode());
    }
    // Comparing the whole trees also catches files that were added or removed, and a device or
    // pipe that was replaced by a regular file.
    EXPECT_EQ(Tree(s.Dir()), expected);
    EXPECT_TRUE(fs::is_empty(s.Temp())) << "temporary files left";
}

INSTANTIATE_TEST_SUITE_P(Labels, LabelsFileTest, testing::ValuesIn(kCases), [](const auto& info) {
    return std::string(info.param.name);
});

} // namespace
