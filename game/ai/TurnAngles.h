#pragma once
// The angles the characters' controllers turn by, in radians.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kHalfTurn = 2.9670596f;  // 170 degrees: a turn this wide is made on the spot
constexpr float kDegToRad = 0.0174532924f;
