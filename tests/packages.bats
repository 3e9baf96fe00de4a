#!/usr/bin/env bats
# What a user gets without building: the install rules, the manual page and
# the packages of the Linux program, checked as a user, dpkg, rpm and each
# ecosystem's linter see them.
#
# W1_BUILD_DIR       the configured and built release tree
# W1_SOURCE_DIR      the source tree
# W1_VERSION         the version in project()
# W1_DEB_ARCH        the .deb's architecture (amd64, arm64)
# W1_RPM_ARCH        the .rpm's architecture (x86_64, aarch64)
# W1_CONFIGURE_ARGS  what configures a tree like this one, split on blanks
# W1_LAUNCHER        a command that runs the program (an emulator), if any

setup_file() {
	: "${W1_BUILD_DIR:?}" "${W1_SOURCE_DIR:?}" "${W1_VERSION:?}" "${W1_DEB_ARCH:?}" "${W1_RPM_ARCH:?}"
	export EXPECTED="$BATS_TEST_DIRNAME/profile.expected" PACKAGES="$BATS_FILE_TMPDIR/packages"
	cpack --config "$W1_BUILD_DIR/CPackConfig.cmake" -B "$PACKAGES" >/dev/null
	export DEB="$PACKAGES/w1-101166_${W1_VERSION}_$W1_DEB_ARCH.deb"
	export RPM="$PACKAGES/w1-101166-$W1_VERSION-1.$W1_RPM_ARCH.rpm"
	export TGZ
	TGZ=$(echo "$PACKAGES"/w1-101166-"$W1_VERSION"-linux-*.tar.gz)
	[ -f "$DEB" ] && [ -f "$RPM" ] && [ -f "$TGZ" ]
}

expect_runs() {
	local out=$BATS_TEST_TMPDIR/out launcher
	read -ra launcher <<<"${W1_LAUNCHER:-}"
	"${launcher[@]}" "$1" >"$out"
	cmp "$EXPECTED" "$out"
}

# The manual page that the build made, as the packages carry it.
man_page() {
	zcat "$W1_BUILD_DIR/W1_101166.1.gz"
}

@test "the manual page renders without a warning, dated by the commit" {
	[ -z "$(man_page | groff -man -ww -z 2>&1)" ]
	# Every section a reader looks for is there.
	local section
	for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES COPYRIGHT; do
		man_page | grep -q "^\.SH \"\?$section\"\?$"
	done
	local epoch=${SOURCE_DATE_EPOCH:-$(git -C "$W1_SOURCE_DIR" log -1 --format=%ct)}
	man_page | grep -Fqx ".TH W1_101166 1 $(date -u -d "@$epoch" +%F) \"W1_101166 $W1_VERSION\" \"User Commands\""
}

@test "installs the program in bin and the manual page in share/man/man1" {
	local prefix=$BATS_TEST_TMPDIR/prefix
	cmake --install "$W1_BUILD_DIR" --prefix "$prefix" >/dev/null
	expect_runs "$prefix/bin/W1_101166"
	[ -f "$prefix/share/man/man1/W1_101166.1.gz" ]
	# The packages' own files stay out of a plain install.
	[ "$(find "$prefix" -type f | wc -l)" -eq 2 ]
}

@test "every package has a SHA-256 file that verifies it" {
	local package
	for package in "$DEB" "$RPM" "$TGZ"; do
		[ -f "$package.sha256" ]
	done
	(cd "$PACKAGES" && sha256sum --strict -c ./*.sha256)
}

@test "the .deb passes lintian" {
	lintian --fail-on error,warning "$DEB"
}

@test "the .deb's fields: a real description, no dependencies" {
	[ "$(dpkg-deb -f "$DEB" Package)" = w1-101166 ]
	[ "$(dpkg-deb -f "$DEB" Version)" = "$W1_VERSION" ]
	[ "$(dpkg-deb -f "$DEB" Architecture)" = "$W1_DEB_ARCH" ]
	[ -n "$(dpkg-deb -f "$DEB" Maintainer)" ]
	[ -z "$(dpkg-deb -f "$DEB" Depends)" ]
	local description
	description=$(dpkg-deb -f "$DEB" Description)
	[ "${description%%$'\n'*}" = "print a fixed ten-line profile of one person" ]
	# An extended description, and not CPack's stock text.
	[ "$(wc -l <<<"$description")" -gt 1 ]
	[[ ! $description =~ [Cc][Pp]ack|[Gg]eneric ]]
}

@test "the .deb holds the program, the manual page and the Debian files, owned by root" {
	dpkg-deb -c "$DEB" | awk '$1 !~ /^d/ { print $1, $2, $6 }' >"$BATS_TEST_TMPDIR/files"
	cat >"$BATS_TEST_TMPDIR/expected" <<-'EOF'
		-rwxr-xr-x root/root ./usr/bin/W1_101166
		-rw-r--r-- root/root ./usr/share/doc/w1-101166/changelog.gz
		-rw-r--r-- root/root ./usr/share/doc/w1-101166/copyright
		-rw-r--r-- root/root ./usr/share/lintian/overrides/w1-101166
		-rw-r--r-- root/root ./usr/share/man/man1/W1_101166.1.gz
	EOF
	diff -u "$BATS_TEST_TMPDIR/expected" "$BATS_TEST_TMPDIR/files"
	# Every directory can be entered by everyone.
	[ -z "$(dpkg-deb -c "$DEB" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x"')" ]
}

@test "dpkg installs the .deb into a scratch root and removes every file it brought" {
	local root=$BATS_TEST_TMPDIR/root
	mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
	: >"$root/var/lib/dpkg/status"
	# A scratch root of our own: no superuser needed to write into it, and
	# the architecture is what the package says, whatever this machine is.
	local dpkg=(dpkg --root="$root" --log=/dev/null --force-not-root --force-architecture)
	"${dpkg[@]}" -i "$DEB" >/dev/null
	[ "$(dpkg-query --root="$root" -W -f='${db:Status-Status}' w1-101166)" = installed ]
	expect_runs "$root/usr/bin/W1_101166"

	"${dpkg[@]}" -r w1-101166 >/dev/null
	local left
	left=$(find "$root" -path "$root/var" -prune -o ! -type d -print)
	[ -z "$left" ] || { echo "left behind: $left" >&2; return 1; }
}

@test "the .rpm passes rpmlint" {
	rpmlint -c "$BATS_TEST_DIRNAME/rpmlint.toml" "$RPM" | tee "$BATS_TEST_TMPDIR/rpmlint" >&2
	grep -q ' 0 errors, 0 warnings' "$BATS_TEST_TMPDIR/rpmlint"
}

@test "the .rpm's fields match the .deb's, and it owns no standard directory" {
	query() { rpm -qp --qf "$1" "$RPM"; }
	[ "$(query '%{NAME} %{VERSION} %{RELEASE} %{ARCH} %{LICENSE}')" = "w1-101166 $W1_VERSION 1 $W1_RPM_ARCH MIT" ]
	[ "$(query '%{SUMMARY}')" = "Print a fixed ten-line profile of one person" ]
	[ -n "$(query '%{PACKAGER}')" ]
	[ "$(query '%{DESCRIPTION}')" = "$(dpkg-deb -f "$DEB" Description | tail -n +2 | sed 's/^ //')" ]
	query '[%{FILEMODES:perms} %{FILENAMES}\n]' >"$BATS_TEST_TMPDIR/files"
	cat "$BATS_TEST_TMPDIR/files" >&2
	# Its one directory is its own licence directory.
	[ "$(grep '^d' "$BATS_TEST_TMPDIR/files")" = "drwxr-xr-x /usr/share/licenses/w1-101166" ]
	grep -qx -- '-rw-r--r-- /usr/share/man/man1/W1_101166.1.gz' "$BATS_TEST_TMPDIR/files"
	query '[%{FILEFLAGS:fflags} %{FILENAMES}\n]' | grep -qx 'l /usr/share/licenses/w1-101166/LICENSE'
}

@test "the .rpm unpacks to a program that runs" {
	local root=$BATS_TEST_TMPDIR/root
	mkdir "$root"
	rpm2cpio "$RPM" | (cd "$root" && cpio -idm --quiet)
	expect_runs "$root/usr/bin/W1_101166"
	cmp "$W1_SOURCE_DIR/LICENSE" "$root/usr/share/licenses/w1-101166/LICENSE"
}

@test "the .tar.gz unpacks to the licence, bin and share/man/man1" {
	local unpacked=$BATS_TEST_TMPDIR/unpacked top
	mkdir "$unpacked"
	tar -C "$unpacked" -xzf "$TGZ"
	top=$unpacked/$(basename "$TGZ" .tar.gz)
	expect_runs "$top/bin/W1_101166"
	cmp "$W1_SOURCE_DIR/LICENSE" "$top/LICENSE"
	[ -f "$top/share/man/man1/W1_101166.1.gz" ]
	[ "$(find "$top" -type f | wc -l)" -eq 3 ]
	[ -z "$(tar -tvzf "$TGZ" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x"')" ]
}

@test "another build, elsewhere, under another umask, time zone and locale, is the same byte for byte" {
	local other=$BATS_TEST_TMPDIR/other/levels/deeper package configure_args
	mkdir -p "$other/src"
	tar -C "$W1_SOURCE_DIR" --exclude=./build -cf - . | tar -C "$other/src" -xf -
	read -ra configure_args <<<"${W1_CONFIGURE_ARGS:-}"
	(
		umask 077
		export TZ=Pacific/Kiritimati LC_ALL=C.UTF-8
		cmake -S "$other/src" -B "$other/build" -DBUILD_TESTING=OFF "${configure_args[@]}" >/dev/null
		cmake --build "$other/build" >/dev/null
		# Files older than the commit, as a build tree kept from before it
		# holds, and this one's are all newer.
		find "$other/build" -type f -exec touch -d @946684800 {} +
		cpack --config "$other/build/CPackConfig.cmake" -B "$other/packages" >/dev/null
	)
	cmp "$W1_BUILD_DIR/W1_101166" "$other/build/W1_101166"
	for package in "$DEB" "$RPM" "$TGZ"; do
		cmp "$package" "$other/packages/$(basename "$package")"
	done
}
