# The README's commands: `make run` and `make test` (plus `make bench`, `make fuzz`, `make format`).
# Each installs the Debian packages it needs first, so they work on a fresh Debian 12 machine.

PACKAGES := build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev \
            qt6-svg-dev qt6-qpa-plugins libqt6sql6-sqlite fonts-dejavu-core qt6-l10n-tools qt6-tools-dev qt6-translations-l10n \
            libgsf-bin libgsf-1-dev python3 python3-olefile libxml2-dev libsqlite3-dev rapidjson-dev libxcb1-dev \
            clang-14 libclang-rt-14-dev libfuzzer-14-dev clang-format-14 \
            xvfb xauth xclip xdotool desktop-file-utils appstream shared-mime-info dpkg-dev file firefox-esr
JOBS    ?= $(shell nproc)
BUILD   ?= build
ASAN    ?= build-asan
SUDO    := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
CTEST   := QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

.PHONY: all deps build run test test-plain test-sanitize bench fuzz format clean translations-check

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN)/build.ninja:
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLINQUARY_SANITIZE=ON

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/app/linquary

test-plain: build
	cd $(BUILD) && $(CTEST)

test-sanitize: deps $(ASAN)/build.ninja
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp $(CTEST)

test: test-plain test-sanitize

bench: build
	$(MAKE) -C bench BUILD=$(CURDIR)/$(BUILD)

fuzz: deps
	$(MAKE) -C fuzz

# No window text without its German, no German left for a text the window no longer shows.
translations-check: deps
	translations/check-translations.sh /usr/lib/qt6/bin/lupdate $(CURDIR)

format:
	clang-format-14 -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN)
