# Two commands set everything up on a fresh Debian 12 machine:
#   make run   install what is missing, build, write the demo data, fly
#   make test  the same set-up, then every test (plain and sanitizer builds)
BUILD ?= build
SANITIZE_BUILD ?= build-asan
ARGS ?=

.PHONY: run test deps build build-sanitize bench clean

deps:
	@tools/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD)

build-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVH_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD)

# The program reads RESOURCE.RES from its working directory: the data folder.
run: build
	cd $(BUILD)/data && ../varnholt3-mvp $(ARGS)

test: build build-sanitize
	cd $(BUILD) && ctest --output-on-failure
	cd $(SANITIZE_BUILD) && ctest --output-on-failure

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
