// The CSV writers and the field conversion under a C library locale whose
// decimal mark is a comma, as the window's process has one once Qt has set
// the user's locale: printf and strtod would then write and read commas.

#include "tests/text/text_test_support.h"
#include "text/curve_csv.h"
#include "text/number_text.h"
#include "text/run_summary.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// ctest runs this with LOCPATH naming the comma locale it builds, and
// LC_ALL selecting it; anywhere else there is no such locale to try.
TEST(CommaLocale, CsvAndConversionKeepTheirOwnDecimalMarks)
{
    if (!std::getenv("LOCPATH"))
        GTEST_SKIP() << "run through ctest, which builds the locale";
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    const TOrbitInputs inputs = InputsOf(0.005, 2.5, 1.57, 0, true, pmHalfSumOfApsides);
    const TCurve curve{"run", inputs, false, {{0.25, 26656005.38}}};
    const std::string curveRows = CurveCsvRows(curve);
    const std::string summaryRow =
        SummaryRowOf(1, SummarizeRun(inputs, TRunOutcome::Finished, "", curve.Points, nullptr), false);
    const long double pointText = TextToExtended("0.005", ".");
    const long double commaText = TextToExtended("2,5", ",");
    bool pointRefusedWithComma = false;
    try {
        TextToExtended("2.5", ",");
    } catch (const TConvertError&) {
        pointRefusedWithComma = true;
    }
    std::setlocale(LC_ALL, "C");

    EXPECT_EQ(curveRows, "run,half-sum,0.005,2.5,1.57,0,on,no,0.25,26656005.38\n");
    EXPECT_EQ(summaryRow, "1,0.005,2.5,1.57,0,on,half-sum,ok,\"\",1,0.25,0.25,26656005.38,26656005.38,26656005.38,\n");
    EXPECT_EQ(pointText, 0.005L);
    EXPECT_EQ(commaText, 2.5L);
    EXPECT_TRUE(pointRefusedWithComma);
}

} // namespace
