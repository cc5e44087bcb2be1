# Two commands do all set-up on a fresh Debian 12 machine:
#   make demo   installs what is missing, builds Startup, the modules and the sample
#               (optimised, no tests) in build-demo/, runs Startup on the sample project
#   make test   installs what is missing, builds everything with the sanitizers in
#               build/, runs every test
BUILD ?= build
DEMO_BUILD ?= build-demo
# One compile job per core, but no more than one per 1.5 GB of free memory:
# a sanitizer build of a large source takes about that much.
JOBS ?= $(shell n=$$(nproc); m=$$(awk '/MemAvailable/ {print int($$2 / 1572864)}' /proc/meminfo); \
          [ "$$m" -ge 1 ] 2>/dev/null || m=1; echo $$(( n < m ? n : m )))
# CI builds with WERROR=ON: a compiler warning fails the build.
WERROR ?= OFF
# make run PROJECT=folder runs Startup on a project folder (see scripts/run-project.sh).
PROJECT ?=
PAIRS ?= 5

.PHONY: deps configure build test demo run fuzz bench bench-peer clean

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: deps
	cmake -S . -B $(DEMO_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF
	cmake --build $(DEMO_BUILD) -j $(JOBS) --target velmora_demo
	bash scripts/run-demo.sh $(DEMO_BUILD)

# The package check and the configuration run only for a build folder not
# configured yet; after that the build itself notices changed CMake files.
run:
	@test -n "$(PROJECT)" || { echo "usage: make run PROJECT=path/to/project/folder"; exit 2; }
	@test -f $(DEMO_BUILD)/build.ninja || { bash scripts/install-deps.sh && \
	  cmake -S . -B $(DEMO_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF; }
	cmake --build $(DEMO_BUILD) -j $(JOBS) --target velmora_demo
	bash scripts/run-project.sh $(PROJECT) $(DEMO_BUILD)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)
	bash scripts/run-fuzzers.sh build-fuzz

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	bash scripts/run-benchmarks.sh build-bench

# The standard workloads against the peer engine (Debian's love, installed if
# missing, a benchmark tool only): engine/peer ratios from interleaved runs.
bench-peer: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target sprite_bench
	bash scripts/run-peer-benchmarks.sh build-bench $(PAIRS)

clean:
	rm -rf $(BUILD) $(DEMO_BUILD) build-fuzz build-bench
