# make run: install what is missing, build, start the app.  make test: the same, then every test.
SHELL := /bin/bash
BUILD := build/host
PAGE := build/page
JOBS ?= $(shell nproc)

PAGE_SOURCES := $(shell find ui model storage host/bridge -type f -not -name '*.test.ts' -not -name '*.test.tsx' 2>/dev/null) \
	vite.config.ts tsconfig.json package-lock.json

.PHONY: all deps page build run test test-unit test-host test-page test-e2e bench clean

all: build

deps:
	@scripts/install-deps.sh

$(PAGE)/index.html: $(PAGE_SOURCES) | deps
	npm run --silent build

page: deps $(PAGE)/index.html

$(BUILD)/Makefile: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNVALE_WERROR=$(if $(CI),ON,OFF) >/dev/null

build: page $(BUILD)/Makefile
	cmake --build $(BUILD) -j$(JOBS)

run: build
	@scripts/run-app.sh

test: build
	@scripts/run-tests.sh

bench: build
	@scripts/run-bench.sh

clean:
	rm -rf build
