# The two set-up commands: `make run` and `make test`. Both install what is
# missing on a Debian machine (as root; otherwise they print the apt-get
# line to run), configure, build, and then run the program or the tests.
# `make run` needs only the program's own packages and builds it alone, in
# a build folder of its own configured without the tests and benchmarks.

BUILD ?= build
RUN_BUILD ?= $(BUILD)-program
DATA  ?= data
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
ARGS  ?=
# The second test build (AddressSanitizer and UndefinedBehaviorSanitizer,
# any report fails) and the fuzz build (clang, libFuzzer).
SAN_BUILD    ?= $(BUILD)-sanitize
# float-cast-overflow: gcc leaves it out of undefined.
SANITIZERS   ?= address,undefined,float-cast-overflow
FUZZ_BUILD   ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 60
SAN_REPORTS   = $(abspath $(SAN_BUILD))/sanitizer-reports

# What the program needs to build and run, and what only the tests,
# benchmarks, fuzz targets and CI's format check add.
PROGRAM_PACKAGES := cmake make g++ pkg-config libsdl2-dev libx11-dev libpng-dev zlib1g-dev nlohmann-json3-dev \
            hershey-fonts-data console-data libhamlib-dev tzdata \
            libcairo2-dev libfontconfig-dev fonts-dejavu-core libchafa-dev libncurses-dev hamradio-files
TEST_PACKAGES := libgtest-dev libbenchmark-dev xvfb xdotool openbox python3 time \
            clang libclang-rt-14-dev libhamlib-utils poppler-utils tmux xterm kitty imagemagick \
            nodejs npm clang-format git wsjtx jtdx js8call ncurses-term locales mlterm screen \
            openssh-server openssh-client iproute2
PACKAGES := $(PROGRAM_PACKAGES) $(TEST_PACKAGES)

.PHONY: run test test-sanitized build build-program bootstrap bootstrap-program configure configure-program \
        bench fuzz clean

# A package counts as there when it is installed or another installed
# package provides it (a nodejs that brings its own npm).
bootstrap-program: PACKAGES := $(PROGRAM_PACKAGES)
bootstrap bootstrap-program:
	@missing=""; \
	provided="$$(dpkg-query -W -f='$${Status} $${Provides}\n' 2>/dev/null | grep '^install ok installed' | \
	  sed 's/^install ok installed//; s/([^)]*)//g; s/,/ /g')"; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || \
	  printf '%s\n' $$provided | grep -qx "$$p" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    export DEBIAN_FRONTEND=noninteractive; \
	    apt-get update -qq && apt-get install -y -qq --no-install-recommends $$missing; \
	  else \
	    echo "Missing packages. Run this first:"; \
	    echo "  sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

configure: bootstrap
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

configure-program: bootstrap-program
	@test -f $(RUN_BUILD)/CMakeCache.txt || cmake -S . -B $(RUN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKARVEN_TESTS=OFF -DKARVEN_BENCH=OFF

# The program alone (and its modules), without the tests and benchmarks.
build-program: configure-program
	cmake --build $(RUN_BUILD) -j $(JOBS) --target karven

run: build-program
	@mkdir -p $(DATA)
	cd $(DATA) && $(abspath $(RUN_BUILD))/karven $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-sanitized

# The whole suite again on a build with the sanitizers. Reports go to files
# (a program run by a test may fail in a way the test expects), and any
# report fails the run. An empty file holds no report: the kill tests end
# programs with SIGKILL at random moments, and a run that has nothing to
# report, killed so, now and then leaves its log opened and empty (2 in 600
# kills of a clean headless run). Those are listed and do not fail the run.
test-sanitized: bootstrap
	@test -f $(SAN_BUILD)/CMakeCache.txt || cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKARVEN_SANITIZE=$(SANITIZERS) -DKARVEN_BENCH=OFF
	cmake --build $(SAN_BUILD) -j $(JOBS)
	@rm -rf $(SAN_REPORTS) && mkdir -p $(SAN_REPORTS)
	@ASAN_OPTIONS=log_path=$(SAN_REPORTS)/asan:detect_leaks=1 \
	 LSAN_OPTIONS=suppressions=$(abspath printer/lsan.supp):print_suppressions=0 \
	 UBSAN_OPTIONS=log_path=$(SAN_REPORTS)/ubsan:print_stacktrace=1:halt_on_error=1 \
	 ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS); status=$$?; \
	 empty="$$(find $(SAN_REPORTS) -type f -empty)"; \
	 if [ -n "$$empty" ]; then echo "empty sanitizer logs, no report in them:" $$empty; fi; \
	 reports="$$(find $(SAN_REPORTS) -type f ! -empty)"; \
	 if [ -n "$$reports" ]; then \
	   cat $$reports; echo "sanitizer reports in $(SAN_REPORTS): FAILED"; exit 1; \
	 fi; exit $$status

# Each fuzz target for FUZZ_SECONDS, under AddressSanitizer and UBSan.
fuzz: bootstrap
	@test -f $(FUZZ_BUILD)/CMakeCache.txt || cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DKARVEN_FUZZ=ON -DKARVEN_SANITIZE=$(SANITIZERS) \
	  -DKARVEN_SDL=OFF -DKARVEN_TESTS=OFF -DKARVEN_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	cmake --build $(BUILD) --target bench

clean:
	rm -rf $(BUILD) $(RUN_BUILD) $(SAN_BUILD) $(FUZZ_BUILD)
