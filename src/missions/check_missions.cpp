#include "missions/check_missions.hpp"

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "formats/archive.hpp"
#include "missions/mission_script.hpp"

namespace vh {
namespace {

struct CategoryStats {
    std::uint64_t files = 0;
    std::uint64_t rules = 0;
    std::uint64_t empty_blocks = 0;
};

// Mission names arrive lowercased, so "MP01.MIS" is multiplayer too.
std::string_view category_of(std::string_view mission_name) {
    return mission_name.starts_with("mp") ? "multiplayer" : "campaign-named";
}

}  // namespace

Status check_missions(const std::string& archive_path, std::ostream& out) {
    ResourceArchive archive = VH_TRY_WITH(ResourceArchive::open(archive_path), error_text);
    // The listing says where each mission lies: reading them costs no
    // further walks of the directory, however many there are.
    const std::vector<MissionEntry> missions = VH_TRY_WITH(archive.missions(), error_text);
    if (missions.empty()) return std::unexpected("No mission files found in archive");

    // Ordered by label, so the report lists categories in byte order.
    std::map<std::string, CategoryStats, std::less<>> categories;
    std::set<std::string, std::less<>> condition_names;
    std::set<std::string, std::less<>> action_names;

    // Each script is dropped once counted; a failure ends the check before
    // anything is printed.
    for (const MissionEntry& mission : missions) {
        const TriggerScript script = VH_TRY(load_mission_script(archive, mission));
        CategoryStats& stats = categories[std::string(category_of(mission.name))];
        const auto rule_count = static_cast<std::uint64_t>(script.rules().size());
        stats.files += 1;
        stats.rules += rule_count;
        if (rule_count == 0) stats.empty_blocks += 1;
        for (const TriggerRule& rule : script.rules()) {
            for (const TriggerCondition& c : rule.conditions) condition_names.emplace(c.opcode.name);
            action_names.emplace(rule.action.name);
        }
    }

    std::string report;
    for (const auto& [label, stats] : categories) {
        report += label;
        report += ": " + std::to_string(stats.files) + " files, ";
        report += std::to_string(stats.rules) + " rules, ";
        report += std::to_string(stats.empty_blocks) + " empty blocks\n";
    }
    report += "Corpus: " + std::to_string(condition_names.size()) + " condition names, ";
    report += std::to_string(action_names.size()) + " action names\n";
    out << report;
    return {};
}

}  // namespace vh
