/*
 * Checks that the in-memory point list keeps its points sorted by X as they arrive and refuses an
 * index outside them.
 */
#include "orbit/errors.h"
#include "orbit/point_series.h"

#include "failure_message.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MemorySeries, KeepsAscendingXWithEqualXInArrivalOrder)
{
    TMemorySeries s;
    s.Append(2.0, 20.0);
    s.Append(1.0, 10.0);
    // Must land after the first 2.0; its Y of 21.0 tells the two apart.
    s.Append(2.0, 21.0);
    s.Append(3.0, 30.0);
    ASSERT_EQ(s.Count(), 4);
    const double xs[] = {1.0, 2.0, 2.0, 3.0};
    const double ys[] = {10.0, 20.0, 21.0, 30.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.X(i), xs[i]);
        EXPECT_EQ(s.Y(i), ys[i]);
    }
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
}

TEST(MemorySeries, ReadingOutsideThePointsFails)
{
    TMemorySeries s;
    s.Append(1.0, 1.0);
    s.Append(2.0, 2.0);
    // Two points make 0 and 1 valid, so 2 is the first index past the end.
    for (int index : {-1, 2, 100}) {
        EXPECT_EQ(MessageOf<TListIndexError>([&] { s.Y(index); }),
                  "List index out of bounds (" + std::to_string(index) + ")");
        EXPECT_THROW(s.X(index), TListIndexError);
    }
}

} // namespace
