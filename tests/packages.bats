#!/usr/bin/env bats
# What a user gets without building: the install rules, the manual page and
# the packages of the Linux program, checked as a user and dpkg see them.
#
# W1_BUILD_DIR   the configured and built release tree
# W1_SOURCE_DIR  the source tree

setup_file() {
	: "${W1_BUILD_DIR:?the release tree}" "${W1_SOURCE_DIR:?the source tree}"
	export EXPECTED="$BATS_TEST_DIRNAME/profile.expected" PACKAGES="$BATS_FILE_TMPDIR/packages"
	cpack --config "$W1_BUILD_DIR/CPackConfig.cmake" -B "$PACKAGES" >/dev/null
	export DEB TGZ
	DEB=$(echo "$PACKAGES"/*.deb)
	TGZ=$(echo "$PACKAGES"/*.tar.gz)
}

expect_runs() {
	local out=$BATS_TEST_TMPDIR/out
	"$1" >"$out"
	cmp "$EXPECTED" "$out"
}

@test "the manual page renders without a warning" {
	[ -z "$(groff -man -ww -z "$W1_SOURCE_DIR/doc/W1_101166.1" 2>&1)" ]
	# Every section a reader looks for is there.
	local section
	for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES; do
		grep -q "^\.SH \"\?$section\"\?$" "$W1_SOURCE_DIR/doc/W1_101166.1"
	done
}

@test "installs the program in bin and the manual page in share/man/man1" {
	local prefix=$BATS_TEST_TMPDIR/prefix
	cmake --install "$W1_BUILD_DIR" --prefix "$prefix" >/dev/null
	expect_runs "$prefix/bin/W1_101166"
	[ -z "$(zcat "$prefix/share/man/man1/W1_101166.1.gz" | groff -man -ww -z 2>&1)" ]
}

@test "the .deb is a valid Debian package with a real description" {
	[[ $(basename "$DEB") == w1-101166_*_amd64.deb ]]
	[[ $(dpkg-deb -f "$DEB" Package) =~ ^[a-z0-9][a-z0-9+.-]+$ ]]
	[ "$(dpkg-deb -f "$DEB" Architecture)" = amd64 ]
	[[ $(dpkg-deb -f "$DEB" Version) =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]
	[ -n "$(dpkg-deb -f "$DEB" Maintainer)" ]
	local description
	description=$(dpkg-deb -f "$DEB" Description)
	[[ ${description%%$'\n'*} == *profile* ]]
	# An extended description, and not CPack's stock text.
	[ "$(wc -l <<<"$description")" -gt 1 ]
	[[ ! $description =~ [Cc][Pp]ack|[Gg]eneric ]]
}

@test "the .deb holds the program and the manual page, owned by root" {
	dpkg-deb -c "$DEB" >"$BATS_TEST_TMPDIR/contents"
	grep -Eq '^-rwxr-xr-x root/root .* \./usr/bin/W1_101166$' "$BATS_TEST_TMPDIR/contents"
	grep -Eq '^-rw-r--r-- root/root .* \./usr/share/man/man1/W1_101166\.1\.gz$' "$BATS_TEST_TMPDIR/contents"
	[ "$(grep -c '^-' "$BATS_TEST_TMPDIR/contents")" -eq 2 ]
}

@test "dpkg installs the .deb into a scratch root and removes every file it brought" {
	local root=$BATS_TEST_TMPDIR/root
	mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
	: >"$root/var/lib/dpkg/status"
	# A scratch root of our own: no superuser needed to write into it.
	local dpkg=(dpkg --root="$root" --log=/dev/null --force-not-root)
	"${dpkg[@]}" -i "$DEB" >/dev/null
	[ "$(dpkg-query --root="$root" -W -f='${db:Status-Status}' w1-101166)" = installed ]
	expect_runs "$root/usr/bin/W1_101166"

	"${dpkg[@]}" -r w1-101166 >/dev/null
	local left
	left=$(find "$root" -path "$root/var" -prune -o ! -type d -print)
	[ -z "$left" ] || { echo "left behind: $left" >&2; return 1; }
}

@test "the .tar.gz unpacks to bin and share/man/man1" {
	local unpacked=$BATS_TEST_TMPDIR/unpacked
	mkdir "$unpacked"
	tar -C "$unpacked" -xzf "$TGZ"
	local top
	top=$unpacked/$(basename "$TGZ" .tar.gz)
	expect_runs "$top/bin/W1_101166"
	[ -f "$top/share/man/man1/W1_101166.1.gz" ]
}

@test "a second run makes the same packages, byte for byte" {
	local again=$BATS_TEST_TMPDIR/again package
	sleep 1 # a clock that leaked into an archive would now differ
	cpack --config "$W1_BUILD_DIR/CPackConfig.cmake" -B "$again" >/dev/null
	for package in "$DEB" "$TGZ"; do
		cmp "$package" "$again/$(basename "$package")"
	done
}
