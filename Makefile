# The two commands of the README, and the steps they are made of.
#
#   make demo   set up, build the plug-in and the simulated host, run the demo
#   make tools  set up, build the players' tools (lumora-preview, lumora-check) with the plug-in
#   make dist   the release zip, dist/Lumora-VERSION.zip
#   make test   set up, build both, run every test (unit, end-to-end, packaging)
#   make asi-prescribed   the comparison plug-in, build/prescribed/src/Lumora.asi
#   make editor-screenshot   docs/editor.png from the settings editor's real window
#   make soak   long play natively: a million frames, every one checked
#   make fuzz   fuzz every target for FUZZ_SECONDS each (default 60), print figures
#   make bench-check   lumora-check --game's figures on the tests' and big folders
#
# Both install what they need first (scripts/setup.sh, as root).

.PHONY: all setup asi asi-prescribed tools native demo test soak bench fuzz clean dist \
        editor-screenshot

all: asi

setup:
	./scripts/setup.sh

asi: setup
	cmake --preset win32
	cmake --build --preset win32
	@echo "Built build/win32/src/Lumora.asi"

# For comparisons only, never for players: the plug-in drawing every outline
# copy of a damage number with its own DrawTextA, as the tests and the
# benchmark hold the real one against.
asi-prescribed: setup
	cmake --preset win32-prescribed
	cmake --build --preset win32-prescribed
	@echo "Built build/prescribed/src/Lumora.asi (for comparisons)"

# The win32 build holds the tools too; lumora-check is also built natively,
# optimised, for scripts/lumora-check (the tests build their own, with the
# sanitizers).
tools: asi
	cmake --preset native-release
	cmake --build --preset native-release --target lumora_check
	@echo "Built build/win32/lumora-preview/ (lumora-preview.exe, its scenes, Lumora.asi);"
	@echo "on Linux run it with scripts/lumora-preview"
	@echo "Built build/win32/tools/check/lumora-check.exe and, for scripts/lumora-check,"
	@echo "build/native-release/tools/check/lumora-check"

# The README's picture of the settings editor, from its real window under
# Wine and Xvfb (worked by the end-to-end tests' driver, built with the tools).
editor-screenshot: tools
	./scripts/editor-screenshot.sh docs/editor.png

# The release zip: dist/Lumora-VERSION.zip (VERSION: scripts/version.sh, docs/releasing.md).
dist: tools
	./scripts/dist.sh

native: setup
	cmake --preset native
	cmake --build --preset native

demo: asi
	./scripts/demo.sh

test: asi asi-prescribed native
	ctest --preset native

# Long play natively: OnFrame over a seeded random world, every frame checked
# (make test plays a shorter run of it).
SOAK_FRAMES ?= 1000000
SOAK_SEED ?= 1
soak: native
	./build/native/tests/soak/lumora_soak --frames $(SOAK_FRAMES) --seed $(SOAK_SEED)

# Figures, not pass/fail: one frame of the plug-in natively, then the real
# plug-in's frame callback against the simulated host's frame under Wine.
bench: asi asi-prescribed bench-check
	cmake --preset native-release
	cmake --build --preset native-release --target lumora_frame_benchmark
	./scripts/bench.sh
	./scripts/measure-in-host.sh

# Figures of lumora-check --game, the optimised program: every folder of the
# game-folder tests' table, and big folders (300 DLLs in scripts, a 250 MB
# executable, plug-ins crafted with thousands of sections).
.PHONY: bench-check
bench-check: setup
	cmake --preset native-release
	cmake --build --preset native-release --target lumora_game_check_benchmark
	./build/native-release/bench/lumora_game_check_benchmark

# The simulated host's long play for FRAMES frames (make test plays 2000).
.PHONY: long-play
FRAMES ?= 20000
long-play: asi native
	./scripts/long-play.sh $(FRAMES)

# Figures too: libFuzzer (Debian's clang) on each fuzz target in turn. The
# tests replay the seed corpora without it. The win32 build comes first: its
# plug-in and tools seed the PE reader's target.
FUZZ_SECONDS ?= 60
fuzz: asi
	./scripts/setup.sh fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) ./scripts/fuzz.sh

clean:
	rm -rf build demo dist
