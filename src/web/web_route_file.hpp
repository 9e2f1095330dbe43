#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "app/route_file.hpp"
#include "web/web_files.hpp"

namespace vh {

// The route file of the route editor in the page: the browser keeps no
// file of the page's, so each save offers the route as a download under
// the file's name, and the player keeps it where the browser puts it.
class WebRouteFile final : public RouteFile {
public:
    WebRouteFile(std::string name, WebFiles& files) : name_(std::move(name)), files_(files) {}

    std::string name() const override { return name_; }
    Status save(std::string_view text) override {
        files_.offer({name_, "text/plain", {text.begin(), text.end()}});
        return {};
    }

private:
    std::string name_;
    WebFiles& files_;
};

}  // namespace vh
