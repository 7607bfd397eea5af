// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/LabelsFile.h"

#include "cli/CommandLine.h"
#include "cli/Messages.h"
#include "platform/FileServices.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

namespace fs = std::filesystem;

// Where a path leads: its links followed to the end, the last one also when it leads to a name
// that does not exist yet, then made absolute, without "." and "..", and without links in the
// folders above it.
fs::path Destination(const std::string& path)
{
    std::error_code error;
    fs::path at = path;
    constexpr int kMaxLinks = 40; // as the kernel's own limit
    // symlink_status looks at the link itself, so a link to a missing name is still followed. The
    // bound ends the walk when links form a circle.
    for (int links = 0; links < kMaxLinks && fs::is_symlink(fs::symlink_status(at, error));
         ++links) {
        const fs::path next = fs::read_symlink(at, error);
        if (error) {
            break;
        }
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    const fs::path absolute = fs::absolute(at, error).lexically_normal();
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return error ? absolute : resolved;
}

bool NamesOneFile(const std::string& a, const std::string& b)
{
    // Comparing destinations also matches two spellings of a file that does not exist yet, such as
    // a target still to be written.
    return platform::Files().SameFile(a, b) || Destination(a) == Destination(b);
}

LabelsOpening Refused(int exitCode, const std::string& reason)
{
    return {nullptr, exitCode, reason};
}

LabelsOpening CannotCreate(const std::string& path, const std::string& why)
{
    return Refused(kExitError, messages::Format(messages::kCantCreateLabels, {path, why}));
}

// A stream on an existing file, opened for writing without truncating it; null (errno set) when
// it cannot be.
std::FILE* WriteStream(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags);
    if (fd < 0) {
        return nullptr;
    }
    // Mode "w" does not truncate here, because fdopen takes over a descriptor that is already
    // open.
    std::FILE* stream = ::fdopen(fd, "w");
    if (stream == nullptr) {
        // close may change errno, and the caller builds its message from it.
        const int why = errno;
        ::close(fd);
        errno = why;
    }
    return stream;
}

bool IsStandardOutput(const struct stat& file)
{
    struct stat out
    {
    };

    // Device and inode together identify a file, so this also recognises /dev/stdout, or a file
    // the shell has redirected standard output to.
    return ::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == file.st_dev &&
           out.st_ino == file.st_ino;
}

} // namespace

LabelsFile::LabelsFile(std::string path, std::string beside, std::FILE* stream)
    : path_(std::move(path))
    , beside_(std::move(beside))
    , stream_(stream)
    , onStandardOutput_(stream == stdout)
{}

LabelsFile::~LabelsFile()
{
    Discard();
}

// The checks run from refusals that touch nothing to the steps that open or create something, so a
// refused path leaves no file behind.
LabelsOpening LabelsFile::Open(const std::string& path,
                               const std::string& source,
                               const std::string& target,
                               bool reportOnStandardOutput)
{
    const bool dash = path == "-";
    if (!dash && NamesOneFile(path, source)) {
        return Refused(kExitUsage, messages::Format(messages::kLabelsNameSource, {source}));
    }
    if (!dash && NamesOneFile(path, target)) {
        return Refused(kExitUsage, messages::Format(messages::kLabelsNameTarget, {target}));
    }

    struct stat file
    {
    };

    // stat follows links, so a link to a regular file is handled as a regular file.
    const bool exists = !dash && ::stat(path.c_str(), &file) == 0;
    if (!dash && !exists) {
        struct stat link
        {
        };

        // errno still comes from the stat above. Only a missing name may go on to be created; a
        // folder that may not be searched, for instance, is refused here.
        if (errno != ENOENT) {
            return CannotCreate(path, std::strerror(errno));
        }
        // stat found nothing but lstat does, so the name is a link whose end is missing.
        if (::lstat(path.c_str(), &link) == 0) {
            return CannotCreate(path, messages::kDanglingLink);
        }
    }
    if (dash || (exists && IsStandardOutput(file))) {
        if (reportOnStandardOutput) {
            return Refused(kExitUsage, messages::kLabelsOnJsonOutput);
        }
        return {std::unique_ptr<LabelsFile>(new LabelsFile(path, "", stdout)), 0, ""};
    }
    if (exists && S_ISDIR(file.st_mode)) {
        return CannotCreate(path, std::strerror(EISDIR));
    }
    if (exists && !S_ISREG(file.st_mode)) {
        // Opened as it is: neither created nor truncated. A named pipe waits for its reader.
        std::FILE* stream = WriteStream(path, O_NOCTTY);
        if (stream == nullptr) {
            return CannotCreate(path, std::strerror(errno));
        }
        return {std::unique_ptr<LabelsFile>(new LabelsFile(path, "", stream)), 0, ""};
    }

    // With /a/l.txt linking to /b/x.txt, the new file is made in /b, where the link ends.
    const auto beside =
        platform::Files().CreateUniqueFile(Destination(path).parent_path().string(), ".Tamre");
    if (!beside) {
        return CannotCreate(path, std::strerror(errno));
    }
    // O_NOFOLLOW makes the open fail if a link has taken the new file's name.
    std::FILE* stream = WriteStream(*beside, O_NOFOLLOW);
    if (stream == nullptr) {
        const int why = errno;
        ::unlink(beside->c_str());
        return CannotCreate(path, std::strerror(why));
    }
    // From here the object owns both the stream and the file beside the path, and its destructor
    // removes what Commit has not put in place.
    return {std::unique_ptr<LabelsFile>(new LabelsFile(path, *beside, stream)), 0, ""};
}

bool LabelsFile::Commit()
{
    // A second Commit, or one after Discard, returns false without touching anything.
    if (stream_ == nullptr) {
        return false;
    }
    bool written = false;
    if (onStandardOutput_) {
        // Standard output belongs to the whole process, so it is flushed but not closed.
        written = std::fflush(stdout) == 0;
    } else {
        // Closing writes out what is still buffered, so a full disk may show up only here. The
        // stream is unusable afterwards even on failure, hence the reset below.
        written = std::fclose(stream_) == 0;
    }
    stream_ = nullptr;
    // Skipped when the close failed, so an incomplete track does not replace what stood under the
    // path.
    if (written && !beside_.empty()) {
        written = platform::Files().ReplaceFile(beside_, path_);
    }
    // After a failure the name is kept, so that Discard, at the latest from the destructor, still
    // removes the file.
    if (written) {
        beside_.clear();
    }
    return written;
}

void LabelsFile::Discard()
{
    // The result of closing is ignored because the contents are being dropped. Resetting both
    // members makes a repeated call harmless, which the destructor relies on.
    if (stream_ != nullptr && !onStandardOutput_) {
        std::fclose(stream_);
    }
    stream_ = nullptr;
    if (!beside_.empty()) {
        ::unlink(beside_.c_str());
        beside_.clear();
    }
}

} // namespace cli
