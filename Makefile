# The two commands of the README, and the steps they are made of.
#
#   make demo   set up, build the plug-in and the simulated host, run the demo
#   make tools  set up, build the players' tools (lumora-preview) with the plug-in
#   make test   set up, build both, run every test (unit, end-to-end, packaging)
#
# Both install what they need first (scripts/setup.sh, as root).

.PHONY: all setup asi tools native demo test bench clean

all: asi

setup:
	./scripts/setup.sh

asi: setup
	cmake --preset win32
	cmake --build --preset win32
	@echo "Built build/win32/src/Lumora.asi"

# The win32 build holds the tools too; this names them.
tools: asi
	@echo "Built build/win32/lumora-preview/ (lumora-preview.exe, its scenes, Lumora.asi);"
	@echo "on Linux run it with scripts/lumora-preview"

native: setup
	cmake --preset native
	cmake --build --preset native

demo: asi
	./scripts/demo.sh

test: asi native
	ctest --preset native

# Figures, not pass/fail: one frame of the plug-in natively, then the real
# plug-in's frame callback against the simulated host's frame under Wine.
bench: asi
	cmake --preset native-release
	cmake --build --preset native-release
	./scripts/bench.sh
	./scripts/measure-in-host.sh

clean:
	rm -rf build demo
