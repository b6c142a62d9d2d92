# SPDX-License-Identifier: GPL-3.0-or-later
# make run   - set up what is missing, build, start Tempolibrio from build/bin
# make test  - set up what is missing, build, run every test
# make test-asan - build the tests with AddressSanitizer and
#               UndefinedBehaviorSanitizer in build-asan/ and run them
# make bench - build and run the benchmarks (pass flags with BENCH_ARGS=...)
# make install - build, then install under the configured prefix (/usr/local
#               unless PREFIX=... is given; DESTDIR=... stages it elsewhere)
# make package - build, then tempolibrio_<version>_<arch>.deb in build/
JOBS ?= $(shell nproc)

.PHONY: setup build run test test-asan bench install package clean

setup:
	@scripts/setup

build: setup
	cmake --build build -j $(JOBS)

run: build
	cd build/bin && ./Tempolibrio

test: build
	cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Leaks are not looked for: Qt and the libraries under it keep what they
# allocate once until exit.
test-asan: setup
	@test -f build-asan/CMakeCache.txt || cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEMPOLIBRIO_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && QT_QPA_PLATFORM=offscreen \
		ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
		UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

bench: build
	build/bin/tempolibrio-bench $(BENCH_ARGS)

install: build
	DESTDIR="$(DESTDIR)" cmake --install build $(if $(PREFIX),--prefix "$(PREFIX)")

package: build
	cd build && cpack

clean:
	rm -rf build build-asan
