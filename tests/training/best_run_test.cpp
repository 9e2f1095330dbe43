#include <gtest/gtest.h>

#include <random>
#include <string>

#include "training/best_run.hpp"

namespace vh::best_run_test {
namespace {

BestRun sample_run() {
    BestRun run{.route_digest = 0x3f09c2d1aa71b5e0, .terrain_digest = 0x0000000000000abc, .total = 3.5f,
                .legs = {1.25f, 2.25f}, .track = {}};
    for (int i = 0; i <= 35; ++i)
        run.track.push_back({.time = 0.1f * static_cast<float>(i), .x = 460.5f + static_cast<float>(i),
                             .z = 1023.5f, .altitude = 2.0f + static_cast<float>(i) * 0.25f,
                             .heading = 0.125f * static_cast<float>(i)});
    return run;
}

TEST(BestRun, NamedByBothFingerprints) {
    EXPECT_EQ(best_run_name(0x3f09c2d1aa71b5e0, 0xabc), "3f09c2d1aa71b5e0-0000000000000abc.best");
}

TEST(BestRun, WrittenAndReadBackTheSame) {
    const BestRun run = sample_run();
    const std::string text = best_run_text(run);
    EXPECT_TRUE(text.starts_with("# varnholt3-mvp best run\nformat 1\nroute 3f09c2d1aa71b5e0\n"
                                 "terrain 0000000000000abc\ntotal 3.500\nleg 1.250\nleg 2.250\n"
                                 "sample 0.000 460.500 1023.500 2.000 0.0000\n"));
    const auto back = parse_best_run(text);
    ASSERT_TRUE(back) << back.error();
    ASSERT_EQ(back->track.size(), run.track.size());
    EXPECT_EQ(back->legs, run.legs);
    EXPECT_EQ(back->total, run.total);
    for (std::size_t i = 0; i < run.track.size(); ++i) {
        EXPECT_NEAR(back->track[i].time, run.track[i].time, 5e-4);
        EXPECT_EQ(back->track[i].x, run.track[i].x);
        EXPECT_EQ(back->track[i].heading, run.track[i].heading);
    }
    // CR LF line ends read as well.
    std::string crlf;
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(parse_best_run(crlf));
}

TEST(BestRun, WhatIsReadIsReadAgainOnceWritten) {
    // Read as the writer keeps it (three decimals, four for the heading), so
    // that what passes the checks passes again once written: legs that add
    // up to the total only before their rounding are refused at once, a
    // heading just short of a whole turn (written as one) is kept.
    struct Case {
        const char* name;
        std::string legs, sample;
        bool kept;
    } cases[] = {
        {"legs apart once rounded", "leg 1.250\nleg 2.251700\n", "sample 0.200 462.800 1021.500 4.000 0.3400\n",
         false},
        {"heading near a turn", "leg 1.250\nleg 2.250\n", "sample 0.200 462.800 1021.500 4.000 6.28317\n", true},
        {"more decimals", "leg 1.2504999\nleg 2.2495\n", "sample 0.20049 462.80051 1021.5 4.0004 0.34004\n", true},
    };
    for (const Case& c : cases) {
        const std::string text = "# varnholt3-mvp best run\nformat 1\nroute 3f09c2d1aa71b5e0\nterrain "
                                 "8d2c0b7e11f4a963\ntotal 3.500\n" + c.legs + c.sample;
        const auto run = parse_best_run(text);
        ASSERT_EQ(run.has_value(), c.kept) << c.name;
        if (!run) {
            EXPECT_NE(run.error().find("the legs do not add up"), std::string::npos) << run.error();
            continue;
        }
        const std::string written = best_run_text(*run);
        const auto again = parse_best_run(written);
        ASSERT_TRUE(again) << c.name << ": " << again.error();
        EXPECT_EQ(best_run_text(*again), written) << c.name;
    }
}

TEST(BestRun, AnythingElseIsRefusedWithWhereAndWhy) {
    const std::string good = best_run_text(sample_run());
    const auto replaced = [&](std::string_view what, std::string_view with) {
        std::string t = good;
        t.replace(t.find(what), what.size(), with);
        return t;
    };
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "line 1: the file ends early"},
        {"P5\n", "line 1: not a best-run file"},
        {replaced("format 1", "format 2"), "line 2: not format 1"},
        {replaced("route 3f09c2d1aa71b5e0", "route 3F09C2D1AA71B5E0"), "line 3: expected route and 16 hexadecimal digits"},
        {replaced("terrain 0000000000000abc", "terrain abc"), "line 4: expected terrain and 16 hexadecimal digits"},
        {replaced("total 3.500", "total -1"), "line 5: expected total and a time above 0"},
        {replaced("total 3.500", "total nan"), "line 5: expected total and a time above 0"},
        {replaced("total 3.500", "total 1e9999"), "line 5: expected total and a time above 0"},
        {replaced("leg 1.250\nleg 2.250\n", ""), "line 6: expected leg and a time"},
        {replaced("leg 2.250", "leg 9.000"), "line 8: the legs do not add up to the total"},
        {replaced("leg 1.250", "leg +1.250"), "line 6: expected leg and a time"},
        // Written in fixed notation, read so on every build (the browser's reads floats otherwise).
        {replaced("leg 1.250", "leg 1.25e0"), "line 6: expected leg and a time"},
        {replaced("sample 0.100 ", "sample 5.100 "), "line 9: a sample out of the order of time"},
        {replaced("sample 0.000 460.500 1023.500 2.000", "sample 0.000 460.500 1023.500 1.000"),
         "line 8: an altitude out of range"},
        {replaced("sample 0.000 460.500 1023.500 2.000 0.0000", "sample 0.000 460.500 1023.500 2.000 7.0000"),
         "line 8: a heading out of range"},
        {replaced("sample 0.000 460.500", "sample 0.000  460.500"), "line 8: expected sample and five numbers"},
        {replaced("sample 0.000 460.500", "sample 0.000 inf"), "line 8: expected sample and five numbers"},
        {good.substr(0, good.find("sample")), "line 8: no samples"},
        {good.substr(0, good.size() - 1), "line 43: the last line has no end"},
        {good + "\n", "line 44: expected sample and five numbers"},
        {std::string(kMaxBestRunFileSize + 1, '#'), "larger than 16 MiB"},
    };
    for (const Case& c : cases) {
        const auto run = parse_best_run(c.text);
        ASSERT_FALSE(run) << c.error;
        EXPECT_EQ(run.error(), c.error);
    }
    // More legs than a route has.
    std::string many = "# varnholt3-mvp best run\nformat 1\nroute 0000000000000001\nterrain 0000000000000002\ntotal 34\n";
    for (int i = 0; i < 34; ++i) many += "leg 1\n";
    EXPECT_EQ(parse_best_run(many).error(), "line 39: more legs than a route has");
}

TEST(BestRun, DamagedFilesAreRefusedNeverMisread) {
    // Random bytes changed, cut or doubled: a message or a run that keeps
    // the rules, never a crash.
    const std::string good = best_run_text(sample_run());
    std::mt19937 random(28);
    for (int round = 0; round < 3000; ++round) {
        std::string text = good;
        for (int k = 0; k < 3; ++k) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0: text[at] = static_cast<char>(random() % 256); break;
            case 1: text.erase(at, random() % 8); break;
            default: text.insert(at, text.substr(at, random() % 8)); break;
            }
            if (text.empty()) text = "x";
        }
        const auto run = parse_best_run(text);
        if (!run) {
            EXPECT_TRUE(run.error().starts_with("line ")) << run.error();
            continue;
        }
        ASSERT_FALSE(run->legs.empty());
        ASSERT_FALSE(run->track.empty());
        for (std::size_t i = 1; i < run->track.size(); ++i) ASSERT_GE(run->track[i].time, run->track[i - 1].time);
    }
}

}  // namespace
}  // namespace vh::best_run_test
