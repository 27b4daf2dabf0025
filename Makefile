# Short commands for the CMake build. Build folders: the two release word sizes, a sanitizer
# build of each word size (address and undefined behaviour) and, for `make fuzz`, a clang
# build of the libFuzzer programs. The release programs land at build/varn64, build/varn32
# and build/varn-tool.
#
# The release engine programs are profile-guided: each release folder F has an instrumented
# twin, build/pgo-F, whose program searches the training positions (bench/train.txt, seconds
# per program; PGO_TRAIN names another file of positions; for build/rel64 a perft run of
# varn-tool as well) to write the profile that F is built from. `make PGO=off` builds
# without it.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PGO ?= on
PGO_TRAIN ?= $(CURDIR)/bench/train.txt
BUILD := $(CURDIR)/build
FUZZ_SECONDS ?= 600
# The libFuzzer programs (tests/fuzz/tests.cmake builds one per name); `make fuzz
# FUZZ_TARGETS="uci fen"` runs only those.
FUZZ_TARGETS ?= uci ucisearch fen movetext personality book pgn labels openings

ifeq ($(PGO),on)
PGO_ON := 1
else ifneq ($(PGO),off)
$(error PGO must be on or off, not $(PGO))
endif

# The black-box tests run from the 64-bit release build; these point them at other programs.
SANITIZED_PROGRAMS = VARN64=$(BUILD)/asan/varn64 VARN32=$(BUILD)/asan32/varn32 \
                     VARN_TOOL=$(BUILD)/asan/varn-tool VARN_SANITIZED=1

.PHONY: all toolchain rel64 rel32 asan asan32 run test test-release test-asan fuzz fuzz-build \
        bench install uninstall deb clean FORCE

all: rel64 rel32

toolchain:
	@scripts/ensure-toolchain.sh

# The settings every release folder is configured with; a change configures them again.
$(BUILD)/release-settings: FORCE
	@mkdir -p $(BUILD)
	@echo "PGO=$(PGO) CMAKE_FLAGS=$(CMAKE_FLAGS)" | cmp -s - $@ || \
	  echo "PGO=$(PGO) CMAKE_FLAGS=$(CMAKE_FLAGS)" >$@

# $(call release_folder,NAME,CMAKE_ARGS,PROGRAM[,TOOL]): the rule that configures the release
# folder build/NAME (make NAME-configured) and, with PGO=on, its instrumented twin build/pgo-NAME
# and the training run of that folder's PROGRAM (make pgo-NAME; skipped while the profile is newer
# than the program and the positions). The twin is configured exactly as the folder itself,
# so that each object's profile matches the code it is used for, but keeps its program in
# its own folder. With TOOL (the 64-bit release folder's varn-tool) the training also counts
# a perft run of the twin's TOOL: perft's tree walk and the list generator it inlines are
# code the engine's searches hardly run, and a profile without them lays them out as cold.
define release_folder
$(BUILD)/$(1)/Makefile: $(BUILD)/release-settings | toolchain $(if $(PGO_ON),pgo-$(1))
	cmake -S . -B $(BUILD)/$(1) $(2) $(CMAKE_FLAGS) \
	  $(if $(PGO_ON),-DVARN_PGO=use -DVARN_PROFILE_DIR=$(BUILD)/pgo-$(1)/profile,-DVARN_PGO=)
	touch $$@

$(BUILD)/pgo-$(1)/Makefile: $(BUILD)/release-settings | toolchain
	cmake -S . -B $(BUILD)/pgo-$(1) $(2) $(CMAKE_FLAGS) \
	  -DVARN_PGO=generate -DVARN_PROFILE_DIR=$(BUILD)/pgo-$(1)/profile -DVARN_BIN_DIR=
	touch $$@

.PHONY: pgo-$(1)
pgo-$(1): $(BUILD)/pgo-$(1)/Makefile
	cmake --build $(BUILD)/pgo-$(1) -j $(JOBS) --target $(3) $(4)
	scripts/pgo-train.sh $(BUILD)/pgo-$(1) $(3) $(PGO_TRAIN) $(4)

.PHONY: $(1)-configured
$(1)-configured: $(if $(PGO_ON),pgo-$(1)) $(BUILD)/$(1)/Makefile
endef

$(eval $(call release_folder,rel64,-DVARN_BITS=64 -DVARN_BIN_DIR=$(BUILD),varn64,varn-tool))
$(eval $(call release_folder,rel32,-DVARN_BITS=32 -DVARN_BIN_DIR=$(BUILD),varn32))

# Debug keeps the assertions; -O1 keeps the sanitized black-box run within its time.
SANITIZE_FLAGS = -DVARN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"

$(BUILD)/asan/Makefile: | toolchain
	cmake -S . -B $(BUILD)/asan -DVARN_BITS=64 $(SANITIZE_FLAGS) $(CMAKE_FLAGS)

$(BUILD)/asan32/Makefile: | toolchain
	cmake -S . -B $(BUILD)/asan32 -DVARN_BITS=32 $(SANITIZE_FLAGS) $(CMAKE_FLAGS)

rel64: rel64-configured
	cmake --build $(BUILD)/rel64 -j $(JOBS)

rel32: rel32-configured
	cmake --build $(BUILD)/rel32 -j $(JOBS)

asan: $(BUILD)/asan/Makefile
	cmake --build $(BUILD)/asan -j $(JOBS)

asan32: $(BUILD)/asan32/Makefile
	cmake --build $(BUILD)/asan32 -j $(JOBS)

run: rel64
	$(BUILD)/varn64

# Everything: the unit tests (fuzz corpus replay included) of all four builds, and the
# black-box tests against the release programs and again against the sanitized ones.
test: test-release test-asan

test-release: all
	cd $(BUILD)/rel64 && VARN64=$(BUILD)/varn64 VARN32=$(BUILD)/varn32 VARN_TOOL=$(BUILD)/varn-tool \
	  ctest --output-on-failure -j $(JOBS)
	cd $(BUILD)/rel32 && ctest --output-on-failure -j $(JOBS)

test-asan: asan asan32 rel64
	cd $(BUILD)/asan && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD)/asan32 && ctest --output-on-failure -j $(JOBS)
	$(SANITIZED_PROGRAMS) $(BUILD)/rel64/tests/blackbox_tests --gtest_brief=1

# libFuzzer needs clang: its own build folder, coverage in the engine library as well.
$(BUILD)/fuzz/Makefile:
	@scripts/ensure-toolchain.sh fuzz
	cmake -S . -B $(BUILD)/fuzz -DCMAKE_CXX_COMPILER=clang++ -DVARN_BITS=64 -DVARN_SANITIZE=ON \
	  -DVARN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
	  $(CMAKE_FLAGS)

# Configured again first: a target added since the last configure is otherwise unknown.
fuzz-build: $(BUILD)/fuzz/Makefile
	cmake $(BUILD)/fuzz >/dev/null
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))

# The targets at once, each for FUZZ_SECONDS (default 600).
fuzz: fuzz-build
	FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz.sh $(BUILD)/fuzz $(FUZZ_TARGETS)

bench: all
	scripts/bench.sh

# make latency: "go movetime N" for N = 50, 100, 300 and 1000 ms on 20 positions, timed from
# writing "go" to reading "bestmove", for both programs (varn-tool latency).
.PHONY: latency
latency: all
	$(BUILD)/varn-tool latency

# make speed: the bench's median nodes per second of both programs (RUNS runs, default 5),
# instructions per node under callgrind, and the perft rates (scripts/speed.sh). The 32-bit
# count comes from a build without popcnt, which valgrind's 32-bit decoder does not know; with
# PGO=on it is profile-guided from its own training run, as the release programs are.
$(eval $(call release_folder,rel32-portable,-DVARN_BITS=32 -DVARN_POPCNT=OFF,varn32))

.PHONY: speed
speed: all rel32-portable-configured
	cmake --build $(BUILD)/rel32-portable -j $(JOBS) --target varn32
	scripts/speed.sh

# make rel64-v3: the optional 64-bit build for processors of the x86-64-v3 level (2015 on:
# BMI1/2, AVX2), build/rel64-v3/varn64, searching the same nodes as the baseline build.
$(eval $(call release_folder,rel64-v3,-DVARN_BITS=64 -DVARN_MARCH=x86-64-v3,varn64))

.PHONY: rel64-v3
rel64-v3: rel64-v3-configured
	cmake --build $(BUILD)/rel64-v3 -j $(JOBS) --target varn64

# make compare: Varn beside Glaurung 2.2 and Toga II (scripts/compare-engines.sh; installs
# them when missing). The portable 32-bit program is the one callgrind can count; the portable
# 64-bit one runs beside the rivals, which are generic x86-64 builds without popcnt.
$(eval $(call release_folder,rel64-portable,-DVARN_BITS=64 -DVARN_POPCNT=OFF,varn64))

.PHONY: compare
compare: all rel32-portable-configured rel64-portable-configured
	cmake --build $(BUILD)/rel32-portable -j $(JOBS) --target varn32
	cmake --build $(BUILD)/rel64-portable -j $(JOBS) --target varn64
	scripts/compare-engines.sh

# make install: the three programs into BINDIR, the personalities, their guide with its
# charts and the bench positions into Varn's own DATADIR, the manual pages (section 6, as
# chess engines are filed) and the README. The programs go to PREFIX/bin, which is on every
# user's PATH (PREFIX/games is not on root's, nor on many distributions'); the Debian package
# uses the games layout instead (make deb). DESTDIR stages the whole tree below a folder.
# make uninstall removes what the install wrote and the folders it made (scripts/install.sh).
PREFIX ?= /usr/local
BINDIR ?= $(PREFIX)/bin
DATADIR ?= $(PREFIX)/share/varn
MANDIR ?= $(PREFIX)/share/man
DOCDIR ?= $(PREFIX)/share/doc/varn
INSTALL_DIRS = DESTDIR="$(DESTDIR)" BINDIR="$(BINDIR)" DATADIR="$(DATADIR)" MANDIR="$(MANDIR)" \
               DOCDIR="$(DOCDIR)"

install: all
	$(INSTALL_DIRS) scripts/install.sh install $(BUILD)

uninstall:
	$(INSTALL_DIRS) scripts/install.sh uninstall $(BUILD)

# make deb: build/varn_VERSION_amd64.deb with the three programs in Debian's layout for games,
# then lintian's report on it when lintian is there (scripts/deb.sh; packaging/deb/).
deb: all
	@scripts/ensure-toolchain.sh deb
	scripts/deb.sh $(BUILD)

clean:
	rm -rf $(BUILD)
