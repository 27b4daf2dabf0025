# Short commands for the CMake build. Three build folders: the two release word sizes and a
# 64-bit sanitizer build; the programs land at build/varn64, build/varn32, build/varn-tool.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
BUILD := $(CURDIR)/build

.PHONY: all toolchain rel64 rel32 asan run test test-release test-asan bench clean

all: rel64 rel32

toolchain:
	@scripts/ensure-toolchain.sh

$(BUILD)/rel64/Makefile: | toolchain
	cmake -S . -B $(BUILD)/rel64 -DVARN_BITS=64 -DVARN_BIN_DIR=$(BUILD) $(CMAKE_FLAGS)

$(BUILD)/rel32/Makefile: | toolchain
	cmake -S . -B $(BUILD)/rel32 -DVARN_BITS=32 -DVARN_BIN_DIR=$(BUILD) $(CMAKE_FLAGS)

$(BUILD)/asan/Makefile: | toolchain
	cmake -S . -B $(BUILD)/asan -DVARN_BITS=64 -DVARN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)

rel64: $(BUILD)/rel64/Makefile
	cmake --build $(BUILD)/rel64 -j $(JOBS)

rel32: $(BUILD)/rel32/Makefile
	cmake --build $(BUILD)/rel32 -j $(JOBS)

asan: $(BUILD)/asan/Makefile
	cmake --build $(BUILD)/asan -j $(JOBS)

run: rel64
	$(BUILD)/varn64

test: test-release test-asan

test-release: all
	cd $(BUILD)/rel64 && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD)/rel32 && ctest --output-on-failure -j $(JOBS)

test-asan: asan
	cd $(BUILD)/asan && ctest --output-on-failure -j $(JOBS)

bench: all
	scripts/bench.sh

clean:
	rm -rf $(BUILD)
