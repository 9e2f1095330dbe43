#pragma once

#include <string>

#include "app/route_file.hpp"
#include "core/result.hpp"
#include "core/safe_write.hpp"
#include "training/route_draft.hpp"

namespace vh {

// The route file of --edit-route on the desktop: saved through the safe
// writer, which may replace this file (never a link, a folder, a device or
// the archive) and keeps its permission bits.
class DesktopRouteFile final : public RouteFile {
public:
    DesktopRouteFile(std::string path, WritePolicy policy) : path_(std::move(path)), policy_(std::move(policy)) {}
    std::string name() const override { return path_; }
    Status save(std::string_view text) override;

private:
    std::string path_;
    WritePolicy policy_;
};

// Opens the route file of --edit-route: a route the flight accepts, read
// as the editor holds it, or a new route when no file has that name yet.
// Before the window opens the file must be one the editor could save
// ("Erro ao gravar <path>: <reason>"), and one that does not read as a
// route is refused as --training refuses it ("<path>: line L: <what>"),
// so that nothing is changed.
TextResult<RouteDraft> open_route_draft(const std::string& path, const WritePolicy& policy);

}  // namespace vh
