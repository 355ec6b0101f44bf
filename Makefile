# The README's commands. Each one installs what it is missing first.
JOBS ?= $(shell nproc)
CMAKE_TEST_FLAGS := -DMORVANE_WERROR=ON -DMORVANE_BUILD_TESTS=ON

# Seconds that make fuzz and make soak run for.
DURATION ?= 600
# How many times make stress runs each test.
REPEATS ?= 3

# The time that every file inside the packages carries, so that two builds of one commit are the
# same bytes: SOURCE_DATE_EPOCH when given, else the last commit's time, or in a source tree
# without git noon UTC on the release day that packaging/CMakeLists.txt names.
ifndef SOURCE_DATE_EPOCH
  ifneq ($(wildcard .git),)
    SOURCE_DATE_EPOCH := $(shell git log -1 --format=%ct)
  else
    SOURCE_DATE_EPOCH := $(shell date -u +%s -d \
      "$$(sed -n 's/^set(MORVANE_RELEASE_DATE \(.*\))$$/\1/p' packaging/CMakeLists.txt) 12:00")
  endif
endif
export SOURCE_DATE_EPOCH

.PHONY: run build check test windows arm web run-web package check-reproducible bench bench-windows \
  bench-web bench-arm frames icons fuzz soak stress format clean

run: build
	./build/morvane

build:
	tools/install-deps.sh build
	cmake -S . -B build -DMORVANE_BUILD_TESTS=OFF
	cmake --build build -j $(JOBS)

# The fast loop while changing the code: only the tests labelled fast (the unit tests, the scripted
# window's, the frame set's and the documents' words for the controls, which read the manual
# page), with only what they need built; seconds, where make test takes more than twenty minutes.
FAST_TESTS := morvane_unit_tests input_space_tests frame_set_tests manual_page
check:
	tools/install-deps.sh build test
	cmake -S . -B build $(CMAKE_TEST_FLAGS)
	cmake --build build -j $(JOBS) --target $(FAST_TESTS)
	ctest --test-dir build --output-on-failure -j $(JOBS) -L fast

# Every test twice: a warnings-as-errors build, then the same under
# AddressSanitizer and UndefinedBehaviorSanitizer. The Windows programs and the
# web page are checked in the first run only: the sanitizers build the Linux
# test drivers, not those, which a second run would check unchanged; so are the
# ARM programs, whose own builds run their unit tests under the emulator.
test:
	tools/install-deps.sh build test frames icons package windows windows-test web arm
	$(MAKE) windows WINDOWS_CMAKE_FLAGS=-DMORVANE_WERROR=ON
	$(MAKE) web WEB_CMAKE_FLAGS=-DMORVANE_WERROR=ON
	$(MAKE) arm ARM_CMAKE_FLAGS="$(CMAKE_TEST_FLAGS)"
	cmake -S . -B build $(CMAKE_TEST_FLAGS) -DMORVANE_WINDOWS_BUILD_DIR=$(CURDIR)/build-windows \
	  -DMORVANE_WEB_BUILD_DIR=$(CURDIR)/build-web -DMORVANE_CROSS_BUILD_DIR=$(CURDIR)/build-arm
	cmake --build build -j $(JOBS)
	ctest --test-dir build --output-on-failure -j $(JOBS)
	cmake -S . -B build-asan $(CMAKE_TEST_FLAGS) -DMORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
	  -DMORVANE_WINDOWS_BUILD_DIR= -DMORVANE_WEB_BUILD_DIR= -DMORVANE_CROSS_BUILD_DIR=
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# build-package/morvane_<version>_amd64.deb, and the same for each of CROSS_ARCHS
# (morvane_<version>_arm64.deb, morvane_<version>_armhf.deb, cross-built in build-package/<arch>/),
# built with all of Debian's hardening flags for its architecture;
# build-package/morvane-<version>-windows-x86.zip and .msi (the installer, with its winget manifests
# in build-package/winget/) when `make windows` has built the Windows program;
# and build-package/morvane-<version>-web.zip when `make web` has built the web page; and
# build-package/SHA256SUMS, their checksums. CPack dates every file in the .deb SOURCE_DATE_EPOCH,
# as the zip scripts do theirs; it gives the package's folders and its ar members the modes they
# have on disk, hence umask 022.
DEB_FLAGS = DEB_HOST_ARCH=$(1) DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
# The CMake flags of the package's build for Debian architecture $(1).
DEB_CMAKE_FLAGS = -DMORVANE_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CXXFLAGS) $$($(DEB_FLAGS) CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)"
package:
	tools/install-deps.sh build package arm
	rm -f build-package/*.deb build-package/*.zip build-package/*.msi build-package/SHA256SUMS
	cmake -S . -B build-package $(call DEB_CMAKE_FLAGS,$(NATIVE_ARCH))
	umask 022 && cmake --build build-package -j $(JOBS) --target package windows_zip windows_installer web_zip
	for arch in $(CROSS_ARCHS); do \
	  cmake -S . -B build-package/$$arch -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/debian-$$arch.cmake \
	    $(call DEB_CMAKE_FLAGS,$$arch) && \
	  (umask 022 && cmake --build build-package/$$arch -j $(JOBS) --target package) && \
	  cp build-package/$$arch/morvane_*_$$arch.deb build-package/ || exit 1; \
	done
	cd build-package && find . -maxdepth 1 \( -name '*.deb' -o -name '*.zip' -o -name '*.msi' \) -printf '%f\n' | \
	  LC_ALL=C sort | xargs sha256sum >SHA256SUMS

# Builds the Windows programs, the web page and the packages twice, each time in a fresh clone of
# this commit in another folder, and compares what they made byte for byte.
check-reproducible:
	JOBS=$(JOBS) tools/reproducible/check-reproducible.sh

# The Windows programs from the same source: build-windows/i686/morvane.exe
# (32 bits, the one to ship) and build-windows/x86_64/morvane.exe (64 bits).
# make test runs both under Wine.
windows:
	tools/install-deps.sh windows
	for arch in i686 x86_64; do \
	  cmake -S . -B build-windows/$$arch -DCMAKE_BUILD_TYPE=Release $(WINDOWS_CMAKE_FLAGS) \
	    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-$$arch.cmake && \
	  cmake --build build-windows/$$arch -j $(JOBS) || exit 1; \
	done

# The ARM programs from the same source, cross-built with Debian's compilers for each of its
# architectures in CROSS_ARCHS: build-arm/arm64/morvane (64 bits) and build-arm/armhf/morvane
# (32 bits, ARMv7). make test builds them with their unit tests and runs those, the window tests
# and the packages under qemu's user-mode emulator.
NATIVE_ARCH := $(shell dpkg --print-architecture)
CROSS_ARCHS := arm64 armhf
arm:
	tools/install-deps.sh arm
	for arch in $(CROSS_ARCHS); do \
	  cmake -S . -B build-arm/$$arch -DCMAKE_BUILD_TYPE=Release $(ARM_CMAKE_FLAGS) \
	    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/debian-$$arch.cmake && \
	  cmake --build build-arm/$$arch -j $(JOBS) || exit 1; \
	done

# The web page in build-web/: index.html and the files it names, for any static
# host. Emscripten's compiler and terser run on node and need Debian's modules.
WEB_ENV := NODE_PATH=/usr/share/nodejs
WEB_PORT ?= 8000
web:
	tools/install-deps.sh web
	$(WEB_ENV) cmake -S . -B build-emscripten -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/emscripten.cmake \
	  -DMORVANE_WEB_PAGE_DIR=$(CURDIR)/build-web $(WEB_CMAKE_FLAGS)
	$(WEB_ENV) cmake --build build-emscripten -j $(JOBS)

# Serves the page on this machine only, compressed as a real host serves it; a browser can load
# WebAssembly from a server, not a file.
run-web: web
	@echo "Morvane in the browser: http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops the server)"
	python3 tools/web/static_host.py build-web $(WEB_PORT)

bench:
	bench/run.sh

bench-windows: windows
	bench/windows/run.sh

bench-web: web
	bench/web/run.sh

bench-arm:
	bench/emulated/run.sh

frames:
	tools/frames/make-frames.sh

icons:
	tools/icons/make-icons.sh

# The tests that read a screen or drive a browser, REPEATS times each, beside a build that keeps
# every core busy; after make test, whose build it tests.
stress:
	tools/stress/run-stress.sh $(REPEATS)

fuzz:
	tests/fuzz/run-fuzzer.sh $(DURATION)

soak:
	tools/soak/run-soak.sh $(DURATION)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-asan build-bench build-frames build-package build-windows build-fuzz build-soak \
	  build-emscripten build-web build-arm build-bench-arm
