# The two set-up commands: `make run` and `make test`. Both install what is
# missing on a Debian machine (as root; otherwise they print the apt-get
# line to run), configure, build, and then run the program or the tests.

BUILD ?= build
DATA  ?= data
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
ARGS  ?=

PACKAGES := cmake make g++ pkg-config libsdl2-dev libpng-dev zlib1g-dev \
            hershey-fonts-data console-data libgtest-dev libbenchmark-dev \
            xvfb xdotool python3 time

.PHONY: run test build bootstrap configure bench clean

bootstrap:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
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

run: build
	@mkdir -p $(DATA)
	cd $(DATA) && $(abspath $(BUILD))/karven $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) --target bench

clean:
	rm -rf $(BUILD)
