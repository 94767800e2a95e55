# Quick start: `make run` builds and starts Kelvane, `make test` builds and runs the tests.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# ON makes compiler warnings errors in our code (.ci/run sets it); off, they are only shown.
KELVANE_WERROR ?= OFF

.PHONY: run test test-clang test-sanitize test-tsan fuzz setup configure build package clean windows windows-test package-windows

setup:
	@scripts/ensure-packages.sh

# Configures once; again only when KELVANE_WERROR differs from the build folder's setting.
configure: setup
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ]; then \
		cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKELVANE_WERROR=$(KELVANE_WERROR); \
	elif ! grep -qx 'KELVANE_WERROR:BOOL=$(KELVANE_WERROR)' $(BUILD_DIR)/CMakeCache.txt; then \
		cmake $(BUILD_DIR) -DKELVANE_WERROR=$(KELVANE_WERROR); \
	fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The program alone and the libraries it links: the tests and benchmarks are
# built by make test.
run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target kelvane
	./$(BUILD_DIR)/kelvane

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The test suite once more, built by clang++ in Release: another compiler's
# warnings and optimiser.
CLANG_DIR ?= build-clang

test-clang: setup
	cmake -S . -B $(CLANG_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
		-DKELVANE_WERROR=$(KELVANE_WERROR) -DKELVANE_BUILD_BENCH=OFF
	cmake --build $(CLANG_DIR) -j $(JOBS)
	cd $(CLANG_DIR) && ctest --output-on-failure -j $(JOBS)

# The whole suite under AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer.
# Leaks inside system libraries are suppressed in scripts/lsan.supp, never our own.
SANITIZE_DIR ?= build-asan
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

test-sanitize: setup
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_SANITIZE=ON -DKELVANE_BUILD_BENCH=OFF \
		-DKELVANE_WERROR=$(KELVANE_WERROR)
	$(SANITIZE_ENV) cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

# The platform and window tests under ThreadSanitizer: the threads of a run,
# the downloads and the decoding. Qt itself is not built with it: what its
# own code reads and writes is not looked at (ignore_noninstrumented_modules),
# and reports inside Qt's thread pool are suppressed (scripts/tsan.supp).
# Any report with Kelvane's frames on both sides fails the test that made it.
TSAN_DIR ?= build-tsan
TSAN_ENV = TSAN_OPTIONS=suppressions=$(CURDIR)/scripts/tsan.supp:ignore_noninstrumented_modules=1:halt_on_error=1:second_deadlock_stack=1:history_size=4

test-tsan: setup
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_TSAN=ON -DKELVANE_BUILD_BENCH=OFF \
		-DKELVANE_WERROR=$(KELVANE_WERROR)
	cmake --build $(TSAN_DIR) -j $(JOBS) --target kelvane kelvane_platform_tests kelvane_ui_tests
	cd $(TSAN_DIR) && $(TSAN_ENV) ctest --output-on-failure -j $(JOBS) -E '_NOT_BUILT$$'

# libFuzzer targets (clang) run for FUZZ_SECONDS each over a copy of the seed
# corpus in the build folder; a crash or a failed check fails the target and
# leaves the input in $(FUZZ_DIR)/artifacts.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = fuzz_text_ops fuzz_engine

fuzz: setup
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_FUZZ=ON \
		-DKELVANE_BUILD_TESTS=OFF -DKELVANE_BUILD_BENCH=OFF -DKELVANE_WERROR=$(KELVANE_WERROR)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZ_TARGETS)
	@mkdir -p $(FUZZ_DIR)/artifacts
	@set -e; for target in $(FUZZ_TARGETS); do \
		corpus=$(FUZZ_DIR)/corpus/$$target; mkdir -p $$corpus; cp fuzz/corpus/$$target/* $$corpus/; \
		dict=""; if [ -f fuzz/$$target.dict ]; then dict=-dict=fuzz/$$target.dict; fi; \
		echo "== $$target: $(FUZZ_SECONDS) s"; \
		$(SANITIZE_ENV) $(FUZZ_DIR)/fuzz/$$target $$dict -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
			-artifact_prefix=$(FUZZ_DIR)/artifacts/$$target- $$corpus 2>$(FUZZ_DIR)/$$target.log \
			|| { tail -n 60 $(FUZZ_DIR)/$$target.log; exit 1; }; \
		grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' $(FUZZ_DIR)/$$target.log; \
	done

# The Debian package is built the way Debian builds its packages: in its own
# folder, with no CMake build type, and with the compiler and linker flags of
# dpkg-buildflags with every hardening feature on (fortified functions, stack
# protector, format-security errors, PIE, full RELRO).
PACKAGE_DIR ?= build-deb
PACKAGE_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get

package: setup
	cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=None \
		-DCMAKE_CXX_FLAGS="$$($(PACKAGE_FLAGS) CPPFLAGS) $$($(PACKAGE_FLAGS) CXXFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$($(PACKAGE_FLAGS) LDFLAGS)" \
		-DKELVANE_WERROR=$(KELVANE_WERROR) -DKELVANE_BUILD_TESTS=OFF -DKELVANE_BUILD_BENCH=OFF
	cmake --build $(PACKAGE_DIR) -j $(JOBS)
	cd $(PACKAGE_DIR) && cpack -G DEB

# Windows: cross-built with the MinGW-w64 prefix of packaging/windows/cross-prefix.sh
# (WINTC=<prefix.tar.gz or folder>, else ../shared/wintc/prefix.tar.gz, else one
# built once by packaging/windows/toolchain.sh into $(WIN_DIR)/toolchain) into
# $(WIN_DIR); $(WIN_DIR)/dist holds kelvane.exe with every DLL it needs.
WIN_DIR ?= build-win
WINTC ?=
WIN_PREFIX = $(CURDIR)/$(WIN_DIR)/prefix

windows:
	@scripts/ensure-packages.sh packaging/windows/packages.txt
	@packaging/windows/cross-prefix.sh $(WIN_DIR) $(WINTC)
	@if [ ! -f $(WIN_DIR)/CMakeCache.txt ]; then \
		cmake -S . -B $(WIN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
			-DCMAKE_TOOLCHAIN_FILE=$(WIN_PREFIX)/lib/cmake/Qt6/qt.toolchain.cmake \
			-DKELVANE_BUILD_TESTS=ON -DKELVANE_BUILD_BENCH=OFF; \
	elif ! grep -qx 'KELVANE_BUILD_TESTS:BOOL=ON' $(WIN_DIR)/CMakeCache.txt; then \
		cmake $(WIN_DIR) -DKELVANE_BUILD_TESTS=ON; \
	fi
	cmake --build $(WIN_DIR) -j $(JOBS)

# The text, engine and server-less platform tests cross-compiled, run under wine.
windows-test: windows
	cmake --build $(WIN_DIR) -j $(JOBS) --target kelvane_windows_tests
	packaging/windows/check-windows.sh --tests $(WIN_DIR)

# $(WIN_DIR)/kelvane-<version>-win64-setup.exe and kelvane-<version>-win64.zip
package-windows: windows
	cd $(WIN_DIR) && cpack

clean:
	rm -rf $(BUILD_DIR)
