# The two front doors: `make run` and `make test`. Everything else is a step behind them.

SHELL := /bin/bash
.SHELLFLAGS := -eu -o pipefail -c
.DEFAULT_GOAL := run

BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_SECONDS ?= 30
JOBS ?= $(shell nproc)
SUDO := $(if $(filter 0,$(shell id -u)),,sudo)

# The two native configurations (CMakeLists.txt): the plain build, whose program `make run` starts,
# and one sanitizer build (clang, ASan + UBSan) that the unit tests, the integration tests and the
# fuzz targets share. Both compile through ccache when it is installed; paths count from the
# clone, so a second clone on the machine finds the first one's objects.
export CCACHE_BASEDIR ?= $(CURDIR)
# The plain build keeps line tables only (-g1): enough for a backtrace with files and lines, while
# gcc's full debug information took some 40 % of the build's compile time.
CONFIGURE_PLAIN = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
CONFIGURE_SANITIZE = cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++ -DTAVLO_SANITIZE=ON -DTAVLO_PROGRAM=$(abspath $(BUILD))/tavlo
SANITIZER_OPTIONS = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Debian packages the build, the program and the tests need.
DEBIAN_PACKAGES := build-essential cmake ninja-build pkg-config \
  libgtk-3-dev libwebkit2gtk-4.1-dev libsecret-1-dev libdbusmenu-glib-dev libnotify-dev \
  libpulse-dev libcurl4-openssl-dev libsodium-dev libbrotli-dev libssl-dev nlohmann-json3-dev \
  libarchive-dev libidn2-dev unicode-data \
  libgtest-dev libgmock-dev googletest libbenchmark-dev \
  xvfb xauth x11-utils x11-apps xdotool dbus dbus-x11 gnome-keyring libsecret-tools \
  pulseaudio pulseaudio-utils clang libclang-rt-14-dev ccache \
  chromium fonts-dejavu-core fonts-noto-color-emoji minisign curl ca-certificates webkit2gtk-driver \
  iproute2 clang-format-14 clang-tidy-14 librsvg2-common ffmpeg openbox wmctrl libfaketime python3-gi

.PHONY: run run-headless test test-plan deps apt-deps npm-deps web native program asan web-check native-unit native-asan \
        web-lint web-types web-unit native-integration e2e fuzz webdriver bench bench-web bench-window-quick clean format format-check tidy \
        clock-matrix clock-matrix-e2e clock-matrix-webdriver webdriver-shared webdriver-alone \
        clock-matrix-webdriver-shared clock-matrix-webdriver-alone \
        vitest-file e2e-spec webdriver-spec native-test

# With no service configured (API_BASE_URL unset at build time), the local stand-in of the service
# runs on the client's default address with demo data and approves pairings by itself.
run: deps web program
	@if [ -z "$${DISPLAY:-}" ] && [ -z "$${WAYLAND_DISPLAY:-}" ]; then \
	  echo "No display found. Run the program in a virtual session instead: make run-headless"; \
	  exit 1; \
	fi
	@if [ -z "$${API_BASE_URL:-}" ]; then \
	  bash e2e/stand-in/demo.sh & demo=$$!; \
	  trap 'kill $$demo 2>/dev/null' EXIT; \
	  $(BUILD)/tavlo; \
	else \
	  $(BUILD)/tavlo; \
	fi

# The same with no display: the program runs in a sealed session of its own (a virtual X server, a
# private D-Bus session whose keyring is unlocked, a throwaway home: tools/run-isolated.sh), so
# the vault never waits on an unlock prompt no one can see. The program starts once the demo
# stand-in answers, so its first pairing code does not fail with no one there to retry. Ends with
# Ctrl+C.
run-headless: deps web program
	@tools/run-isolated.sh bash -c ' \
	  if [ -z "$${API_BASE_URL:-}" ]; then \
	    bash e2e/stand-in/demo.sh & demo=$$!; trap "kill $$demo 2>/dev/null" EXIT; \
	    for _ in $$(seq 1 600); do \
	      curl -sf localhost:8090/__control/health >/dev/null && break; sleep 0.1; \
	    done; \
	  fi; \
	  $(BUILD)/tavlo'

# Every stage below, each started once its inputs are ready and several at once, each with its
# share of one pool of the cores this process may use (tools/test-stages.sh; `taskset -c 0,1 make
# test` sizes it to two); ends with a table of the stages' shares and times, the load average's
# maximum and median, and "N passed, N failed".
test:
	@tools/test-stages.sh

# The same scheduler with nothing run: each stage's share and when it would start, for CORES
# cores (by default the ones this process may use).
test-plan:
	@tools/test-stages.sh --plan $(if $(CORES),--cores $(CORES))

deps: apt-deps npm-deps

apt-deps:
	@missing=$$(for p in $(DEBIAN_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' "$$p" 2>/dev/null | grep -q "install ok installed" || echo "$$p"; \
	done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:" $$missing; \
	  $(SUDO) apt-get update -q; \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	fi

# npm ci only when the lock file changed since the last install.
npm-deps: node_modules/.package-lock.json
node_modules/.package-lock.json: package-lock.json package.json
	npm ci --no-audit --no-fund
	@touch $@

web:
	npm run build

# Native formatting is pinned to one clang-format release, so every machine agrees on the layout.
CLANG_FORMAT := clang-format-14
CLANG_TIDY := clang-tidy-14
# Every C and C++ file in the repository (generated files live in the build directories).
NATIVE_FILES = git ls-files -z -- src tools tests fuzz benchmarks | grep -zE '\.(c|cc|cpp|h|hpp)$$'

# Lists the files that differ from their formatted form; `make format` rewrites them.
format-check:
	@command -v $(CLANG_FORMAT) >/dev/null || { echo "$(CLANG_FORMAT) is missing: make apt-deps"; exit 1; }
	@out=$$($(NATIVE_FILES) | xargs -0 -r -n 40 -P $(JOBS) $(CLANG_FORMAT) --dry-run -Werror 2>&1) \
	  && exit 0; \
	unformatted=$$(sed -nE 's/^(.+):[0-9]+:[0-9]+: error: code should be clang-formatted.*/\1/p' \
	  <<<"$$out" | sort -u); \
	if [ -z "$$unformatted" ]; then echo "$$out"; exit 1; fi; \
	echo "$$(wc -l <<<"$$unformatted") files are not formatted with $(CLANG_FORMAT) (make format):"; \
	echo "$$unformatted"; exit 1

format:
	$(NATIVE_FILES) | xargs -0 -r $(CLANG_FORMAT) -i

# The checks named in .clang-tidy, on the shell's and the generators' sources, with the build's
# compile commands; findings in our own headers count, those in system headers do not. Files
# whose clean result is cached for the same inputs are skipped (tools/tidy.sh).
tidy:
	$(CONFIGURE_PLAIN) >/dev/null
	CLANG_TIDY=$(CLANG_TIDY) tools/tidy.sh $(BUILD) $(JOBS)

# What `npm run check` runs, in three lanes side by side within the share of JOBS cores: the lint,
# the type check with the import cycles and the formatting, and the unit tests on the cores the
# other two leave. Then the first screen's JavaScript (entry + preloads, gzip) stays within its
# budget on the build, and the admin endpoints and styles stay in the admin part.
UNIT_WORKERS = $(shell echo $$(( $(JOBS) > 3 ? $(JOBS) - 2 : 1 )))
web-check:
	$(MAKE) --no-print-directory -j $(JOBS) --output-sync=target web-lint web-types web-unit
	node --import tsx tools/initial-js-budget.ts
	node --import tsx tools/admin-chunk-check.ts

web-lint:
	npm run -s lint

web-types:
	npm run -s typecheck
	npm run -s cycles
	npm run -s format:check

web-unit:
	TAVLO_TEST_WORKERS=$(UNIT_WORKERS) npm run -s test

# The program alone (what `make run` needs); the plain build's tests and benchmarks build only
# when named.
program:
	$(CONFIGURE_PLAIN)
	cmake --build $(BUILD) -j $(JOBS) --target tavlo

native: program

# The sanitizer build: unit tests, integration tests and fuzz targets.
asan:
	$(CONFIGURE_SANITIZE)
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The unit tests run once, under the sanitizers.
native-unit:
	$(SANITIZER_OPTIONS) ctest --test-dir $(ASAN_BUILD) -L unit --output-on-failure -j $(JOBS)

native-asan: native-unit

# Every fuzz target (the sanitizer build's, with libFuzzer) runs FUZZ_SECONDS on a scratch copy of
# its corpus, FUZZ_JOBS of them at once (all when unset); any crash, leak or hang fails.
fuzz: asan
	fuzz/run.sh $(ASAN_BUILD) $(FUZZ_SECONDS)

# The real program under Xvfb, in a private D-Bus session with an unlocked keyring and its own
# home, so tests never touch the user's files or secrets. The tests themselves run under the
# sanitizers; the libraries of the desktop they drive hold memory to the end, so leaks are not
# counted here (the unit tests count them).
native-integration:
	ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  tools/run-isolated.sh ctest --test-dir $(ASAN_BUILD) -L integration --output-on-failure

e2e:
	@if [ -f e2e/run.sh ]; then bash e2e/run.sh; else \
	  for spec in e2e/*.spec.ts; do echo "== $$spec"; npx tsx "$$spec"; done; fi

# The real program driven as a user would drive it, through WebKitGTK's WebDriver server: each
# spec file in its own sealed session and network, several at once (e2e/webdriver/run.sh).
webdriver:
	bash e2e/webdriver/run.sh

# The halves `make test` runs apart: the files that may share the machine with other suites, and
# those that run with nothing beside them ("@runs-alone").
webdriver-shared webdriver-alone: webdriver-%:
	WEBDRIVER_FILES=$* bash e2e/webdriver/run.sh

# The test files whose screens show days, dates or times (e2e/clock-sensitive-specs.txt), again at
# other pinned local times and time zones; the -e2e and -webdriver halves run one runner each.
clock-matrix:
	tools/clock-matrix.sh all

clock-matrix-e2e:
	tools/clock-matrix.sh e2e

clock-matrix-webdriver:
	tools/clock-matrix.sh webdriver

clock-matrix-webdriver-shared clock-matrix-webdriver-alone: clock-matrix-webdriver-%:
	WEBDRIVER_FILES=$* tools/clock-matrix.sh webdriver

# The inner loop: one file or test of each half, each rebuilding only what it runs against.
#   make vitest-file FILE=web/kit/workspace-actions.test.ts
#   make e2e-spec SPEC=e2e/palette.spec.ts
#   make webdriver-spec SPEC=e2e/webdriver/inspector-departure.spec.ts
#   make native-test TEST='VaultTest.*'      (a GoogleTest filter)
vitest-file:
	@[ -n "$(FILE)" ] || { echo "usage: make vitest-file FILE=web/....test.ts"; exit 2; }
	npx vitest run "$(FILE)"

e2e-spec:
	@[ -n "$(SPEC)" ] || { echo "usage: make e2e-spec SPEC=e2e/NAME.spec.ts"; exit 2; }
	npm run build
	bash e2e/run.sh "$(SPEC)"

webdriver-spec:
	@[ -n "$(SPEC)" ] || { echo "usage: make webdriver-spec SPEC=e2e/webdriver/NAME.spec.ts"; exit 2; }
	npm run build
	$(CONFIGURE_PLAIN) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target tavlo
	bash e2e/webdriver/run.sh "$(SPEC)"

native-test:
	@[ -n "$(TEST)" ] || { echo "usage: make native-test TEST='SuiteName.*'"; exit 2; }
	@[ -f dist/index.html ] || npm run build
	$(CONFIGURE_PLAIN) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target tavlo_unit_tests
	$(BUILD)/tavlo_unit_tests --gtest_filter="$(TEST)"

# Benchmarks print figures to compare between commits; they are not part of `make test`.
# The real-window figures need root: physical pages are read from /proc/PID/pagemap. They end in
# one table (tools/bench-window/main.ts); QUICK=1 makes that part one round over shorter lists,
# as `make bench-window-quick` does on its own. The lists' long tasks are taken on two cores
# (LISTS_CORES, 0,1 by default).
LISTS_CORES ?= 0,1
# The lists' own render and commit time is counted by a build with React's profiling build
# (web/kit/render-timing.tsx); RENDER_TIMING=0 measures the plain build, without that column.
RENDER_TIMING ?= 1
BENCH_WINDOW = tools/bench-window/run.sh --program $(BUILD)/tavlo \
  --bare-view $(BUILD)/tavlo_bare_view --lists-cores $(LISTS_CORES)

bench-web:
	TAVLO_RENDER_TIMING=$(RENDER_TIMING) npm run build

# Every benchmark runs to its end, one over its limit included, and a summary ends the run.
BENCH_SCRIPTS = rich-text discover feed menu activity-files blocked composer-drafts chat-list \
  admin-reports consoles timeline group-call threads

bench: deps bench-web program
	cmake --build $(BUILD) -j $(JOBS) --target tavlo_benchmarks tavlo_bare_view
	tools/run-benches.sh '$(BUILD)/tavlo_benchmarks' '$(BENCH_WINDOW) $(if $(QUICK),--quick)' \
	  $(foreach name,$(BENCH_SCRIPTS),'node --import tsx e2e/bench/$(name).bench.ts')

bench-window-quick: deps bench-web program
	cmake --build $(BUILD) -j $(JOBS) --target tavlo_bare_view
	$(BENCH_WINDOW) --quick

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) dist
