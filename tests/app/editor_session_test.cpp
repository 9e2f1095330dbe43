// The route editor driven through the scripted window: clicks, drags and
// keys, and the route file it saves.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/editor_session.hpp"
#include "support/flight_fixture.hpp"
#include "support/scripted_window.hpp"
#include "training/route.hpp"

namespace vh {
namespace editor_test {

using test::ScriptedInput;
using test::ScriptedWindow;

constexpr std::int64_t kFrameNs = 16'666'667;
constexpr std::int64_t kStart = 1'000'000'000;

// Keeps what the editor saves.
class SavedRoute final : public RouteFile {
public:
    std::string name() const override { return "ridge.route"; }
    Status save(std::string_view text) override {
        saves.emplace_back(text);
        return {};
    }
    std::vector<std::string> saves;
};

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// What the user does: each step is an input held for some updates, the
// pointer given in world units and put where the editor's map shows them.
struct Step {
    Step(int n, std::set<Key> held = {}, std::optional<WorldPoint> pointer = std::nullopt, bool left_button = false,
         bool right_button = false, int wheel_steps = 0)
        : updates(n), keys(std::move(held)), at(pointer), left(left_button), right(right_button), wheel(wheel_steps) {}
    int updates = 1;
    std::set<Key> keys;
    std::optional<WorldPoint> at;  // the pointer over this world position
    bool left = false;
    bool right = false;
    int wheel = 0;
};

// Clicks `at`: the button down for two updates, then up.
std::vector<Step> click(WorldPoint at) { return {{2, {}, at, true}, {1, {}, at, false}}; }
std::vector<Step> keys(std::set<Key> held) { return {{1, std::move(held)}, {1, {}}}; }
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct EditorRun {
    EditorRun() : context(test::flight_context()) {}
    FlightContext context;
    SavedRoute file;
    ScriptedWindow::Record record;
    std::vector<bool> flying;  // at every update
    std::vector<RouteDraft> drafts;
    std::vector<MapTransform> maps;
    bool running = true;
};

// Runs the editor over `steps`, then closes the window. The pointer's
// world positions are turned into picture positions with the map as it is
// at that update.
void run_editor(EditorRun& run, RouteDraft draft, const std::vector<Step>& steps) {
    std::vector<Step> plan;
    for (const Step& s : steps)
        for (int i = 0; i < s.updates; ++i) plan.push_back(s);
    EditorSession* editor = nullptr;
    const auto script = [&](int n) {
        ScriptedInput in;
        if (n >= static_cast<int>(plan.size())) {
            in.close = true;
            return in;
        }
        const Step& s = plan[static_cast<std::size_t>(n)];
        in.held = s.keys;
        in.left_button = s.left;
        in.right_button = s.right;
        in.wheel = s.wheel;
        if (s.at) {
            const ScreenPoint p = editor->map().to_screen(*s.at);
            in.picture_pointer = PointerPosition{p.x, p.y};
        }
        return in;
    };
    ScriptedWindow window(script, run.record, [&](int) {
        run.flying.push_back(editor->flying());
        run.drafts.push_back(editor->draft());
        run.maps.push_back(editor->map());
    }, std::nullopt);
    test::SteppingClock stopwatch(1);
    EditorSession session(run.context, window, PlayerSetup{}, nullptr, run.file, stopwatch, kStart, std::move(draft));
    editor = &session;
    for (int n = 1; session.running() && n < 20000; ++n) ASSERT_TRUE(session.frame(kStart + n * kFrameNs));
    run.running = session.running();
}

// The flight fixture's terrain: 256 x 256, the start at (115.2, 89.6).
WorldPoint start_of(const FlightContext& c) { return start_position(c.terrain); }
WorldPoint offset(const FlightContext& c, float dx, float dz) { return {start_of(c).x + dx, start_of(c).z + dz}; }

// A four-point route with a landing, written with the mouse alone and saved.
TEST(Editor, AFourPointRouteWithALandingWrittenWithClicks) {
    EditorRun run;
    const FlightContext& c = run.context;
    const auto steps = click(offset(c, 0, 40)) + click(offset(c, 30, 80)) + click(offset(c, 70, 80)) +
                       click(offset(c, 90, 40)) + keys({Key::LeftCtrl, Key::S});
    run_editor(run, RouteDraft::blank(), steps);
    ASSERT_EQ(run.file.saves.size(), 1u);
    const auto route = parse_training_route(bytes_of(run.file.saves[0]));
    ASSERT_TRUE(route) << route.error() << "\n" << run.file.saves[0];
    ASSERT_EQ(route->points.size(), 4u);
    EXPECT_TRUE(route->has_landing);
    // Where the clicks fell, to the tenth of a unit the file keeps.
    const RoutePoint expected[] = {{0, 40}, {30, 80}, {70, 80}, {90, 40}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(route->points[i].dx, expected[i].dx, 0.11f) << i;
        EXPECT_NEAR(route->points[i].dz, expected[i].dz, 0.11f) << i;
        EXPECT_EQ(std::round(route->points[i].dx * 10) / 10, route->points[i].dx) << "on the tenth-unit grid";
    }
    EXPECT_TRUE(run.file.saves[0].starts_with("; Navigation training."));
}

TEST(Editor, DragMovesAPointRightClickAndDeleteRemoveOnes) {
    EditorRun run;
    const FlightContext& c = run.context;
    RouteDraft draft = RouteDraft::blank();
    draft.points = {{0, 40, "; first"}, {30, 80, {}}, {70, 80, {}}, {90, 40, {}}};
    // Point 2 dragged 20 units right in four moves; point 3 removed with
    // the right button; point 1 clicked (selected) and removed with Delete.
    std::vector<Step> steps{{1, {}, offset(c, 30, 80), false}, {1, {}, offset(c, 30, 80), true}};
    for (int i = 1; i <= 4; ++i) steps.push_back({1, {}, offset(c, 30 + 5.0f * static_cast<float>(i), 80), true});
    steps.push_back({1, {}, offset(c, 50, 80), false});
    steps.push_back({1, {}, offset(c, 70, 80), false, true});
    steps.push_back({1, {}, offset(c, 70, 80), false, false});
    steps = steps + click(offset(c, 0, 40)) + keys({Key::Delete}) + keys({Key::LeftCtrl, Key::S});
    run_editor(run, draft, steps);
    ASSERT_EQ(run.file.saves.size(), 1u);
    const auto route = parse_training_route(bytes_of(run.file.saves[0]));
    ASSERT_TRUE(route) << route.error();
    ASSERT_EQ(route->points.size(), 2u);
    EXPECT_NEAR(route->points[0].dx, 50, 0.11f);
    EXPECT_NEAR(route->points[0].dz, 80, 0.11f);
    EXPECT_EQ(route->points[1], (RoutePoint{90, 40}));
    // The first point's comment went with it.
    EXPECT_EQ(run.file.saves[0].find("; first"), std::string::npos);
}

// What the flight would refuse is not saved, and a drag on open ground
// moves the map, not the route.
TEST(Editor, ARouteTheFlightRefusesIsNotSaved) {
    EditorRun run;
    const FlightContext& c = run.context;
    // Two points 20 apart: the second overlaps the first.
    const auto steps = click(offset(c, 0, 40)) + click(offset(c, 0, 60)) + keys({Key::LeftCtrl, Key::S});
    run_editor(run, RouteDraft::blank(), steps);
    EXPECT_TRUE(run.file.saves.empty());
    EXPECT_EQ(run.drafts.back().points.size(), 2u);
    EXPECT_EQ(run.drafts.back().issues(start_of(c), c.terrain).front().problem, PointProblem::Overlaps);

    EditorRun pan;
    // Pressed on open ground and moved 60 units: no point is added.
    std::vector<Step> drag{{1, {}, offset(pan.context, -60, -40), true}};
    for (int i = 1; i <= 6; ++i) drag.push_back({1, {}, offset(pan.context, -60 + 10.0f * static_cast<float>(i), -40), true});
    drag.push_back({1, {}, offset(pan.context, 0, -40), false});
    run_editor(pan, RouteDraft::blank(), drag);
    EXPECT_TRUE(pan.drafts.back().points.empty());
}

// F5 flies the route at once (here the autopilot flies, as in the demo):
// Escape comes back to the editor, and so does the end of the route.
TEST(Editor, F5FliesTheRouteAndComesBack) {
    const std::string two_points =
        "point, 0, 40\npoint, 30, 70\n; trigger data begins\n"
        "if\nreached, 1\nthen\nadvance, 1\nif\nreached, 2\nthen\nadvance, 2\n<\n; trigger data ends\n";
    const auto draft = RouteDraft::parse(bytes_of(two_points));
    ASSERT_TRUE(draft) << draft.error();

    EditorRun escaped;
    run_editor(escaped, *draft, keys({Key::F5}) + std::vector<Step>{{30, {Key::Space}}, {3, {Key::Escape}}, {30, {}}});
    ASSERT_EQ(escaped.flying.size(), 66u);
    EXPECT_FALSE(escaped.flying[0]);
    EXPECT_TRUE(escaped.flying[1]) << "F5 flies at once";
    EXPECT_TRUE(escaped.flying[31]);
    EXPECT_FALSE(escaped.flying[40]) << "Escape is back in the editor";
    EXPECT_FALSE(escaped.flying.back());
    EXPECT_GT(escaped.context.flight.altitude, kMinAltitude) << "the flight was flown";

    EditorRun completed;
    completed.context.demo = true;
    run_editor(completed, *draft, keys({Key::F5}) + std::vector<Step>{{1500, {}}});
    EXPECT_TRUE(completed.context.flight.completed) << "the autopilot flew the edited route";
    EXPECT_FALSE(completed.flying.back()) << "back in the editor after the completion";
    // A flight the route refuses does not start.
    EditorRun refused;
    run_editor(refused, RouteDraft::blank(), keys({Key::F5}));
    EXPECT_FALSE(refused.flying[1]);
}

// The wheel zooms about the pointer, the world under it staying there;
// the keys zoom about the middle.
TEST(Editor, ZoomAboutThePointerAndTheMiddle) {
    EditorRun run;
    const WorldPoint spot = offset(run.context, 40, -30);
    run_editor(run, RouteDraft::blank(),
               std::vector<Step>{{1, {}, spot}, {1, {}, spot, false, false, 2}, {1, {}, spot}} + keys({Key::PageDown}));
    ASSERT_GE(run.maps.size(), 5u);
    const MapTransform& before = run.maps[1];
    const MapTransform& zoomed = run.maps[2];
    EXPECT_FLOAT_EQ(zoomed.scale, before.scale * kEditorZoomStep * kEditorZoomStep);
    const ScreenPoint was = before.to_screen(spot), is = zoomed.to_screen(spot);
    EXPECT_NEAR(is.x, was.x, 1e-2);
    EXPECT_NEAR(is.y, was.y, 1e-2);
    EXPECT_FLOAT_EQ(run.maps[4].scale, zoomed.scale / kEditorZoomStep);
    EXPECT_EQ(run.maps[4].centre, zoomed.centre);
}

TEST(Editor, EscapeLeavesAskingAgainForUnsavedChanges) {
    EditorRun saved;
    run_editor(saved, RouteDraft::blank(), keys({Key::Escape}) + std::vector<Step>{{5, {}}});
    // Escape is seen on the frame after it (which still shows).
    EXPECT_EQ(saved.record.updates, 2) << "nothing changed: Escape leaves";

    EditorRun changed;
    const auto steps = click(offset(changed.context, 0, 40)) + keys({Key::Escape}) + std::vector<Step>{{5, {}}} +
                       keys({Key::Escape}) + std::vector<Step>{{5, {}}};
    run_editor(changed, RouteDraft::blank(), steps);
    EXPECT_EQ(changed.record.updates, 12) << "the second Escape leaves";
}

}  // namespace editor_test
}  // namespace vh
