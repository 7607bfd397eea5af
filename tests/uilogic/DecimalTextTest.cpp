// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DecimalText.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Runs ui::LeadingInteger over a table of texts, one generated test per row, and compares the
// 32-bit result with the row's value. The rows fix the steps of the reading: blanks are skipped,
// one sign may follow, digits are taken up to the first other character, and a text without digits
// gives 0. Values outside the 32-bit range come back at the nearer limit, so 2147483648 reads as
// INT32_MAX.
struct LeadingCase
{
    const char* name;
    const char* text;
    std::int32_t value;
};

const LeadingCase kLeading[] = {
    {"Plain", "150", 150},
    {"BlanksAndSign", "  \t-42", -42},
    {"PlusSign", "+7", 7},
    {"StopsAtOtherCharacter", "12ab3", 12},
    {"NoDigitsIsZero", "abc", 0},
    {"EmptyIsZero", "", 0},
    {"SignOnlyIsZero", "-", 0},
    {"LargestInt", "2147483647", INT32_MAX},
    {"SmallestInt", "-2147483648", INT32_MIN},
    {"JustPastLargestHeld", "2147483648", INT32_MAX},
    {"JustPastSmallestHeld", "-2147483649", INT32_MIN},
    // A number that wraps to a small value when cut to 32 bits must not come back as one.
    {"TwoToThe32PlusOneHeld", "4294967297", INT32_MAX},
    {"ManyDigitsHeld", "99999999999999999999999999", INT32_MAX},
    {"ManyDigitsNegativeHeld", "-99999999999999999999999999", INT32_MIN},
};

class Leading : public testing::TestWithParam<LeadingCase>
{
};

TEST_P(Leading, ReadsAsAtoiHeldTo32Bits)
{
    EXPECT_EQ(ui::LeadingInteger(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(DecimalText,
                         Leading,
                         testing::ValuesIn(kLeading),
                         [](const testing::TestParamInfo<LeadingCase>& info) {
                             // The row's name becomes the end of the test's name, so it must be
                             // unique in the table and free of blanks and punctuation.
                             return std::string(info.param.name);
                         });

} // namespace
