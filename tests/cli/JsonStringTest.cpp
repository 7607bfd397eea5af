// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON strings of the tool's reports: valid JSON text whatever bytes a file name holds.

#include "cli/JobReport.h"

#include <gtest/gtest.h>

namespace {

struct JsonCase
{
    const char* name;
    std::string text;
    std::string json;
};

// GoogleTest finds this overload through the argument's type and prints the case's name in place
// of raw bytes.
void PrintTo(const JsonCase& c, std::ostream* os)
{
    *os << c.name;
}

class JsonString : public testing::TestWithParam<JsonCase>
{
};

TEST_P(JsonString, EscapesWhatJsonCannotHoldAndNothingElse)
{
    EXPECT_EQ(cli::JsonString(GetParam().text), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Cli,
    JsonString,
    testing::Values(
        JsonCase{"QuotesBackslashesAndControls", "a\"b\\c\n\x01", R"("a\"b\\c\u000a\u0001")"},
        JsonCase{"Utf8AsItIs",
                 "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x8e\xb5",
                 "\"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x8e\xb5\""},
        JsonCase{"Latin1Byte", "caf\xe9.wav", R"("caf\udce9.wav")"},
        JsonCase{"OverlongForm", "\xc0\xaf", R"("\udcc0\udcaf")"},
        JsonCase{"EncodedSurrogate", "\xed\xa0\x80", R"("\udced\udca0\udc80")"},
        JsonCase{"CutSequenceThenQuote", "\xe6\x97\"", R"("\udce6\udc97\"")"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
