// SPDX-License-Identifier: GPL-3.0-or-later
#include "WavBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

namespace {

// Assembles WAVE files in memory for tests and takes samples back out of such files. The builder
// methods append to one byte vector in the order they are called and return the builder, so the
// chain reads like the file's layout. Bytes() works on a copy and fills in the RIFF size there, so
// building can go on afterwards. Numbers are written low byte first whatever the host's byte
// order. The RIFF size is patched at bytes 4 to 7, so Riff() has to be the first call of the
// chain.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, static_cast<std::uint16_t>(v));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

void PutId(std::vector<std::uint8_t>& out, const char* id)
{
    // Takes exactly four characters, so a shorter id must carry its own padding, as "fmt " does.
    out.insert(out.end(), id, id + 4);
}

} // namespace

WavBuilder& WavBuilder::Riff(const char* id, const char* form)
{
    PutId(bytes_, id);
    Put32(bytes_, 0);
    PutId(bytes_, form);
    return *this;
}

WavBuilder& WavBuilder::RiffSize(std::uint32_t size)
{
    riffSizeSet_ = true;
    for (int i = 0; i < 4; ++i) {
        // at() throws if the header is not there yet.
        bytes_.at(4 + i) = static_cast<std::uint8_t>(size >> (8 * i));
    }
    return *this;
}

WavBuilder& WavBuilder::Format(std::uint16_t tag,
                               std::uint16_t channels,
                               std::uint32_t rate,
                               std::uint16_t blockAlign,
                               std::uint16_t bits,
                               std::size_t extraBytes)
{
    std::vector<std::uint8_t> data;
    Put16(data, tag);
    Put16(data, channels);
    Put32(data, rate);
    // Bytes a second: 44100 × 4 = 176400 for StereoPcm16() at its default rate.
    Put32(data, rate * blockAlign);
    Put16(data, blockAlign);
    Put16(data, bits);
    data.resize(data.size() + extraBytes, 0);
    return Chunk("fmt ", data);
}

WavBuilder& WavBuilder::Extensible(std::uint16_t channels,
                                   std::uint32_t rate,
                                   std::uint16_t bits,
                                   std::uint16_t validBits,
                                   std::uint16_t subFormatTag,
                                   std::size_t chunkSize)
{
    // Two channels of 24 bits give 2 × 3 = 6 bytes a frame.
    const auto blockAlign = static_cast<std::uint16_t>(channels * (bits / 8));
    std::vector<std::uint8_t> data;
    Put16(data, 0xFFFE);
    Put16(data, channels);
    Put32(data, rate);
    Put32(data, rate * blockAlign);
    Put16(data, blockAlign);
    Put16(data, bits);
    // The size of the extension that follows: 2 bytes of valid bits, 4 of speaker mask and 16 of
    // sub-format GUID, whose first two bytes are the tag.
    Put16(data, 22);
    Put16(data, validBits == 0 ? bits : validBits);
    Put32(data, channels == 1 ? 0x4 : 0x3); // front centre; front left and right
    Put16(data, subFormatTag);
    const std::uint8_t tail[14] = {
        0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    data.insert(data.end(), tail, tail + sizeof tail);
    // The whole chunk is 18 + 22 = 40 bytes. A larger chunkSize adds nothing, and the size field
    // written by Chunk() follows the cut length.
    data.resize(std::min(data.size(), chunkSize));
    return Chunk("fmt ", data);
}

WavBuilder& WavBuilder::SampleData(const std::vector<std::int32_t>& samples,
                                   unsigned bytesPerSample)
{
    std::vector<std::uint8_t> data;
    for (const std::int32_t sample : samples) {
        for (unsigned b = 0; b < bytesPerSample; ++b) {
            // Shifting the unsigned value keeps the two's complement bytes of negative samples: -2
            // in 3 bytes becomes FE FF FF.
            data.push_back(
                static_cast<std::uint8_t>(static_cast<std::uint32_t>(sample) >> (8 * b)));
        }
    }
    return Chunk("data", data);
}

WavBuilder& WavBuilder::Chunk(const char* id, const std::vector<std::uint8_t>& data)
{
    PutId(bytes_, id);
    // The stated size leaves out the pad byte: 5 bytes of data state 5 and take up 6.
    Put32(bytes_, static_cast<std::uint32_t>(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    if (data.size() % 2 != 0) {
        bytes_.push_back(0);
    }
    return *this;
}

WavBuilder& WavBuilder::ChunkHeader(const char* id, std::uint32_t size)
{
    PutId(bytes_, id);
    Put32(bytes_, size);
    return *this;
}

WavBuilder& WavBuilder::Data(const Frames& frames, std::int64_t statedSize)
{
    PutId(bytes_, "data");
    // A frame is two 16-bit samples, hence 4 bytes. Any negative statedSize means the true size;
    // another value changes only this field, not the frames written, so the two can disagree on
    // purpose.
    Put32(bytes_,
          statedSize >= 0 ? static_cast<std::uint32_t>(statedSize)
                          : static_cast<std::uint32_t>(frames.size() * 4));
    for (const auto& [left, right] : frames) {
        Put16(bytes_, static_cast<std::uint16_t>(left));
        Put16(bytes_, static_cast<std::uint16_t>(right));
    }
    return *this;
}

WavBuilder& WavBuilder::Raw(const std::vector<std::uint8_t>& bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

std::vector<std::uint8_t> WavBuilder::Bytes() const
{
    std::vector<std::uint8_t> out = bytes_;
    if (!riffSizeSet_ && out.size() >= 8) {
        // The RIFF size counts what follows its own field: ten frames make a file of 44 + 40 = 84
        // bytes, which states 76.
        const auto size = static_cast<std::uint32_t>(out.size() - 8);
        for (int i = 0; i < 4; ++i) {
            out[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
        }
    }
    return out;
}

void WavBuilder::WriteTo(const std::string& path) const
{
    WriteFile(path, Bytes());
}

std::vector<std::uint8_t> CanonicalWav(const Frames& frames, std::uint32_t rate)
{
    return WavBuilder().Riff().StereoPcm16(rate).Data(frames).Bytes();
}

Frames MusicWithClicks(std::size_t count,
                       const std::vector<std::size_t>& leftClicks,
                       const std::vector<std::size_t>& rightClicks,
                       std::int16_t height)
{
    Frames frames(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i);
        // The sines add up to at most 2100 on the left and 1900 on the right, well below the
        // default click height. They depend on the index alone, so each run gives the same frames.
        frames[i].first = static_cast<std::int16_t>(
            std::lround(1500.0 * std::sin(t * 0.0627) + 600.0 * std::sin(t * 0.2090)));
        frames[i].second = static_cast<std::int16_t>(
            std::lround(1400.0 * std::sin(t * 0.0571 + 1.0) + 500.0 * std::sin(t * 0.1830)));
    }
    for (std::size_t at : leftClicks) {
        // A click replaces the sample rather than adding to it, and at() throws for a position
        // outside the signal. Right clicks point downwards.
        frames.at(at).first = height;
    }
    for (std::size_t at : rightClicks) {
        frames.at(at).second = static_cast<std::int16_t>(-height);
    }
    return frames;
}

Frames FramesOf(const std::vector<std::uint8_t>& file)
{
    Frames frames;
    // An incomplete last frame is dropped: a file of 50 bytes has 6 after the header and gives one
    // frame.
    for (std::size_t at = 44; at + 4 <= file.size(); at += 4) {
        frames.emplace_back(static_cast<std::int16_t>(file[at] | (file[at + 1] << 8)),
                            static_cast<std::int16_t>(file[at + 2] | (file[at + 3] << 8)));
    }
    return frames;
}

std::vector<std::int32_t>
SamplesOf(const std::vector<std::uint8_t>& file, std::size_t headerSize, unsigned bytesPerSample)
{
    std::vector<std::int32_t> samples;
    // The last four header bytes hold the data size. Taking the smaller of that and the bytes
    // present keeps a pad byte or later chunk out of the samples and stops at the end of a
    // truncated file.
    const std::size_t size =
        file.size() < headerSize
            ? 0
            : std::min<std::size_t>(file.size() - headerSize,
                                    file[headerSize - 4] | (file[headerSize - 3] << 8) |
                                        (file[headerSize - 2] << 16) |
                                        (std::size_t{file[headerSize - 1]} << 24));
    for (std::size_t at = headerSize; at + bytesPerSample <= headerSize + size;
         at += bytesPerSample) {
        std::uint32_t word = 0;
        for (unsigned b = 0; b < bytesPerSample; ++b) {
            // The bytes go to the top of the word so that the signed shift below carries the sign
            // down: FE FF FF becomes 0xFFFFFE00, then -2.
            word |= std::uint32_t{file[at + b]} << (8 * (4 - bytesPerSample + b));
        }
        samples.push_back(static_cast<std::int32_t>(word) >> (8 * (4 - bytesPerSample)));
    }
    return samples;
}

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open ends up here as well, since writing to a failed stream leaves it failed.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace testing_support
