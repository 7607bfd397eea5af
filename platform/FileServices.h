#pragma once

#include "ByteStream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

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
    // directory; nullopt when that cannot be read.
    virtual std::optional<std::uint64_t> FreeSpace(const std::string& path);

    // Whether the directories holding the two paths lie on one file system; nullopt when either
    // cannot be examined.
    virtual std::optional<bool> SameFileSystem(const std::string& a, const std::string& b);

    // Whether both paths name one existing file (same device and inode).
    virtual bool SameFile(const std::string& a, const std::string& b);

    virtual bool DirectoryExists(const std::string& path);

    // Whether path names an existing file marked read-only: its owner's write permission is
    // cleared (which even a privileged user's tools respect).
    virtual bool ReadOnly(const std::string& path);

    // Deletes the file; false when there was none or it could not be deleted.
    virtual bool Remove(const std::string& path);

    // Puts the file `from` in place of `to` so that `to` names either its old file or the whole
    // new one at every moment: a rename within one file system, otherwise (or when the rename
    // refuses to cross two mounts of one file system) a synced copy next to `to` renamed over
    // it, after which `from` is deleted. When `to` is a symbolic link, the file it leads to is
    // replaced and the link stays. The result gets the permissions of the file it replaces, or
    // the usual ones for a new file. On failure `from` keeps its contents and nothing is left
    // beside `to`.
    virtual bool ReplaceFile(const std::string& from, const std::string& to);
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

} // namespace platform
