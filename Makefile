# The two commands: `make play` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: play test build deps bench clean

deps:
	@scripts/deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	$(BUILD)/novaline $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/novaline_bench

clean:
	rm -rf $(BUILD)
