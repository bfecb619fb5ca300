# The whole set-up of a fresh Debian 12 machine is `make run` or `make test`:
# both install missing packages first and are safe to run again. `make run` installs only
# what the program needs; each other target adds its own set (scripts/install-deps.sh).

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

.PHONY: deps test-deps run build test bench soak idle clean format format-check

# Every C++ source of ours, for the formatting check (the build trees are left out).
SOURCES = $(shell find app archipelago bench fuzz platform random_landscape terrain tile_export \
                       tests tools -name '*.cpp' -o -name '*.h')
# Pinned to Debian 12's clang-format: another version formats some constructs differently.
CLANG_FORMAT := clang-format-14

deps:
	@scripts/install-deps.sh

test-deps:
	@scripts/install-deps.sh test

build: deps
	cmake -S . -B $(RUN_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNESORIA_TESTS=OFF
	cmake --build $(RUN_DIR) -j $(JOBS)

# The program reads its seven images from its working directory: the build paints them there.
run: build
	cd $(RUN_DIR)/data && ../app/nesoria

# Fails on any source that clang-format would change; `make format` changes them.
format-check:
	@scripts/install-deps.sh format
	@$(CLANG_FORMAT) --dry-run --Werror $(SOURCES) && echo "clang-format: every source formatted"

format:
	@scripts/install-deps.sh format
	$(CLANG_FORMAT) -i $(SOURCES)

# -g1: line tables are all the sanitizers' reports need, and compiling takes a quarter less.
# Warnings are errors here, so CI refuses code that warns. Mesa's shader cache is off: it
# would write into ~/.cache, outside the build tree. llvmpipe draws on the calling thread
# (LP_NUM_THREADS=0), so that LeakSanitizer's check at exit has no rasterizer threads to stop:
# its tracer now and then crashed while stopping a passed GL test's threads. The pictures are
# the same on any number of threads.
test: test-deps format-check
	cmake -S . -B $(TEST_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DNESORIA_SANITIZE=ON \
	  -DNESORIA_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && MESA_SHADER_CACHE_DISABLE=true LP_NUM_THREADS=0 $(XRUN) ctest --output-on-failure -j $(JOBS) -LE soak

bench:
	@scripts/install-deps.sh bench
	cmake -S . -B $(BENCH_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNESORIA_TESTS=OFF -DNESORIA_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bench/bench_*; do echo "== $$b"; $(XRUN) $$b || exit 1; done

# A long flight on an optimised build, checking that memory, materials and textures stay
# bounded (ctest label "soak"; `make soak SOAK_SECONDS=600` for ten minutes).
soak: test-deps
	cmake -S . -B $(SOAK_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNESORIA_TESTS=ON -DNESORIA_SOAK_SECONDS=$(SOAK_SECONDS)
	cmake --build $(SOAK_DIR) -j $(JOBS) --target nesoria
	cd $(SOAK_DIR) && $(XRUN) ctest -V -L soak

# A long flight on an optimised build, charted: FLIGHT_SECONDS (default 120) of --autopilot in
# the default window (under xvfb-run when no display is set), every frame written to
# build/flight/frame-times.csv and drawn into build/flight/frame-times.png with gnuplot: the
# frame times against the 16.7 ms of a 60 Hz refresh, and the terrain's detail over time.
# FLIGHT_ARGS adds options, such as --detail full.
FLIGHT_DIR     := build/flight
FLIGHT_SECONDS ?= 120
FLIGHT_ARGS    ?=

.PHONY: flight
flight:
	@scripts/install-deps.sh flight
	cmake -S . -B $(FLIGHT_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNESORIA_TESTS=OFF
	cmake --build $(FLIGHT_DIR) -j $(JOBS) --target nesoria texture_images
	cd $(FLIGHT_DIR)/data && $(XRUN) ../app/nesoria --autopilot $(FLIGHT_SECONDS) \
	  --frame-times ../frame-times.csv $(FLIGHT_ARGS) | tee ../flight.txt
	gnuplot -e "csv='$(FLIGHT_DIR)/frame-times.csv'; png='$(FLIGHT_DIR)/frame-times.png'; \
	  title='$(FLIGHT_SECONDS) s autopilot $(FLIGHT_ARGS): '.system('cut -d, -f1-5 $(FLIGHT_DIR)/flight.txt')" \
	  scripts/flight_chart.gp
	@echo "chart: $(FLIGHT_DIR)/frame-times.png"

# A window standing still, measured on an optimised build: at most 61 frames a second in the
# caption and less than IDLE_CPU_LIMIT of a core; minimised, less than 5 %. The test starts
# its own Xvfb under openbox. Not part of `make test`: what 60 frames a second cost depends on
# the machine (each frame is drawn by a software rasterizer under Xvfb).
IDLE_DIR       := build/idle
IDLE_CPU_LIMIT ?= 0.60

idle: test-deps
	cmake -S . -B $(IDLE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNESORIA_TESTS=ON
	cmake --build $(IDLE_DIR) -j $(JOBS) --target nesoria wayfinding_e2e_tests
	cd $(IDLE_DIR) && NESORIA_IDLE_CPU_LIMIT=$(IDLE_CPU_LIMIT) \
	  tests/app/wayfinding_e2e_tests --gtest_filter='PacedFrames.*'

clean:
	rm -rf build

# --- Robustness: the JPEG loader under libFuzzer, the threads under ThreadSanitizer ----------
# Both are separate builds with their own directories; neither is part of `make test`.
FUZZ_DIR     := build/fuzz
FUZZ_SECONDS ?= 60
# A decode of the largest image the loader accepts (64 Mpixel) takes a few seconds and a few
# hundred MB: anything far beyond that is a finding.
FUZZ_FLAGS   ?= -timeout=30 -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1
TSAN_DIR     := build/tsan
TSAN_OPTS    := halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp

.PHONY: fuzz tsan engine-check

fuzz:
	@scripts/install-deps.sh fuzz
	cmake -S . -B $(FUZZ_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DNESORIA_FUZZ=ON -DNESORIA_TESTS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target jpeg_texture_fuzzer jpeg_seed_corpus \
	  place_code_fuzzer place_code_seed_corpus
	mkdir -p $(FUZZ_DIR)/corpus $(FUZZ_DIR)/findings $(FUZZ_DIR)/place_corpus
	@echo "corpus at start: $$(ls $(FUZZ_DIR)/corpus | wc -l) kept from earlier runs," \
	  "$$(ls $(FUZZ_DIR)/fuzz/seeds | wc -l) seeds"
	$(FUZZ_DIR)/fuzz/jpeg_texture_fuzzer -max_total_time=$(FUZZ_SECONDS) $(FUZZ_FLAGS) \
	  -dict=fuzz/jpeg.dict -artifact_prefix=$(FUZZ_DIR)/findings/ \
	  $(FUZZ_DIR)/corpus $(FUZZ_DIR)/fuzz/seeds
	@echo "corpus at end: $$(ls $(FUZZ_DIR)/corpus | wc -l) files kept (every new or shortened" \
	  "input; the DONE line above counts the set libFuzzer works with)"
	@echo "== place codes: $$(ls $(FUZZ_DIR)/place_corpus | wc -l) inputs kept from earlier runs"
	$(FUZZ_DIR)/fuzz/place_code_fuzzer -max_total_time=$(FUZZ_SECONDS) -timeout=10 -max_len=4096 \
	  -print_final_stats=1 -dict=fuzz/place_code.dict -artifact_prefix=$(FUZZ_DIR)/findings/place- \
	  $(FUZZ_DIR)/place_corpus $(FUZZ_DIR)/fuzz/place_seeds

# The unit and end-to-end tests, then a short flight, all built with ThreadSanitizer.
tsan:
	@scripts/install-deps.sh tsan
	cmake -S . -B $(TSAN_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
	  -DNESORIA_TSAN=ON
	cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && TSAN_OPTIONS="$(TSAN_OPTS)" $(XRUN) ctest --output-on-failure -j $(JOBS) -LE soak
	cd $(TSAN_DIR)/data && TSAN_OPTIONS="$(TSAN_OPTS)" $(XRUN) ../app/nesoria --autopilot 5

# Engine exports opened by the engines themselves, headless. Blender 3.4 imports the glb and
# reads the EXR of `--for blender` and checks that they hold the same heights in the same
# places, and that the camera given by --camera-path follows its flight. Godot 3.2.3 (under
# Xvfb) reads `--for godot` exports of a tile, of a region and of a place (a place code with an
# amplitude of its own, so heights on a range of its own) with its own API: the RAW into a
# HeightMapShape raycast at the sidecar's landmarks, the EXR, the splat and weight maps; then
# it must refuse the same export broken three ways (flipped north-south, cut short, its range
# shifted by a metre). The engines are large packages, so this is apart from `make test`
# (which reads every format back with GDAL and FFmpeg and validates the glb).
ENGINE_DIR := build/engine-check
# A place of world 0 over tile (3, -2), whose amplitudes reach 60 (the README's example).
ENGINE_PLACE := N1-00001N630002DGR000042000Y10G0050R41QHEQBDNZG
# Run in the build tree: Godot without a project keeps its logs/ in its working directory.
GODOT      := env -C $(ENGINE_DIR) xvfb-run -a godot3 --no-window --audio-driver Dummy

engine-check:
	@scripts/install-deps.sh engine
	cmake -S . -B $(RUN_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNESORIA_TESTS=OFF
	cmake --build $(RUN_DIR) -j $(JOBS) --target nesoria_tile texture_images
	mkdir -p $(ENGINE_DIR)/blender
	cp tests/tools/blender_flight.json $(ENGINE_DIR)/blender/flight.json
	$(RUN_DIR)/tools/nesoria_tile --at 1,0 --for blender --out $(ENGINE_DIR)/blender --force \
	  --images $(RUN_DIR)/data --camera-path tests/tools/blender_flight.json
	blender -b --factory-startup --python-exit-code 1 -P tests/tools/blender_check.py -- \
	  $(ENGINE_DIR)/blender
	rm -rf $(ENGINE_DIR)/godot-*
	$(RUN_DIR)/tools/nesoria_tile --at 1,0 --for godot --out $(ENGINE_DIR)/godot-tile \
	  --images $(RUN_DIR)/data
	$(RUN_DIR)/tools/nesoria_tile --region 0,0,1,1 --for godot --out $(ENGINE_DIR)/godot-region \
	  --images $(RUN_DIR)/data
	$(RUN_DIR)/tools/nesoria_tile --place $(ENGINE_PLACE) --for godot --out $(ENGINE_DIR)/godot-place \
	  --images $(RUN_DIR)/data
	@for d in tile region place; do \
	  echo "== Godot reads $(ENGINE_DIR)/godot-$$d"; \
	  NESORIA_GODOT_EXPORT=$(CURDIR)/$(ENGINE_DIR)/godot-$$d $(GODOT) -s $(CURDIR)/tests/tools/godot_check.gd \
	    >$(ENGINE_DIR)/godot-$$d.log 2>&1; status=$$?; \
	  grep -E '^(export|godot check|HeightMapShape|heightmap|splat)' $(ENGINE_DIR)/godot-$$d.log; \
	  [ $$status -eq 0 ] || exit 1; \
	done
	@for broken in flipped short shifted; do \
	  d=$(ENGINE_DIR)/godot-$$broken; cp -r $(ENGINE_DIR)/godot-tile $$d; \
	  case $$broken in \
	    flipped) NESORIA_GODOT_EXPORT=$(CURDIR)/$$d $(GODOT) -s $(CURDIR)/tests/tools/godot_flip.gd >/dev/null 2>&1 ;; \
	    short) truncate -s -258 $$d/heightmap.raw ;; \
	    shifted) sed -i 's/"min_world": -350.0/"min_world": -351.0/' $$d/terrain.json ;; \
	  esac; \
	  echo "== Godot must refuse $$d"; \
	  if NESORIA_GODOT_EXPORT=$(CURDIR)/$$d $(GODOT) -s $(CURDIR)/tests/tools/godot_check.gd >$$d.log 2>&1; then \
	    echo "the Godot check passed a broken export: $$d"; exit 1; fi; \
	  grep -E '^godot check: ' $$d.log | head -2; \
	done
	@echo "engine check: Blender and Godot read the exports right, and Godot refuses broken ones"

# --- Sharded exports on a real batch scheduler ------------------------------------------------
# A single-node Slurm (slurmctld, slurmd, munged), started for the check from a configuration
# and a munge key made in build/cluster-check/run, runs the README's array job with
# `sbatch --array=0-3` on CLUSTER_REGION; its folder must equal a single run's, file by file.
# Every daemon it started is stopped at the end. Needs root (slurmd starts the tasks as their
# user). Not part of `make test`.
CLUSTER_DIR    := build/cluster-check
CLUSTER_REGION ?= -24,-24,23,23

.PHONY: cluster-check
cluster-check:
	@scripts/install-deps.sh cluster
	cmake -S . -B $(RUN_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNESORIA_TESTS=OFF
	cmake --build $(RUN_DIR) -j $(JOBS) --target nesoria_tile texture_images
	scripts/cluster_check.sh $(RUN_DIR)/tools/nesoria_tile $(RUN_DIR)/data $(CLUSTER_DIR) \
	  $(CLUSTER_REGION) README.md
