/*
 * Checks ramped moves against closed-form results, with speeds in pulses per second, distances in
 * pulses and times in seconds. A table of bounded moves runs through two parameterized tests, one
 * for the end values and one sampling the whole curve in both directions. The separate tests cover
 * the acceleration, a run with no target and the first moments of a move.
 */
#include "sim/motion_profile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <optional>
#include <string>

namespace kerrow::sim {
namespace {

struct ProfileCase {
  const char* name;
  SpeedSettings speeds;
  std::int64_t distance;
  double duration;  // worked out by hand
  // Highest speed reached, not always F: a short move peaks below it, and a zero-distance move is
  // expected to report L.
  double peak;
};

// R is in ms per kHz: R 200 is 5000 pps per second.
const ProfileCase kProfiles[] = {
    // ramps 0.18 s and 99 pulses each, 802 pulses at 1000 pps
    {"trapezoid", {100, 200, 1000}, 1000, 0.18 + 0.802 + 0.18, 1000},
    // too short to reach F: peak sqrt(100^2 + 5000 * 100)
    {"triangle",
     {100, 200, 1000},
     100,
     2 * (std::sqrt(510000.0) - 100) / 5000,
     std::sqrt(510000.0)},
    {"exactly two ramps", {100, 200, 1000}, 198, 0.36, 1000},
    {"no ramp when R is 0", {100, 0, 1000}, 1000, 1.0, 1000},
    {"L above F runs at F", {5000, 200, 1000}, 1000, 1.0, 1000},
    {"L equal to F", {1000, 200, 1000}, 500, 0.5, 1000},
    {"from standstill", {0, 200, 1000}, 100, 2 * std::sqrt(500000.0) / 5000, std::sqrt(500000.0)},
    {"slow ramp", {100, 1000, 2000}, 4000, 1.9 + 0.005 + 1.9, 2000},
    {"zero distance", {100, 200, 1000}, 0, 0.0, 100},
    // the slowest ramp over the longest step never reaches F
    {"slowest ramp, longest step",
     {1, 9999, 240000},
     9999998,
     2 * (std::sqrt(1.0 + (1e6 / 9999) * 9999998) - 1) / (1e6 / 9999),
     std::sqrt(1.0 + (1e6 / 9999) * 9999998)},
};

class ProfileTable : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileTable, DurationAndPeak) {
  const auto& c = GetParam();
  const MotionProfile p(c.speeds, c.distance);
  EXPECT_NEAR(p.duration(), c.duration, 1e-9);
  EXPECT_NEAR(p.peakSpeed(), c.peak, 1e-9);
  EXPECT_DOUBLE_EQ(p.distanceAt(p.duration()), static_cast<double>(c.distance));
  // Past the end the position must hold at the target, not extrapolate.
  EXPECT_DOUBLE_EQ(p.distanceAt(p.duration() + 10), static_cast<double>(c.distance));
}

TEST_P(ProfileTable, PositionRisesSteadilyAndTimeIsItsInverse) {
  const auto& c = GetParam();
  const MotionProfile p(c.speeds, c.distance);
  double last = 0;
  for (int i = 0; i <= 200; ++i) {
    const double t = p.duration() * i / 200.0;
    const double x = p.distanceAt(t);
    EXPECT_GE(x, last - 1e-9) << "t=" << t;
    EXPECT_LE(x, static_cast<double>(c.distance) + 1e-9);
    // The ends are left out because time is badly conditioned there: from standstill x grows with
    // t squared, so a tiny error in x becomes a large one in t. Zero distance skips this check at
    // every sample.
    if (x > 1e-6 && x < static_cast<double>(c.distance) - 1e-6) {
      EXPECT_NEAR(p.timeAt(x), t, 1e-6) << "x=" << x;
    }
    last = x;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileTable, ::testing::ValuesIn(kProfiles), [](const auto& info) {
  std::string n = info.param.name;
  for (auto& ch : n) {
    // GoogleTest accepts only letters, digits and underscores in these names, and they must stay
    // unique after replacement. The cast matters because isalnum is undefined for negative char
    // values.
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
});

TEST(MotionProfile, AccelerationFollowsTheRateInMillisecondsPerKilohertz) {
  EXPECT_DOUBLE_EQ(MotionProfile({100, 200, 1000}, 1000).acceleration(), 5000.0);
  EXPECT_DOUBLE_EQ(MotionProfile({100, 1, 1000}, 1000).acceleration(), 1e6);
  EXPECT_TRUE(std::isinf(MotionProfile({100, 0, 1000}, 1000).acceleration()));
}

TEST(MotionProfile, ARunWithoutTargetNeverSlowsDown) {
  const MotionProfile p({100, 200, 1000}, std::nullopt);
  EXPECT_FALSE(p.bounded());
  EXPECT_TRUE(std::isinf(p.duration()));
  // The ramp averages (100 + 1000) / 2 = 550 pps, and 550 * 0.18 = 99 pulses.
  EXPECT_NEAR(p.distanceAt(0.18), 99.0, 1e-9);
  EXPECT_NEAR(p.distanceAt(10.0), 99.0 + 1000 * (10.0 - 0.18), 1e-6);
  EXPECT_NEAR(p.timeAt(5000.0), 0.18 + (5000.0 - 99.0) / 1000.0, 1e-9);
}

TEST(MotionProfile, StartsAtTheInitialSpeed) {
  const MotionProfile p({100, 200, 1000}, 1000);
  // Ramping adds 0.0025 pulses to 0.1 in the first millisecond, so the mean is 102.5 pps, within
  // the tolerance of 5.
  EXPECT_NEAR(p.distanceAt(0.001) / 0.001, 100.0, 5.0);
  EXPECT_DOUBLE_EQ(p.distanceAt(0.0), 0.0);
  EXPECT_DOUBLE_EQ(p.distanceAt(-1.0), 0.0);
}

}  // namespace
}  // namespace kerrow::sim
