# make run: install what is missing, build, start the app.  make test: the same, then every test.
SHELL := /bin/bash
BUILD := build/host
PAGE := build/page
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
INSTALLED := $(BUILD)/installed-files.txt

PAGE_SOURCES := $(shell find ui model storage host/bridge -type f -not -name '*.test.ts' -not -name '*.test.tsx' 2>/dev/null) \
	vite.config.ts tsconfig.json package-lock.json

.PHONY: all deps page build run test test-unit test-host test-page test-e2e bench soak fuzz fuzz-long clean install uninstall package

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

# The soak session in the real app alone (about seven minutes; make bench runs it with the rest).
soak: build
	npx tsx bench/soak-bench.ts

# libFuzzer targets from their seed corpora: fuzz runs each for FUZZ_SECONDS (20), fuzz-long for 10 minutes.
fuzz: deps
	@scripts/run-fuzz.sh $(or $(FUZZ_SECONDS),20)

fuzz-long: deps
	@scripts/run-fuzz.sh $(or $(FUZZ_SECONDS),600)

# Installs under $(PREFIX) (DESTDIR honoured) and records every file it put there for uninstall;
# kept apart from CMake's own manifest, which leaves DESTDIR out and which packaging overwrites.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt | sort -u - $(wildcard $(INSTALLED)) -o $(INSTALLED)

uninstall:
	@if [ ! -s $(INSTALLED) ]; then echo "Nothing to uninstall: $(INSTALLED) records no make install."; exit 0; fi; \
	while IFS= read -r f; do \
	  if [ -e "$$f" ] || [ -L "$$f" ]; then rm -f -- "$$f" && echo "Removed $$f"; fi; \
	done < $(INSTALLED) && rm -f $(INSTALLED)

# The Debian package: build/host/tarnvale_<version>_<architecture>.deb.
package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf build
