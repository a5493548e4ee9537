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

# Runs every test of both targets under Wine; fails when either target fails.
test: build
	@status=0; \
	for p in $(PRESETS); do \
	  echo "== tests: $$p"; \
	  ctest --preset $$p || status=1; \
	done; \
	exit $$status

# Runs prepfolders.exe (COMPANY=... names the company folder) and language.exe.
run: setup build-win32
	@scripts/run-programs build/win32/bin "$(COMPANY)"

bench: setup $(addprefix build-,$(PRESETS))
	@scripts/run-bench $(PRESETS)

clean:
	rm -rf build
