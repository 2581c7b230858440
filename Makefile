# Thin wrapper over CMake. `make check` is the test command; `make demo` shows what works.
BUILD    ?= build
# WERROR=ON or OFF sets the tree's -Werror; a target run without it keeps what the tree has,
# so `make check WERROR=ON` followed by `make check-install` builds the tree once.
WERROR   ?=
PREFIX   ?= /usr/local
DESTDIR  ?=
FUZZ_SECONDS ?= 60
JOBS     ?= $(shell nproc)

CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ $(if $(WERROR),-DKOB_WERROR=$(WERROR))
# The staged install the tests and the demo run.
STAGE = $(CURDIR)/$(BUILD)/stage

# Sets the tree's -Werror to WERROR when one is given.
define use_werror
	@[ -z '$(WERROR)' ] || grep -qxF 'KOB_WERROR:BOOL=$(WERROR)' $(1)/CMakeCache.txt || \
	  cmake -S . -B $(1) -DKOB_WERROR=$(WERROR) > /dev/null
endef

# The programs carry paths under the prefix they are installed in (the go command's Go
# root and its default KOBGO), so the build tree is configured with that prefix before it
# is built and installed. A different prefix reconfigures it; only what embeds the prefix
# is rebuilt.
define use_prefix
	@grep -qxF 'CMAKE_INSTALL_PREFIX:PATH=$(1)' $(BUILD)/CMakeCache.txt || \
	  cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX='$(1)' > /dev/null
endef

.PHONY: all deps configure build stage check check-install check-variants check-asan check-uchar check-tsan demo bench install fuzz clean

all: stage

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_INSTALL_PREFIX='$(STAGE)'

# WERROR given to a tree configured without it (or the other way round) reconfigures it;
# WERROR not given leaves the tree as it is.
configure: $(BUILD)/build.ninja
	$(call use_werror,$(BUILD))

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program tests run what is installed here, the way users run it.
stage: configure
	$(call use_prefix,$(STAGE))
	cmake --build $(BUILD) -j $(JOBS)
	rm -rf '$(STAGE)'
	cmake --install $(BUILD) > /dev/null

check: stage
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# An install under a prefix of its own, used as a user would (scripts/check-install). It
# leaves the build tree configured for that prefix; the next `make stage` configures it back.
check-install: configure
	@scripts/check-install $(BUILD)

# CI variants: the unit tests under the sanitizers and with unsigned plain char. Each tree
# builds only what it runs (the target unit_tests, or tsan_tests), never the lit tools, fuzz
# replays or benchmarks. The address and undefined sanitizer tree is also the fuzz tree: it
# builds the fuzz targets beside the unit tests, so `make fuzz` after it only runs them.
ASAN_BUILD = $(BUILD)-asan
ASAN_FLAGS = $(CMAKE_FLAGS) -DKOB_SANITIZE=ON -DKOB_FUZZ=ON

check-variants: check-asan check-uchar check-tsan

check-asan: deps
	cmake -S . -B $(ASAN_BUILD) $(ASAN_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target unit_tests fuzzers
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -L unit

check-uchar: deps
	cmake -S . -B $(BUILD)-uchar $(CMAKE_FLAGS) -DKOB_UNSIGNED_CHAR=ON
	cmake --build $(BUILD)-uchar -j $(JOBS) --target unit_tests
	cd $(BUILD)-uchar && ctest --output-on-failure -j $(JOBS) -L unit

# Only the tests labelled tsan (golib's concurrency layer) and what they link are built.
check-tsan: deps
	cmake -S . -B $(BUILD)-tsan $(CMAKE_FLAGS) -DKOB_TSAN=ON
	cmake --build $(BUILD)-tsan -j $(JOBS) --target tsan_tests
	cd $(BUILD)-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -L tsan

demo: stage
	@scripts/demo $(BUILD)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@scripts/run-benchmarks $(BUILD)

# DESTDIR only stages the files: the programs name PREFIX.
install: configure
	$(call use_prefix,$(PREFIX))
	cmake --build $(BUILD) -j $(JOBS)
	DESTDIR='$(DESTDIR)' cmake --install $(BUILD)

# Builds the fuzz targets (and only what they link) in the sanitizer tree and runs each for
# FUZZ_SECONDS seconds, JOBS targets at once, after timing each of its seeds: a seed that
# takes more than FUZZ_SEED_LIMIT seconds of processor time (default 1) fails it.
fuzz: deps
	cmake -S . -B $(ASAN_BUILD) $(ASAN_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target fuzzers
	@scripts/run-fuzzers $(ASAN_BUILD) $(FUZZ_SECONDS) $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BUILD)-uchar $(BUILD)-tsan
