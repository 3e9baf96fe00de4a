#!/usr/bin/env bats
# tests/install-deps, run as an ordinary user against stand-ins for dpkg,
# apt, sudo and npm, which say what this system has and record what it is
# asked to change. The stand-in sudo keeps no variable of the caller's, as
# sudo does not.

load helpers

setup() {
	stubs=$BATS_TEST_TMPDIR/stubs
	calls=$stubs/calls
	mkdir "$stubs"
	: >"$calls"
	# What the stand-ins know, beside them: packages not installed,
	# packages no source offers, and the CMake on the PATH and Debian's.
	: >"$stubs/not-installed"
	: >"$stubs/unavailable"
	: >"$stubs/uninstallable"
	echo 3.25.1 >"$stubs/cmake-version"
	echo 3.25.1-1 >"$stubs/cmake-candidate"
	stub id <<-'EOF'
		[ "$1" = -u ] && echo 1000
	EOF
	stub sudo <<-'EOF'
		exec env -i PATH="$PATH" "$@"
	EOF
	# dpkg-query -W -f=FORMAT -- PACKAGE...: a line for each it knows.
	stub dpkg-query <<-'EOF'
		shift 3
		for package; do
			grep -qxF -- "$package" "$(dirname "$0")/not-installed" && continue
			case $package in
			*:*) echo "installed $package" ;;
			bats) echo "installed $package:all" ;;
			*) echo "installed $package:amd64" ;;
			esac
		done
	EOF
	stub dpkg <<-'EOF'
		case $1 in
		--print-architecture) echo amd64 ;;
		--add-architecture | --remove-architecture) echo "dpkg $*" >>"$(dirname "$0")/calls" ;;
		esac
	EOF
	# A simulation fails, as apt's does, where a package is not to be had.
	stub apt-get <<-'EOF'
		echo "apt-get $* (DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-})" >>"$(dirname "$0")/calls"
		# An install fails where a package is one apt finds only once its
		# architecture is added, and cannot install then.
		if [ "$1" != -s ]; then
			for package; do
				! grep -qxF -- "$package" "$(dirname "$0")/uninstallable" || exit 100
			done
			exit 0
		fi
		status=0
		for package; do
			if grep -qxF -- "$package" "$(dirname "$0")/unavailable"; then
				echo "E: Unable to locate package $package" >&2
				status=100
			fi
		done
		exit "$status"
	EOF
	stub apt-cache <<-'EOF'
		[ "$2" = cmake ] || exit 1
		echo "cmake:"
		echo "  Installed: (none)"
		echo "  Candidate: $(cat "$(dirname "$0")/cmake-candidate")"
	EOF
	stub cmake <<-'EOF'
		echo "cmake version $(cat "$(dirname "$0")/cmake-version")"
	EOF
	stub npm <<-'EOF'
		echo "npm error 404 Not Found - GET https://registry.npmjs.org/@cyclonedx%2fcyclonedx-library" >&2
		exit 1
	EOF
	export PATH="$stubs:$PATH" XDG_CACHE_HOME=$BATS_TEST_TMPDIR/cache
	# What apt is run with, not what the caller has.
	unset DEBIAN_FRONTEND
}

# Runs install-deps: its status in $status, what it wrote in $out and $err.
install_deps() {
	status=0
	"$BATS_TEST_DIRNAME/install-deps" "$@" >"$BATS_TEST_TMPDIR/out" 2>"$BATS_TEST_TMPDIR/err" || status=$?
	out=$(cat "$BATS_TEST_TMPDIR/out")
	err=$(cat "$BATS_TEST_TMPDIR/err")
	echo "$err" >&2
}

# Each case: what is not installed, what no source offers, the CMake on
# the PATH and Debian's, what apt says, and what this system lacks.
@test "on a system that lacks what the suites need, stops before changing anything, naming it, with apt asked once" {
	local not_installed unavailable cmake_version candidate apt line simulated
	while IFS='|' read -r not_installed unavailable cmake_version candidate apt line; do
		echo "-- $line" >&2
		apt=${apt//\\n/$'\n'}
		tr ' ' '\n' <<<"$not_installed" >"$stubs/not-installed"
		tr ' ' '\n' <<<"$unavailable" >"$stubs/unavailable"
		echo "$cmake_version" >"$stubs/cmake-version"
		echo "$candidate" >"$stubs/cmake-candidate"
		: >"$calls"
		install_deps
		[ "$status" -eq 1 ]
		[ "$err" = "${apt:+$apt$'\n'}install-deps: this system lacks $line; nothing was installed and no architecture added" ]
		[ -z "$out" ]
		# The package lists may be brought up to date, and apt asked once
		# what it would install, and nothing else.
		simulated=$(tr ' ' '\n' <<<"$not_installed" | grep -v ':arm64$' | paste -sd ' ')
		[ "$(cat "$calls")" = "apt-get update -q (DEBIAN_FRONTEND=noninteractive)"$'\n'"apt-get -s -q install --no-install-recommends $simulated (DEBIAN_FRONTEND=)" ]
	done <<-'EOF'
		rpmlint musl-dev:arm64|rpmlint|3.25.1|3.25.1-1|E: Unable to locate package rpmlint|what apt-get cannot install, above
		cmake rpmlint|rpmlint|3.18.4|3.18.4-2+deb11u1|E: Unable to locate package rpmlint|CMake 3.25 (Debian's is 3.18.4), what apt-get cannot install, above
		cmake|nothing|3.18.4|1:3.18.4-2||CMake 3.25 (Debian's is 3.18.4)
		bats|nothing||3.13.4-1||CMake 3.25 (Debian's is 3.13.4)
		rpmlint|rpmlint|4.0.0|3.18.4-2|E: Unable to locate package rpmlint|what apt-get cannot install, above
		musl-dev:amd64 jq|musl-dev:amd64 jq|3.25.1|3.25.1-1|E: Unable to locate package musl-dev:amd64\nE: Unable to locate package jq|what apt-get cannot install, above
	EOF
}

@test "installs what is missing, adding the architectures first, with apt asking nothing through sudo" {
	printf '%s\n' rpmlint musl-dev:arm64 >"$stubs/not-installed"
	install_deps
	# It gets as far as the schemas, which the stand-in npm cannot fetch.
	[ "$status" -eq 1 ]
	[[ $err == "install-deps: installing rpmlint musl-dev:arm64"$'\n'* ]]
	# Each architecture of the build's table.
	{
		echo "apt-get update -q (DEBIAN_FRONTEND=noninteractive)"
		echo "apt-get -s -q install --no-install-recommends rpmlint (DEBIAN_FRONTEND=)"
		awk '/^[^#]/ { print "dpkg --add-architecture " $1 }' "$BATS_TEST_DIRNAME/../cmake/linux-architectures.txt"
		echo "apt-get update -q (DEBIAN_FRONTEND=noninteractive)"
		echo "apt-get install -y -q --no-install-recommends rpmlint musl-dev:arm64 (DEBIAN_FRONTEND=noninteractive)"
	} | diff -u - "$calls"
}

@test "where apt cannot install what an architecture it added needs, the architectures it added are taken away again" {
	printf '%s\n' rpmlint musl-dev:arm64 >"$stubs/not-installed"
	echo musl-dev:arm64 >"$stubs/uninstallable"
	install_deps
	[ "$status" -eq 1 ]
	[ "$(tail -n 1 <<<"$err")" = "install-deps: apt-get could not install what the suites need (its reason above), so the architectures added for it are taken away again" ]
	awk '/^[^#]/ { print "dpkg --remove-architecture " $1 }' "$BATS_TEST_DIRNAME/../cmake/linux-architectures.txt" |
		diff -u - <(grep -- --remove-architecture "$calls")
}

@test "--native installs only what the native workflows need, adding no architecture, and still names what this system lacks" {
	printf '%s\n' rpmlint wine g++-aarch64-linux-gnu musl-dev:arm64 >"$stubs/not-installed"
	install_deps --native
	# It gets as far as the schemas, which the stand-in npm cannot fetch.
	[ "$status" -eq 1 ]
	[[ $err == "install-deps: installing rpmlint"$'\n'* ]]
	# The others, but musl of other architectures, asked of apt too.
	grep -qx "apt-get -s -q install --no-install-recommends rpmlint .*g++-mingw-w64-x86-64 .*wine .* (DEBIAN_FRONTEND=)" "$calls"
	sed -i '2d' "$calls"
	{
		echo "apt-get update -q (DEBIAN_FRONTEND=noninteractive)"
		echo "apt-get update -q (DEBIAN_FRONTEND=noninteractive)"
		echo "apt-get install -y -q --no-install-recommends rpmlint (DEBIAN_FRONTEND=noninteractive)"
	} | diff -u - "$calls"

	echo g++-aarch64-linux-gnu >"$stubs/unavailable"
	: >"$calls"
	install_deps --native
	[ "$status" -eq 1 ]
	[ "$err" = "E: Unable to locate package g++-aarch64-linux-gnu"$'\n'"install-deps: this system lacks what apt-get cannot install, above; nothing was installed and no architecture added" ]

	install_deps --cross
	[ "$status" -eq 2 ]
	[ "$err" = "install-deps: what is '--cross'? The one option is --native" ]
	install_deps --native --cross
	[ "$status" -eq 2 ]
	[ "$err" = "install-deps: what is '--cross'? The one option is --native, alone" ]
}

@test "with HOME unset, as some environments give, it puts the schemas in the home the password database names" {
	local home=$BATS_TEST_TMPDIR/home
	stub getent <<-EOF
		echo "tester:x:1000:1000::$home:/bin/sh"
	EOF
	unset XDG_CACHE_HOME
	status=0
	env -u HOME "$BATS_TEST_DIRNAME/install-deps" >"$BATS_TEST_TMPDIR/out" 2>"$BATS_TEST_TMPDIR/err" || status=$?
	cat "$BATS_TEST_TMPDIR/err" >&2
	# As far as the schemas, which the stand-in npm cannot fetch, into
	# that home's cache.
	[ "$status" -eq 1 ]
	grep -q "^install-deps: fetching .* into $home/.cache/w1-101166/cyclonedx-schema\$" "$BATS_TEST_TMPDIR/err"
}

@test "shows why npm could not fetch the schemas, and fails" {
	install_deps
	[ "$status" -eq 1 ]
	[ -z "$(cat "$calls")" ]
	[[ $err == *$'\n'"npm error 404 Not Found - GET https://registry.npmjs.org/@cyclonedx%2fcyclonedx-library"$'\n'* ]]
	[[ $err == *$'\n'"install-deps: npm could not fetch @cyclonedx/cyclonedx-library@"*[0-9] ]]
	[ ! -e "$XDG_CACHE_HOME/w1-101166" ]
}
