#!/usr/bin/env bats
# Whoever builds it, wherever: other ways to name the compiler, musl in
# other places, other generators and spellings, a download without .git, a
# folder with a blank and a letter beyond ASCII. Each configures a tree of
# its own from a copy of the sources and compares what it gets with the
# hardened tree's program, built by g++ against Debian's musl.
#
# W1_SOURCE_DIR        the source tree
# W1_PROGRAM           the release tree's program
# W1_CXX               the compiler that built it, one word a line
# W1_MUSL_INCLUDE_DIR  the musl it was linked with: its headers
# W1_MUSL_LIBRARY_DIR  and its start files and libc.a

load helpers

setup_file() {
	: "${W1_SOURCE_DIR:?}" "${W1_PROGRAM:?}" "${W1_CXX:?}" "${W1_MUSL_INCLUDE_DIR:?}" "${W1_MUSL_LIBRARY_DIR:?}"
	export SRC=$BATS_FILE_TMPDIR/src
	copy_sources "$SRC"
}

# The compiler's words, and the same as CMake's list, for
# -DCMAKE_CXX_COMPILER. W1_ONLY, where set, is a pattern: the cases whose
# names it does not match are skipped, so that a case can run another of
# a tree's own suite through ctest.
setup() {
	if [[ -n ${W1_ONLY:-} && ! $BATS_TEST_DESCRIPTION =~ $W1_ONLY ]]; then
		skip "only $W1_ONLY"
	fi
	mapfile -t cxx <<<"$W1_CXX"
	compiler=$(IFS=';' && echo "${cxx[*]}")
}

# configure BUILD [ARG ...]: configures BUILD from $SRC; its output in $log.
configure() {
	local build=$1
	shift
	log=$BATS_TEST_TMPDIR/configure.log
	cmake -S "${source:-$SRC}" -B "$build" "$@" >"$log" 2>&1 || { cat "$log" >&2; return 1; }
}

build() {
	cmake --build "$1" >/dev/null
}

# Fails unless the last configure printed a line that matches $1 whole.
said() {
	grep -Eqx -- "-- $1" "$log" || { echo "configure did not say: $1" >&2; cat "$log" >&2; return 1; }
}

# As said, but $1 is the line itself, not a pattern: a reason may hold any
# character.
said_exactly() {
	grep -Fqx -- "-- $1" "$log" || { echo "configure did not say: $1" >&2; cat "$log" >&2; return 1; }
}

no_warning() {
	! grep -q 'CMake Warning' "$log" || { cat "$log" >&2; return 1; }
}

# run_registered TREE SUITE PATTERN: ctest runs the suite SUITE of the
# build tree TREE, with the environment it registered, the cases whose
# names PATTERN matches alone; its output in $log.
run_registered() {
	log=$BATS_TEST_TMPDIR/$2.log
	# Nothing of this suite's environment reaches it but what it was given.
	(
		unset "${!W1_@}"
		W1_ONLY=$3 ctest --test-dir "$1" -R "^$2\$" -V
	) >"$log" 2>&1 || { cat "$log" >&2; return 1; }
}

needs_git_checkout() {
	[[ -e $W1_SOURCE_DIR/.git ]] || skip "the sources are not a git checkout"
}

@test "a compiler named with a launcher word, or given a launcher, finds musl and builds the same program" {
	local tree=$BATS_TEST_TMPDIR/tree
	CXX="env ${cxx[*]}" configure "$tree-word"
	said 'C library: musl, linked statically \(/usr/lib/[a-z0-9_]+-linux-musl[a-z]*\)'
	build "$tree-word"
	cmp "$W1_PROGRAM" "$tree-word/W1_101166"
	# The tree's own suites get the compiler with its words: a case of its
	# builders suite that configures with it (the whole suite would run
	# this case again).
	run_registered "$tree-word" builders '^musl installed elsewhere'
	# TAP's line for the case, run and not skipped.
	grep -Eq '^[0-9]+: ok [0-9]+ musl installed elsewhere[^#]*$' "$log" || { cat "$log" >&2; return 1; }

	configure "$tree-launcher" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_COMPILER_LAUNCHER=env
	said 'C library: musl, linked statically \(.*\)'
	build "$tree-launcher"
	cmp "$W1_PROGRAM" "$tree-launcher/W1_101166"
}

@test "musl installed elsewhere is taken from where it is named" {
	local musl="$BATS_TEST_TMPDIR/musl elsewhere ü" tree=$BATS_TEST_TMPDIR/tree
	mkdir -p "$musl"
	cp -R "$W1_MUSL_INCLUDE_DIR" "$musl/include"
	cp -R "$W1_MUSL_LIBRARY_DIR" "$musl/lib"
	configure "$tree" -DCMAKE_CXX_COMPILER="$compiler" \
		-DW1_101166_MUSL_INCLUDE_DIR="$musl/include" -DW1_101166_MUSL_LIBRARY_DIR="$musl/lib"
	said "C library: musl, linked statically \\($musl/lib\\)"
	build "$tree"
	cmp "$W1_PROGRAM" "$tree/W1_101166"
}

@test "where musl is missing: glibc, and configure names the folders it looked in" {
	local empty=$BATS_TEST_TMPDIR/empty tree=$BATS_TEST_TMPDIR/tree
	mkdir "$empty"
	configure "$tree" -DCMAKE_CXX_COMPILER="$compiler" \
		-DW1_101166_MUSL_INCLUDE_DIR="$empty" -DW1_101166_MUSL_LIBRARY_DIR="$empty"
	said "C library: glibc; musl, .* was not found in $empty and $empty \\(install Debian's musl-dev\\)"
	# Asked for by name, it stops configure, naming them too.
	if configure "$tree-asked" -DCMAKE_CXX_COMPILER="$compiler" -DW1_101166_LIBC=musl \
		-DW1_101166_MUSL_INCLUDE_DIR="$empty" -DW1_101166_MUSL_LIBRARY_DIR="$empty" 2>/dev/null; then
		echo "configure went on without musl" >&2
		return 1
	fi
	# CMake wraps an error's lines at blanks.
	tr -s '\n ' '  ' <"$log" | grep -q "was not found in $empty and $empty"
}

@test "musl installed after a configure is taken by the next, which says so, where no C library was chosen" {
	local musl=$BATS_TEST_TMPDIR/musl tree=$BATS_TEST_TMPDIR/tree
	# Where this builder keeps musl, before it is installed there.
	configure "$tree" -DCMAKE_CXX_COMPILER="$compiler" \
		-DW1_101166_MUSL_INCLUDE_DIR="$musl/include" -DW1_101166_MUSL_LIBRARY_DIR="$musl/lib"
	said "C library: glibc; musl, .* was not found in $musl/include and $musl/lib \\(install Debian's musl-dev\\)"
	build "$tree"
	mkdir "$musl"
	cp -R "$W1_MUSL_INCLUDE_DIR" "$musl/include"
	cp -R "$W1_MUSL_LIBRARY_DIR" "$musl/lib"
	configure "$tree"
	said "C library: musl, linked statically \\($musl/lib\\)"
	build "$tree"
	cmp "$W1_PROGRAM" "$tree/W1_101166"

	# Chosen, glibc is kept.
	configure "$tree-chosen" -DCMAKE_CXX_COMPILER="$compiler" -DW1_101166_LIBC=glibc
	configure "$tree-chosen"
	said 'C library: glibc'
}

@test "clang++ finds musl through Debian's multiarch name, where it refuses -print-multiarch too" {
	command -v clang++ >/dev/null || skip "clang++ is not installed"
	local refusing=$BATS_TEST_TMPDIR/refusing/clang++ tree=$BATS_TEST_TMPDIR/tree out=$BATS_TEST_TMPDIR/out case cxx
	# clang 19 no longer takes -print-multiarch, and its own triplet
	# (x86_64-pc-linux-gnu) is not Debian's name.
	mkdir "${refusing%/*}"
	cat >"$refusing" <<-EOF
		#!/bin/sh
		for arg; do
			if [ "\$arg" = -print-multiarch ]; then
				echo "clang++: error: unsupported option '-print-multiarch'" >&2
				exit 1
			fi
		done
		exec $(command -v clang++) "\$@"
	EOF
	chmod +x "$refusing"
	while IFS='|' read -r case cxx; do
		CXX=$cxx configure "$tree-$case"
		said 'C library: musl, linked statically \(/usr/lib/[a-z0-9_]+-linux-musl[a-z]*\)' || { echo "in case: $case" >&2; return 1; }
		build "$tree-$case"
		"$tree-$case/W1_101166" >"$out"
		cmp "$PROFILE" "$out"
		readelf -lW "$tree-$case/W1_101166" >"$BATS_TEST_TMPDIR/headers"
		grep -q 'Elf file type is DYN' "$BATS_TEST_TMPDIR/headers"
		if grep INTERP "$BATS_TEST_TMPDIR/headers"; then
			return 1
		fi
	done <<-EOF
		as-is|clang++
		refusing|$refusing
	EOF
	# Installed stripped, by clang's own strip: the program has no symbols.
	cmake --install "$tree-as-is" --strip --prefix "$BATS_TEST_TMPDIR/inst ü" >/dev/null
	readelf -SW "$BATS_TEST_TMPDIR/inst ü/bin/W1_101166" >"$BATS_TEST_TMPDIR/sections"
	! grep -q '\.symtab' "$BATS_TEST_TMPDIR/sections" || { echo "installed with its symbols" >&2; return 1; }
}

@test "every spelling of Release gets the same suites; a generator of several configurations, or another build type, makes no packages, and says why" {
	local tree=$BATS_TEST_TMPDIR/tree case arg suites
	# A plain tree's suites: the program that ships, checked whole.
	configure "$tree-plain" -DCMAKE_CXX_COMPILER="$compiler"
	suites=$(sed -n 's/^-- \(Tests: .*\)$/\1/p' "$log")
	[[ $suites == *" hardening, packages, "* ]] || { echo "a plain tree's $suites" >&2; return 1; }
	while IFS='|' read -r case arg; do
		configure "$tree-$case" -DCMAKE_CXX_COMPILER="$compiler" ${arg:+"$arg"}
		said_exactly "$suites" || { echo "in case: $case" >&2; return 1; }
	done <<-'EOF'
		lower|-DCMAKE_BUILD_TYPE=release
		upper|-DCMAKE_BUILD_TYPE=RELEASE
	EOF
	# Trees that make no packages, each with the one line that says why,
	# and without the suites of the program that ships; their arguments
	# are split at ';'.
	local why args
	while IFS='|' read -r case arg why; do
		IFS=';' read -ra args <<<"$arg"
		configure "$tree-$case" -DCMAKE_CXX_COMPILER="$compiler" "${args[@]}"
		said_exactly "Packages: none: $why" || { echo "in case: $case" >&2; return 1; }
		suites=$(sed -n 's/^-- \(Tests: .*\)$/\1/p' "$log")
		[[ $suites != *" hardening, packages, "* ]] || { echo "in case $case: $suites" >&2; return 1; }
	done <<-'EOF'
		multi|-GNinja Multi-Config|not a Release build of one configuration, the hardened one the packages carry
		multi-release|-GNinja Multi-Config;-DCMAKE_BUILD_TYPE=Release|not a Release build of one configuration, the hardened one the packages carry
		debug|-DCMAKE_BUILD_TYPE=Debug|not a Release build of one configuration, the hardened one the packages carry
	EOF
}

@test "where nothing is installed to run the suites with, configure says there are none, and why" {
	local tree=$BATS_TEST_TMPDIR/tree
	# As on a system with the compiler and CMake alone: the tools are not
	# found where they are named by nothing, and Python where there is none.
	configure "$tree" -DCMAKE_CXX_COMPILER="$compiler" -DBATS_EXECUTABLE= \
		-DCLANG_TIDY_EXECUTABLE= -DCPPCHECK_EXECUTABLE= -DSHELLCHECK_EXECUTABLE= \
		-DPython3_EXECUTABLE="$tree/no-python3"
	said 'Tests: none; left out: profile \(bats was not found, and tests/install-deps installs it\); .*; lint\.shellcheck \(shellcheck was not found\); lint\.facts \(Python 3 was not found\)'
}

@test "a download without .git is dated by its commit, inside another repository too" {
	needs_git_checkout
	local download=$BATS_TEST_TMPDIR/outer/download tree=$BATS_TEST_TMPDIR/tree date
	date=$(date -u -d "@$(git -C "$W1_SOURCE_DIR" log -1 --format=%ct)" +%F)
	mkdir -p "$download"
	git -C "$W1_SOURCE_DIR" archive HEAD | tar -C "$download" -xf -
	source=$download configure "$tree"
	said "Build date: $date, from the commit time that git archive recorded"
	no_warning

	# Another repository around it has a commit of its own, which is not
	# this tree's.
	git init -q "$BATS_TEST_TMPDIR/outer"
	GIT_COMMITTER_DATE=2001-01-01T00:00:00Z git -C "$BATS_TEST_TMPDIR/outer" -c user.name=n -c user.email=n@n.invalid \
		commit -q --allow-empty -m outer
	source=$download configure "$tree-inside"
	said "Build date: $date, from the commit time that git archive recorded"
	no_warning
}

@test "a new commit dates the next build without a configure by hand" {
	needs_git_checkout
	local tree=$BATS_TEST_TMPDIR/tree
	configure "$tree" -DCMAKE_CXX_COMPILER="$compiler"
	build "$tree"
	GIT_COMMITTER_DATE=2037-01-02T00:00:00Z git -C "$SRC" -c user.name=n -c user.email=n@n.invalid \
		commit -q --allow-empty -m later
	build "$tree"
	zcat "$tree/W1_101166.1.gz" | grep -q '^\.TH W1_101166 1 2037-01-02 '
}

no_rpm() {
	[[ -z $(find "$1" -maxdepth 1 -name '*.rpm') ]] || { echo "an .rpm was made in $1" >&2; return 1; }
}

@test "in a folder whose path has a blank and a letter beyond ASCII, with no locale set, the same program and every package but the .rpm are made" {
	local top=$BATS_TEST_TMPDIR/"x ü" tree out=$BATS_TEST_TMPDIR/cpack.out
	# The POSIX locale, as a login that sets none has it, or cron.
	unset LANG LC_ALL LC_CTYPE
	tree=$top/src/build/amd64
	copy_sources "$top/src"
	source="$top/src" configure "$tree" --preset amd64 -DCMAKE_CXX_COMPILER="$compiler" -DBUILD_TESTING=OFF
	said_exactly "Packages: no .rpm, since rpmbuild cannot work in a folder whose path has a blank: $tree"
	build "$tree"
	cmp "$W1_PROGRAM" "$tree/W1_101166"
	(cd "$top/src" && "$W1_CPACK" --preset amd64 >/dev/null)
	ls "$tree"/*.deb "$tree"/*.tar.gz >/dev/null
	no_rpm "$tree"
	# cpack on its own cannot make the .deb there, and says what to set.
	if (cd "$tree" && "$W1_CPACK" -G DEB) >"$out" 2>&1; then
		cat "$out" >&2
		return 1
	fi
	grep -q 'LC_ALL=C\.UTF-8' "$out" || { cat "$out" >&2; return 1; }
	# Nor the .rpm, asked for by hand: cpack itself refuses the blank.
	if (cd "$tree" && LC_ALL=C.UTF-8 "$W1_CPACK" -G RPM) >"$out" 2>&1; then
		cat "$out" >&2
		return 1
	fi
	no_rpm "$tree"
}

@test "a SOURCE_DATE_EPOCH that is no number of seconds, empty among them, stops configure in one line" {
	local value
	for value in "" word 12x -1; do
		run env SOURCE_DATE_EPOCH="$value" cmake -S "$SRC" -B "$BATS_TEST_TMPDIR/tree" -DBUILD_TESTING=OFF
		[ "$status" -ne 0 ]
		[ "$(grep -c "^ *SOURCE_DATE_EPOCH is '$value', which is not a number of seconds since 1970-01-01: set it to one, or unset it to date the build by its commit$" <<<"$output")" -eq 1 ]
	done
}
