#include <gtest/gtest.h>

#include <string>

#include "training/flight_record.hpp"

namespace vh {
namespace {

TEST(FlightRecord, RowsAreWrittenAndReadBack) {
    FlightState flight;
    flight.x = 12.25f;
    flight.z = 300.5f;
    flight.altitude = 27;
    flight.heading = 0.125f;
    flight.speed = 24.2f;
    std::string text(kFlightRecordHeader);
    text += '\n';
    append_flight_record_row(text, 0.0166667f, flight, 0, {});
    append_flight_record_row(text, 1.5f, flight, 2, {.confirmed_from = 0, .confirmed_to = 2});
    flight.completed = true;
    append_flight_record_row(text, 2.25f, flight, 3, {.confirmed_from = 2, .confirmed_to = 3, .completed = true});
    append_flight_record_row(text, 0.0f, flight, 0, {.restart = true});
    EXPECT_EQ(text,
              "time,x,z,altitude,heading,speed,objective,event\n"
              "0.017,12.250,300.500,27.000,0.125,24.200,0,\n"
              "1.500,12.250,300.500,27.000,0.125,24.200,2,confirmed 1;confirmed 2\n"
              "2.250,12.250,300.500,27.000,0.125,24.200,3,confirmed 3;completed\n"
              "0.000,12.250,300.500,27.000,0.125,24.200,0,restart\n");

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
    };
    for (const auto& c : cases) {
        const auto rows = parse_flight_record(c.text);
        ASSERT_FALSE(rows) << c.text;
        EXPECT_EQ(rows.error(), c.error) << c.text;
    }
    // A header alone is an empty record; a restart may take the clock back.
    EXPECT_TRUE(parse_flight_record(header).value().empty());
    EXPECT_EQ(parse_flight_record(header + row + "0.000,1,2,3,0.5,4,0,restart\n").value().size(), 2u);
}

}  // namespace
}  // namespace vh
