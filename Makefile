# The README's commands. Each one installs what it is missing first.
JOBS ?= $(shell nproc)
CMAKE_TEST_FLAGS := -DMORVANE_WERROR=ON -DMORVANE_BUILD_TESTS=ON

.PHONY: run build test bench frames icons format clean

run: build
	./build/morvane

build:
	tools/install-deps.sh build
	cmake -S . -B build -DMORVANE_BUILD_TESTS=OFF
	cmake --build build -j $(JOBS)

# Every test twice: a warnings-as-errors build, then the same under
# AddressSanitizer and UndefinedBehaviorSanitizer.
test:
	tools/install-deps.sh build test
	cmake -S . -B build $(CMAKE_TEST_FLAGS)
	cmake --build build -j $(JOBS)
	ctest --test-dir build --output-on-failure -j $(JOBS)
	cmake -S . -B build-asan $(CMAKE_TEST_FLAGS) -DMORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

bench:
	bench/run.sh

frames:
	tools/frames/make-frames.sh

icons:
	tools/icons/make-icons.sh

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-asan build-bench build-frames
