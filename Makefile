# The two commands of the project:
#   make run   build the program and a demo table, then open the demo table
#   make test  build everything and run every test (also under the sanitizers)
# and for installing:
#   make install [PREFIX=/usr/local]  the program and its manual page
#   make package                      a Debian package in the build folder
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: all build run test test-fast asan clean demo install package

all: build

build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

demo: build
	@mkdir -p demo
	@./$(BUILD)/make_demo demo

run: demo
	./$(BUILD)/rovana demo/DEMO demo/DEMONAME

test-fast: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

asan:
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DROVANA_SANITIZE=ON -DROVANA_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS) -E '^(e2e_|bench_|install_)'

test: test-fast asan

install: build
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
