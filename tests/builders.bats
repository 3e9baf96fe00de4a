#!/usr/bin/env bats
# Whoever builds it, wherever: other ways to name the compiler, musl in
# other places or in the compiler itself, other generators and spellings,
# a download without .git, a folder with a blank. Each configures a tree of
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

@test "a compiler whose own C library is musl is used as it is" {
	local musl=$W1_MUSL_LIBRARY_DIR wrapper=$BATS_TEST_TMPDIR/x86_64-alpine-linux-musl-g++ tree=$BATS_TEST_TMPDIR/tree
	# A driver that targets musl, as Alpine's does: its triplet says so,
	# its own headers and start files are musl's, and -static-pie takes
	# rcrt1.o and no dynamic loader.
	cat >"$BATS_TEST_TMPDIR/musl.specs" <<-EOF
		*cc1plus:
		-nostdinc -isystem $W1_MUSL_INCLUDE_DIR

		*link_libgcc:
		-L$musl %D

		*startfile:
		%{static-pie:$musl/rcrt1.o;static|no-pie:$musl/crt1.o;:$musl/Scrt1.o} $musl/crti.o %{static:crtbeginT.o%s;no-pie:crtbegin.o%s;:crtbeginS.o%s}

		*endfile:
		%{static|no-pie:crtend.o%s;:crtendS.o%s} $musl/crtn.o
	EOF
	cat >"$wrapper" <<-EOF
		#!/bin/sh
		case "\$*" in
		-dumpmachine) echo x86_64-alpine-linux-musl; exit ;;
		esac
		exec $(printf '%q ' "${cxx[@]}")-specs="$BATS_TEST_TMPDIR/musl.specs" "\$@"
	EOF
	chmod +x "$wrapper"
	CXX=$wrapper configure "$tree" -G Ninja
	said 'C library: musl, the compiler.s own, linked statically'
	# No flag of glibc's: musl's start-up cannot take packed relocations,
	# and it has no fortified calls. (grep counts nothing in a file that
	# is not there.)
	[[ $(grep -cE 'pack-relative-relocs|_FORTIFY_SOURCE' "$tree/build.ninja") == 0 ]]
	build "$tree"
	cmp "$W1_PROGRAM" "$tree/W1_101166"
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
	# Installed stripped where the path has a per cent sign, which
	# llvm-strip, clang's own, cannot write: the program has no symbols.
	cmake --install "$tree-as-is" --strip --prefix "$BATS_TEST_TMPDIR/100% ü" >/dev/null
	readelf -SW "$BATS_TEST_TMPDIR/100% ü/bin/W1_101166" >"$BATS_TEST_TMPDIR/sections"
	! grep -q '\.symtab' "$BATS_TEST_TMPDIR/sections" || { echo "installed with its symbols" >&2; return 1; }
}

@test "every spelling of Release, and a multi-configuration generator, get the same suites" {
	local tree=$BATS_TEST_TMPDIR/tree case arg suites
	# A plain tree's suites: the program that ships, checked whole.
	configure "$tree-plain" -DCMAKE_CXX_COMPILER="$compiler"
	suites=$(sed -n 's/^-- \(Tests: .*\)$/\1/p' "$log")
	[[ $suites == *" hardening, packages, "* ]] || { echo "a plain tree's $suites" >&2; return 1; }
	# Where some are left out (in a tree from the source archive, those
	# that need git), their reasons come last, after what several
	# configurations add.
	local registered=${suites%%; left out: *} left_out=
	[[ $suites != *"; left out: "* ]] || left_out="; left out: ${suites#*; left out: }"
	while IFS='|' read -r case arg; do
		configure "$tree-$case" -DCMAKE_CXX_COMPILER="$compiler" ${arg:+"$arg"}
		said_exactly "$suites" || { echo "in case: $case" >&2; return 1; }
	done <<-'EOF'
		lower|-DCMAKE_BUILD_TYPE=release
		upper|-DCMAKE_BUILD_TYPE=RELEASE
	EOF
	configure "$tree-multi" -DCMAKE_CXX_COMPILER="$compiler" -G "Ninja Multi-Config"
	said_exactly "$registered; several configurations: run them with ctest -C Release$left_out"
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

# Folders whose names rpmbuild would misread, each with the one line that
# configure says of it: a blank; a per cent sign, which ld also reads in a
# map's name; and rpm's macros that run a shell command or Lua, which must
# run nothing, at configure, build or pack, nor when the .rpm is asked for
# by hand. Each macro would touch $pwned.
rpm_unsafe_folders() {
	local pwned=$1
	printf '%s\t%s\n' \
		"x 100% ü" "a blank" \
		"ü%(touch $pwned)" "'%'" \
		"%{lua:io.open('$pwned','w')}ü" "'%'"
}

no_rpm() {
	[[ -z $(find "$1" -maxdepth 1 -name '*.rpm') ]] || { echo "an .rpm was made in $1" >&2; return 1; }
}

@test "in folders whose paths have a blank, a per cent sign, rpm's macros and non-ASCII letters, with no locale set, every package but the .rpm is made, and nothing the names hold runs" {
	local pwned=$BATS_TEST_TMPDIR/pwned name fault top tree out=$BATS_TEST_TMPDIR/cpack.out
	# The POSIX locale, as a login that sets none has it, or cron.
	unset LANG LC_ALL LC_CTYPE
	while IFS=$'\t' read -r name fault; do
		top=$BATS_TEST_TMPDIR/$name
		tree=$top/src/build/amd64
		copy_sources "$top/src"
		source="$top/src" configure "$tree" --preset amd64 -DCMAKE_CXX_COMPILER="$compiler" -DBUILD_TESTING=OFF
		said_exactly "Packages: no .rpm, since rpmbuild cannot work in a folder whose path has $fault: $tree"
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
		# Nor the .rpm, asked for by hand: it stops before rpmbuild runs.
		if (cd "$tree" && LC_ALL=C.UTF-8 "$W1_CPACK" -G RPM) >"$out" 2>&1; then
			cat "$out" >&2
			return 1
		fi
		no_rpm "$tree"
		[[ ! -e $pwned ]] || { echo "a macro in the folder's name ran: $name" >&2; return 1; }
	done < <(rpm_unsafe_folders "$pwned")
}

@test "in a build folder whose path is 1,800 characters long, deeper than gzip takes a name, it builds the same program" {
	local tree=$BATS_TEST_TMPDIR i
	for ((i = 0; i < 8; i++)); do
		tree+=/$(printf 'd%.0s' {1..220})
	done
	configure "$tree" -DCMAKE_CXX_COMPILER="$compiler" -DBUILD_TESTING=OFF
	build "$tree"
	cmp "$W1_PROGRAM" "$tree/W1_101166"
	gzip -dc <"$tree/W1_101166.1.gz" | grep -q '^\.TH W1_101166 1 '
}

@test "a SOURCE_DATE_EPOCH that is no number of seconds, empty among them, stops configure in one line" {
	local value
	for value in "" word 12x -1; do
		run env SOURCE_DATE_EPOCH="$value" cmake -S "$SRC" -B "$BATS_TEST_TMPDIR/tree" -DBUILD_TESTING=OFF
		[ "$status" -ne 0 ]
		[ "$(grep -c "^ *SOURCE_DATE_EPOCH is '$value', which is not a number of seconds since 1970-01-01: set it to one, or unset it to date the build by its commit$" <<<"$output")" -eq 1 ]
	done
}
