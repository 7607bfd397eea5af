/*
 * Writes a replacement in the target's own folder and swaps it in once write, sync and close have
 * succeeded; otherwise the replacement is removed.
 */
#include "review/SafeSave.h"

#include "platform/FileServices.h"

namespace review {

bool SafeSave(const std::string& path, const std::function<bool(platform::ByteStream&)>& write)
{
    platform::FileServices& files = platform::Files();
    const auto beside = files.CreateUniqueFile(platform::DirectoryOf(path), ".Tamre");
    if (!beside) {
        return false;
    }
    auto out = files.OpenWrite(*beside);
    const bool written = out && write(*out) && out->Sync() && out->Close();
    // Releases the stream before the file is renamed or removed.
    out.reset();
    if (!written || !files.ReplaceFile(*beside, path)) {
        files.Remove(*beside);
        return false;
    }
    return true;
}

} // namespace review
