// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/WavRewrite.h"

#include <algorithm>
#include <vector>

namespace review {

namespace {

constexpr std::size_t kBlockFrames = 16384;
constexpr std::size_t kCopyBytes = 65536;

// Copies `bytes` bytes from in to out; false when either side fails.
bool CopyBytes(platform::ByteStream& in, platform::ByteStream& out, std::uint64_t bytes)
{
    std::vector<std::uint8_t> buffer(kCopyBytes);
    while (bytes > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, buffer.size()));
        if (in.Read(buffer.data(), n) != n || !out.Write(buffer.data(), n)) {
            return false;
        }
        bytes -= n;
    }
    return true;
}

// Everything up to the end of the file, however long.
bool CopyRest(platform::ByteStream& in, platform::ByteStream& out)
{
    std::vector<std::uint8_t> buffer(kCopyBytes);
    for (;;) {
        const std::size_t n = in.Read(buffer.data(), buffer.size());
        if (n > 0 && !out.Write(buffer.data(), n)) {
            return false;
        }
        if (n < buffer.size()) {
            return !in.Error();
        }
    }
}

bool WriteEdited(WavAudio& input,
                 platform::ByteStream& inputBytes,
                 const BlockEdit& edit,
                 platform::ByteStream& out)
{
    const std::size_t frameBytes = input.Format().blockAlign;
    if (!CopyBytes(inputBytes, out, input.DataOffset())) {
        return false;
    }
    std::vector<std::uint8_t> block(kBlockFrames * frameBytes);
    for (std::uint64_t first = 0; first < input.FrameCount(); first += kBlockFrames) {
        const auto count = static_cast<std::size_t>(
            std::min<std::uint64_t>(kBlockFrames, input.FrameCount() - first));
        if (inputBytes.Read(block.data(), count * frameBytes) != count * frameBytes ||
            !edit(first, count, block.data()) || !out.Write(block.data(), count * frameBytes)) {
            return false;
        }
    }
    return CopyRest(inputBytes, out);
}

} // namespace

bool RewriteWav(WavAudio& input,
                const std::string& inputPath,
                const std::string& outputPath,
                platform::NewFileAccess access,
                const BlockEdit& edit)
{
    platform::FileServices& files = platform::Files();
    auto inputBytes = files.OpenRead(inputPath);
    if (!inputBytes) {
        return false;
    }
    return files.WriteWholeFile(
        outputPath,
        [&](platform::ByteStream& out) { return WriteEdited(input, *inputBytes, edit, out); },
        access);
}

} // namespace review
