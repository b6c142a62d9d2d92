# make run   - set up what is missing, build, start Tempolibrio from build/bin
# make test  - set up what is missing, build, run every test
# make bench - build and run the benchmarks (pass flags with BENCH_ARGS=...)
JOBS ?= $(shell nproc)

.PHONY: setup build run test bench clean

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

clean:
	rm -rf build
