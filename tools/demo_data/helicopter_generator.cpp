#include "demo_data/helicopter_generator.hpp"

#include <algorithm>
#include <cmath>

#include "demo_data/helicopter_textures.hpp"

namespace vh::demo {
namespace {

constexpr float kPi = 3.14159265f;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Attachment points of the body, in model units. The parts are modelled
// around their own origin and moved here by the loader.
constexpr std::array<Vec3, 18> kAttachments{{
    {0.0f, 0.0f, 0.0f},       // 0  centre
    {0.0f, 1.0f, 0.0f},       // 1  rotor hub
    {0.2f, 1.0f, -5.05f},     // 2  tail rotor, right of the fin
    {0.78f, -1.92f, 0.0f},    // 3  right skid
    {-0.78f, -1.92f, 0.0f},   // 4  left skid
    {0.0f, -0.05f, -4.55f},   // 5  tail skid
    {0.5f, -0.35f, -0.2f},    // 6  right stub wing
    {-0.5f, -0.35f, -0.2f},   // 7  left stub wing
    {0.52f, 0.25f, -1.5f},    // 8  right exhaust
    {-0.52f, 0.25f, -1.5f},   // 9  left exhaust
    {0.0f, 0.65f, 0.9f},      // 10 pilot's seat
    {0.0f, -1.05f, 0.05f},    // 11 skid cross tubes
    {0.0f, -1.05f, 2.6f},     // 12 chin turret
    {0.55f, -0.6f, 1.2f},     // 13 right light
    {-0.55f, -0.6f, 1.2f},    // 14 left light
    {0.0f, 1.5f, -5.2f},      // 15 fin tip light
    {0.0f, -1.2f, -0.5f},     // 16 belly light
    {0.0f, -0.72f, 3.3f},     // 17 nose sensor
}};

// Flat colours of the unpainted parts.
constexpr std::uint32_t kMetal = 0x3A3D3A;
constexpr std::uint32_t kGunmetal = 0x2A2C2C;
constexpr std::uint32_t kOlive = 0x4E593A;
constexpr std::uint32_t kMissile = 0xB9BBAE;
constexpr std::uint32_t kSensorGlass = 0x0E1822;
constexpr std::uint32_t kSoot = 0x1E1F1D;

Surface flat(std::uint32_t colour) { return Surface{{}, colour, false, true, nullptr}; }
Surface painted(const std::array<std::string, 4>& textures, UvMap uv) { return Surface{textures, 0, false, true, std::move(uv)}; }

// ------------------------------------------------------------------ body

// One fuselage cross-section: centre height, half width and half height.
struct Section {
    float z, half_width, centre_y, half_height;
};

// Nose to tail. The fuselage is narrow and tall, stepping up from the
// gunner's seat to the pilot's, then thins into the tail boom.
constexpr std::array<Section, 12> kFuselage{{
    {3.35f, 0.22f, -0.70f, 0.26f},
    {3.05f, 0.36f, -0.62f, 0.40f},
    {2.60f, 0.45f, -0.55f, 0.50f},
    {1.80f, 0.50f, -0.38f, 0.72f},
    {1.00f, 0.55f, -0.28f, 0.84f},
    {0.20f, 0.60f, -0.26f, 0.80f},
    {-0.80f, 0.56f, -0.30f, 0.72f},
    {-1.70f, 0.36f, -0.18f, 0.46f},
    {-2.80f, 0.23f, -0.05f, 0.28f},
    {-4.00f, 0.17f, 0.04f, 0.20f},
    {-4.90f, 0.14f, 0.09f, 0.16f},
    {-5.35f, 0.10f, 0.12f, 0.12f},
}};

constexpr int kRingSides = 12;

std::vector<Vec3> ring(const Section& s) {
    std::vector<Vec3> points;
    for (int i = 0; i < kRingSides; ++i) {
        const float a = 2.0f * kPi * (static_cast<float>(i) + 0.5f) / static_cast<float>(kRingSides);
        const float c = std::cos(a), sn = std::sin(a);
        // A rounded box, narrower towards the top.
        const float x = std::copysign(std::pow(std::fabs(c), 0.75f), c) * s.half_width * (1.0f - 0.3f * std::max(0.0f, sn));
        const float y = std::copysign(std::pow(std::fabs(sn), 0.75f), sn) * s.half_height;
        points.push_back({x, s.centre_y + y, s.z});
    }
    return points;
}

// The body texture runs once from the nose to the tail.
std::array<float, 2> body_uv(Vec3 p) {
    return {clamp01((3.45f - p.z) / 8.9f), clamp01((0.62f - p.y) / 1.9f)};
}

std::array<float, 2> glass_uv(Vec3 p) {
    return {clamp01((2.9f - p.z) / 2.3f), clamp01((0.6f - p.y) / 0.9f)};
}

std::array<float, 2> fin_uv(Vec3 p) {
    return {clamp01((-4.25f - p.z) / 1.15f), clamp01((1.5f - p.y) / 1.45f)};
}

// A slab: a flat outline (in the plane given by `place`) with thickness.
void slab(MeshBuilder& m, const Surface& s, const std::vector<std::array<float, 2>>& outline, float thickness,
          Vec3 (*place)(float a, float b, float depth)) {
    std::vector<Vec3> front, back;
    for (const auto& p : outline) {
        front.push_back(place(p[0], p[1], 0.5f * thickness));
        back.push_back(place(p[0], p[1], -0.5f * thickness));
    }
    Vec3 centre;
    for (const Vec3& p : front) centre = centre + p;
    for (const Vec3& p : back) centre = centre + p;
    centre = centre * (1.0f / static_cast<float>(front.size() + back.size()));
    m.face(s, front, centre);
    m.face(s, back, centre);
    for (std::size_t i = 0; i < front.size(); ++i) {
        const std::size_t j = (i + 1) % front.size();
        m.face(s, {front[i], front[j], back[j], back[i]}, centre);
    }
}

PartMesh body() {
    MeshBuilder m("VRBH_BOD.3DO");
    const Surface skin = painted(kBodyTextures, body_uv);
    const Surface glass{{kGlassTexture, kGlassTexture, kGlassTexture, kGlassTexture}, 0, false, false, glass_uv};

    std::vector<std::vector<Vec3>> rings;
    for (const Section& s : kFuselage) rings.push_back(ring(s));
    // The canopy: the upper faces over the two seats.
    m.loft(skin, rings, true, [&](Vec3 centre, Vec3 outward) -> const Surface* {
        return centre.z > 0.5f && centre.z < 2.9f && outward.y > 0.2f ? &glass : nullptr;
    });

    // Engines on both shoulders, their exhausts, the mast and its fairing.
    for (float side : {1.0f, -1.0f}) {
        m.cylinder(skin, {0.5f * side, 0.22f, 0.35f}, {0.5f * side, 0.22f, -1.3f}, 0.27f, 8);
        m.cylinder(flat(kSoot), {0.52f * side, 0.25f, -1.3f}, {0.6f * side, 0.28f, -1.62f}, 0.17f, 6);
    }
    m.box(skin, {-0.3f, 0.3f, -0.7f}, {0.3f, 0.62f, 0.55f});
    m.cylinder(flat(kMetal), {0.0f, 0.6f, 0.0f}, {0.0f, 0.96f, 0.0f}, 0.1f, 6);

    // The fin, swept back, and the tailplane.
    const Surface fin = painted(kFinTextures, fin_uv);
    slab(m, fin, {{-4.25f, 0.15f}, {-4.95f, 1.45f}, {-5.4f, 1.45f}, {-5.35f, 0.08f}}, 0.07f,
         [](float z, float y, float d) { return Vec3{d, y, z}; });
    slab(m, skin, {{-0.12f, -4.35f}, {-0.9f, -4.55f}, {-0.9f, -4.8f}, {-0.12f, -4.85f}, {0.12f, -4.85f}, {0.9f, -4.8f}, {0.9f, -4.55f}, {0.12f, -4.35f}},
         0.05f, [](float x, float z, float d) { return Vec3{x, 0.22f + d, z}; });
    return m.take();
}

// ---------------------------------------------------------------- rotors

// One rotor blade as a flat quad from `root` to `tip` radius along
// direction (dx, dz) of the plane; the texture cuts its outline.
void blade(MeshBuilder& m, const Surface& s, Vec3 centre, Vec3 along, Vec3 across, float root, float tip, float chord,
           float droop) {
    const Vec3 a = centre + along * root;
    const Vec3 b = centre + along * tip + Vec3{0.0f, -droop, 0.0f};
    const Vec3 h = across * (0.5f * chord);
    const std::vector<Vec3> corners{a - h, b - h, b + h, a + h};
    // The blade has no inside: any point below it gives it an upward normal.
    Surface mapped = s;
    mapped.uv = [=](Vec3 p) -> std::array<float, 2> {
        const Vec3 d = p - centre;
        const float radial = d.x * along.x + d.y * along.y + d.z * along.z;
        const float side = d.x * across.x + d.y * across.y + d.z * across.z;
        return {clamp01((radial - root) / (tip - root)), clamp01(side / chord + 0.5f)};
    };
    m.face(mapped, corners, centre + Vec3{0.0f, -1.0f, 0.0f} + along * root);
}

Surface rotor_surface() { return Surface{{kRotorTexture, kRotorTexture, kRotorTexture, kRotorTexture}, 0, true, false, nullptr}; }

// Main rotor: four blades and the hub, turning about the y axis through the
// origin, so the model places it on the mast itself.
PartMesh main_rotor() {
    MeshBuilder m("VRAH_BL1.3DO");
    const Surface s = rotor_surface();
    for (int i = 0; i < 4; ++i) {
        const float a = kPi * (0.25f + 0.5f * static_cast<float>(i));
        const Vec3 along{std::cos(a), 0.0f, std::sin(a)};
        const Vec3 across{-std::sin(a), 0.0f, std::cos(a)};
        blade(m, s, {0.0f, 1.02f, 0.0f}, along, across, 0.2f, 4.4f, 0.36f, 0.08f);
    }
    m.box(flat(kGunmetal), {-0.24f, 0.94f, -0.24f}, {0.24f, 1.1f, 0.24f});
    return m.take();
}

// Tail rotor: four blades in the y-z plane around its own origin, turning
// about x; the loader moves it beside the fin.
PartMesh tail_rotor() {
    MeshBuilder m("VRAH_RTR.3DO");
    const Surface s = rotor_surface();
    for (int i = 0; i < 4; ++i) {
        const float a = kPi * 0.5f * static_cast<float>(i);
        const Vec3 along{0.0f, std::cos(a), std::sin(a)};
        const Vec3 across{0.0f, -std::sin(a), std::cos(a)};
        blade(m, s, {0.0f, 0.0f, 0.0f}, along, across, 0.06f, 0.85f, 0.16f, 0.0f);
    }
    m.box(flat(kGunmetal), {-0.06f, -0.08f, -0.08f}, {0.06f, 0.08f, 0.08f});
    return m.take();
}

// ----------------------------------------------------------- attachments

// A skid runner along z with its upturned toe.
PartMesh skid(const char* entry) {
    MeshBuilder m(entry);
    m.cylinder(flat(kMetal), {0.0f, 0.0f, -1.7f}, {0.0f, 0.0f, 1.55f}, 0.06f, 6);
    m.cylinder(flat(kMetal), {0.0f, 0.0f, 1.55f}, {0.0f, 0.32f, 1.95f}, 0.06f, 6);
    return m.take();
}

// Two arched cross tubes joining the skids to the belly.
PartMesh cross_tubes() {
    MeshBuilder m("VRBH_LDJ.3DO");
    for (float z : {0.85f, -0.8f}) {
        const Vec3 points[4] = {{-0.78f, -0.87f, z}, {-0.42f, 0.0f, z}, {0.42f, 0.0f, z}, {0.78f, -0.87f, z}};
        for (int i = 0; i < 3; ++i) m.cylinder(flat(kMetal), points[i], points[i + 1], 0.05f, 6);
    }
    return m.take();
}

PartMesh tail_skid() {
    MeshBuilder m("VRBH_LDK.3DO");
    m.cylinder(flat(kMetal), {0.0f, 0.0f, 0.0f}, {0.0f, -0.42f, -0.3f}, 0.04f, 5);
    m.box(flat(kMetal), {-0.06f, -0.46f, -0.42f}, {0.06f, -0.4f, -0.2f});
    return m.take();
}

// A stub wing with a rocket pod and a pair of missiles; `side` is +1 for
// the right wing and -1 for the left.
PartMesh stub_wing(const char* entry, float side) {
    MeshBuilder m(entry);
    const Surface skin = painted(kBodyTextures, [](Vec3 p) -> std::array<float, 2> {
        return {clamp01(0.45f + 0.3f * p.z), clamp01(0.3f + 0.2f * std::fabs(p.x))};
    });
    // The wing tapers and droops a little towards its tip.
    const float s = side;
    const std::vector<std::vector<Vec3>> rings{
        {{0.0f, 0.06f, 0.45f}, {0.0f, 0.06f, -0.45f}, {0.0f, -0.06f, -0.45f}, {0.0f, -0.06f, 0.45f}},
        {{1.5f * s, -0.04f, 0.32f}, {1.5f * s, -0.04f, -0.38f}, {1.5f * s, -0.12f, -0.38f}, {1.5f * s, -0.12f, 0.32f}},
    };
    m.loft(skin, rings, true);
    // Pylons.
    for (float x : {0.75f, 1.32f}) m.box(flat(kOlive), {x * s - 0.04f, -0.3f, -0.15f}, {x * s + 0.04f, -0.06f, 0.15f});
    // Rocket pod under the inner pylon, its tubes' mouths dark.
    m.cylinder(flat(kOlive), {0.75f * s, -0.48f, 0.65f}, {0.75f * s, -0.48f, -0.6f}, 0.21f, 8);
    m.cylinder(flat(kSoot), {0.75f * s, -0.48f, 0.66f}, {0.75f * s, -0.48f, 0.68f}, 0.16f, 8);
    // Two missiles on the outer pylon.
    for (float dx : {-0.1f, 0.1f}) {
        const float x = 1.32f * s + dx;
        m.cylinder(flat(kMissile), {x, -0.4f, 0.6f}, {x, -0.4f, -0.55f}, 0.07f, 6);
        m.cylinder(flat(kGunmetal), {x, -0.4f, 0.6f}, {x, -0.4f, 0.7f}, 0.04f, 6);
    }
    return m.take();
}

// The chin turret's housing and its cannon, both at the same point.
PartMesh turret_box() {
    MeshBuilder m("VRBH_BOX.3DO");
    m.box(flat(kOlive), {-0.2f, -0.22f, -0.25f}, {0.2f, 0.05f, 0.22f});
    m.cylinder(flat(kGunmetal), {0.0f, -0.22f, 0.0f}, {0.0f, -0.3f, 0.0f}, 0.17f, 8);
    return m.take();
}

PartMesh gun() {
    MeshBuilder m("VRAH_GUN.3DO");
    m.cylinder(flat(kGunmetal), {0.0f, -0.12f, 0.15f}, {0.0f, -0.12f, 0.55f}, 0.09f, 6);
    m.cylinder(flat(kGunmetal), {0.0f, -0.12f, 0.55f}, {0.0f, -0.14f, 1.25f}, 0.045f, 5);
    return m.take();
}

// The nose sensor turret with its two windows.
PartMesh nose() {
    MeshBuilder m("VRAH_NOS.3DO");
    m.cylinder(flat(kOlive), {0.0f, -0.26f, 0.18f}, {0.0f, 0.2f, 0.18f}, 0.28f, 10);
    for (float x : {-0.11f, 0.11f}) m.box(flat(kSensorGlass), {x - 0.07f, -0.12f, 0.4f}, {x + 0.07f, 0.06f, 0.47f});
    return m.take();
}

}  // namespace

DemoHelicopter generate_helicopter() {
    DemoHelicopter h;
    h.attachments.assign(kAttachments.begin(), kAttachments.end());
    h.parts.push_back(body());
    h.parts.push_back(main_rotor());
    h.parts.push_back(tail_rotor());
    h.parts.push_back(skid("VRBH_LDR.3DO"));
    h.parts.push_back(skid("VRBH_LDL.3DO"));
    h.parts.push_back(tail_skid());
    h.parts.push_back(stub_wing("VRBH_MDR.3DO", 1.0f));
    h.parts.push_back(stub_wing("VRBH_MDL.3DO", -1.0f));
    h.parts.push_back(cross_tubes());
    h.parts.push_back(gun());
    h.parts.push_back(turret_box());
    h.parts.push_back(nose());
    h.textures = helicopter_textures();
    return h;
}

}  // namespace vh::demo
