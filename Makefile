# Two commands for a fresh machine:
#   make run   installs what is missing, builds and starts Orvalis (without a display: draws
#              the example's figure with orvalis-cli and says how to start the window)
#   make test  installs what is missing, builds and runs every test
# and make package builds the Debian packages build-package/orvalis_VERSION_ARCH.deb and
# build-package/python3-orvalis_VERSION_ARCH.deb (see README).
BUILD ?= build
# The packages' own build folder: only what they install, without tests and benchmarks.
PACKAGE_BUILD ?= build-package
# Second build folder: the core libraries and their tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, compiled by clang, without the Qt shell and the benchmarks.
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)

.PHONY: deps build run test test-asan fuzz-long bench package clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# Builds only what running needs (the program and orvalis-cli), not the tests or benchmarks.
run: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target orvalis orvalis-cli
	@bash scripts/run.sh $(BUILD)

# The .debs of what `cmake --install` puts into /usr (CPack; packaging/debian_package.cmake),
# built in a folder of their own that holds only the installed targets.
package: deps
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DORVALIS_BUILD_TESTS=OFF -DORVALIS_BUILD_BENCHMARKS=OFF -DORVALIS_BUILD_FUZZERS=OFF \
	  -DORVALIS_SANITIZE=OFF -DORVALIS_BUILD_PYTHON=ON
	cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target package

test: build
	@bash scripts/check-format.sh
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-asan

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DORVALIS_SANITIZE=ON \
	  -DORVALIS_BUILD_FUZZERS=ON -DORVALIS_BUILD_GUI=OFF -DORVALIS_BUILD_BENCHMARKS=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# The long fuzzing run: every harness of fuzz/ for FUZZ_RUNS executions (see fuzz/README.md).
FUZZ_RUNS ?= 1000000
fuzz-long: test-asan
	@bash scripts/fuzz-long.sh $(ASAN_BUILD) $(FUZZ_RUNS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(PACKAGE_BUILD)
