#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "render/closed_surfaces.hpp"
#include "support/aircraft_fixtures.hpp"

namespace vh {
namespace {

ModelVertex corner(float x, float y, float z) { return {0, 0, x, y, z}; }

using test::box;

void turn_over(ModelTriangle& t) { std::swap(t.vertices[1], t.vertices[2]); }

AircraftModel model_of(std::vector<ModelTriangle> triangles) {
    AircraftModel m;
    m.materials = {{std::nullopt, 0x808080, false}};
    m.triangles = std::move(triangles);
    return m;
}

TEST(ClosedSurfaces, EachTriangleOfAClosedSurfaceFacesOutwardWhateverItsWinding) {
    // Outward, inward, and half of the triangles turned over: the facing
    // always names the side the box's outside is on.
    for (const int turned : {0, 1, 2}) {
        AircraftModel m = model_of(box(-1, -1, -1, 1, 2, 3));
        std::vector<std::int8_t> expected(m.triangles.size(), 1);
        for (std::size_t i = 0; i < m.triangles.size(); ++i) {
            if (turned == 1 || (turned == 2 && i % 3 == 0)) {
                turn_over(m.triangles[i]);
                expected[i] = -1;
            }
        }
        EXPECT_EQ(closed_surface_facing(m), expected) << turned;
    }
}

TEST(ClosedSurfaces, OpenSeeThroughFlatOrBrokenSurfacesFaceNoWay) {
    struct Case {
        const char* name;
        AircraftModel model;
    };
    std::vector<Case> cases;
    {
        AircraftModel m = model_of(box(0, 0, 0, 1, 1, 1));
        m.triangles.pop_back();  // a hole
        cases.push_back({"hole", m});
    }
    {
        // A sheet drawn from both sides: closed, but with no inside.
        AircraftModel m = model_of({});
        ModelTriangle t{0, {corner(0, 0, 0), corner(1, 0, 0), corner(0, 1, 0)}, {0, 0, 0}, PartSpin::Fixed};
        m.triangles.push_back(t);
        turn_over(t);
        m.triangles.push_back(t);
        cases.push_back({"double-sided sheet", m});
    }
    {
        AircraftModel m = model_of(box(0, 0, 0, 1, 1, 1));
        IndexedImage texture = test::image(2, 1, {0, 1});
        texture.palette[0] = 0x0000FF;  // index 0 is left out
        m.materials.push_back({texture, 0, false});
        m.triangles[4].material = 1;
        cases.push_back({"see-through texels", m});
    }
    {
        // A triangle twice: its edges have three sides.
        AircraftModel m = model_of(box(0, 0, 0, 1, 1, 1));
        ModelTriangle extra = m.triangles[0];
        m.triangles.push_back(extra);
        cases.push_back({"a triangle twice", m});
    }
    {
        // The box's halves on parts that move apart.
        AircraftModel m = model_of(box(0, 0, 0, 1, 1, 1));
        for (std::size_t i = 0; i < 6; ++i) m.triangles[i].spin = PartSpin::MainRotor;
        cases.push_back({"split between parts", m});
    }
    for (const Case& c : cases) {
        const std::vector<std::int8_t> facing = closed_surface_facing(c.model);
        EXPECT_TRUE(std::all_of(facing.begin(), facing.end(), [](std::int8_t f) { return f == 0; })) << c.name;
    }
}

TEST(ClosedSurfaces, SurfacesAreJudgedApart) {
    // A closed box beside an open one, and a closed box with an opaque
    // texture on a spinning part: each judged on its own.
    std::vector<ModelTriangle> triangles = box(0, 0, 0, 1, 1, 1);
    std::vector<ModelTriangle> open = box(3, 0, 0, 4, 1, 1);
    open.pop_back();
    std::vector<ModelTriangle> rotor = box(-3, 0, 0, -2, 1, 1, 1, PartSpin::TailRotor);
    for (ModelTriangle& t : rotor) t.offset = {0.5f, 0, 0};
    triangles.insert(triangles.end(), open.begin(), open.end());
    triangles.insert(triangles.end(), rotor.begin(), rotor.end());
    AircraftModel m = model_of(triangles);
    m.materials.push_back({test::image(2, 1, {0, 1}), 0, false});  // index 0 drawn
    const std::vector<std::int8_t> facing = closed_surface_facing(m);
    for (std::size_t i = 0; i < facing.size(); ++i) EXPECT_EQ(facing[i], i < 12 || i >= 23 ? 1 : 0) << i;
}

}  // namespace
}  // namespace vh
