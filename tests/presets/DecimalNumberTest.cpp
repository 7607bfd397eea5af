// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/DecimalNumber.h"

#include <gtest/gtest.h>

namespace {

// Reads " 12,x" twice through one position: the blank is skipped and 12 ends at the comma, index
// 3, then the failure at 'x' changes nothing.
TEST(DecimalNumber, ReadDecimalLeavesPositionAfterTheDigitsOrUntouched)
{
    const std::string text = " 12,x";
    std::size_t pos = 0;
    std::int32_t value = -1;
    ASSERT_TRUE(presets::ReadDecimal(text, pos, value));
    EXPECT_EQ(value, 12);
    EXPECT_EQ(pos, 3u);
    ++pos;
    EXPECT_FALSE(presets::ReadDecimal(text, pos, value));
    EXPECT_EQ(pos, 4u);
    EXPECT_EQ(value, 12);
}

} // namespace
