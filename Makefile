# The two commands: `make play` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
# Debian's own python, which sees Debian's python3-matplotlib whatever else is on the PATH.
DEBIAN_PYTHON ?= $(shell [ -x /usr/bin/python3 ] && echo /usr/bin/python3 || echo python3)

.PHONY: play test build deps bench balance clean web web-serve web-check sanitize fuzz

deps:
	@scripts/deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	$(BUILD)/novaline $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# One table: each figure, its peer or goal, the ratio (BENCH_ARGS go to Google Benchmark).
bench: build
	@scripts/deps.sh bench
	@python3 scripts/bench_table.py $(BUILD)/novaline_bench $(BUILD)/novaline --json $(BUILD)/bench.json -- $(BENCH_ARGS)

# The test suite and an autopilot soak built with AddressSanitizer and UndefinedBehaviorSanitizer
# (and the standard library's own bounds checks); any report fails.
SAN_BUILD ?= build-sanitize
SAN_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS
sanitize: deps
	@cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOVALINE_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS="$(SAN_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" > /dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 scripts/soak.sh $(SAN_BUILD)/novaline

# libFuzzer targets in fuzz/ (clang), each run for its share of FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/deps.sh fuzz
	@FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) scripts/fuzz.sh

# The difficulty curve: levels x ships x seeds with both pilot profiles (see docs/balance.md).
balance: build
	@scripts/deps.sh balance
	$(DEBIAN_PYTHON) scripts/balance.py --jobs $(JOBS) $(BALANCE_ARGS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) build-fuzz

# The browser build: page in build-web/dist, libraries cached in build-web/prefix.
web:
	@JOBS=$(JOBS) scripts/web-build.sh

# Serves the page; only this machine can reach it unless ADDR names another address.
ADDR ?= 127.0.0.1
PORT ?= 8000
web-serve: web
	python3 web/serve.py build-web/dist $(ADDR) $(PORT)

# Plays the page in headless Chromium as a phone, and compares the Node.js build's reports
# with the desktop binary's.
web-check: web build
	@web/check.sh $(BUILD)
