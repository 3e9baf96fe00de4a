#!/usr/bin/env bats
# What a user gets without building: the install rules, the manual page and
# the packages of the Linux program, checked as a user, dpkg, rpm and each
# ecosystem's linter see them.
#
# W1_BUILD_DIR       the configured and built hardened tree
# W1_CONFIG          its configuration (Release)
# W1_PROGRAM         the program it built
# W1_SOURCE_DIR      the source tree
# W1_VERSION         the version in project()
# W1_DEB_ARCH        the .deb's architecture (amd64, arm64)
# W1_RPM_ARCH        the .rpm's architecture (x86_64, aarch64)
# W1_GENERATORS      the kinds of package the tree makes, one a line; none
#                    in a tree on glibc
# W1_NO_PACKAGES     why the tree makes none, where it makes none
# W1_LIBC            the C library of the program: musl or glibc
# W1_PRESET          the configure preset of the tree, which configures
#                    another like it
# W1_LAUNCHER        a command that runs the program (an emulator), one word
#                    a line, if any
# W1_PACKAGES        the tree's packages, made once for the suites
# W1_SUMMARY         the summary, as project() has it

load helpers

setup_file() {
	: "${W1_BUILD_DIR:?}" "${W1_CONFIG:?}" "${W1_PROGRAM:?}" "${W1_SOURCE_DIR:?}" "${W1_VERSION:?}"
	: "${W1_DEB_ARCH:?}" "${W1_RPM_ARCH:?}" "${W1_GENERATORS?}" "${W1_LIBC:?}" "${W1_SUMMARY:?}"
	export PACKAGES=$W1_PACKAGES
	[ -n "$W1_GENERATORS" ] || return 0
	export DEB="$PACKAGES/w1-101166_${W1_VERSION}_$W1_DEB_ARCH.deb"
	export RPM="$PACKAGES/w1-101166-$W1_VERSION-1.$W1_RPM_ARCH.rpm"
	export TGZ
	TGZ=$(echo "$PACKAGES"/w1-101166-"$W1_VERSION"-linux-*.tar.gz)
	[ -f "$DEB" ] && [ -f "$TGZ" ]
	if makes RPM; then
		[ -f "$RPM" ]
	fi
}

# Whether the tree makes this kind of package.
makes() {
	grep -qx "$1" <<<"$W1_GENERATORS"
}

# Skips a case on a kind of package that this tree does not make, where
# that is as it should be.
needs() {
	makes "$1" && return
	[ -n "$W1_GENERATORS" ] || skip "no packages: $W1_NO_PACKAGES"
	[[ $1 != RPM ]] || skip "no .rpm in a build folder whose path has a blank"
	echo "the tree makes no $1 package, and every tree that packs makes one" >&2
	return 1
}

expect_runs() {
	local out=$BATS_TEST_TMPDIR/out launcher
	mapfile -t launcher < <(launcher_words)
	"${launcher[@]}" "$1" >"$out"
	cmp "$PROFILE" "$out"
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
	# The commit's time: from git in a checkout, from what git archive wrote
	# into the tree in a download.
	local epoch=${SOURCE_DATE_EPOCH:-}
	if [[ -z $epoch && -e $W1_SOURCE_DIR/.git ]]; then
		epoch=$(git -C "$W1_SOURCE_DIR" log -1 --format=%ct)
	elif [[ -z $epoch ]]; then
		epoch=$(sed -n 's/^set(W1_101166_ARCHIVE_COMMIT_TIME "\([0-9]*\)")$/\1/p' "$W1_SOURCE_DIR/cmake/commit-time.cmake")
	fi
	man_page | grep -Fqx ".TH W1_101166 1 $(date -u -d "@$epoch" +%F) \"W1_101166 $W1_VERSION\" \"User Commands\""
}

@test "installs the stripped program and the manual page, and uninstalls them" {
	local prefix=$BATS_TEST_TMPDIR/prefix unpacked=$BATS_TEST_TMPDIR/unpacked
	cmake --install "$W1_BUILD_DIR" --config "$W1_CONFIG" --strip --prefix "$prefix" >/dev/null
	expect_runs "$prefix/bin/W1_101166"
	[ -f "$prefix/share/man/man1/W1_101166.1.gz" ]
	# The packages' own files stay out of a plain install.
	[ "$(find "$prefix" -type f | wc -l)" -eq 2 ]
	# The program as the packages carry it, stripped.
	if makes TGZ; then
		mkdir "$unpacked"
		tar -C "$unpacked" -xzf "$TGZ"
		cmp "$unpacked/$(basename "$TGZ" .tar.gz)/bin/W1_101166" "$prefix/bin/W1_101166"
	fi

	cmake --build "$W1_BUILD_DIR" --config "$W1_CONFIG" --target uninstall >/dev/null
	local left
	left=$(find "$prefix" ! -type d)
	[ -z "$left" ] || { echo "left behind: $left" >&2; return 1; }
}

# Each case installs and uninstalls as its steps (shell code, with no '|')
# say, in a folder of its own; then holds each file named to what the
# uninstall left there: "gone", "kept" (as the install left it), or the
# text the user gave it.
@test "the uninstall takes away only what an install into its own DESTDIR, or none, put in place and is still as it left it" {
	local case steps expected at tree=$BATS_TEST_TMPDIR/tree failed=() file what
	mkdir "$tree"
	cmake -S "$W1_SOURCE_DIR" -B "$tree" -DBUILD_TESTING=OFF >/dev/null
	cmake --build "$tree" >/dev/null
	install_at() { DESTDIR=${2:-} cmake --install "$tree" --prefix "$1" >/dev/null; }
	uninstall() { DESTDIR=${1:-} cmake --build "$tree" --target uninstall >/dev/null 2>"$at/uninstall.err"; }
	while IFS='|' read -r case steps expected; do
		at=$BATS_TEST_TMPDIR/${#failed[@]}-$RANDOM
		mkdir "$at"
		rm -f "$tree"/install-record*.txt
		(cd "$at" && eval "$steps") || { failed+=("$case: its steps failed"); continue; }
		for file in $expected; do
			what=${file#*=}
			# S$at/P: the prefix P under the DESTDIR S.
			file=$at/${file%%=*}
			file=${file//\$at/$at}
			if [[ $what == gone ]]; then
				[[ ! -e $file ]] || failed+=("$case: ${file#"$at/"} is left")
			elif [[ $what == kept ]]; then
				cmp -s "$file" "$tree/${file##*/}" || failed+=("$case: ${file#"$at/"} is not the one installed")
			elif [[ $(cat "$file" 2>/dev/null) != "$what" ]]; then
				failed+=("$case: ${file#"$at/"} is not the user's")
			fi
		done
	done <<-'EOF'
		installed and uninstalled|install_at "$at/P" && uninstall|P/bin/W1_101166=gone P/share/man/man1/W1_101166.1.gz=gone
		staged with DESTDIR, beside a file of the user's where it would be without|mkdir -p P/bin && echo mine >P/bin/W1_101166 && install_at "$at/P" "$at/S" && uninstall "$at/S"|P/bin/W1_101166=mine S$at/P/bin/W1_101166=gone S$at/P/share/man/man1/W1_101166.1.gz=gone
		installed, then staged: the uninstall with DESTDIR leaves the real install|install_at "$at/P" && install_at "$at/P" "$at/S" && uninstall "$at/S"|P/bin/W1_101166=kept P/share/man/man1/W1_101166.1.gz=kept S$at/P/bin/W1_101166=gone S$at/P/share/man/man1/W1_101166.1.gz=gone
		staged, then installed: the uninstall without DESTDIR leaves the staged tree|install_at "$at/P" "$at/S/" && install_at "$at/P" && uninstall|P/bin/W1_101166=gone P/share/man/man1/W1_101166.1.gz=gone S$at/P/bin/W1_101166=kept S$at/P/share/man/man1/W1_101166.1.gz=kept
		installed and staged: each taken away by its own uninstall, the DESTDIR spelt with a slash at its end|install_at "$at/P" && install_at "$at/P" "$at/S" && uninstall "$at/S/" && uninstall|P/bin/W1_101166=gone P/share/man/man1/W1_101166.1.gz=gone S$at/P/bin/W1_101166=gone S$at/P/share/man/man1/W1_101166.1.gz=gone
		staged alone: the uninstall without DESTDIR finds nothing of its own, and fails|install_at "$at/P" "$at/S" && ! uninstall|S$at/P/bin/W1_101166=kept S$at/P/share/man/man1/W1_101166.1.gz=kept
		installed again, a file changed between: the uninstall holds each to its last install, and names none as changed|install_at "$at/P" && cp "$tree/W1_101166.1.gz" kept.gz && echo other >page && gzip -c page >"$tree/W1_101166.1.gz" && install_at "$at/P"; rc=$?; cp kept.gz "$tree/W1_101166.1.gz" && [ "$rc" = 0 ] && uninstall && [ ! -s uninstall.err ]|P/bin/W1_101166=gone P/share/man/man1/W1_101166.1.gz=gone
		the program replaced by the user's own, the manual page edited|install_at "$at/P" && echo mine >P/bin/W1_101166 && echo edited >page && gzip -c page >P/share/man/man1/W1_101166.1.gz && uninstall && grep -c '^uninstall: left .*, which was changed since the install$' uninstall.err >left && [ "$(cat left)" = 2 ]|P/bin/W1_101166=mine
	EOF
	report_failed
}

@test "an install into a folder whose path has a newline, a ';', a bracket or a backslash, or into a relative DESTDIR, is refused in one line, and installs nothing" {
	local prefix destdir
	# A prefix, and a DESTDIR where one is given; \n is a newline.
	while IFS='|' read -r prefix destdir; do
		prefix=$BATS_TEST_TMPDIR/${prefix//\\n/$'\n'}
		[[ -z $destdir ]] || destdir=$BATS_TEST_TMPDIR/$destdir
		run env DESTDIR="$destdir" cmake --install "$W1_BUILD_DIR" --config "$W1_CONFIG" --prefix "$prefix"
		[ "$status" -ne 0 ]
		[ "$(grep -c "^ *cannot install into .*: a path with a newline, a ';', a bracket or a backslash could not be recorded for the uninstall; nothing was installed$" <<<"$output")" -eq 1 ]
		[ -z "$(ls -A "$BATS_TEST_TMPDIR")" ]
	done <<-'EOF'
		c;d|
		c\nd|
		x[1|
		x]1|
		one\two|
		p|one\two
		p|one;two
	EOF
	cd "$BATS_TEST_TMPDIR"
	run env DESTDIR=stage cmake --install "$W1_BUILD_DIR" --config "$W1_CONFIG" --prefix /usr
	[ "$status" -ne 0 ]
	[ "$(grep -c "^ *cannot install into DESTDIR stage, which is not a full path, so the uninstall could not find its files again; nothing was installed$" <<<"$output")" -eq 1 ]
	[ -z "$(ls -A "$BATS_TEST_TMPDIR")" ]
}

@test "the program is packaged on musl, and not on glibc, whose LGPL wants its source offered with it" {
	if [ "$W1_LIBC" = glibc ]; then
		[ -z "$W1_GENERATORS" ] && [ ! -e "$W1_BUILD_DIR/CPackConfig.cmake" ]
	else
		[ -n "$W1_GENERATORS" ] && [ -e "$W1_BUILD_DIR/CPackConfig.cmake" ]
	fi
}

@test "every package has a SHA-256 file that verifies it" {
	needs DEB
	local package list
	mapfile -t list < <(packages "$PACKAGES")
	for package in "${list[@]}"; do
		[ -f "$package.sha256" ]
	done
	(cd "$PACKAGES" && sha256sum --strict -c ./*.sha256)
}

@test "the .deb passes lintian" {
	needs DEB
	# lintian leaves its ELF caches (mldbm-elf-*) in TMPDIR: in the case's
	# own folder, bats removes them.
	TMPDIR=$BATS_TEST_TMPDIR lintian --fail-on error,warning "$DEB"
}

@test "the .deb's fields: a real description, no dependencies" {
	needs DEB
	[ "$(dpkg-deb -f "$DEB" Package)" = w1-101166 ]
	[ "$(dpkg-deb -f "$DEB" Version)" = "$W1_VERSION" ]
	[ "$(dpkg-deb -f "$DEB" Architecture)" = "$W1_DEB_ARCH" ]
	[ -n "$(dpkg-deb -f "$DEB" Maintainer)" ]
	[ -z "$(dpkg-deb -f "$DEB" Depends)" ]
	local description
	description=$(dpkg-deb -f "$DEB" Description)
	[ "${description%%$'\n'*}" = "$W1_SUMMARY" ]
	# An extended description, and not CPack's stock text.
	[ "$(wc -l <<<"$description")" -gt 1 ]
	[[ ! $description =~ [Cc][Pp]ack|[Gg]eneric ]]
}

@test "the .deb holds the program, the manual page and the Debian files, owned by root" {
	needs DEB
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
	needs DEB
	local root=$BATS_TEST_TMPDIR/root
	mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
	: >"$root/var/lib/dpkg/status"
	# A scratch root of our own: no superuser needed to write into it, and
	# the architecture is what the package says, whatever this machine is.
	# dpkg will not unpack without ldconfig and start-stop-daemon on PATH,
	# and they are in the folders that an ordinary user's PATH lacks.
	local dpkg=(env "PATH=$PATH:/usr/sbin:/sbin"
		dpkg --root="$root" --log=/dev/null --force-not-root --force-architecture)
	"${dpkg[@]}" -i "$DEB" >/dev/null
	[ "$(dpkg-query --root="$root" -W -f='${db:Status-Status}' w1-101166)" = installed ]
	expect_runs "$root/usr/bin/W1_101166"

	"${dpkg[@]}" -r w1-101166 >/dev/null
	local left
	left=$(find "$root" -path "$root/var" -prune -o ! -type d -print)
	[ -z "$left" ] || { echo "left behind: $left" >&2; return 1; }
}

@test "the .rpm passes rpmlint" {
	needs RPM
	rpmlint -c "$BATS_TEST_DIRNAME/rpmlint.toml" "$RPM" | tee "$BATS_TEST_TMPDIR/rpmlint" >&2
	grep -q ' 0 errors, 0 warnings' "$BATS_TEST_TMPDIR/rpmlint"
}

@test "the .rpm's fields match the .deb's, and it owns no standard directory" {
	needs RPM
	query() { rpm -qp --qf "$1" "$RPM"; }
	[ "$(query '%{NAME} %{VERSION} %{RELEASE} %{ARCH} %{LICENSE}')" = "w1-101166 $W1_VERSION 1 $W1_RPM_ARCH MIT" ]
	[ "$(query '%{SUMMARY}')" = "${W1_SUMMARY^}" ]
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
	needs RPM
	local root=$BATS_TEST_TMPDIR/root
	mkdir "$root"
	rpm2cpio "$RPM" | (cd "$root" && cpio -idm --quiet)
	expect_runs "$root/usr/bin/W1_101166"
	cmp "$W1_SOURCE_DIR/LICENSE" "$root/usr/share/licenses/w1-101166/LICENSE"
}

@test "the .tar.gz unpacks to the licence, the third-party notices, bin and share/man/man1" {
	needs TGZ
	local unpacked=$BATS_TEST_TMPDIR/unpacked top
	mkdir "$unpacked"
	tar -C "$unpacked" -xzf "$TGZ"
	top=$unpacked/$(basename "$TGZ" .tar.gz)
	expect_runs "$top/bin/W1_101166"
	cmp "$W1_SOURCE_DIR/LICENSE" "$top/LICENSE"
	[ -f "$top/share/man/man1/W1_101166.1.gz" ]
	[ -f "$top/THIRD-PARTY-NOTICES" ]
	[ "$(find "$top" -type f | wc -l)" -eq 4 ]
	[ -z "$(tar -tvzf "$TGZ" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x"')" ]
}

# A kind of package is a row of cmake/packaging/package-kinds.txt and its
# recipe: here a row whose step was never written, and a generator of
# cpack's that no row names.
@test "a kind of package with no step that makes it the same whoever packs it, or with no row, is refused in one line, and none is left" {
	needs TGZ
	local src=$BATS_TEST_TMPDIR/src build=$BATS_TEST_TMPDIR/build out cmake_args generator said failed=()
	copy_sources "$src"
	echo 'TBZ2 linux .tar.bz2 archive TOP/THIRD-PARTY-NOTICES' >>"$src/cmake/packaging/package-kinds.txt"
	mapfile -t cmake_args < <(configure_args "$src" "$build" -DBUILD_TESTING=OFF)
	cmake "${cmake_args[@]}" >/dev/null
	cmake --build "$build" --config "$W1_CONFIG" >/dev/null
	while IFS='|' read -r generator said; do
		out=$BATS_TEST_TMPDIR/$generator
		mkdir "$out"
		if pack "$build" "$out" -G "$generator" 2>"$out.err"; then
			failed+=("$generator: packed")
		elif [ "$(grep -c "^ *$said$" "$out.err")" -ne 1 ]; then
			failed+=("$generator: said $(cat "$out.err")")
		elif [ -n "$(find "$out" -maxdepth 1 -type f)" ]; then
			failed+=("$generator: left $(find "$out" -maxdepth 1 -type f)")
		fi
	done <<-'EOF'
		TBZ2|.*[.]tar[.]bz2: no way is known here to make this kind of package the same whoever packs it (.*), so it was removed
		7Z|cmake/packaging/package-kinds.txt has no kind of package 7Z
	EOF
	report_failed
}

@test "another build, elsewhere, under another umask, time zone and locale, is the same byte for byte" {
	# Non-ASCII letters in the path: rpm's scripts once treated such a
	# folder differently.
	local other=$BATS_TEST_TMPDIR/ändere/levels/deeper cmake_args list
	copy_sources "$other/src"
	mapfile -t cmake_args < <(configure_args "$other/src" "$other/build" -DBUILD_TESTING=OFF)
	elsewhere cmake "${cmake_args[@]}" >/dev/null
	elsewhere cmake --build "$other/build" --config "$W1_CONFIG" >/dev/null
	cmp "$W1_PROGRAM" "$other/build/${W1_PROGRAM#"$W1_BUILD_DIR/"}"
	[ -n "$W1_GENERATORS" ] || return 0
	# Files older than the commit, as a build tree kept from before it
	# holds, and this one's are all newer.
	find "$other/build" -type f -exec touch -d @946684800 {} +
	elsewhere pack "$other/build" "$other/pâckages"
	mapfile -t list < <(packages "$PACKAGES")
	same_packages "$other/pâckages" "${list[@]}"
}

@test "packed by another user into a folder with a blank in its name, the packages are the same" {
	needs DEB
	# A user namespace in which this tree's files belong to another uid, as
	# they do when another user packs a tree of their own.
	unshare --map-user=4242 --map-group=4242 true 2>/dev/null ||
		skip "this system allows no user namespace (unshare --map-user), so there is no other uid to pack as"
	local into="$BATS_TEST_TMPDIR/with blank ü/packages" kinds list
	# Every kind this tree makes but the .rpm: cpack's RPM generator refuses
	# a folder whose path has a blank, and the .rpm has its own case above.
	kinds=$(grep -vx RPM <<<"$W1_GENERATORS" | paste -sd ';')
	mapfile -t list < <(grep -vx RPM <<<"$W1_GENERATORS" | while read -r kind; do package_of "$PACKAGES" "$kind"; done)
	elsewhere unshare --map-user=4242 --map-group=4242 \
		"$W1_CPACK" --config "$W1_BUILD_DIR/CPackConfig.cmake" -C "$W1_CONFIG" -B "$into" -G "$kinds" >/dev/null
	same_packages "$into" "${list[@]}"
}
