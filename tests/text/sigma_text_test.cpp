// The text of the inputs' standard deviations: what it accepts and how it
// refuses the rest.

#include "text/sigma_text.h"

#include "tests/orbit/failure_message.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Entries may come in any order and under a short or a long name; both names fill the same slot of
// Of and Given.
TEST(SigmaText, ReadsAnySubsetUnderEitherName)
{
    const TInputSigmas three = ReadInputSigmas("e=1e-4,phi0=0.01,dv=1");
    EXPECT_EQ(three.Of[siEccentricity], 1e-4);
    EXPECT_EQ(three.Of[siStartAngle], 0.01);
    EXPECT_EQ(three.Of[siVelocityIncrement], 1.0);
    // Given tells an input that was left out from one given as 0: Of holds 0.0 in both cases, as
    // eccentricity shows below.
    EXPECT_FALSE(three.Given[siDrift]);
    EXPECT_EQ(three.Of[siDrift], 0.0);

    const TInputSigmas renamed = ReadInputSigmas("angle=0.5,eccentricity=0,drift=0.1");
    EXPECT_EQ(renamed.Of[siStartAngle], 0.5);
    EXPECT_TRUE(renamed.Given[siEccentricity]);
    EXPECT_EQ(renamed.Of[siEccentricity], 0.0);
    EXPECT_EQ(renamed.Of[siDrift], 0.1);
    EXPECT_FALSE(renamed.Given[siVelocityIncrement]);
}

// Each message quotes the piece at fault, so the order of the checks shows in the texts. The list
// is split at commas first: e=0,01 is read as e=0 and a second entry 01, which has no equals sign,
// and a trailing comma leaves an empty entry. A repeated input is found by slot, not by spelling,
// so angle followed by phi0 is reported under the short name phi0.
TEST(SigmaText, RefusesWithTheFaultNamed)
{
    const struct {
        const char* Text;
        const char* Message;
    } cases[] = {
        {"", "'--sigma': пустой список — ожидается ИМЯ=СИГМА[,ИМЯ=СИГМА...]"},
        {"step=2", "'--sigma': неизвестный вход 'step' (e, phi0, dv или drift)"},
        {"E=1", "'--sigma': неизвестный вход 'E' (e, phi0, dv или drift)"},
        {"e=1e-4,dv=1,e=2e-4", "'--sigma': вход 'e' задан дважды"},
        {"angle=0.1,phi0=0.2", "'--sigma': вход 'phi0' задан дважды"},
        {"dv=", "'--sigma': не задана сигма входа 'dv'"},
        {"dv=1,", "'--sigma': '' — ожидается ИМЯ=СИГМА"},
        {"dv", "'--sigma': 'dv' — ожидается ИМЯ=СИГМА"},
        {"dv=-1", "'--sigma': сигма входа 'dv' '-1' отрицательна"},
        {"dv=-0.0001", "'--sigma': сигма входа 'dv' '-0.0001' отрицательна"},
        {"dv=inf", "'--sigma': сигма входа 'dv' 'inf' — не конечное число"},
        {"e=NaN", "'--sigma': сигма входа 'e' 'NaN' — не конечное число"},
        {"e=1e400", "'--sigma': сигма входа 'e' '1e400' — вне диапазона чисел double"},
        {"e=0,01", "'--sigma': '01' — ожидается ИМЯ=СИГМА"},
        {"e=abc", "'--sigma': сигма входа 'e' 'abc' — не число"},
    };
    for (const auto& c : cases) {
        // The lambda delays the call, so the exception is thrown where MessageOf can catch it and
        // compare its text.
        EXPECT_EQ(MessageOf<TSigmaTextError>([&] { ReadInputSigmas(c.Text); }), c.Message) << c.Text;
    }
}

} // namespace
