#pragma once

#include <string>
#include <vector>

namespace vh::demo {

// One mission file of the demo data: its archive entry name (m01.mis ...
// for the campaign, mp01.mis ... for multiplayer) and its whole text.
struct MissionFile {
    std::string name;
    std::string text;
};

// Every mission of the demo data, campaign first, in name order.
std::vector<MissionFile> demo_missions();

}  // namespace vh::demo
