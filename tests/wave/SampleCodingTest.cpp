// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/SampleCoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct CodingCase
{
    const char* name;
    unsigned bytes;
    std::int32_t value;
    std::vector<std::uint8_t> stored; // least significant byte first
};

class SampleCoding : public testing::TestWithParam<CodingCase>
{
};

// Each width stores its sample's bytes in file order and reads them back with the sign: a
// 32-bit sample (a floating-point one's bits) as its bits, whatever they are.
TEST_P(SampleCoding, StoresTheBytesInFileOrderAndReadsThemBack)
{
    const CodingCase& c = GetParam();
    std::vector<std::uint8_t> bytes(c.bytes + 1, 0xAA);
    wave::WriteSample(bytes.data(), c.bytes, c.value);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + c.bytes), c.stored);
    EXPECT_EQ(bytes[c.bytes], 0xAA) << "nothing written past the sample";
    EXPECT_EQ(wave::ReadSample(c.stored.data(), c.bytes), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Wave,
    SampleCoding,
    testing::Values(CodingCase{"Int16", 2, -2, {0xFE, 0xFF}},
                    CodingCase{"Int16Lowest", 2, -32768, {0x00, 0x80}},
                    CodingCase{"Int24", 3, -8388608, {0x00, 0x00, 0x80}},
                    CodingCase{"Int24Positive", 3, 0x123456, {0x56, 0x34, 0x12}},
                    CodingCase{"FloatMinusOne", 4, -1082130432, {0x00, 0x00, 0x80, 0xBF}},
                    CodingCase{"FloatNaNBits", 4, 0x7FC00001, {0x01, 0x00, 0xC0, 0x7F}}),
    [](const testing::TestParamInfo<CodingCase>& info) { return std::string(info.param.name); });

} // namespace
