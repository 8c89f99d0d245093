// The command line's edges: "--", negative numbers after a space, and
// control characters in what is echoed back.

#include "tests/cli/program_run.h"

#include <gtest/gtest.h>

namespace {

// A refusal is status 2, the exact message and nothing written; control characters in an argument
// must come back escaped.
TEST(KestrovaRunParsing, RefusedWithTheArgumentPrintable)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        // After "--" nothing is an option, and the program takes no operands.
        {{"--", "--output=x.csv"}, "лишний аргумент '--output=x.csv'"},
        {{"--step", "300", "--", "-o", "x.csv"}, "лишний аргумент '-o'"},
        {{"--step", "1\n2"}, "'--step': '1\\n2' не число"},
        {{"--fo\x1b[2Jo"}, "неизвестный параметр --fo\\x1B[2Jo"},
        {{"--mode", "half\tsum\r"}, "'--mode': 'half\\tsum\\r' — ожидается half-sum, axis-minus-radius или "
                                    "axis-minus-half-sum"},
        {{"--drift", "on\xc2\x9b"}, "'--drift': 'on\\u009B' — ожидается on или off"},
        {{"-j", "-3"}, "'--jobs': '-3' — ожидается целое от 1 до 1024"},
        {{"--dv", "-.x"}, "'--dv': '-.x' не число"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        const TScratchFolder folder;
        // The output option goes first because a case's own "--" would turn it into an operand.
        std::vector<std::string> arguments = {"--output", folder / "x.csv"};
        arguments.insert(arguments.end(), k.arguments.begin(), k.arguments.end());
        const TProgramResult result = RunProgram(arguments);
        EXPECT_EQ(result.Status, 2);
        EXPECT_EQ(result.Err, "kestrova-run: " + k.message + "\n");
        // Names lists hidden entries too, so a leftover temporary file also fails this.
        EXPECT_TRUE(folder.Names().empty());
    }
}

// A negative number after a space is the option's value, in every form.
TEST(KestrovaRunParsing, NegativeNumberAfterASpaceIsAValue)
{
    const std::vector<std::string> run = {"--step", "300", "--summary"};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), run.begin(), run.end());
        return RunProgram(more);
    };
    const TProgramResult joined = with({"--dv=-0.5", "--angle=-1"});
    ASSERT_EQ(joined.Status, 0);
    // Without the value in the output, the comparisons below would also pass for a program that
    // ignored it.
    ASSERT_NE(joined.Out.find(",-0.5,"), std::string::npos);
    // -.5 has no digit before the point and -1. none after it; both must read as -0.5 and -1 do.
    for (const auto& spaced : {std::vector<std::string>{"--dv", "-.5", "--angle", "-1"},
                               std::vector<std::string>{"--dv", "-0.5", "-a", "-1."}}) {
        SCOPED_TRACE(spaced[1] + " " + spaced[3]);
        const TProgramResult result = with(spaced);
        EXPECT_EQ(result.Status, 0);
        EXPECT_EQ(result.Err, "");
        EXPECT_EQ(result.Out, joined.Out);
    }
}

} // namespace
