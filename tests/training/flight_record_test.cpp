#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/largest_allocation.hpp"
#include "support/temp_dir.hpp"
#include "training/flight_record.hpp"

namespace vh {
namespace {

const std::string kHeader = "time,x,z,altitude,heading,speed,objective,event\n";

// A valid row of exactly `bytes` bytes before its line end: the time is
// written with as many leading zeros as it takes.
std::string row_of_length(std::size_t bytes) {
    const std::string rest = "1,1,2,3,0.5,4,0,";
    return std::string(bytes - rest.size(), '0') + rest;
}

TEST(FlightRecord, RowsAreWrittenAndReadBack) {
    FlightState flight;
    flight.x = 12.25f;
    flight.z = 300.5f;
    flight.altitude = 27;
    flight.heading = 0.125f;
    flight.speed = 24.2f;
    // The route and terrain columns came later: the rows keep the eight
    // columns of old in front.
    const FlightRecordOrigin origin{.route = 0x0123456789abcdefull, .terrain = 0xf00dull};
    std::string text(kFlightRecordHeader);
    text += '\n';
    append_flight_record_row(text, 0.0166667f, flight, 0, {}, origin);
    append_flight_record_row(text, 1.5f, flight, 2, {.confirmed_from = 0, .confirmed_to = 2}, origin);
    flight.completed = true;
    append_flight_record_row(text, 2.25f, flight, 3, {.confirmed_from = 2, .confirmed_to = 3, .completed = true},
                             origin);
    append_flight_record_row(text, 0.0f, flight, 0, {.restart = true}, origin);
    EXPECT_EQ(text,
              "time,x,z,altitude,heading,speed,objective,event,route,terrain\n"
              "0.017,12.250,300.500,27.000,0.125,24.200,0,,0123456789abcdef,000000000000f00d\n"
              "1.500,12.250,300.500,27.000,0.125,24.200,2,confirmed 1;confirmed 2,0123456789abcdef,000000000000f00d\n"
              "2.250,12.250,300.500,27.000,0.125,24.200,3,confirmed 3;completed,0123456789abcdef,000000000000f00d\n"
              "0.000,12.250,300.500,27.000,0.125,24.200,0,restart,0123456789abcdef,000000000000f00d\n");

    const auto rows = parse_flight_record(text);
    ASSERT_TRUE(rows) << rows.error();
    ASSERT_EQ(rows->size(), 4u);
    const FlightRecordRow& second = (*rows)[1];
    EXPECT_FLOAT_EQ(second.time, 1.5f);
    EXPECT_FLOAT_EQ(second.x, 12.25f);
    EXPECT_FLOAT_EQ(second.z, 300.5f);
    EXPECT_FLOAT_EQ(second.altitude, 27.0f);
    EXPECT_FLOAT_EQ(second.heading, 0.125f);
    EXPECT_FLOAT_EQ(second.speed, 24.2f);
    EXPECT_EQ(second.objective, 2u);
    EXPECT_EQ(second.confirmed, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_FALSE(second.completed);
    EXPECT_TRUE((*rows)[2].completed);
    EXPECT_TRUE((*rows)[3].restart);
    EXPECT_FALSE((*rows)[0].restart);
    for (const FlightRecordRow& row : *rows) EXPECT_EQ(row.origin, origin);
}

// A record says where it was flown; one flown elsewhere is refused, one of
// the eight columns of old says nothing and is taken.
TEST(FlightRecord, TheRouteAndTerrainColumns) {
    const std::string header = "time,x,z,altitude,heading,speed,objective,event,route,terrain\n";
    const std::string row = "1,1,2,3,0.5,4,0,,00000000000000aa,00000000000000bb\n";
    const struct {
        std::string text;
        std::string error;
    } refused[] = {
        {header + "1,1,2,3,0.5,4,0,\n", "line 2: expected 10 fields"},
        {header + "1,1,2,3,0.5,4,0,,aa,00000000000000bb\n", "line 2: invalid route"},
        {header + "1,1,2,3,0.5,4,0,,00000000000000aa,0000000000000xbb\n", "line 2: invalid terrain"},
        {header + row + "2,1,2,3,0.5,4,0,,00000000000000ab,00000000000000bb\n",
         "line 3: another route or terrain than the rows before"},
        {"time,x,z,altitude,heading,speed,objective,event\n" + row, "line 2: expected 8 fields"},
    };
    for (const auto& c : refused) EXPECT_EQ(parse_flight_record(c.text).error(), c.error) << c.text;

    const auto rows = parse_flight_record(header + row + row);
    ASSERT_TRUE(rows) << rows.error();
    EXPECT_TRUE(check_flight_record_origin(rows->front().origin, {.route = 0xaa, .terrain = 0xbb}));
    EXPECT_EQ(check_flight_record_origin(rows->front().origin, {.route = 0xab, .terrain = 0xbb}).error(),
              "flown on another route (recorded 00000000000000aa, given 00000000000000ab)");
    EXPECT_EQ(check_flight_record_origin(rows->front().origin, {.route = 0xaa, .terrain = 0x1}).error(),
              "flown on another terrain (recorded 00000000000000bb, given 0000000000000001)");
    const auto old = parse_flight_record("time,x,z,altitude,heading,speed,objective,event\n1,1,2,3,0.5,4,0,\n");
    ASSERT_TRUE(old) << old.error();
    EXPECT_FALSE(old->front().origin);
    EXPECT_TRUE(check_flight_record_origin(old->front().origin, {.route = 0xab, .terrain = 0x1}));
}

TEST(FlightRecord, TextThatIsNoRecordIsRefusedWithItsLine) {
    const std::string header = "time,x,z,altitude,heading,speed,objective,event\n";
    const std::string row = "1.000,1.000,2.000,3.000,0.500,4.000,0,\n";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "line 1: not a flight record header"},
        {"time,x,z\n", "line 1: not a flight record header"},
        {header + row + "1.000,1.000,2.000\n", "line 3: expected 8 fields"},
        {header + "1.0,1,2,3,0.5,4,0,,\n", "line 2: expected 8 fields"},
        {header + "soon,1,2,3,0.5,4,0,\n", "line 2: invalid time"},
        {header + "1,1,2,nan,0.5,4,0,\n", "line 2: invalid altitude"},
        {header + "1,1,2,3,0.5,,0,\n", "line 2: invalid speed"},
        {header + "1,1,2,3,0.5,4,-1,\n", "line 2: invalid objective"},
        {header + "1,1,2,3,0.5,4,0,landed\n", "line 2: invalid event"},
        {header + "1,1,2,3,0.5,4,1,confirmed 0\n", "line 2: invalid event"},
        {header + "1,1,2,3,0.5,4,1,completed;\n", "line 2: invalid event"},
        {header + row + "0.500,1,2,3,0.5,4,0,\n", "line 3: goes back without a restart"},
        {header + "1,1,2,3,0.5,4,2,\n" + "2,1,2,3,0.5,4,1,\n", "line 3: goes back without a restart"},
        {header + "1,1,2,3,0.5,4,0,", "line 2: the line does not end"},
        // The flight clock starts at 0.
        {header + "-0.001,1,2,3,0.5,4,0,\n", "line 2: invalid time"},
        // A line is at most 4096 bytes before its line feed, a carriage
        // return included, whether or not it ends.
        {header + row_of_length(4097) + "\n", "line 2: longer than 4096 bytes"},
        {header + row_of_length(4096) + "\r\n", "line 2: longer than 4096 bytes"},
        {header + row + row_of_length(4097), "line 3: longer than 4096 bytes"},
    };
    for (const auto& c : cases) {
        const auto rows = parse_flight_record(c.text);
        ASSERT_FALSE(rows) << c.text;
        EXPECT_EQ(rows.error(), c.error) << c.text;
    }
    // A header alone is an empty record; a restart may take the clock back.
    EXPECT_TRUE(parse_flight_record(header).value().empty());
    EXPECT_EQ(parse_flight_record(header + row + "0.000,1,2,3,0.5,4,0,restart\n").value().size(), 2u);
    // The longest lines that fit.
    EXPECT_EQ(parse_flight_record(header + row_of_length(4096) + "\n" + row_of_length(4095) + "\r\n").value().size(),
              2u);
}

void expect_same_rows(const std::vector<FlightRecordRow>& a, const std::vector<FlightRecordRow>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool same = a[i].time == b[i].time && a[i].x == b[i].x && a[i].z == b[i].z &&
                          a[i].altitude == b[i].altitude && a[i].heading == b[i].heading &&
                          a[i].speed == b[i].speed && a[i].objective == b[i].objective &&
                          a[i].restart == b[i].restart && a[i].confirmed == b[i].confirmed &&
                          a[i].completed == b[i].completed;
        ASSERT_TRUE(same) << "row " << i;
    }
}

// Rows of every length up to the longest, with events, restarts and CR LF
// line ends, so that lines fall across the reader's 64 KiB blocks at every
// place. The clock runs on with the row count and each attempt confirms
// its objectives in order.
std::string long_record(std::size_t bytes) {
    std::string text = kHeader;
    for (std::uint64_t i = 0; text.size() < bytes; ++i) {
        const std::uint64_t step = i % 97;  // an attempt is 97 rows
        const std::uint64_t objective = step / 30;
        std::string row = std::to_string(i) + ".250,1.5,-2,3,0.5,4," + std::to_string(objective) + ",";
        if (step == 0) row += "restart";
        if (step > 0 && step % 30 == 0) row += "confirmed " + std::to_string(objective);
        if (step == 90) row += ";completed";
        // Every 13th row is padded to a length between 40 and 4096 bytes.
        if (i % 13 == 0) row.insert(0, std::string((i * 37) % 4057, '0'));
        text += row + (i % 3 == 0 ? "\r\n" : "\n");
    }
    return text;
}

// The file is read in blocks and row by row, with exactly the rows and the
// errors of the whole text read at once, the errors naming the file.
TEST(FlightRecordFile, ReadsInBlocksAsTheWholeTextReads) {
    test::TempDir dir;
    const std::string text = long_record(300'000);
    std::vector<FlightRecordRow> visited;
    const Status read = visit_flight_record(dir.write("f.csv", text), [&](const FlightRecordRow& r) { visited.push_back(r); });
    ASSERT_TRUE(read) << read.error();
    expect_same_rows(visited, parse_flight_record(text).value());
    ASSERT_GT(visited.size(), 1000u);
    expect_same_rows(read_flight_record(dir.file("f.csv")).value(), visited);

    const std::string faulty[] = {
        "",
        text.substr(0, 70'000),                          // cut in the middle of a line
        text.substr(0, 65'530) + "1,2,3\n" + text.substr(65'530),  // a short line across the first block's end
        text.substr(0, 65'000) + row_of_length(9000) + "\n",       // a long one across it
        text + row_of_length(4097),                      // at the end, without a line feed
        text + "0.000,1,2,3,0.5,4,0,\n",                 // the clock goes back
    };
    for (const std::string& bad : faulty) {
        const std::string path = dir.write("f.csv", bad);
        const auto whole = parse_flight_record(bad);
        ASSERT_FALSE(whole);
        const Status failed = visit_flight_record(path, [](const FlightRecordRow&) {});
        ASSERT_FALSE(failed) << whole.error();
        EXPECT_EQ(failed.error(), path + ": " + whole.error());
    }

    EXPECT_EQ(read_flight_record(dir.file("gone.csv")).error(), dir.file("gone.csv") + ": " + std::strerror(ENOENT));
    EXPECT_EQ(read_flight_record(dir.path().string()).error(), dir.path().string() + ": " + std::strerror(EISDIR));
}

// Reading a record allocates the same whatever its length: a block buffer
// and the room of one row's events, nothing per row.
TEST(FlightRecordFile, MemoryStaysTheSameHoweverLongTheRecord) {
    test::TempDir dir;
    const std::string path = dir.write("f.csv", long_record(4 << 20));
    std::uint64_t rows = 0;
    test::LargestAllocation allocation;
    const Status read = visit_flight_record(path, [&](const FlightRecordRow&) { ++rows; });
    ASSERT_TRUE(read) << read.error();
    EXPECT_GT(rows, 10'000u);
    EXPECT_LE(allocation.bytes(), std::size_t{64} << 10);
    EXPECT_LT(allocation.total(), std::size_t{80} << 10);
}

}  // namespace
}  // namespace vh
