#include <gtest/gtest.h>

#include <sstream>

#include "desktop/self_test.hpp"
#include "core/numeric.hpp"
#include "support/flight_fixture.hpp"
#include "support/scripted_window.hpp"

namespace vh {
namespace {

constexpr std::string_view kOnePointNoLanding =
    "point, 0, 40\n"
    "; Trigger Data BEGINS\n"
    "if\nreached, 1\nthen\nadvance, 1\n<\n"
    "; Trigger Data ENDS\n";

struct Outcome {
    Status status;
    std::string out;
};

Outcome self_test(FlightContext& context) {
    std::ostringstream out;
    test::SteppingClock clock(1'000'000);  // the benchmark's span reads as 1 ms
    Status status = run_self_test(context, out, clock);
    return {status, out.str()};
}

TEST(SelfTest, FliesTheBuiltInRouteAndReports) {
    FlightContext context = test::flight_context();
    const Outcome r = self_test(context);
    ASSERT_TRUE(r.status) << r.status.error();
    EXPECT_EQ(r.out,
              "Ponto 1/4 confirmado\n"
              "Ponto 2/4 confirmado\n"
              "Ponto 3/4 confirmado\n"
              "Ponto 4/4 confirmado\n"
              "Treinamento concluido; 640x360; 0.10 ms/quadro (renderer + HUD, sem janela)\n");
    // The benchmark turned the orbit a full circle and raised it to its limit,
    // and the restart check left a fresh training behind.
    EXPECT_NEAR(context.orbit.yaw, wrap_angle(-0.2f), 1e-4f);
    EXPECT_EQ(context.orbit.pitch, 0.65f);
    EXPECT_EQ(context.training.current(), 0u);
    EXPECT_FALSE(context.flight.completed);
}

TEST(SelfTest, RouteWithOnePointAndNoLanding) {
    FlightContext context = test::flight_context(kOnePointNoLanding);
    context.chase_view = false;
    const Outcome r = self_test(context);
    ASSERT_TRUE(r.status) << r.status.error();
    EXPECT_EQ(r.out,
              "Ponto 1/1 confirmado\n"
              "Treinamento concluido; 640x360; 0.10 ms/quadro (renderer + HUD, sem janela)\n");
}

TEST(SelfTest, UnreachableMarkerFailsWithTheObjectivesReached) {
    // 4000 units away the marker is out of reach of 9000 steps at 24 units/s.
    FlightContext context = test::flight_context(
        "point, 4000, 0\n; Trigger Data BEGINS\nif\nreached, 1\nthen\nadvance, 1\n<\n; Trigger Data ENDS\n", 8192, 8);
    const Outcome r = self_test(context);
    ASSERT_FALSE(r.status);
    EXPECT_EQ(r.status.error(), "O voo de teste terminou com 0/1 pontos");
    EXPECT_EQ(r.out, "");
}

TEST(SelfTest, APictureOfOneColourFails) {
    // A picture of one pixel can only be of one colour.
    FlightContext context = test::flight_context(kBuiltInRoute, 256, 256, 1, 1);
    const Outcome r = self_test(context);
    ASSERT_FALSE(r.status);
    EXPECT_EQ(r.status.error(), "O renderer produziu uma imagem uniforme");
    EXPECT_EQ(r.out,
              "Ponto 1/4 confirmado\n"
              "Ponto 2/4 confirmado\n"
              "Ponto 3/4 confirmado\n"
              "Ponto 4/4 confirmado\n");
}

}  // namespace
}  // namespace vh
