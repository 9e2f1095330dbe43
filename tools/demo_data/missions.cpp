/*
 * Holds the demo missions as constant outlines and turns each into the text of a mission file.
 * demo_missions walks the campaign table and then the multiplayer table, and passes each outline
 * to format_mission with a flag that says which table it came from. That flag selects the line
 * ends, the player count and the wording of the markers around the rule block; the rest of the
 * layout is the same for both. Outline text is copied as it stands, with only its line ends
 * replaced, so whatever is written in a table ends up in the file.
 */
#include "demo_data/missions.hpp"

#include <array>
#include <string_view>

namespace vh::demo {
namespace {

// The outline of one demo mission: the parts its file is written from. The
// game reads the sections around the rule block; the rule block sits
// between them.
struct MissionOutline {
    // The outlines are filled by position and all nine fields have the same type, so two swapped
    // strings still compile and simply land in the wrong place in the file. Keep the order of the
    // fields and of the initializers in step. The views point at string literals, which live as
    // long as the program, so the tables own nothing and need no cleanup. This first field becomes
    // the name of the MissionFile and is not written into its text.
    std::string_view name;
    // Written twice: in the comment banner at the top and as the title key of the [mission]
    // section.
    std::string_view title;
    // Appears only in the comment banner, so a reader that skips ";" lines does not see it.
    std::string_view theatre;
    std::string_view start;
    // Free text that may contain a comma, as "clear, night" does in m05.mis and m15.mis, so the
    // value runs to the end of its line and is not a list.
    std::string_view weather;
    std::string_view briefing;  // one line per paragraph
    std::string_view units;     // one placement per line: id, type, x, z[, count]
    // Some blocks carry more text after the "<" line: a note in m02.mis and mp10.mis, and a whole
    // spare rule in m10.mis. format_mission does not look for the "<" and copies that text too,
    // ahead of the end marker. A block without rules still has its "<" line, as in m13.mis and
    // mp09.mis.
    std::string_view rules;     // the rule block, ending with its "<" line
    // Campaign outlines hold "key = text" lines separated by a newline, and m13.mis has only the
    // success line. Multiplayer outlines hold a single "-", which is written as the one line of
    // the section.
    std::string_view debriefing;
};

// ------------------------------------------------------------ the campaign

constexpr std::array kCampaign = {
MissionOutline{"m01.mis", "First Light", "Varn valley, north pad", "06:40", "clear",
R"(Take off from the north pad and fly the survey line over the river and the ridge.
Report each marker as you pass it, then set down on the pad.)",
R"(player, VRBH, 460, 358
tower, RADIO, 452, 350)",
R"(; Opening: the tower talks the pilot out.
IF
  timer, 0
THEN
  show_message, M01_TOWER_1

IF
  player_in_area, PAD_NORTH
  ANDN
  flag_set, TAKEOFF_DONE
THEN
  set_flag, TAKEOFF_DONE

IF
  flag_set, TAKEOFF_DONE
  AND
  altitude_above, 10
THEN
  set_objective, 2, WP_RIVER

IF
  player_in_area, WP_RIVER
THEN
  set_objective, 3, WP_RIDGE

IF
  player_in_area, WP_RIDGE
THEN
  set_objective, 4, PAD_NORTH

IF
  player_landed, PAD_NORTH
  AND
  objective_done, 3
THEN
  end_mission, success

; Losing the aircraft ends the flight.
IF
  damage_above, 80
  OR
  fuel_below, 5
THEN
  fail_mission, M01_CRASHED
<
)",
"success = The survey line is flown. The valley is yours to patrol.\nfailure = The tower lost you over the river."},

MissionOutline{"m02.mis", "River Watch", "Varn river, ford at Holm", "07:15", "haze",
R"(Smugglers cross the river at the Holm ford at first light.
Find the boats, mark them for the ground patrol and stay out of rifle range.)",
R"(player, VRBH, 470, 340
boat_1, SKIFF, 455, 382
boat_2, SKIFF, 490, 386
patrol, JEEP, 430, 330, 2)",
R"(if
  timer, 0
then
  set_objective, 1, FORD_HOLM

if
  target_spotted, boat_1
  or
  target_spotted, boat_2
then
  show_message, M02_BOATS_SEEN

if
  target_spotted, boat_1
  and
  target_spotted, boat_2
then
  activate_group, patrol

if
  unit_destroyed, boat_1
  and
  unit_destroyed, boat_2
then
  complete_objective, 1

if
  objective_done, 1
then
  end_mission, success

if
  timer, 600
  andn
  objective_done, 1
then
  fail_mission, M02_TOO_LATE
<
; Trigger Data notes: the patrol waits at the crossroads until called.
)",
"success = Two boats taken at the ford.\nfailure = The boats slipped downstream."},

MissionOutline{"m03.mis", "Grey Heron", "Varn river road", "09:00", "overcast",
R"(Escort the supply column from the bridge to the depot at Esker.
Hostile armour has been seen on the ridge road; keep it off the column.)",
R"(player, VRBH, 440, 300
column, TRUCK, 420, 300, 6
armour, TANK, 610, 470, 3
depot, BASE, 520, 640)",
R"(IF
  timer, 5
THEN
  start_convoy, column

IF
  group_in_area, armour, RIDGE_ROAD
THEN
  show_message, M03_ARMOUR_MOVING

IF
  group_destroyed, armour
THEN
  complete_objective, 2

IF
  group_in_area, column, DEPOT_ESKER   ; the column made it
  AND
  units_alive, column, 4
THEN
  complete_objective, 1

IF
  units_lost, column, 3
THEN
  fail_mission, M03_COLUMN_LOST

IF
  objective_done, 1
  AND
  objective_done, 2
THEN
  end_mission, success
<
)",
"success = The column reached Esker with its loads.\nfailure = Too many trucks burning on the river road."},

MissionOutline{"m04.mis", "Quiet Ridge", "Holm ridge, radar site", "05:30", "mist",
R"(A radar post on Holm ridge watches the valley.
Fly low through the river gap, destroy the radar and the generator, and leave before the fighters arrive.)",
R"(player, VRBH, 400, 250
radar, RADAR, 470, 450
generator, POWER, 478, 456
aa_1, AAGUN, 462, 440
aa_2, AAGUN, 488, 452)",
R"(IF
  altitude_above, 25
  ANDN
  unit_destroyed, radar
THEN
  set_flag, SPOTTED

IF
  flag_set, SPOTTED
THEN
  spawn_group, FIGHTERS, 120

IF
  unit_destroyed, radar
  AND
  unit_destroyed, generator
THEN
  set_objective, 2, EXIT_SOUTH

IF
  player_in_area, EXIT_SOUTH
  AND
  objective_done, 1
THEN
  end_mission, success

IF
  unit_destroyed, radar
THEN
  complete_objective, 1
<
)",
"success = The ridge is blind.\nfailure = Spotted over the ridge."},

MissionOutline{"m05.mis", "Lantern", "Esker lakes", "21:10", "clear, night",
R"(A downed crew waits by the lake with a signal lantern.
Find the lantern, land beside it and bring the crew home.)",
R"(player, VRBH, 520, 600
crew, INFANTRY, 710, 760, 2
search, INFANTRY, 690, 800, 6)",
R"(if
  timer, 0
then
  show_message, M05_BRIEF

if
  target_spotted, crew
then
  set_objective, 1, LZ_LAKE

if
  player_landed, LZ_LAKE
  and
  speed_below, 1
then
  load_passengers, crew

if
  passengers_aboard, 2
then
  set_objective, 2, BASE_ESKER

if
  passengers_aboard, 2
  and
  player_landed, BASE_ESKER
then
  end_mission, success

if
  group_in_area, search, LZ_LAKE
  andn
  passengers_aboard, 2
then
  fail_mission, M05_CREW_TAKEN
<
)",
"success = The crew is home.\nfailure = The search party reached the lake first."},

MissionOutline{"m06.mis", "Broken Bridge", "Varn bridge", "12:20", "rain",
R"(The enemy holds the Varn bridge.
Clear the guns on the far bank so that the engineers can cross.)",
R"(player, VRBH, 300, 300
gun_1, ARTY, 350, 420
gun_2, ARTY, 372, 428
gun_3, ARTY, 390, 410
engineers, TRUCK, 300, 280, 3)",
R"(IF
  timer, 0
THEN
  set_objective, 1, BRIDGE_VARN

IF
  unit_destroyed, gun_1
  AND
  unit_destroyed, gun_2
  AND
  unit_destroyed, gun_3
THEN
  start_convoy, engineers

IF
  group_in_area, engineers, BRIDGE_VARN
THEN
  complete_objective, 1

IF
  objective_done, 1
THEN
  end_mission, success

IF
  units_lost, engineers, 2
  OR
  timer, 900
THEN
  fail_mission, M06_NO_CROSSING
<
)",
"success = Engineers across.\nfailure = The bridge stays closed."},

MissionOutline{"m07.mis", "Long Shadow", "Esker pass", "16:45", "clear",
R"(An armoured column is climbing the Esker pass in the evening light.
Stop its head at the narrows before it reaches the plateau.)",
R"(player, VRBH, 600, 560
column, TANK, 650, 700, 5
fuel, TANKER, 660, 720, 2)",
R"(; The narrows: whatever passes here is too late to stop.
IF
  group_in_area, column, NARROWS
THEN
  fail_mission, M07_THROUGH

IF
  units_lost, column, 2
THEN
  show_message, M07_HALTED

IF
  group_destroyed, fuel
  OR
  units_lost, column, 4
THEN
  complete_objective, 1

IF
  objective_done, 1
THEN
  end_mission, success
<
)",
"success = The column turned back at the narrows.\nfailure = Armour on the plateau."},

MissionOutline{"m08.mis", "Salt Road", "coastal flats", "10:30", "wind",
R"(Patrol the salt road and check every vehicle that stops on it.
Do not fire on civilians.)",
R"(player, VRBH, 100, 120
traffic, CAR, 130, 150, 8
raiders, JEEP, 180, 220, 3)",
R"(IF
  timer, 0
THEN
  set_objective, 1, SALT_ROAD

IF
  civilians_hit, 1
THEN
  fail_mission, M08_CIVILIANS

IF
  target_spotted, raiders
  ANDN
  civilians_hit, 1
THEN
  activate_group, raiders

IF
  group_destroyed, raiders
THEN
  complete_objective, 1

IF
  objective_done, 1
  AND
  player_landed, BASE_SALT
THEN
  end_mission, success
<
)",
"success = The road is quiet again.\nfailure = Civilians were hit on the salt road."},

MissionOutline{"m09.mis", "High Water", "Varn flood plain", "08:00", "storm",
R"(The river has broken its banks below Holm.
Carry the sandbag teams to the two breaches before the water reaches the village.)",
R"(player, VRBH, 460, 360
team_a, INFANTRY, 440, 350, 4
team_b, INFANTRY, 444, 352, 4)",
R"(IF
  timer, 0
THEN
  start_timer, FLOOD, 1200

IF
  passengers_delivered, team_a, BREACH_WEST
THEN
  complete_objective, 1

IF
  passengers_delivered, team_b, BREACH_EAST
THEN
  complete_objective, 2

IF
  objective_done, 1
  AND
  objective_done, 2
THEN
  end_mission, success

IF
  timer_expired, FLOOD
THEN
  fail_mission, M09_VILLAGE_FLOODED
<
)",
"success = Both breaches closed.\nfailure = Holm is under water."},

MissionOutline{"m10.mis", "Hollow Crown", "Esker heights", "14:00", "clear",
R"(Command has found the enemy's forward headquarters in the hollow under Esker.
Strike the command tents, then cover the assault from the ridge.)",
R"(player, VRBH, 560, 520
hq, TENT, 620, 690, 4
guards, INFANTRY, 610, 700, 10
assault, APC, 540, 560, 4)",
R"(IF
  group_destroyed, hq
THEN
  activate_group, assault

IF
  group_destroyed, hq
  AND
  group_in_area, assault, HOLLOW
THEN
  complete_objective, 1

IF
  units_lost, assault, 3
THEN
  fail_mission, M10_ASSAULT_STOPPED

IF
  objective_done, 1
  ANDN
  units_alive, guards, 1
THEN
  end_mission, success
<
; Kept from the first draft, not used:
IF
  timer, 30
THEN
  airstrike, HOLLOW
)",
"success = The hollow is taken.\nfailure = The assault broke up under fire."},

MissionOutline{"m11.mis", "Tin Birds", "Holm airfield", "11:40", "haze",
R"(Enemy helicopters refuel at the old Holm airfield.
Destroy them on the ground or in the air.)",
R"(player, VRBH, 200, 500
helos, GUNSHIP, 320, 640, 4
fuel, TANKER, 330, 650, 3)",
R"(if
  timer, 0
then
  show_message, M11_BRIEF

if
  units_lost, helos, 2
then
  show_message, M11_HALF

if
  group_destroyed, helos
then
  complete_objective, 1

if
  group_destroyed, fuel
then
  complete_objective, 2

if
  objective_done, 1
  and
  objective_done, 2
  or
  group_destroyed, helos
  and
  timer, 900
then
  end_mission, success

if
  damage_above, 90
then
  fail_mission, M11_DOWN
<
)",
"success = The airfield is empty.\nfailure = Shot down over Holm."},

MissionOutline{"m12.mis", "Cold Harbour", "north fjord", "06:00", "snow",
R"(Escort the medical boat up the fjord to the harbour.
Gun boats hide along the east shore.)",
R"(player, VRBH, 800, 100
medboat, SKIFF, 780, 80
gunboats, SKIFF, 860, 200, 3)",
R"(IF
  timer, 10
THEN
  start_convoy, medboat

IF
  target_spotted, gunboats
THEN
  show_message, M12_GUNBOATS

IF
  unit_destroyed, medboat
THEN
  fail_mission, M12_MEDBOAT_SUNK

IF
  group_in_area, medboat, HARBOUR
THEN
  end_mission, success
<
)",
"success = The boat is in harbour.\nfailure = The medical boat was sunk."},

MissionOutline{"m13.mis", "Free Flight", "whole valley", "13:00", "clear",
R"(No orders today. Fly where you like and learn the valley.)",
R"(player, VRBH, 460, 358)",
R"(; Nothing scripted: a free flight has no rules.
<
)",
"success = -"},

MissionOutline{"m14.mis", "Iron Gate", "Esker gorge", "17:30", "dusk",
R"(The gorge road is closed by a steel gate and two bunkers.
Destroy the bunkers; the gate will be blown by the sappers.)",
R"(player, VRBH, 600, 500
bunker_1, BUNKER, 650, 610
bunker_2, BUNKER, 672, 618
sappers, INFANTRY, 600, 560, 6)",
R"(IF
  unit_destroyed, bunker_1
  AND
  unit_destroyed, bunker_2
THEN
  activate_group, sappers

IF
  group_in_area, sappers, GATE
THEN
  play_sound, EXPLOSION_BIG

IF
  group_in_area, sappers, GATE
  AND
  timer_expired, SAPPER_FUSE
THEN
  complete_objective, 1

IF
  group_in_area, sappers, GATE
THEN
  start_timer, SAPPER_FUSE, 20

IF
  objective_done, 1
THEN
  end_mission, success

IF
  group_destroyed, sappers
THEN
  fail_mission, M14_SAPPERS_LOST
<
)",
"success = The gate is down.\nfailure = The sappers never reached the gate."},

MissionOutline{"m15.mis", "Night Ferry", "Varn river, lower reach", "23:50", "clear, night",
R"(A ferry carries arms across the lower river every night.
Sink the ferry without lights; the landing on the north bank is guarded.)",
R"(player, VRBH, 460, 300
ferry, FERRY, 500, 390
guards, AAGUN, 505, 420, 2)",
R"(IF
  lights_on, player
  ANDN
  unit_destroyed, guards
THEN
  show_message, M15_LIGHTS

IF
  unit_destroyed, ferry
THEN
  complete_objective, 1

IF
  objective_done, 1
  AND
  player_in_area, BASE_HOLM
THEN
  end_mission, success

IF
  group_in_area, ferry, NORTH_LANDING
THEN
  fail_mission, M15_FERRY_LANDED
<
)",
"success = The ferry is on the river bed.\nfailure = The arms are ashore."},

MissionOutline{"m16.mis", "Last Light", "Esker plateau", "19:20", "clear",
R"(The last enemy battery on the plateau shells the valley each evening.
Find it before dark and call in the strike.)",
R"(player, VRBH, 620, 600
battery, ARTY, 700, 820, 4
decoys, ARTY, 740, 760, 3)",
R"(IF
  timer, 0
THEN
  set_objective, 1, PLATEAU

IF
  target_spotted, decoys
  ANDN
  target_spotted, battery
THEN
  show_message, M16_DECOYS

IF
  target_spotted, battery
THEN
  airstrike, BATTERY_POS

IF
  group_destroyed, battery
THEN
  complete_objective, 1

IF
  objective_done, 1
THEN
  end_mission, success

IF
  timer, 1500
  ANDN
  objective_done, 1
THEN
  fail_mission, M16_DARK
<
)",
"success = The plateau is silent.\nfailure = Night fell with the battery still firing."},
};

// ------------------------------------------------------------ multiplayer

constexpr std::array kMultiplayer = {
MissionOutline{"mp01.mis", "Valley Duel", "Varn valley", "12:00", "clear",
R"(Two pilots, one valley. First to five kills wins.)",
R"(start_1, VRBH, 300, 300
start_2, VRBH, 700, 700)",
R"(IF
  frags, any, 5
THEN
  end_round, winner

IF
  round_time, 900
THEN
  end_round, most_frags
<
)",
"-"},

MissionOutline{"mp02.mis", "River Flags", "Varn river", "12:00", "clear",
R"(Capture the flag: each team's flag stands on its own bank of the river.)",
R"(flag_red, FLAG, 460, 330
flag_blue, FLAG, 460, 430
start_red, VRBH, 440, 300, 4
start_blue, VRBH, 440, 460, 4)",
R"(IF
  flag_captured, red
THEN
  add_score, blue, 1

IF
  flag_captured, blue
THEN
  add_score, red, 1

IF
  team_score, red, 3
  OR
  team_score, blue, 3
THEN
  end_round, winner
<
)",
"-"},

MissionOutline{"mp03.mis", "Convoy Run", "river road", "09:30", "haze",
R"(One team escorts the column to Esker, the other stops it.)",
R"(column, TRUCK, 420, 300, 6
start_escort, VRBH, 400, 300, 4
start_raid, VRBH, 620, 620, 4)",
R"(IF
  timer, 10
THEN
  start_convoy, column

IF
  group_in_area, column, DEPOT_ESKER
  AND
  units_alive, column, 3
THEN
  end_round, escort

IF
  units_lost, column, 4
THEN
  end_round, raid
<
)",
"-"},

MissionOutline{"mp04.mis", "King of Holm", "Holm ridge", "15:00", "clear",
R"(Hold the top of Holm ridge. A team scores each minute it holds the hill alone.)",
R"(hill, ZONE, 460, 448
start_red, VRBH, 300, 400, 4
start_blue, VRBH, 620, 500, 4)",
R"(IF
  team_in_area, red, HILL
  ANDN
  team_in_area, blue, HILL
THEN
  add_score, red, 1

IF
  team_in_area, blue, HILL
  ANDN
  team_in_area, red, HILL
THEN
  add_score, blue, 1

IF
  team_score, red, 10
  OR
  team_score, blue, 10
  OR
  round_time, 1200
THEN
  end_round, winner
<
)",
"-"},

MissionOutline{"mp05.mis", "Rescue Race", "Esker lakes", "10:00", "mist",
R"(Four crews are stranded around the lakes. The team that brings home the most wins.)",
R"(crew_1, INFANTRY, 700, 760, 2
crew_2, INFANTRY, 760, 720, 2
crew_3, INFANTRY, 720, 820, 2
crew_4, INFANTRY, 680, 700, 2)",
R"(if
  passengers_delivered, crew_1, BASE_RED
  or
  passengers_delivered, crew_2, BASE_RED
then
  add_score, red, 1

if
  passengers_delivered, crew_3, BASE_BLUE
  or
  passengers_delivered, crew_4, BASE_BLUE
then
  add_score, blue, 1

if
  crews_remaining, 0
then
  end_round, winner
<
)",
"-"},

MissionOutline{"mp06.mis", "Base Assault", "Holm airfield", "13:30", "overcast",
R"(Red defends the airfield; blue must destroy its three hangars.)",
R"(hangar_1, HANGAR, 320, 640
hangar_2, HANGAR, 340, 640
hangar_3, HANGAR, 360, 640)",
R"(IF
  unit_destroyed, hangar_1
  AND
  unit_destroyed, hangar_2
  AND
  unit_destroyed, hangar_3
THEN
  end_round, blue

IF
  round_time, 1500
THEN
  end_round, red

IF
  players_alive, blue, 0
THEN
  respawn_team, blue
<
)",
"-"},

MissionOutline{"mp07.mis", "Ridge Race", "Holm ridge", "08:00", "clear",
R"(A race through five gates along the ridge and back down the river.)",
R"(gate_1, GATE, 460, 400
gate_2, GATE, 480, 450
gate_3, GATE, 520, 520
gate_4, GATE, 560, 470
gate_5, GATE, 500, 380)",
R"(IF
  gates_passed, any, 5
THEN
  end_round, first

IF
  gate_missed, any
THEN
  announce, MP07_GATE_MISSED
<
)",
"-"},

MissionOutline{"mp08.mis", "Team Strike", "Esker pass", "17:00", "dusk",
R"(Team deathmatch in the pass. Twenty kills win the round.)",
R"(start_red, VRBH, 600, 560, 4
start_blue, VRBH, 700, 760, 4)",
R"(IF
  team_frags, red, 20
  OR
  team_frags, blue, 20
THEN
  end_round, winner

IF
  round_time, 1800
THEN
  end_round, most_frags
<
)",
"-"},

MissionOutline{"mp09.mis", "Open Sky", "whole valley", "12:00", "clear",
R"(Everyone against everyone, no limits. The server decides when to stop.)",
R"(start, VRBH, 460, 358, 8)",
R"(<
)",
"-"},

MissionOutline{"mp10.mis", "Sandbox", "whole valley", "12:00", "clear",
R"(Free flight for any number of pilots. No scoring.)",
R"(start, VRBH, 460, 358, 8)",
R"(; No rules: pilots fly as they please.
<
; Trigger Data: nothing to run.
)",
"-"},
};

// Builds the whole file in one string, from top to bottom: banner, [mission], [briefing], [units],
// the rule block between its markers, and [debriefing]. Nothing is checked or escaped, so an
// outline must not contain a line that looks like a section header or a marker unless it is meant
// as one. The multiplayer flag has to match the table the outline comes from, since the outline
// itself does not record it. For m13.mis the middle of the file is one briefing line, one unit
// line, a comment and "<".
std::string format_mission(const MissionOutline& m, bool multiplayer) {
    // Campaign files were written on one system and multiplayer files on
    // another: CR LF line ends for the first, LF for the second.
    const std::string_view eol = multiplayer ? "\n" : "\r\n";
    std::string out;
    // Every line end in the file comes from here, which keeps a file to one style throughout. Text
    // added with out.append alone leaves the line open, so a prefix such as "title = " must be
    // followed by a call to line that completes it. An empty text gives a blank line.
    const auto line = [&](std::string_view text) {
        out.append(text);
        out.append(eol);
    };
    // Splits a text at its newlines and writes each piece through line, so the plain newlines of
    // the literals become the file's own line ends. Appending such a text whole would leave bare
    // LF ends inside a CR LF campaign file. Blank lines within the text, such as those between two
    // rules, are kept as empty pieces. A final newline adds no extra blank line, so the rule
    // blocks, which end in one, and the briefings, which do not, both stop right after their last
    // line. An empty text writes nothing.
    const auto lines = [&](std::string_view text) {
        while (!text.empty()) {
            const auto end = text.find('\n');
            // Without a further newline end is npos, and substr then takes everything that is
            // left. In the two-line briefing of m01.mis the first pass writes up to "ridge." and
            // the second writes the remainder this way.
            line(text.substr(0, end));
            // This has to come before the prefix is removed. npos is the largest size value, so
            // npos + 1 wraps round to 0; nothing would be removed and the same last line would be
            // written without end.
            if (end == std::string_view::npos) break;
            text.remove_prefix(end + 1);
        }
    };
    line("; ------------------------------------------------------------");
    // Opens a comment line that the next call finishes, giving "; First Light" for m01.mis.
    out.append("; ");
    line(m.title);
    out.append("; ");
    line(m.theatre);
    line("; ------------------------------------------------------------");
    line("");
    line("[mission]");
    out.append("title = ");
    line(m.title);
    // The terrain is the same for every mission and is not part of the outline; giving a mission
    // its own terrain needs a new field in MissionOutline and in both tables.
    line("terrain = C1M3");
    out.append("start = ");
    line(m.start);
    out.append("weather = ");
    line(m.weather);
    line(multiplayer ? "players = 2-8" : "players = 1");
    line("");
    line("[briefing]");
    lines(m.briefing);
    line("");
    line("[units]");
    lines(m.units);
    line("");
    // The rule block has no bracketed header of its own. It follows the units after a blank line,
    // so this marker is what tells a reader that the placements are over. The two kinds of file
    // differ in the number of semicolons, in letter case and in the final HERE, and code that
    // searches for the block has to accept both forms. Matching on "Trigger Data" alone is not
    // enough, since notes inside the blocks of m02.mis and mp10.mis contain those words as well.
    line(multiplayer ? ";;; TRIGGER DATA BEGINS HERE" : "; Trigger Data BEGINS");
    // Copied without tidying: keywords are lower case in m02.mis, m05.mis, m11.mis and mp05.mis
    // and upper case in the other blocks that have rules, conditions are indented, and m03.mis has
    // a comment behind a condition on the same line. A reader of the files meets all of these
    // forms.
    lines(m.rules);
    // Stands after the whole block, including any text behind the "<" line, so the "<" and this
    // marker are not always neighbours.
    line(multiplayer ? ";;; TRIGGER DATA ENDS" : "; Trigger Data ENDS");
    line("");
    line("[debriefing]");
    // The last section, with no blank line after it: the file ends with the line end of the last
    // debriefing line, even though the outline's text has no newline there.
    lines(m.debriefing);
    return out;
}

}  // namespace

// Returns one entry for each outline, the 16 campaign missions first and then the 10 multiplayer
// ones, in table order. The table sizes are deduced from their initializers, so a mission added to
// a table is picked up here without changing a count. Names are not compared, so keeping them
// distinct is up to the tables.
std::vector<MissionFile> demo_missions() {
    std::vector<MissionFile> files;
    // The name is turned into a std::string explicitly because a string_view does not convert to
    // one by itself. Both strings of the entry are its own copies and do not refer back to the
    // table.
    for (const MissionOutline& m : kCampaign) files.push_back({std::string(m.name), format_mission(m, false)});
    // The flag is the only difference from the loop above; an outline moved to the other table
    // changes its line ends, player count and markers with it.
    for (const MissionOutline& m : kMultiplayer) files.push_back({std::string(m.name), format_mission(m, true)});
    return files;
}

}  // namespace vh::demo
