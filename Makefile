# make run   installs what is missing, builds the installation tree build/netshort/ and starts it
# make test  the same set-up, then every test, in the plain and in the sanitizer build

JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test deps build build-asan bench fuzz clean

deps:
	bash tools/install-deps.sh

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNETSHORT_SANITIZE=ON \
	  -DNETSHORT_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)

run: build
	cd build/netshort && ./netshort

test: build build-asan
	bash tools/run-tests.sh build
	bash tools/run-tests.sh build-asan

bench: build
	bash tools/run-benchmarks.sh build

# Fuzzes the data library's readers and the set-up menu's file readers for a few minutes
# (FUZZ_SECONDS each); not part of test.
fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DNETSHORT_FUZZ=ON -DNETSHORT_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS) --target mktables fuzz_dbf fuzz_ndx fuzz_colour_form fuzz_dialog_file
	bash platform/dbase/fuzz/run.sh build-fuzz
	bash setupmenu/fuzz/run.sh build-fuzz

clean:
	rm -rf build build-asan
