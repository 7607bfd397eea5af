// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ByteStream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// What a path names once its symbolic links are followed.
enum class FileKind
{
    Missing,
    Regular,
    Directory,
    Pipe,
    CharacterDevice,
    BlockDevice,
    Socket,
    DanglingLink, // a symbolic link that leads to nothing (or to itself)
};

// Who may use a file that WriteWholeFile puts in place.
enum class NewFileAccess
{
    OwnerOnly,    // its owner alone, whatever the file it replaces allowed
    LikeReplaced, // as ReplaceFile leaves it: the replaced file's permissions and owner
};

// The file operations the engine needs, behind one interface so that tests can make any of them
// fail. Every function may be called from any thread. Paths are used exactly as given.
class FileServices
{
public:
    virtual ~FileServices() = default;

    // Opens an existing file for reading; null when it cannot be opened (errno tells why).
    // Only regular files are opened, so a named pipe or a device never blocks a caller.
    virtual std::unique_ptr<ByteStream> OpenRead(const std::string& path);

    // Opens path for writing, emptied: created exclusively with owner-only access when it does
    // not exist; an existing name is taken only when it is a regular file of ours (never through
    // a symbolic link). Null on failure.
    virtual std::unique_ptr<ByteStream> OpenWrite(const std::string& path);

    // Creates a new empty file with a unique name "<directory>/<prefix>XXXXXX", exclusively and
    // owner-only, and returns its name. An empty directory means the temporary directory named
    // by TMP, else TMPDIR, else the system's. Nullopt when no such file can be made.
    virtual std::optional<std::string> CreateUniqueFile(const std::string& directory,
                                                        const std::string& prefix);

    // Size in bytes of the file at path, following links; nullopt when it cannot be read.
    virtual std::optional<std::uint64_t> FileSize(const std::string& path);

    // Bytes an unprivileged writer can still use on the file system that holds path's
    // directory; nullopt when that cannot be read, or the file system reports no size at all.
    virtual std::optional<std::uint64_t> FreeSpace(const std::string& path);

    // Whether the directories holding the two paths lie on one file system; nullopt when either
    // cannot be examined.
    virtual std::optional<bool> SameFileSystem(const std::string& a, const std::string& b);

    // Whether both paths name one existing file (same device and inode).
    virtual bool SameFile(const std::string& a, const std::string& b);

    virtual bool DirectoryExists(const std::string& path);

    // Whether a new file may be put in place of path, links followed: yes when nothing has that
    // name; otherwise only a regular file that this process may write and whose owner's write
    // permission is set. A rename gets past a file's permissions, and a file marked read-only
    // says that its owner wants it left alone, which a privileged user is held to as well.
    virtual bool MayReplace(const std::string& path);

    // Renames the file at path (the file a link leads to) to the first of "<path><suffix>",
    // "<path><suffix>-2", ... that no file has, never replacing one, and returns that name;
    // nullopt when the file could not be moved.
    virtual std::optional<std::string> MoveAside(const std::string& path,
                                                 const std::string& suffix);

    // Makes what write puts into a stream the whole contents of path in one step: missing
    // directories are made owner-only, a new owner-only file beside the file path leads to
    // (CreateUniqueFile) is written (WriteFile), then synced and put in place with one rename, as
    // it is (OwnerOnly: SyncFile, Rename, SyncDirectory) or through ReplaceFile (LikeReplaced). A
    // link at path leads to the file replaced and stays a link. Refused when MayReplace refuses.
    // Until the new file stands path names its old one; when write or any step fails, path is as it
    // was, nothing is left beside it, and the result is false. Built on the operations above, so
    // their faults reach it.
    bool WriteWholeFile(const std::string& path,
                        const std::function<bool(ByteStream&)>& write,
                        NewFileAccess access);
    bool WriteWholeFile(const std::string& path, std::string_view bytes, NewFileAccess access);

    // Deletes the file; false when there was none or it could not be deleted.
    virtual bool Remove(const std::string& path);

    // Deletes the file as Remove does, at once, but leaves giving its space back to a thread of
    // its own: for a large file that takes a while, which the caller need not wait through.
    virtual bool Discard(const std::string& path);

    // Puts the file `from` in place of `to` so that `to` names either its old file or the whole
    // new one at every moment: within one file system SyncFile, Rename and SyncDirectory;
    // otherwise (or when the rename refuses to cross two mounts of one file system) a copy next
    // to `to` (CreateUniqueFile, CopyFile) put in place by the same three steps, after which
    // `from` is deleted (Remove). When `to` is a symbolic link, the file it leads to is
    // replaced and the link stays. The result gets the permissions of the file it replaces, and
    // its owner and group where this process may give them (as root, always), or the usual ones
    // for a new file. On failure `from` keeps its contents and nothing is left beside `to`.
    virtual bool ReplaceFile(const std::string& from, const std::string& to);

    // The steps WriteWholeFile and ReplaceFile are made of, each on its own so that a test can
    // record their order: nothing is renamed into place before it is synced.

    // Opens path for writing (OpenWrite), lets write fill it and closes it; false when any of
    // that fails. What was written may still be in memory only.
    virtual bool WriteFile(const std::string& path, const std::function<bool(ByteStream&)>& write);

    // Puts the data of the file at path (not a link) on the disk.
    virtual bool SyncFile(const std::string& path);

    // Renames from to to, replacing what to names; errno tells why not (EXDEV: the two are on
    // different file systems).
    virtual bool Rename(const std::string& from, const std::string& to);

    // Puts the entries of the directory on the disk, so that a rename in it survives a crash.
    virtual bool SyncDirectory(const std::string& path);

    // Copies the bytes of the file `from` into the file `to` (emptied first), on whatever file
    // systems the two lie; not synced.
    virtual bool CopyFile(const std::string& from, const std::string& to);

    virtual FileKind KindOf(const std::string& path);

    // Why no new file can be made in the directory that holds path (the file its links lead
    // to), as ReplaceFile must: empty when one can, else the system's reason (no such directory,
    // not a directory, no permission, a read-only file system).
    virtual std::error_code NewFileRefusal(const std::string& path);
};

// The services in use: the installed ones, else the plain ones above.
FileServices& Files();

// Installs services for the lifetime of this object (tests use it to inject failures).
class ScopedFileServices
{
public:
    explicit ScopedFileServices(FileServices& services);
    ~ScopedFileServices();
    ScopedFileServices(const ScopedFileServices&) = delete;
    ScopedFileServices& operator=(const ScopedFileServices&) = delete;

private:
    FileServices* previous_;
};

// The directory temporary files go to for a setting: the setting itself, else TMP, else TMPDIR,
// else the system's.
std::string ResolveTempDirectory(const std::string& setting);

// The directory part of a path: "." when it has none.
std::string DirectoryOf(const std::string& path);

// Where a symbolic link leads, followed to the end; the path itself when it is no link, or a
// link that leads nowhere.
std::string LinkTarget(const std::string& path);

} // namespace platform
