# The two commands of the project:
#   make run   build the program and a demo table, then open the demo table
#              (needs only a C++ compiler, CMake and make)
#   make test  install the Debian packages the tests need (tools/test-packages),
#              build everything and run every test (also under the sanitizers)
# and for installing:
#   make install [PREFIX=/usr/local]  the program and its manual page
#   make package                      a Debian package in the build folder
JOBS ?= $(shell nproc)
# make's own "Entering directory" lines say nothing here (CMake's makes are below us).
MAKEFLAGS += --no-print-directory
PREFIX ?= /usr/local
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: all build program packages run test test-fast asan fuzz fuzz-build clean demo install package

all: build

# What the tests need, installed when missing (as root; otherwise the command
# to run is printed and make stops before building).
packages:
	@./tools/install-test-packages

build: packages
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROVANA_TESTS=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The program and the demo generator alone: no test library is looked for.
program:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROVANA_TESTS=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target rovana make_demo

demo: program
	@mkdir -p demo
	@./$(BUILD)/make_demo demo

run: demo
	./$(BUILD)/rovana demo/DEMO demo/DEMONAME

test-fast: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

asan: packages
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DROVANA_SANITIZE=ON -DROVANA_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS) -E '^(e2e_|bench_|install_|setup_)'

# Every stage in turn, each named as it starts and summed up as it ends; the
# full output of each goes to $(BUILD)/test-logs/.
test:
	@JOBS=$(JOBS) BUILD=$(BUILD) ASAN_BUILD=$(ASAN_BUILD) FUZZ_BUILD=$(FUZZ_BUILD) ./tools/run-test-stages

install: program
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

package: program
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)

# The fuzz targets (clang): each runs ROVANA_FUZZ_SECONDS (30) in ctest.
# Long runs: see fuzz/README.md.
FUZZ_BUILD ?= build-fuzz
fuzz-build: packages
	@command -v clang++ >/dev/null || { echo "fuzz: clang++ is needed for the fuzz targets (apt-get install clang)"; exit 1; }
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROVANA_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	cd $(FUZZ_BUILD) && ctest --output-on-failure -j $(JOBS)
