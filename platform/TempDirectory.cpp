#include "TempDirectory.h"

#include <mutex>

namespace platform {

namespace {
std::mutex guard;
std::string value;
} // namespace

std::string TempDirectory()
{
    std::lock_guard lock(guard);
    return value;
}

void SetTempDirectory(std::string directory)
{
    std::lock_guard lock(guard);
    value = std::move(directory);
}

} // namespace platform
