// Start-up on archives with thousands of names. A lookup walks the
// directory in file order (there is no index), a scan of the directory's
// bytes in memory, read in 64 KiB blocks; what must stay linear is the
// number of walks.
//   - the helicopter of an archive with 3,000 and 30,000 texture names, its
//     body naming every one of them;
//   - the mission corpus check of an archive with 3,000 and 100,000 missions;
//   - one lookup of the last of 3,000 names, the unit of a walk.
// A run of the program on such an archive should take well under two
// seconds at 3,000 names and a few seconds at 100,000; the figures show how
// far under.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>

#include "formats/archive.hpp"
#include "formats/archive_writer.hpp"
#include "formats/model_3do_writer.hpp"
#include "formats/pcx_writer.hpp"
#include "missions/check_missions.hpp"
#include "world/helicopter.hpp"

namespace vh {
namespace {

constexpr int kNames = 3000;  // the single lookup's archive

std::string texture_name(int i) { return "TEX" + std::to_string(10000 + i) + ".PCX"; }  // 12 bytes

// An archive file that is removed when the benchmark ends.
class ArchiveFile {
public:
    ArchiveFile(const char* what, const ArchiveWriter& writer)
        : path_(std::filesystem::temp_directory_path() /
                ("bench_archive_" + std::string(what) + "_" + std::to_string(::getpid()) + ".res")) {
        if (!writer.write_file(path_.string())) path_.clear();
    }
    ~ArchiveFile() {
        if (!path_.empty()) std::filesystem::remove(path_);
    }
    std::string path() const { return path_.string(); }
    bool ok() const { return !path_.empty(); }

private:
    std::filesystem::path path_;
};

Model3do triangle(std::vector<Model3doMaterial> materials) {
    Model3do m;
    m.materials = std::move(materials);
    m.vertices = {{.a = 100000}, {.b = 100000}, {.c = 100000}};
    m.faces = {{0, {0, 1, 2}}};
    return m;
}

// `count` small textures, then the helicopter, whose body names them all.
ArchiveWriter many_textures(int count) {
    IndexedImage texture;
    texture.width = texture.height = 4;
    texture.pixels.assign(16, 1);
    ArchiveWriter w;
    for (int i = 0; i < count; ++i) w.add(texture_name(i), encode_pcx(texture));
    std::vector<Model3doMaterial> materials;
    for (int i = 0; i < count; ++i) materials.push_back({.texture = texture_name(i)});
    Model3do body = triangle(std::move(materials));
    for (int i = 0; i < 18; ++i) body.attachments.push_back({0.1f * static_cast<float>(i), 0, 0});
    w.add("VRBH_BOD.3DO", encode_3do(body));
    for (const char* part : {"VRAH_BL1.3DO", "VRAH_RTR.3DO", "VRBH_LDR.3DO", "VRBH_LDL.3DO", "VRBH_LDK.3DO",
                             "VRBH_MDR.3DO", "VRBH_MDL.3DO", "VRBH_LDJ.3DO", "VRAH_GUN.3DO", "VRBH_BOX.3DO",
                             "VRAH_NOS.3DO"}) {
        w.add(part, encode_3do(triangle({{.colour = 0x405060}})));
    }
    return w;
}

ArchiveWriter many_missions(int count) {
    ArchiveWriter w;
    for (int i = 0; i < count; ++i) {
        w.add("m" + std::to_string(100000 + i) + ".mis",
              "; Trigger Data BEGINS\nif\nreached, 1\nthen\nadvance, 1\n<\n; Trigger Data ENDS\n");
    }
    return w;
}

void BM_HelicopterOfTextureNames(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const ArchiveFile file("textures", many_textures(count));
    if (!file.ok()) return state.SkipWithError("cannot write the archive");
    for (auto _ : state) {
        auto model = load_aircraft(file.path());
        if (!model) return state.SkipWithError(model.error().c_str());
        benchmark::DoNotOptimize(model->materials.data());
    }
    state.counters["names"] = benchmark::Counter(count + 12, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HelicopterOfTextureNames)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

// An output that throws everything away: the report is not what is measured.
class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return c; }
};

void BM_CheckMissions(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const ArchiveFile file("missions", many_missions(count));
    if (!file.ok()) return state.SkipWithError("cannot write the archive");
    NullBuffer nothing;
    std::ostream out(&nothing);
    for (auto _ : state) {
        auto checked = check_missions(file.path(), out);
        if (!checked) return state.SkipWithError(checked.error().c_str());
    }
    state.counters["missions"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CheckMissions)->Arg(3000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LookupOfTheLastOf3000Names(benchmark::State& state) {
    const ArchiveFile file("lookup", many_textures(kNames));
    if (!file.ok()) return state.SkipWithError("cannot write the archive");
    auto archive = ResourceArchive::open(file.path());
    if (!archive) return state.SkipWithError(archive.error().message.c_str());
    const std::string last = texture_name(kNames - 1);
    for (auto _ : state) {
        auto entry = archive->find(last);
        if (!entry) return state.SkipWithError(entry.error().message.c_str());
        benchmark::DoNotOptimize(entry->data_start);
    }
}
BENCHMARK(BM_LookupOfTheLastOf3000Names)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vh

BENCHMARK_MAIN();
