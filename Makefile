# The two commands of the README: `make play` and `make test`.
# Both set up what they need (Debian packages), configure once, build incrementally, then run.
BUILD ?= build
JOBS  ?= $(shell nproc)
GEN   := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")

.PHONY: all play test build deps configure bench clean format

all: build

deps:
	@bash scripts/setup.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -G "$(GEN)" -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	@KELVORA_EXTRA_PACKAGES="chromium" bash scripts/setup.sh
	bash scripts/check-format.sh
	bash scripts/test.sh $(BUILD)

play: build
	bash scripts/play.sh $(BUILD)

bench: build
	@KELVORA_EXTRA_PACKAGES="wrk nginx-light nftables iproute2" bash scripts/setup.sh
	bash scripts/bench.sh $(BUILD)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
