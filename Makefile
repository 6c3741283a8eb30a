# The front door: every target installs what is missing, configures and builds before it runs.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
SOURCES = $(shell git ls-files -co --exclude-standard -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 2>/dev/null)

.PHONY: deps configure build test run bench fuzz renders format format-check clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build format-check
	@ctest --test-dir $(BUILD_DIR) -j $(JOBS) --output-on-failure

run: build
	@if [ -x $(BUILD_DIR)/bin/qntarnivale ]; then \
		exec $(BUILD_DIR)/bin/qntarnivale $(ARGS); \
	else \
		echo "The program entry is not built yet: only the libraries and tests exist."; \
	fi

bench: build
	@scripts/run-bench $(BUILD_DIR)

fuzz: deps
	@scripts/run-fuzz

# Pictures of every page in $(BUILD_DIR)/renders, drawn by the program's own render and screenshot modes.
renders: build
	@scripts/save-renders $(BUILD_DIR)

format:
	@clang-format -i $(SOURCES)

format-check:
	@clang-format --dry-run --Werror $(SOURCES)

clean:
	rm -rf $(BUILD_DIR)
