# The two commands of the README: make run, make test.
PRESETS := win32 win64
JOBS ?= 2

.PHONY: all setup build test run bench fuzz clean $(addprefix build-,$(PRESETS))

all: build

setup:
	@scripts/setup

build: setup $(addprefix build-,$(PRESETS))

$(addprefix build-,$(PRESETS)): build-%:
	cmake --preset $*
	cmake --build --preset $* -j $(JOBS)

# Builds both targets, checks that no library file reaches upward in the
# module order (scripts/check-layers), and runs the tests of every target whose
# programs can run on this machine, then builds and runs the checked variant of
# each such target (undefined-behaviour traps, Wine's heap checks); fails when
# the layer check or any suite that ran fails.
test: build
	@scripts/check-layers
	@JOBS=$(JOBS) scripts/run-tests $(PRESETS) --build $(addsuffix -checked,$(PRESETS))

# Runs prepfolders.exe (COMPANY=... names the company folder) and language.exe,
# built for win32 where 32-bit programs run here, else for win64.
run: setup
	@preset=$$(scripts/wine-run --presets | head -n 1); \
	$(MAKE) --no-print-directory build-$$preset && \
	scripts/run-programs $$preset "$(COMPANY)"

bench: setup $(addprefix build-,$(PRESETS))
	@scripts/run-bench $(PRESETS)

# Feeds FUZZ_COUNT generated hostile inputs to each reader of outside data
# (FUZZ_FORMATS=xml link ... picks some) in the checked 64-bit build, and
# prints the inputs tried per format and how fast.
FUZZ_COUNT ?= 100000
FUZZ_SEED ?= 0x05ee0d16
FUZZ_PRESET ?= win64-checked
fuzz: setup
	cmake --preset $(FUZZ_PRESET)
	cmake --build --preset $(FUZZ_PRESET) -j $(JOBS) --target hostile_fuzz
	@cd build/$(FUZZ_PRESET)/bin && ../../../scripts/wine-run ./hostile_fuzz.exe $(FUZZ_COUNT) $(FUZZ_SEED) $(FUZZ_FORMATS)

clean:
	rm -rf build
