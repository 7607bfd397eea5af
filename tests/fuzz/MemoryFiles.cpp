// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemoryFiles.h"

#include "wave/Ds64Chunk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

// scope_ is the last member, so the map and the counter exist before this object is handed to it,
// and it is destroyed before they are.
MemoryFiles::MemoryFiles()
    : scope_(*this)
{}

MemoryFiles::~MemoryFiles() = default;

void MemoryFiles::Put(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const std::byte*>(data);
    files_[path] = std::make_shared<std::vector<std::byte>>(bytes, bytes + size);
}

// The pointer is borrowed from the map. It holds good until the name is put, opened for writing,
// replaced or removed.
const std::vector<std::byte>* MemoryFiles::Get(const std::string& path) const
{
    const auto it = files_.find(path);
    return it == files_.end() ? nullptr : it->second.get();
}

std::vector<std::string> MemoryFiles::Names() const
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files_) {
        names.push_back(name);
    }
    return names;
}

// The stream is handed the map's own shared vector, not a copy made here. A missing name gives
// null.
std::unique_ptr<platform::ByteStream> MemoryFiles::OpenRead(const std::string& path)
{
    const auto it = files_.find(path);
    return it == files_.end() ? nullptr : platform::OpenMemoryStream(it->second);
}

std::unique_ptr<platform::ByteStream> MemoryFiles::OpenWrite(const std::string& path)
{
    // A new vector: a stream still reading the old contents keeps them.
    auto& bytes = files_[path];
    // The map and the stream are given the same vector, which is how written bytes become the
    // file's contents.
    bytes = std::make_shared<std::vector<std::byte>>();
    return platform::OpenMemoryStream(bytes);
}

// The directory is ignored. The entry is made at once, so the empty file exists before it is
// opened, and one left behind shows up in Names(). The first call with prefix "x" gives
// "/memory/x1".
std::optional<std::string> MemoryFiles::CreateUniqueFile(const std::string&,
                                                         const std::string& prefix)
{
    const std::string name = "/memory/" + prefix + std::to_string(++made_);
    files_[name] = std::make_shared<std::vector<std::byte>>();
    return name;
}

std::optional<std::uint64_t> MemoryFiles::FileSize(const std::string& path)
{
    const auto* bytes = Get(path);
    return bytes != nullptr ? std::optional<std::uint64_t>(bytes->size()) : std::nullopt;
}

std::optional<std::uint64_t> MemoryFiles::FreeSpace(const std::string&)
{
    return std::nullopt;
}

std::optional<bool> MemoryFiles::SameFileSystem(const std::string&, const std::string&)
{
    return true;
}

// Names have no aliases here, so equal names are the whole test, but a name without a file is not
// even the same as itself.
bool MemoryFiles::SameFile(const std::string& a, const std::string& b)
{
    return a == b && Get(a) != nullptr;
}

bool MemoryFiles::DirectoryExists(const std::string&)
{
    return true;
}

bool MemoryFiles::Remove(const std::string& path)
{
    return files_.erase(path) == 1;
}

bool MemoryFiles::ReplaceFile(const std::string& from, const std::string& to)
{
    const auto it = files_.find(from);
    if (it == files_.end()) {
        return false;
    }
    // The pointer is taken before the erase ends the iterator's life, and the erase comes before
    // the store. With from equal to to, the file is therefore put back; the other order would lose
    // it.
    auto bytes = it->second;
    files_.erase(it);
    files_[to] = std::move(bytes);
    return true;
}

platform::FileKind MemoryFiles::KindOf(const std::string& path)
{
    return files_.count(path) != 0 ? platform::FileKind::Regular : platform::FileKind::Missing;
}

// Every name can be made: memory has no folders to lack or to lock.
std::error_code MemoryFiles::NewFileRefusal(const std::string&)
{
    return {};
}

QuietServices::QuietServices()
{
    platform::InstallServices(this);
}

QuietServices::~QuietServices()
{
    platform::InstallServices(nullptr);
}

platform::MessageAnswer
QuietServices::ShowMessage(const std::string&, const std::string&, platform::MessageIcon icon)
{
    return icon == platform::MessageIcon::Question ? platform::MessageAnswer::No
                                                   : platform::MessageAnswer::Ok;
}

// The wrapped routine sees the posting first. finals adds up over the object's life while last is
// overwritten each time, so a job needs a fresh object to be counted alone.
void CountingStatus::ShowJobStatus(const engine::JobProgress& progress)
{
    if (next_ != nullptr) {
        next_->ShowJobStatus(progress);
    }
    finals += engine::IsFinal(progress.Status) ? 1 : 0;
    last = progress.Status;
}

// Calls abort itself instead of using assert, so the check also works in builds with NDEBUG.
void Check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

// Each byte is widened to unsigned before its shift, as a top byte of 0x80 or more would not fit a
// signed int. Bytes 10 00 00 01 (hex) give 0x01000010. Four readable bytes are required.
std::uint32_t U32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The result may equal size, and the chunk may declare more bytes than there are; callers check
// that themselves. The identifier must have four characters.
std::int64_t ReferenceChunk(const std::uint8_t* data, std::size_t size, const char* id)
{
    // Chunks start after the 12 header bytes. The offset has 64 bits, so a declared size near 4
    // GiB moves it past the end instead of wrapping round.
    std::uint64_t at = 12;
    while (at + 8 <= size) {
        if (std::memcmp(data + at, id, 4) == 0) {
            return static_cast<std::int64_t>(at + 8);
        }
        const std::uint64_t chunk = U32(data + at + 4);
        // An odd chunk is followed by a pad byte: one at 12 with 5 bytes of data puts the next at
        // 12 + 8 + 5 + 1 = 26.
        at += 8 + chunk + (chunk & 1);
    }
    return -1;
}

namespace {

std::optional<wave::Ds64> ReferenceDs64(const std::uint8_t* data, std::size_t size)
{
    const bool wide =
        size >= 20 && (std::memcmp(data, "RF64", 4) == 0 || std::memcmp(data, "BW64", 4) == 0);
    // The test for 20 bytes inside wide comes first, which keeps these reads in bounds and size -
    // 20 from wrapping. A chunk above 1 MiB, or longer than the bytes left, counts as unreadable.
    if (!wide || std::memcmp(data + 12, "ds64", 4) != 0 || U32(data + 16) > (1u << 20) ||
        U32(data + 16) > size - 20) {
        return std::nullopt;
    }
    return wave::ParseDs64({data + 20, U32(data + 16)});
}

} // namespace

bool ReferenceHeader(const std::uint8_t* data, std::size_t size)
{
    return size >= 12 && std::memcmp(data + 8, "WAVE", 4) == 0 &&
           (std::memcmp(data, "RIFF", 4) == 0 || ReferenceDs64(data, size));
}

std::uint64_t ReferenceDataSize(const std::uint8_t* data, std::size_t size, std::int64_t dat)
{
    // The size field is the four bytes just before the data, so dat must be an offset
    // ReferenceChunk found, not -1. The result is what the file states, not cut to the bytes
    // present.
    const std::uint32_t stated = U32(data + dat - 4);
    const std::optional<wave::Ds64> ds64 = ReferenceDs64(data, size);
    return stated == wave::kSizeInDs64 && ds64 ? ds64->dataSize : stated;
}

std::optional<wave::FormatChunk>
ReferenceFormat(const std::uint8_t* data, std::size_t size, std::int64_t fmt)
{
    if (fmt < 0 || static_cast<std::uint64_t>(fmt) + 16 > size) {
        return std::nullopt;
    }
    const auto at = static_cast<std::size_t>(fmt);
    wave::FormatChunk chunk;
    chunk.fields = wave::FormatFields::Parse(data + at);
    std::size_t kept = 16;
    if (chunk.fields.formatTag == 0xFFFE) {
        // The check above leaves at least 16 bytes, so the result lies between 16 and 40. A
        // declared 10 gives 16, and a declared 100 with 30 bytes left gives 30.
        kept =
            std::min<std::size_t>({std::max<std::size_t>(U32(data + at - 4), 16), 40, size - at});
    }
    chunk.bytes.assign(data + at, data + at + kept);
    return chunk;
}

// The caller makes sure that data holds all the frames; nothing here knows where the bytes end.
std::vector<std::int32_t>
ReferenceSamples(const std::uint8_t* data, std::uint64_t frames, wave::SampleLayout layout)
{
    std::vector<std::int32_t> samples;
    const std::uint64_t count = frames * layout.channels;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* p = data + i * layout.bytesPerSample;
        if (layout.floatingPoint) {
            samples.push_back(static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                                                        (std::uint32_t{p[3]} << 24)));
            continue;
        }
        std::int32_t value = layout.bytesPerSample == 2
                                 ? static_cast<std::int16_t>(p[0] | (p[1] << 8))
                                 : p[0] | (p[1] << 8) | (p[2] << 16);
        // Three bytes carry no sign into 32 bits, so the upper half is moved down: FF FF FF is
        // 16777215, and less 16777216 that is -1.
        if (layout.bytesPerSample == 3 && value >= (1 << 23)) {
            value -= 1 << 24;
        }
        samples.push_back(value);
    }
    return samples;
}

} // namespace fuzz
