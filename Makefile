# The whole set-up of a fresh Debian 12 machine is `make run` or `make test`:
# both install missing packages first and are safe to run again.

RUN_DIR   := build/run
TEST_DIR  := build/test
BENCH_DIR := build/bench
JOBS      ?= $(shell nproc)
CMAKE_GEN := -G Ninja

# Tests that need OpenGL run against a real X server; start a virtual one when none is set.
ifeq ($(strip $(DISPLAY)),)
  XRUN := xvfb-run -a -s "-screen 0 1280x1024x24"
else
  XRUN :=
endif

SOAK_DIR     := build/soak
SOAK_SECONDS ?= 150

.PHONY: deps run build test bench soak clean

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(RUN_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNESORIA_TESTS=OFF
	cmake --build $(RUN_DIR) -j $(JOBS)

# The program reads its seven images from its working directory: the build paints them there.
run: build
	cd $(RUN_DIR)/data && ../app/nesoria

test: deps
	cmake -S . -B $(TEST_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DNESORIA_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && $(XRUN) ctest --output-on-failure -j $(JOBS) -LE soak

bench: deps
	cmake -S . -B $(BENCH_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNESORIA_TESTS=OFF -DNESORIA_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bench/bench_*; do echo "== $$b"; $(XRUN) $$b || exit 1; done

# A long flight on an optimised build, checking that memory, materials and textures stay
# bounded (ctest label "soak"; `make soak SOAK_SECONDS=600` for ten minutes).
soak: deps
	cmake -S . -B $(SOAK_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNESORIA_TESTS=ON -DNESORIA_SOAK_SECONDS=$(SOAK_SECONDS)
	cmake --build $(SOAK_DIR) -j $(JOBS) --target nesoria
	cd $(SOAK_DIR) && $(XRUN) ctest -V -L soak

clean:
	rm -rf build
