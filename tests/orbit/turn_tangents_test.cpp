// The chain rule of located apsides on turns checkable by hand, and where
// it is undefined.

#include "orbit/turn_tangents.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TTurnState Turn(double radius, double radialSpeed, double dRadius, double dRadialSpeed)
{
    TTurnState turn;
    turn.Radius = radius;
    turn.RadialSpeed = radialSpeed;
    turn.RadiusTangents.By[siEccentricity] = dRadius;
    turn.RadialSpeedTangents.By[siEccentricity] = dRadialSpeed;
    return turn;
}

// Radii 1, 0, 1 at dt 2 (A 0, B 2): the vertex at the middle step. Raising
// the radius before it moves the vertex later by dt / (2 B) = 0.5 s per
// metre and leaves its radius; raising the middle one moves the radius only.
TEST(ParabolaVertexTangents, OfASymmetricTurn)
{
    const TTurnState before[3] = {Turn(1, 0, 1, 0), Turn(0, 0, 0, 0), Turn(1, 0, 0, 0)};
    const TLocatedTangents early = ParabolaVertexTangents(before, 2.0);
    EXPECT_DOUBLE_EQ(early.Time.By[siEccentricity], 0.5);
    EXPECT_DOUBLE_EQ(early.Radius.By[siEccentricity], 0.0);

    const TTurnState middle[3] = {Turn(1, 0, 0, 0), Turn(0, 0, 1, 0), Turn(1, 0, 0, 0)};
    const TLocatedTangents deeper = ParabolaVertexTangents(middle, 2.0);
    EXPECT_DOUBLE_EQ(deeper.Time.By[siEccentricity], 0.0);
    EXPECT_DOUBLE_EQ(deeper.Radius.By[siEccentricity], 1.0);
    // Inputs that move nothing get nothing.
    EXPECT_EQ(deeper.Time.By[siDrift], 0.0);
}

TEST(ParabolaVertexTangents, UndefinedOnAStraightLine)
{
    const TTurnState line[3] = {Turn(1, 0, 1, 0), Turn(2, 0, 0, 0), Turn(3, 0, 0, 0)};
    const TLocatedTangents located = ParabolaVertexTangents(line, 2.0);
    EXPECT_TRUE(std::isnan(located.Time.By[siEccentricity]));
    EXPECT_TRUE(std::isnan(located.Radius.By[siEccentricity]));
}

// The cubic through r 0, Vr 1 and r 0, Vr -1 over dt 2 is r = 2 s (1 - s)
// with its turn at s = 1/2. Raising the first radial speed by du adds
// 2 du s (1 - s)^2: the turn moves to where 1 - 2 s + du (1 - s)(1 - 3 s) = 0,
// ds = -1/8 per unit of du (dt ds = -1/4 s), and the radius by 2 s (1 - s)^2 = 1/4.
TEST(CubicTurnTangents, OfASymmetricTurn)
{
    const TTurnState first = Turn(0, 1, 0, 1);
    const TTurnState second = Turn(0, -1, 0, 0);
    EXPECT_DOUBLE_EQ(CubicTurnFraction(first, second, 2.0), 0.5);
    const TLocatedTangents located = CubicTurnTangents(first, second, 2.0);
    EXPECT_DOUBLE_EQ(located.Time.By[siEccentricity], -0.25);
    EXPECT_DOUBLE_EQ(located.Radius.By[siEccentricity], 0.25);
}

TEST(CubicTurnTangents, UndefinedWithoutATurnBetweenTheSteps)
{
    const TTurnState first = Turn(0, 1, 1, 0);
    const TTurnState second = Turn(2, 1, 0, 0);
    EXPECT_TRUE(std::isnan(CubicTurnFraction(first, second, 2.0)));
    EXPECT_TRUE(std::isnan(CubicTurnTangents(first, second, 2.0).Time.By[siEccentricity]));
}

} // namespace
