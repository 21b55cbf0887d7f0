// One simulated axis on its own: which motion ends with a service request,
// what it refuses while it moves, and where Stop and a preset leave it. The
// motion itself (ramps, limits, origin searches) is the controller tests'.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "sim/simulated_axis.h"

namespace kerrow::sim {
namespace {

using std::chrono::milliseconds;
using Duration = SimulatedAxis::Duration;

const SpeedSettings kSpeeds{100, 200, 1000};

struct EndCase {
  const char* name;
  std::function<bool(SimulatedAxis&)> start;
  bool requestsService;
  std::int32_t counterAtEnd;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class AxisEnd : public testing::TestWithParam<EndCase> {};

TEST_P(AxisEnd, RequestsServiceOnceWhenItShould) {
  SimulatedAxis axis;
  ASSERT_TRUE(GetParam().start(axis));
  EXPECT_TRUE(axis.Moving());
  EXPECT_FALSE(axis.AdvanceTo(milliseconds(10)));
  // Long enough for any of these to end (a jog on a 5000-pulse stage).
  const Duration late = std::chrono::seconds(60);
  EXPECT_EQ(axis.AdvanceTo(late), GetParam().requestsService);
  EXPECT_FALSE(axis.Moving());
  EXPECT_FALSE(axis.AdvanceTo(late + milliseconds(1)));
  EXPECT_EQ(axis.Counter(late), GetParam().counterAtEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AxisEnd,
    testing::Values(
        EndCase{"StepOnItsTarget",
                [](SimulatedAxis& a) { return a.Move(kSpeeds, +1, 100, Duration{0}); }, true, 100},
        EndCase{"StepAtALimit",
                [](SimulatedAxis& a) { return a.Move(kSpeeds, -1, 9000, Duration{0}); }, true,
                -5000},
        EndCase{"JogAtALimit", [](SimulatedAxis& a) { return a.Jog(kSpeeds, +1, Duration{0}); },
                false, 5000},
        EndCase{"OriginOnItsSensor",
                [](SimulatedAxis& a) { return a.SearchOrigin(kSpeeds, Duration{0}); }, true, 0},
        EndCase{"OriginAtALimitWhereItMayNotTurn",
                [](SimulatedAxis& a) {
                  a.Configure(AxisConfig{true, true, 5000, -5000, 6000}, Duration{0});
                  a.SetOriginMode(2);  // ORG 3: to the CCW limit, then search CW
                  return a.SearchOrigin(kSpeeds, Duration{0});
                },
                true, 5000}),
    [](const testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

TEST(Axis, RefusesAnotherRunOrAPresetWhileItMoves) {
  SimulatedAxis axis;
  ASSERT_TRUE(axis.Jog(kSpeeds, +1, Duration{0}));
  EXPECT_FALSE(axis.Move(kSpeeds, -1, 10, milliseconds(5)));
  EXPECT_FALSE(axis.Jog(kSpeeds, -1, milliseconds(5)));
  EXPECT_FALSE(axis.SearchOrigin(kSpeeds, milliseconds(5)));
  EXPECT_FALSE(axis.Preset(0));
  // The origin mode may change at any time.
  axis.SetOriginMode(3);
  EXPECT_EQ(axis.OriginMode(), 3);
}

TEST(Axis, StopsWhereItStandsAndAPresetShiftsTheCounterOnly) {
  SimulatedAxis axis;
  ASSERT_TRUE(axis.Jog(kSpeeds, +1, Duration{0}));
  const Duration at = milliseconds(500);
  const std::int64_t place = axis.PhysicalPosition(at);
  EXPECT_GT(place, 0);
  axis.Stop(at);
  EXPECT_FALSE(axis.Moving());
  EXPECT_FALSE(axis.AdvanceTo(std::chrono::seconds(5)));
  EXPECT_EQ(axis.PhysicalPosition(std::chrono::seconds(5)), place);
  ASSERT_TRUE(axis.Preset(-1000));
  EXPECT_EQ(axis.Counter(std::chrono::seconds(5)), -1000);
  EXPECT_EQ(axis.PhysicalPosition(std::chrono::seconds(5)), place);
  EXPECT_EQ(axis.StatusWord(std::chrono::seconds(5)), status::kSelectable);
}

}  // namespace
}  // namespace kerrow::sim
