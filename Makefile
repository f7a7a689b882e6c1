# Entry points: `make run`, `make test`, `make bench`, `make fuzz`, `make soak`.
# Each installs what is missing first (scripts/install-deps.sh).

JOBS      ?= $(shell nproc)
BUILD     ?= build
ASAN      ?= build-asan
BENCHDIR  ?= build-bench
FUZZDIR   ?= build-fuzz
FUZZCOVDIR ?= build-fuzz-cov
FUZZ_SECONDS ?= 60
SOAK_MINUTES ?= 30
SOAK_BUILD   ?= $(ASAN)
SOAK_DEBUG   ?= gdb
CMAKE_GEN := -G Ninja

.PHONY: all deps ui-deps build run test test-asan bench fuzz fuzz-coverage soak install-desktop clean

all: build

deps:
	@bash scripts/install-deps.sh

ui-deps:
	@if [ -f ui/package.json ]; then bash scripts/ui-deps.sh; fi

build: deps ui-deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DQUORVEX_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/quorvex

# Desktop entry and icon for the current user (or PREFIX=/usr/local as root).
PREFIX ?= $(HOME)/.local
install-desktop: build
	bash packaging/install-desktop.sh $(BUILD)/quorvex $(PREFIX)

# Every test (engine, commands, console and desktop programs, page) runs under
# AddressSanitizer and UndefinedBehaviorSanitizer through ctest.
test: deps ui-deps
	cmake -S . -B $(ASAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_SANITIZE=ON -DQUORVEX_TESTS=ON
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 600

test-asan: test

bench: deps ui-deps
	@bash scripts/install-deps.sh --bench
	cmake -S . -B $(BENCHDIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DQUORVEX_TESTS=OFF -DQUORVEX_BENCH=ON -DQUORVEX_DESKTOP=OFF
	cmake --build $(BENCHDIR) -j $(JOBS)
	bash bench/run.sh $(BENCHDIR)

# The desktop program in the real window for SOAK_MINUTES, doing what a user
# does, under gdb (SOAK_DEBUG=core: core files kept instead). Not part of
# `make test`. SOAK_BUILD=build-release soaks a release build (made here).
soak: deps ui-deps
	@bash scripts/install-deps.sh --soak
	@if [ "$(SOAK_BUILD)" = "$(ASAN)" ]; then \
		cmake -S . -B $(SOAK_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_SANITIZE=ON -DQUORVEX_TESTS=ON; \
	else \
		cmake -S . -B $(SOAK_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DQUORVEX_TESTS=ON; \
	fi
	cmake --build $(SOAK_BUILD) -j $(JOBS) --target quorvex_e2e e2e_drag_source
	SOAK_MINUTES=$(SOAK_MINUTES) SOAK_DEBUG=$(SOAK_DEBUG) ASAN_OPTIONS=detect_leaks=0 \
		bash tests/e2e/soak/run_soak.sh $(SOAK_BUILD) /tmp/quorvex-soak/$(notdir $(SOAK_BUILD))

# libFuzzer targets, each run for FUZZ_SECONDS.
fuzz:
	@bash scripts/install-deps.sh --fuzz
	CC=clang-16 CXX=clang++-16 cmake -S . -B $(FUZZDIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DQUORVEX_FUZZ=ON -DQUORVEX_TESTS=OFF -DQUORVEX_DESKTOP=OFF
	cmake --build $(FUZZDIR) -j $(JOBS)
	bash fuzz/run.sh $(FUZZDIR) $(FUZZ_SECONDS)

# Line coverage of each fuzz target over the corpus that `make fuzz` grew
# (and the seeds), from a separate build that records coverage.
fuzz-coverage:
	@bash scripts/install-deps.sh --fuzz
	CC=clang-16 CXX=clang++-16 cmake -S . -B $(FUZZCOVDIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DQUORVEX_FUZZ=ON -DQUORVEX_FUZZ_COVERAGE=ON -DQUORVEX_TESTS=OFF -DQUORVEX_DESKTOP=OFF
	cmake --build $(FUZZCOVDIR) -j $(JOBS)
	bash fuzz/coverage.sh $(FUZZCOVDIR) $(FUZZDIR)/corpus

clean:
	rm -rf $(BUILD) $(ASAN) $(BENCHDIR) $(FUZZDIR) $(FUZZCOVDIR)
