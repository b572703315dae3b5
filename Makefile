# The two set-up commands: `make run` and `make test`. Both install what is
# missing on a Debian machine (as root; otherwise they print the apt-get
# line to run), configure, build, and then run the program or the tests.
# `make run` needs only the program's own packages and builds it alone, in
# a build folder of its own configured without the tests and benchmarks.
# `make deb` builds the Debian package from the tree, `make test-deb` checks
# it (lintian, and the program run from the package unpacked).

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
# The package: a copy of the tree in DEB_BUILD/karven, built there by
# dpkg-buildpackage, which leaves the .deb beside it in DEB_BUILD.
DEB_BUILD    ?= $(BUILD)-deb
SAN_REPORTS   = $(abspath $(SAN_BUILD))/sanitizer-reports

# What the program needs to build and run; what only the tests, benchmarks,
# fuzz targets, CI's format check and the package's checks add; and what
# building the package adds.
PROGRAM_PACKAGES := cmake make g++ pkg-config libsdl2-dev libx11-dev libpng-dev zlib1g-dev nlohmann-json3-dev \
            hershey-fonts-data console-data libhamlib-dev tzdata \
            libcairo2-dev libfontconfig-dev fonts-dejavu-core libchafa-dev libncurses-dev hamradio-files \
            libnetcdf-dev gmt-gshhg-low
TEST_PACKAGES := libgtest-dev libbenchmark-dev xvfb xdotool openbox python3 time \
            clang libclang-rt-14-dev libhamlib-utils poppler-utils tmux xterm kitty imagemagick \
            nodejs npm clang-format git wsjtx jtdx js8call x11-utils ncurses-term locales mlterm screen \
            openssh-server openssh-client iproute2 lintian desktop-file-utils bash-completion man-db librsvg2-bin
DEB_PACKAGES := debhelper dpkg-dev
PACKAGES := $(PROGRAM_PACKAGES) $(TEST_PACKAGES) $(DEB_PACKAGES)

.PHONY: run test test-sanitized build build-program bootstrap bootstrap-program bootstrap-deb configure \
        configure-program bench fuzz deb test-deb clean

# A package counts as there when it is installed or another installed
# package provides it (a nodejs that brings its own npm).
bootstrap-program: PACKAGES := $(PROGRAM_PACKAGES)
bootstrap-deb: PACKAGES := $(PROGRAM_PACKAGES) $(DEB_PACKAGES)
bootstrap bootstrap-program bootstrap-deb:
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
	@echo "Starting $(abspath $(RUN_BUILD))/karven in $(DATA)/; to call it karven: alias karven=$(abspath $(RUN_BUILD))/karven"
	cd $(DATA) && $(abspath $(RUN_BUILD))/karven $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-sanitized

# The whole suite again on a build with the sanitizers. Reports go to files
# (a program run by a test may fail in a way the test expects), and any
# report fails the run. An empty file holds no report: the kill tests end
# programs with SIGKILL at random moments, and a run that has nothing to
# report, killed so, now and then leaves its log opened and empty (2 in 600
# kills of a clean headless run). Those are listed and do not fail the run,
# as are the logs that hold only the leak checker's "Unable to get registers
# from thread" lines: a run killed while the checker stops its threads at
# the end leaves them, and nothing after them, since it checked nothing.
SAN_CUT_SHORT := '^==[0-9]+==Unable to get registers from thread [0-9]+\.$$'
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
	 interrupted="$$(find $(SAN_REPORTS) -type f ! -empty -exec grep -L -v -E $(SAN_CUT_SHORT) {} +)"; \
	 if [ -n "$$interrupted" ]; then echo "leak checks cut short by a kill, no report in them:" $$interrupted; fi; \
	 reports="$$(find $(SAN_REPORTS) -type f ! -empty -exec grep -l -v -E $(SAN_CUT_SHORT) {} +)"; \
	 if [ -n "$$reports" ]; then \
	   cat $$reports; echo "sanitizer reports in $(SAN_REPORTS): FAILED"; exit 1; \
	 fi; exit $$status

# Each fuzz target for FUZZ_SECONDS, under AddressSanitizer and UBSan.
fuzz: bootstrap
	@test -f $(FUZZ_BUILD)/CMakeCache.txt || cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DKARVEN_FUZZ=ON -DKARVEN_SANITIZE=$(SANITIZERS) \
	  -DKARVEN_SDL=OFF -DKARVEN_TESTS=OFF -DKARVEN_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS)

bench: build
	cmake --build $(BUILD) --target bench

# The package of the tree as it stands: its files (git's, committed or not,
# and those git does not ignore; all but the build folders when the tree
# is no git checkout) copied to a fresh folder and built there from
# scratch, so no build folder of the tree goes into it. No network.
deb: bootstrap-deb
	@rm -rf $(DEB_BUILD) && mkdir -p $(DEB_BUILD)/karven
	@if [ "$$(git rev-parse --show-toplevel 2>/dev/null)" = "$$(pwd -P)" ]; then \
	  git ls-files -z --cached --others --exclude-standard | tar --null -T - --ignore-failed-read -cf - 2>/dev/null; \
	else \
	  tar --exclude='./build*' --exclude=./data --exclude=./out -cf - .; \
	fi | tar -xf - -C $(DEB_BUILD)/karven
	cd $(DEB_BUILD)/karven && dpkg-buildpackage -b -us -uc -j$(JOBS)
	@echo "Built $$(ls $(DEB_BUILD)/karven_*.deb); install it with: sudo apt install ./$$(ls $(DEB_BUILD)/karven_*.deb)"

# lintian on the package, then the program run from it unpacked into a
# temporary folder (never installed on this machine); nothing it starts may
# outlive it.
test-deb: bootstrap
	@$(MAKE) --no-print-directory deb
	python3 tests/support/nothing_left.py bash debian/unpacked_test.sh $(DEB_BUILD)/karven_*.deb

clean:
	rm -rf $(BUILD) $(RUN_BUILD) $(SAN_BUILD) $(FUZZ_BUILD) $(DEB_BUILD)
