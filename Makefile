# The two commands of the README: make run, make test.
PRESETS := win32 win64
JOBS ?= 2

.PHONY: all setup setup-programs build test run docs bench fuzz clean $(addprefix build-,$(PRESETS))

all: build

setup:
	@scripts/setup

setup-programs:
	@scripts/setup --programs

build: setup $(addprefix build-,$(PRESETS))

# The tests and benchmarks are switched on explicitly: make run may have
# configured the same build folder without them.
$(addprefix build-,$(PRESETS)): build-%:
	cmake --preset $* -DOSSERVICES_BUILD_TESTS=ON -DOSSERVICES_BUILD_BENCH=ON
	cmake --build --preset $* -j $(JOBS)

# Builds both targets, checks that no library file reaches upward in the
# module order (scripts/check-layers) and that the reference builds without a
# warning (every public declaration has its comment), and runs the tests of every target whose
# programs can run on this machine, then builds and runs the checked variant of
# each such target (undefined-behaviour traps, Wine's heap checks); fails when
# the layer check, the reference or any suite that ran fails.
test: build
	@scripts/check-layers
	@cmake --build --preset win64 --target docs > build/docs.log 2>&1 || { cat build/docs.log; exit 1; }
	@echo "docs: the reference builds without a warning"
	@JOBS=$(JOBS) scripts/run-tests $(PRESETS) --build $(addsuffix -checked,$(PRESETS))

# Runs prepfolders.exe (COMPANY=... names the company folder) and language.exe,
# built for win32 where 32-bit programs run here, else for win64. Installs and
# builds only what the two programs need (no tests, benchmarks or docs).
run: setup-programs
	@preset=$$(scripts/wine-run --presets | head -n 1); \
	cmake --preset $$preset -DOSSERVICES_BUILD_TESTS=OFF -DOSSERVICES_BUILD_BENCH=OFF && \
	cmake --build --preset $$preset -j $(JOBS) --target prepfolders language && \
	scripts/run-programs $$preset "$(COMPANY)"

# The API reference of the public headers (Doxygen), in build/win64/docs/html;
# fails on a warning, such as a public declaration left without a comment.
docs: setup
	cmake --preset win64
	cmake --build --preset win64 --target docs

bench: setup $(addprefix build-,$(PRESETS))
	@scripts/run-bench $(PRESETS)

# Feeds FUZZ_COUNT generated hostile inputs to each reader of outside data
# (FUZZ_FORMATS=xml link ... picks some) in the checked 64-bit build, and
# prints the inputs tried per format and how fast. Then kills FUZZ_KILLS
# writers of a profile and FUZZ_KILLS of a file with stored resources at
# random moments (0 skips them) and prints the kills and damaged files.
# Last come the soaks of what several processes share (a log file, a group,
# a named mutex over shared blocks, files rewritten beside their readers):
# FUZZ_SOAK_KILLS kills each (0 skips them), and per soak the processes,
# kills, operations and broken promises, with the first one. Standard error
# (the library's warning echo of every refused input) goes to
# build/$(FUZZ_PRESET)/fuzz/<program>.stderr; scripts/run-fuzz ends with the
# tables, the echo counted, and any other line found there.
FUZZ_COUNT ?= 100000
FUZZ_SEED ?= 0x05ee0d16
FUZZ_KILLS ?= 1000
FUZZ_SOAK_KILLS ?= 1000
FUZZ_PRESET ?= win64-checked
fuzz: setup
	cmake --preset $(FUZZ_PRESET)
	cmake --build --preset $(FUZZ_PRESET) -j $(JOBS) --target hostile_fuzz durability_fuzz soak_fuzz
	@scripts/run-fuzz $(FUZZ_PRESET) $(FUZZ_COUNT) $(FUZZ_SEED) $(FUZZ_KILLS) $(FUZZ_SOAK_KILLS) $(FUZZ_FORMATS)

clean:
	rm -rf build
