#!/usr/bin/env bats
# tools/debian-chroot's command line, which it checks before it makes or
# fetches anything: against a mirror in a folder (file:), or one that
# refuses every connection, and a stand-in debootstrap that records being
# run. No case gets as far as a chroot, so none needs root or a network.
# And tests/run-suites, which runs it for each release beside the
# workflows, and what it makes of each one's status.

load helpers

setup() {
	stubs=$BATS_TEST_TMPDIR/stubs
	ran=$stubs/debootstrap-ran
	mkdir "$stubs"
	stub debootstrap <<-'EOF'
		echo "debootstrap $*" >>"$(dirname "$0")/debootstrap-ran"
		exit 1
	EOF
	# A mirror with two releases: trixie, and stable, which every Debian
	# mirror has.
	mirror=$BATS_TEST_TMPDIR/mirror
	mkdir -p "$mirror/dists/trixie" "$mirror/dists/stable"
	touch "$mirror/dists/trixie/Release" "$mirror/dists/stable/Release"
	# apt retries a refused connection three times, seconds apart.
	echo 'Acquire::Retries "0";' >"$BATS_TEST_TMPDIR/apt.conf"
	export PATH="$stubs:$PATH" APT_CONFIG=$BATS_TEST_TMPDIR/apt.conf
	unset W1_101166_CHROOT_NAMESPACE
}

# Runs debian-chroot with ARG...: its status in $status, what it wrote in
# $out and $err.
debian_chroot() {
	status=0
	"$BATS_TEST_DIRNAME/../tools/debian-chroot" "$@" >"$BATS_TEST_TMPDIR/out" 2>"$BATS_TEST_TMPDIR/err" </dev/null || status=$?
	out=$(cat "$BATS_TEST_TMPDIR/out")
	err=$(cat "$BATS_TEST_TMPDIR/err")
	echo "$err" >&2
}

usage="usage: tools/debian-chroot [--as root|user]... [--mirror URL] RELEASE [WORKFLOW...]"

@test "--help and -h print the usage on standard output, and succeed" {
	local option
	for option in --help -h; do
		debian_chroot "$option"
		[ "$status" -eq 0 ]
		[ "$out" = "$usage" ]
		[ -z "$err" ]
	done
}

@test "a wrong command line gets the usage on standard error, and status 2" {
	local line
	while read -r line; do
		echo "-- $line" >&2
		# shellcheck disable=SC2086 # one word an argument
		debian_chroot $line
		[ "$status" -eq 2 ]
		[ -z "$out" ]
		[ "$err" = "$usage" ]
	done <<-'EOF'

		--as
		--as nobody trixie
		--mirror
		--verbose trixie
	EOF
	[ ! -e "$ran" ]
}

@test "an unknown workflow or release is refused in one line, with status 2, before debootstrap" {
	local arguments line
	while IFS='|' read -r arguments line; do
		echo "-- $arguments" >&2
		# shellcheck disable=SC2086 # one word an argument
		debian_chroot --mirror "file://$mirror" $arguments
		[ "$status" -eq 2 ]
		[ -z "$out" ]
		[ "$err" = "debian-chroot: $line" ]
	done <<-EOF
		trixie dev relase|CMakePresets.json has no workflow relase
		trixie dev common|CMakePresets.json has no workflow common
		trixe dev|file://$mirror has no release trixe
		trixe relase|CMakePresets.json has no workflow relase
		../mirror/dists/trixie|no release can be named ../mirror/dists/trixie
	EOF
	[ ! -e "$ran" ]
}

@test "a mirror that cannot be reached is a machine that cannot run it: status 77" {
	local url
	for url in http://127.0.0.1:1/debian "file://$BATS_TEST_TMPDIR/nowhere"; do
		echo "-- $url" >&2
		debian_chroot --mirror "$url" trixie dev
		[ "$status" -eq 77 ]
		[ -z "$out" ]
		[ "$err" = "debian-chroot: cannot run here: $url answers for no release, not even stable" ]
	done
	[ ! -e "$ran" ]
}

@test "a release the mirror has and workflows CMakePresets.json names pass, to the checks of this machine" {
	local uid scripts line
	# A stand-in id says whose the run is; debootstrap's scripts folder
	# says which releases it knows.
	mkdir -p "$BATS_TEST_TMPDIR/debootstrap/scripts"
	touch "$BATS_TEST_TMPDIR/debootstrap/scripts/bookworm"
	export DEBOOTSTRAP_DIR=$BATS_TEST_TMPDIR/debootstrap
	scripts=$DEBOOTSTRAP_DIR/scripts
	stub id <<-'EOF'
		[ "$1" = -u ] && cat "$(dirname "$0")/uid"
	EOF
	while IFS='|' read -r uid line; do
		echo "-- $line" >&2
		echo "$uid" >"$stubs/uid"
		debian_chroot --mirror "file://$mirror" trixie dev amd64
		[ "$status" -eq 77 ]
		[ -z "$out" ]
		[ "$err" = "debian-chroot: cannot run here: $line" ]
	done <<-EOF
		1000|debootstrap and chroot need root
		0|this debootstrap knows no release trixie ($scripts has no script for it)
	EOF
	[ ! -e "$ran" ]
}

# run_suites_tree TREE: a tree of its own for run-suites, with the
# presets, and the files it reads, each writable whatever the source
# tree's modes are.
run_suites_tree() {
	mkdir -p "$1/tests" "$1/tools"
	cp "$BATS_TEST_DIRNAME/run-suites" "$BATS_TEST_DIRNAME/cmake-minimum.sh" "$1/tests/"
	cp "$BATS_TEST_DIRNAME/../tools/presets.jq" "$1/tools/"
	cp "$BATS_TEST_DIRNAME/../CMakeLists.txt" "$BATS_TEST_DIRNAME/../CMakePresets.json" "$1/"
	chmod -R u+w "$1"
}

# A stand-in debian-chroot records what it is asked, says so, and ends
# with the status that the file named after its release holds.
@test "run-suites runs the native workflows in a chroot of each release, beside the workflows; a status but 0 and 77 is a failure it names, and what each said comes once all have ended" {
	local tree=$BATS_TEST_TMPDIR/tree debian
	# run-suites in a tree of its own, with stand-ins for every workflow's
	# CMake and for debian-chroot.
	run_suites_tree "$tree"
	stub cmake <<-'EOF'
		[ "$1" = --version ] && echo "cmake version 99.0.0"
		exit 0
	EOF
	cat >"$tree/tools/debian-chroot" <<-'EOF'
		#!/bin/sh
		echo "$*" >>"$(dirname "$0")/calls"
		echo "$1, asked of: $*"
		exit "$(cat "$(dirname "$0")/$1.status")"
	EOF
	chmod +x "$tree/tools/debian-chroot"
	echo 77 >"$tree/tools/bookworm.status"
	echo 0 >"$tree/tools/trixie.status"
	echo 1 >"$tree/tools/forky.status"
	echo 2 >"$tree/tools/sid.status"
	status=0
	W1_101166_DEBIAN_RELEASES="bookworm trixie forky sid" "$tree/tests/run-suites" >"$BATS_TEST_TMPDIR/out" 2>"$BATS_TEST_TMPDIR/err" || status=$?
	cat "$BATS_TEST_TMPDIR/err" >&2
	[ "$status" -eq 1 ]
	[ "$(cat "$BATS_TEST_TMPDIR/err")" = "run-suites: failed: debian-forky debian-sid" ]
	# Each asked once, in any order, as they run side by side.
	for debian in bookworm trixie forky sid; do
		echo "$debian dev amd64 clang glibc sanitize"
	done | LC_ALL=C sort | diff -u - <(LC_ALL=C sort "$tree/tools/calls")
	# After the workflows, each under its name, in their order.
	for debian in bookworm trixie forky sid; do
		printf '== Debian %s, in a chroot\n%s, asked of: %s dev amd64 clang glibc sanitize\n' "$debian" "$debian" "$debian"
	done | diff -u - <(sed -n '/^== Debian /,$p' "$BATS_TEST_TMPDIR/out" | grep -v '^run-suites: ')
	# Passes alone pass; and no release, no run.
	: >"$tree/tools/calls"
	W1_101166_DEBIAN_RELEASES="bookworm trixie" "$tree/tests/run-suites" >/dev/null
	[ "$(wc -l <"$tree/tools/calls")" -eq 2 ]
	: >"$tree/tools/calls"
	W1_101166_DEBIAN_RELEASES="" "$tree/tests/run-suites" >"$BATS_TEST_TMPDIR/out"
	[ ! -s "$tree/tools/calls" ]
	[ "$(grep -c '^== Debian' "$BATS_TEST_TMPDIR/out")" -eq 0 ]
}

@test "run-suites, in a checkout that is its commit, makes a release with tools/release, which runs the workflows that make packages, and counts its status" {
	local tree=$BATS_TEST_TMPDIR/tree release_status expected
	run_suites_tree "$tree"
	# The workflows run here, and a release that says what it was asked
	# and leaves a release that verifies, or fails.
	stub cmake <<-EOF
		[ "\$1" = --version ] && echo "cmake version 99.0.0" && exit 0
		echo "\$3" >>"$tree/workflows"
	EOF
	cat >"$tree/tools/release" <<-'EOF'
		#!/bin/sh
		here=$(cd "$(dirname "$0")" && pwd)
		echo "$*" >"$here/asked"
		mkdir -p "$3" && cd "$3" && echo made >file && sha256sum file >SHA256SUMS
		exit "$(cat "$here/status")"
	EOF
	cat >"$tree/tools/debian-chroot" <<-'EOF'
		#!/bin/sh
		exit 0
	EOF
	chmod +x "$tree/tools/release" "$tree/tools/debian-chroot"
	printf '%s\n' workflows tools/status tools/asked >"$tree/.gitignore"
	git -C "$tree" init -q
	git -C "$tree" add .
	git -C "$tree" -c user.name=t -c user.email=t@w1-101166.invalid commit -q -m tree
	while read -r release_status expected; do
		echo "$release_status" >"$tree/tools/status"
		: >"$tree/workflows"
		status=0
		"$tree/tests/run-suites" >"$BATS_TEST_TMPDIR/out" 2>"$BATS_TEST_TMPDIR/err" || status=$?
		cat "$BATS_TEST_TMPDIR/out" "$BATS_TEST_TMPDIR/err" >&2
		[ "$status" -eq "$expected" ]
		[[ $(cat "$tree/tools/asked") == "--all -o "*/release ]]
		# Those that make no packages, here; the others, the release's.
		[ "$(cat "$tree/workflows")" = "$(jq -r -L "$BATS_TEST_DIRNAME/../tools" 'include "presets"; [package_workflows(.)] as $packaged | .workflowPresets[].name | select(IN($packaged[]) | not)' "$tree/CMakePresets.json")" ]
		if [ "$expected" -ne 0 ]; then
			[ "$(cat "$BATS_TEST_TMPDIR/err")" = "run-suites: failed: release" ]
		fi
	done <<-'EOF'
		0 0
		1 1
	EOF
	# With a change not committed, no release: every workflow here.
	echo changed >>"$tree/CMakeLists.txt"
	: >"$tree/workflows"
	"$tree/tests/run-suites" >"$BATS_TEST_TMPDIR/out"
	grep -qx "run-suites: no release is made, since this tree has changes that are not committed; the workflows that make packages run here" "$BATS_TEST_TMPDIR/out"
	[ "$(wc -l <"$tree/workflows")" -eq "$(jq '.workflowPresets | length' "$tree/CMakePresets.json")" ]
}

@test "stopped, run-suites ends the workflow it runs and the chroots beside it at once, waits for them, and shows what the chroots said" {
	local tree=$BATS_TEST_TMPDIR/tree pid i
	run_suites_tree "$tree"
	mkdir "$BATS_TEST_TMPDIR/tmp"
	# A workflow and a chroot that take their time, and say when they
	# are asked to stop, and have cleaned up.
	stub cmake <<-'EOF'
		[ "$1" = --version ] && echo "cmake version 99.0.0" && exit 0
		trap 'echo "workflow stopped"; exit 143' TERM
		sleep 300 &
		wait
	EOF
	cat >"$tree/tools/debian-chroot" <<-'EOF'
		#!/bin/sh
		trap 'kill "$!"; sleep 1; echo "cleaned up"; exit 143' TERM
		echo "making the chroot"
		sleep 300 &
		wait
	EOF
	chmod +x "$tree/tools/debian-chroot"
	TMPDIR=$BATS_TEST_TMPDIR/tmp W1_101166_DEBIAN_RELEASES=trixie "$tree/tests/run-suites" >"$BATS_TEST_TMPDIR/out" 2>&1 &
	pid=$!
	sleep 3
	kill -TERM "$pid"
	for ((i = 0; i < 100; i++)); do
		kill -0 "$pid" 2>/dev/null || break
		sleep 0.1
	done
	if kill -0 "$pid" 2>/dev/null; then
		echo "run-suites took more than ten seconds to stop" >&2
		pkill -KILL -P "$pid"
		kill -KILL "$pid"
		return 1
	fi
	status=0
	wait "$pid" || status=$?
	cat "$BATS_TEST_TMPDIR/out" >&2
	[ "$status" -eq 143 ]
	grep -qx "workflow stopped" "$BATS_TEST_TMPDIR/out"
	# Shown after the chroot had cleaned up, so run-suites waited for it.
	[ "$(tail -n 2 "$BATS_TEST_TMPDIR/out")" = "making the chroot"$'\n'"cleaned up" ]
	[ -z "$(ls -A "$BATS_TEST_TMPDIR/tmp")" ]
}
