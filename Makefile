# Two commands set everything up on a fresh Debian 12 machine:
#   make run   install what is missing, build, write the demo data, fly
#   make test  the same set-up, then every test: the plain build's (with the
#              page for the browser, tried in a headless browser), and in a
#              clang build with the sanitizers the same tests again and a
#              few seconds of every fuzz target; the programs are also
#              built once optimised for speed, as a packager builds them
# and `make fuzz` runs every fuzz target for FUZZ_SECONDS each. `make web`
# builds the page in $(WEB_BUILD): serve that folder as it is, for example
# with `python3 -m http.server -d build-web`. `make web-bench` times the
# benchmarks' poses in the browser's engine beside the native figures.
# `make install PREFIX=...` installs the program like a desktop program
# (default /usr/local); `make package` makes a Debian package of it.
BUILD ?= build
SANITIZE_BUILD ?= build-asan
RELEASE_BUILD ?= build-release
WEB_BUILD ?= build-web
# The project's own builds stop at any warning; a plain `cmake` configure
# (a packager's) only shows them.
WERROR = -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
FUZZ_SECONDS ?= 60
ARGS ?=
PREFIX ?= /usr/local
# Tests run side by side, one per processor and one more: the tests on a
# virtual display spend most of their time waiting for it, and only one of
# them runs at a time.
TEST_JOBS ?= $(shell echo $$(( $$(nproc) + 1 )))
BENCHMARKS = $(basename $(notdir $(wildcard bench/bench_*.cpp)))

.PHONY: run test deps build build-sanitize build-release web web-bench fuzz bench pictures demo-digest install package clean

deps:
	@tools/install-deps.sh

# The plain build's tests include the page's in a browser, from $(WEB_BUILD).
NATIVE_CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DVH_WEB_SITE=$(CURDIR)/$(WEB_BUILD) $(WERROR) >/dev/null

build: deps
	@$(NATIVE_CONFIGURE)
	@cmake --build $(BUILD)

# The address and undefined-behaviour sanitizers over every library, the
# tests and the fuzz targets (clang and libFuzzer): one build checks both.
build-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-19 \
		-DVH_SANITIZE=ON -DVH_FUZZ=ON $(WERROR) >/dev/null
	@cmake --build $(SANITIZE_BUILD)

# The programs as a packager builds them, optimised for speed (-O3), where
# the optimiser's deeper analysis finds warnings that the other builds do
# not; the tests need not be built again for it.
build-release: deps
	@cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVH_BUILD_TESTS=OFF $(WERROR) >/dev/null
	@cmake --build $(RELEASE_BUILD)

# The page for the browser: index.html, its JavaScript and the WebAssembly
# module, built with Debian's clang for wasm32-wasi (nothing is downloaded),
# and the demo data set, which the plain build writes, beside them.
web: deps
	@$(NATIVE_CONFIGURE)
	@cmake --build $(BUILD) --target demo_data
	@cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/wasm32-wasi.cmake \
		-DVH_DEMO_ARCHIVE=$(CURDIR)/$(BUILD)/data/RESOURCE.RES $(WERROR) >/dev/null
	@cmake --build $(WEB_BUILD)

# The frame times of bench_render's poses in WebAssembly under Node.js (the
# engine of the Chromium browsers) beside the native ones at the baseline
# vector width (SSE2), on one processor (WEB_BENCH_PIN) as the machine may
# be shared. Both are optimised alike: the module as Release, and so the
# native benchmark, from the Release build.
WEB_BENCH_PIN ?= taskset -c 0
web-bench: web build-release
	@cmake --build $(RELEASE_BUILD) --target bench_render
	@cmake --build $(WEB_BUILD) --target web_bench
	@$(WEB_BENCH_PIN) python3 tools/web-bench.py $(RELEASE_BUILD)/bench/bench_render $(WEB_BUILD)/bench/web_bench.wasm \
		$(BUILD)/data/RESOURCE.RES

# Each target in turn; the corpus grows in $(SANITIZE_BUILD)/fuzz/work.
fuzz: build-sanitize
	@sh fuzz/run-all.sh $(SANITIZE_BUILD) $(FUZZ_SECONDS)

# The program reads RESOURCE.RES from its working directory: the data folder.
run: build
	cd $(BUILD)/data && ../varnholt3-mvp $(ARGS)

# The page is built after the plain build, which writes its demo data, and
# with it the WebAssembly build's tests that the plain build runs. The
# benchmarks are built too, so that none stops building unnoticed.
test: build build-sanitize build-release
	@$(MAKE) --no-print-directory web
	@cmake --build $(WEB_BUILD) --target wasm_tests
	@cmake --build $(BUILD) --target $(BENCHMARKS)
	cd $(BUILD) && ctest --output-on-failure -j$(TEST_JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j$(TEST_JOBS)

# The programs, the demo data set, the desktop entry, icons, manual pages and
# AppStream metadata under $(PREFIX).
install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)"

# The same under /usr as a .deb in $(BUILD); its dependencies are what the
# programs link.
package: build
	cd $(BUILD) && cpack -G DEB

# The benchmarks are built only here, not by every build; the window
# benchmark opens the program's window, on a virtual display.
bench: build
	@cmake --build $(BUILD) --target $(BENCHMARKS)
	@for b in $(BUILD)/bench/bench_*; do \
		case "$$b" in \
		*/bench_window) xvfb-run -a -s "-screen 0 2600x1500x24" "$$b" ;; \
		*) [ -x "$$b" ] && "$$b" ;; \
		esac; \
	done

# The README's pictures, drawn by the data inspector from the demo data set
# and its courses.
PICTURE = $(BUILD)/varnholt3-res frame $(BUILD)/data/RESOURCE.RES --force --size 640x360
pictures: build
	$(PICTURE) --altitude 18 --pitch 0.2 --yaw 2.6 --heading 3.5 --rotor 0.4 -o docs/frame-chase.png
	$(PICTURE) --cockpit --altitude 35 --heading 1.4 -o docs/frame-cockpit.png
	$(PICTURE) --altitude 25 --pitch 0.55 --yaw -0.5 --rotor 0.4 --panel briefing -o docs/panel-briefing.png
	$(PICTURE) --route $(BUILD)/data/routes/03-rio.route --flown 16 --cue --map corner --heading-up --ghost 1.2 \
		--pitch 0.3 -o docs/aids-cue-map-ghost.png
	$(PICTURE) --route $(BUILD)/data/routes/05-travessia-longa.route --flown 45 --map large --cue --ghost 4 \
		-o docs/aids-large-map.png
	$(PICTURE) --route $(BUILD)/data/routes/01-vale.route --results --map corner --yaw 2.6 --pitch 0.3 \
		-o docs/aids-results.png
	cd $(BUILD)/data && ../varnholt3-mvp --smoke --record ../self-test-flight.csv --force > /dev/null
	$(BUILD)/varnholt3-res map $(BUILD)/data/RESOURCE.RES --track $(BUILD)/self-test-flight.csv --whole --scale 0.5 \
		--force -o docs/map-self-test.png
	$(BUILD)/varnholt3-res debrief $(BUILD)/self-test-flight.csv --archive $(BUILD)/data/RESOURCE.RES
	$(BUILD)/varnholt3-res editor $(BUILD)/data/RESOURCE.RES --route docs/routes/river-loop.route --size 960x540 \
		--force -o docs/editor.png
	cd $(BUILD)/data && ../varnholt3-mvp --smoke --training $(CURDIR)/docs/routes/river-loop.route \
		--record ../river-loop-flight.csv --force > /dev/null
	$(BUILD)/varnholt3-res map $(BUILD)/data/RESOURCE.RES --route docs/routes/river-loop.route \
		--track $(BUILD)/river-loop-flight.csv --force -o docs/map-fitted.png

# The SHA-256 the tests hold every build's demo data set to; written again
# only when the data changes on purpose.
demo-digest: build
	cd $(BUILD)/data && cmake -E sha256sum RESOURCE.RES > $(CURDIR)/tests/tools/demo_archive.sha256

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(RELEASE_BUILD) $(WEB_BUILD)
