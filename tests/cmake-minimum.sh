# shellcheck shell=sh
# The CMake that CMakeLists.txt asks for, for tests/install-deps and
# tests/run-suites, which source this with $top set to the source tree:
# an older CMake cannot run the workflow presets, and would not say that
# its age is why.

# cmake_needed: the version that cmake_minimum_required() names.
cmake_needed() {
	sed -n 's/^cmake_minimum_required(VERSION \([0-9.]*\)).*/\1/p' "${top:?}/CMakeLists.txt"
}

# cmake_on_path: the version of the cmake on the PATH; nothing where there
# is none.
cmake_on_path() {
	cmake --version 2>/dev/null | sed -n 's/^cmake version \([0-9.]*\).*/\1/p'
}

# cmake_will_do VERSION: VERSION is the one CMakeLists.txt needs, or newer.
cmake_will_do() {
	[ -n "$1" ] && printf '%s\n' "$(cmake_needed)" "$1" | sort -V -C
}
