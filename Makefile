# make run   - set up what is missing, build, start Tempolibrio from build/bin
# make test  - set up what is missing, build, run every test
# make bench - build and run the benchmarks (pass flags with BENCH_ARGS=...)
# make install - build, then install under the configured prefix (/usr/local
#               unless PREFIX=... is given; DESTDIR=... stages it elsewhere)
JOBS ?= $(shell nproc)

.PHONY: setup build run test bench install clean

setup:
	@scripts/setup

build: setup
	cmake --build build -j $(JOBS)

run: build
	cd build/bin && ./Tempolibrio

test: build
	cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	build/bin/tempolibrio-bench $(BENCH_ARGS)

install: build
	DESTDIR="$(DESTDIR)" cmake --install build $(if $(PREFIX),--prefix "$(PREFIX)")

clean:
	rm -rf build
