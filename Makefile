# make run   installs what is missing, builds the installation tree build/netshort/ and starts it
# make test  the same set-up, then clang-tidy over the plain build and every test, in the plain and
#            in the sanitizer build
# (on a machine without make: bash setup.sh run, bash setup.sh test)

JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test deps configure tree build build-asan bench screenshots regions fuzz dist test-fresh clean

# The Debian packages for what is made: building and running, plus those of DEPS (test, deb or
# fuzz), which the targets below set for everything they make.
DEPS ?=
deps:
	bash tools/install-deps.sh $(DEPS)

test: DEPS = test
deb: DEPS = deb
fuzz: DEPS = fuzz

configure: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

# The installation tree alone (programs, data files; no tests, no benchmarks): what `make run` starts.
tree: configure
	cmake --build build -j $(JOBS) --target netshort_tree

build: configure
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNETSHORT_SANITIZE=ON \
	  -DNETSHORT_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)

run: tree
	cd build/netshort && ./netshort

test: build build-asan
	bash tools/format.sh --check
	bash tools/run-clang-tidy.sh build
	bash tools/run-tests.sh build
	bash tools/run-tests.sh build-asan

# The installed layout: `make install` into PREFIX, `make deb` the Debian package in build/.
PREFIX ?= /usr/local
.PHONY: install deb

install: build
	cmake --install build --prefix $(PREFIX)

deb: build
	cd build && cpack -G DEB

bench: build
	bash tools/run-benchmarks.sh build

# The user's guide's pictures (doc/images/) made again by a headless replay of doc/guide-script.txt.
screenshots: tree
	bash doc/screenshots.sh build

# The EGA and CGA screen regions of test_e2e_screens (tests/e2e/screen_regions.txt) and the shots
# in doc/shots/ taken again from this build, after a screen changed on purpose.
regions: configure
	cmake --build build -j $(JOBS) --target test_e2e_screens
	NETSHORT_UPDATE_REGIONS=1 NETSHORT_SCREEN=headless ctest --test-dir build -R test_e2e_screens --output-on-failure

# Fuzzes the data library's readers and the set-up menu's file readers for a few minutes
# (FUZZ_SECONDS each); not part of test.
fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DNETSHORT_FUZZ=ON -DNETSHORT_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS) --target mktables fuzz_dbf fuzz_ndx fuzz_colour_form fuzz_dialog_file
	bash platform/dbase/fuzz/run.sh build-fuzz
	bash setupmenu/fuzz/run.sh build-fuzz

# The release archive of the committed tree: build-dist/netshort.tar.gz.
dist:
	bash tools/make-dist.sh

# The README's commands on a fresh minimal Debian 12 made with debootstrap (root; not part of test).
test-fresh:
	bash tools/test-fresh.sh

clean:
	rm -rf build build-asan
