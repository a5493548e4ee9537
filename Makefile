# The two commands of the README: make run, make test.
PRESETS := win32 win64
JOBS ?= 2

.PHONY: all setup build test run bench clean $(addprefix build-,$(PRESETS))

all: build

setup:
	@scripts/setup

build: setup $(addprefix build-,$(PRESETS))

$(addprefix build-,$(PRESETS)): build-%:
	cmake --preset $*
	cmake --build --preset $* -j $(JOBS)

# Builds both targets and runs the tests of every target whose programs can
# run on this machine; fails when any suite that ran fails.
test: build
	@scripts/run-tests $(PRESETS)

# Runs prepfolders.exe (COMPANY=... names the company folder) and language.exe,
# built for win32 where 32-bit programs run here, else for win64.
run: setup
	@preset=$$(scripts/wine-run --presets | head -n 1); \
	$(MAKE) --no-print-directory build-$$preset && \
	scripts/run-programs $$preset "$(COMPANY)"

bench: setup $(addprefix build-,$(PRESETS))
	@scripts/run-bench $(PRESETS)

clean:
	rm -rf build
