#!/usr/bin/env bats
# The .zip of the Windows program, as a user unpacks it, and the .msi, as
# Windows Installer installs, upgrades and removes it (under Wine, in a
# prefix of this suite's own).
#
# W1_BUILD_DIR   the configured and built Windows tree
# W1_SOURCE_DIR  the source tree
# W1_CONFIG      its configuration (Release)
# W1_PACKAGES    the tree's packages, made once for the suites
# W1_VERSION     the version in project()
# and Wine's variables, as the profile suite gets them, where Wine is here.

load helpers

setup_file() {
	: "${W1_BUILD_DIR:?the Windows tree}" "${W1_SOURCE_DIR:?the source tree}" "${W1_CONFIG:?}"
	export PACKAGES=${W1_PACKAGES:?the packages of the Windows tree}
	export ZIP MSI
	ZIP=$(echo "$PACKAGES"/*.zip)
	MSI=$(echo "$PACKAGES"/*.msi)
	# A prefix of its own, which the installs change.
	if [[ -n ${WINEPREFIX:-} ]]; then
		export WINEPREFIX=$BATS_FILE_TMPDIR/wine
		"$BATS_TEST_DIRNAME/wine-prefix" start
	fi
}

teardown_file() {
	[[ -z ${WINEPREFIX:-} ]] || "$BATS_TEST_DIRNAME/wine-prefix" stop
}

@test "the .zip holds the licence, the third-party notices and the .exe under bin, and nothing else; on Windows each opens by its extension" {
	local top entries
	top=$(basename "$ZIP" .zip)
	[[ $top == w1-101166-*-win64 ]]
	entries=$(zipinfo -1 "$ZIP" | grep -v '/$' | sort)
	[ "$entries" = "$top/LICENSE.txt"$'\n'"$top/THIRD-PARTY-NOTICES.txt"$'\n'"$top/bin/W1_101166.exe" ]
	[ "$(unzip -p "$ZIP" "$top/bin/W1_101166.exe" | head -c 2)" = MZ ]
	cmp "$W1_SOURCE_DIR/LICENSE" <(unzip -p "$ZIP" "$top/LICENSE.txt")
}

@test "the .zip and the .msi have SHA-256 files that verify them" {
	local package
	for package in "$ZIP" "$MSI"; do
		[ -f "$package.sha256" ]
		(cd "$PACKAGES" && sha256sum --strict -c "$(basename "$package").sha256")
	done
}

@test "packed again a second later, under another umask, time zone, locale and zip options, the .zip and the .msi are the same" {
	local again=$BATS_TEST_TMPDIR/again
	# wixl writes the time it runs, to the second.
	sleep 1
	# Options that zip and unzip would take from the environment: paths
	# dropped, and (ZIP) another archive to write.
	elsewhere env ZIPOPT=-j UNZIP=-j ZIP="$ZIP" \
		"$W1_CPACK" --config "$W1_BUILD_DIR/CPackConfig.cmake" -C "$W1_CONFIG" -B "$again" >/dev/null
	same_packages "$again" "$ZIP" "$MSI"
}

# TABLE of the .msi, a row a line, its fields tab-separated, as msiinfo
# exports it, without the three lines that name and type its columns.
table() {
	msiinfo export "$MSI" "$1" | tail -n +4 | tr -d '\r'
}

@test "the .msi installs per user without administrator rights, under the name, publisher and version that Settings lists, with the upgrade code of every release" {
	local properties
	properties=$(table Property)
	grep -Fqx "ProductName	W1_101166" <<<"$properties"
	grep -Fqx "ProductVersion	$W1_VERSION" <<<"$properties"
	grep -Eqx "Manufacturer	.*[^ ].*" <<<"$properties"
	# By this code Windows Installer knows an earlier release to replace;
	# a release with another would be installed beside it.
	grep -Fqx "UpgradeCode	{7674ED51-6BA6-4188-8CEE-AC9614E84C55}" <<<"$properties"
	# ALLUSERS would make it a machine's install.
	run grep -q '^ALLUSERS	' <<<"$properties"
	[ "$status" -eq 1 ]
	# The summary's word count: 8, no elevation asked for; 2, compressed.
	[ "$(/usr/bin/python3 -c 'import olefile, sys; print(olefile.OleFileIO(sys.argv[1]).get_metadata().num_words)' "$MSI")" -eq 10 ]
	grep -Eqx "NOT WIX_DOWNGRADE_DETECTED	A newer version of W1_101166 is installed already; .*" <(table LaunchCondition)
}

# Windows Installer's file rules treat a versioned file by its version,
# and an unversioned one by its hash, as WiX writes them.
@test "the .msi's File table gives the .exe the version it carries, and MsiFileHash hashes the unversioned files alone" {
	[ "$(table File | awk -F '\t' '{ print $3 "|" $5 }')" = "LICENSE.txt|"$'\n'"THIRD-PARTY-NOTICES.txt|"$'\n'"W1_101166.exe|$W1_VERSION.0" ]
	[ "$(table MsiFileHash | cut -f 1)" = "file_LICENSE.txt"$'\n'"file_THIRD_PARTY_NOTICES.txt" ]
}

# The releaser names the contact at configure, as the changelogs and the
# .deb's and .rpm's fields have it, and the project's page at packing; a
# page with XML's marks in it, and a ';'.
@test "configured with the releaser's contact and packed with the project's page, the .msi gives Settings both, and no package holds the placeholder address" {
	local tree=$BATS_TEST_TMPDIR/tree out=$BATS_TEST_TMPDIR/packages table expected
	local contact='Jane Roe <jane@example.org>' page='https://example.org/w1-101166/;jsessionid=1?from=msi&lang="en"'
	W1_101166_CONTACT=$contact cmake -S "$W1_SOURCE_DIR" -B "$tree" --preset windows -DBUILD_TESTING=OFF >/dev/null
	cmake --build "$tree" >/dev/null
	W1_101166_HOMEPAGE=$page pack "$tree" "$out"
	for expected in "ARPCONTACT	$contact" "ARPURLINFOABOUT	$page" "ARPHELPLINK	$page"; do
		grep -Fqx "$expected" <(msiinfo export "$out"/*.msi Property | tr -d '\r')
	done
	# Each package's contents: the .zip's files, the .msi's tables and
	# summary (its cabinet holds the .zip's files), and the SBOMs.
	{
		unzip -p "$out"/*.zip
		for table in $(msiinfo tables "$out"/*.msi); do
			msiinfo export "$out"/*.msi "$table"
		done
		msiinfo suminfo "$out"/*.msi
		cat "$out"/*.cdx.json
	} >"$BATS_TEST_TMPDIR/contents"
	grep -Fq "$contact" "$BATS_TEST_TMPDIR/contents"
	run grep -aF .invalid "$BATS_TEST_TMPDIR/contents"
	[ "$status" -eq 1 ]
}

# registry KEY: the values under KEY and the keys below it, as Wine's reg
# exports them, a line each: the key, the value's name, its type (sz,
# expand_sz, dword, other) and the value, tab-separated; none where there
# is no KEY.
registry() {
	local file=$BATS_TEST_TMPDIR/export.reg
	rm -f "$file"
	wine reg export "$1" "$(winepath -w "$file")" /y >/dev/null 2>&1 || return 0
	/usr/bin/python3 - "$file" <<-'PYTHON'
		import re, sys
		text = open(sys.argv[1], encoding="utf-16").read().replace("\r\n", "\n").replace("\\\n  ", "")
		unquote = lambda text: re.sub(r"\\(.)", r"\1", text)
		key = None
		for line in text.split("\n"):
		    if line.startswith("["):
		        key = line[1:-1]
		    elif match := re.fullmatch(r'"((?:[^"\\]|\\.)*)"=(.*)', line):
		        name, value = unquote(match.group(1)), match.group(2)
		        if value.startswith('"'):
		            kind, value = "sz", unquote(value[1:-1])
		        elif value.startswith("hex(2):"):
		            kind, value = "expand_sz", bytes.fromhex(value[7:].replace(",", "")).decode("utf-16-le").rstrip("\0")
		        elif value.startswith("dword:"):
		            kind, value = "dword", str(int(value[6:], 16))
		        else:
		            kind = "other"
		        print(f"{key}\t{name}\t{kind}\t{value}")
	PYTHON
}

# The user's Path: its type, a tab, and its entries, one a line. Wine's
# Windows Installer, taking away an entry, leaves its separator, which
# Windows does not: an empty entry is left out.
user_path() {
	registry 'HKEY_CURRENT_USER\Environment' | awk -F '\t' '$2 == "Path" {
		n = split($4, entries, ";"); printf "%s", $3
		for (i = 1; i <= n; i++) if (entries[i] != "") printf "\t%s", entries[i]
		print "" }'
}

# The programs installed, as Settings lists them: the version of each whose
# name is W1_101166, a line each. Wine keeps a user's in the machine's
# list.
installed() {
	local key
	for key in HKEY_CURRENT_USER HKEY_LOCAL_MACHINE; do
		registry "$key\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
	done | awk -F '\t' '$2 == "DisplayName" && $4 == "W1_101166" { ours[$1] = 1 } $2 == "DisplayVersion" { version[$1] = $4 }
		END { for (key in ours) print version[key] }'
}

# nothing_left: no program installed, the user's Path as it was before,
# and nothing of the package's left in the user's folders or registry.
nothing_left() {
	[ -z "$(installed)" ]
	[ "$(user_path)" = "$before" ]
	[ ! -e "$folder" ]
	[ -z "$(registry 'HKEY_CURRENT_USER\Software\W1_101166')" ]
	# Wine leaves the programs folder that the install made, empty, where
	# Windows takes it away.
	[ -z "$(ls -A "$(dirname "$folder")" 2>/dev/null)" ]
}

@test "under Wine, Windows Installer installs it for the user, a new shell finds it on the user's Path, kept as it was; it replaces an older version, is refused over a newer one, and leaves nothing once removed" {
	[[ -n ${WINEPREFIX:-} ]] || skip "no Wine here"
	local older=$BATS_TEST_TMPDIR/older newer=$BATS_TEST_TMPDIR/newer local_dir folder before
	pack "$W1_BUILD_DIR" "$older" -G TZST -D CPACK_PACKAGE_VERSION=0.9.0 -D CPACK_PACKAGE_FILE_NAME=w1-101166-0.9.0-win64
	pack "$W1_BUILD_DIR" "$newer" -G TZST -D CPACK_PACKAGE_VERSION=99.0.0 -D CPACK_PACKAGE_FILE_NAME=w1-101166-99.0.0-win64
	# A Path of the user's own, with an entry that names a variable, which
	# is kept unexpanded only in a value of type REG_EXPAND_SZ.
	wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d '%USERPROFILE%\tools;C:\other' /f >/dev/null 2>&1
	before=$(user_path)
	[ "$before" = $'expand_sz\t%USERPROFILE%\\tools\tC:\\other' ]
	local_dir=$(wine cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')
	folder=$(winepath -u "$local_dir\\Programs\\W1_101166")
	sed 's/$/\r/' "$PROFILE" | head -c -1 >"$BATS_TEST_TMPDIR/expected"

	wine msiexec /i "$(winepath -w "$MSI")" /qn
	[ "$(installed)" = "$W1_VERSION" ]
	[ "$(user_path)" = "$before"$'\t'"$local_dir\\Programs\\W1_101166\\bin\\" ]
	[ -f "$folder/bin/W1_101166.exe" ] && [ -f "$folder/LICENSE.txt" ] && [ -f "$folder/THIRD-PARTY-NOTICES.txt" ]
	wine cmd /c W1_101166 >"$BATS_TEST_TMPDIR/out"
	cmp "$BATS_TEST_TMPDIR/expected" "$BATS_TEST_TMPDIR/out"
	wine msiexec /x "$(winepath -w "$MSI")" /qn
	nothing_left

	# After an upgrade, Wine's empty entry ends its cmd's search of the
	# Path: the program is looked for where it is.
	wine msiexec /i "$(winepath -w "$older"/*.msi)" /qn
	wine msiexec /i "$(winepath -w "$MSI")" /qn
	[ "$(installed)" = "$W1_VERSION" ]
	[ "$(user_path)" = "$before"$'\t'"$local_dir\\Programs\\W1_101166\\bin\\" ]
	cmp "$BATS_TEST_TMPDIR/expected" <(wine "$folder/bin/W1_101166.exe")

	wine msiexec /i "$(winepath -w "$newer"/*.msi)" /qn
	run wine msiexec /i "$(winepath -w "$MSI")" /qn
	[ "$status" -ne 0 ]
	[ "$(installed)" = 99.0.0 ]
	[ "$(user_path)" = "$before"$'\t'"$local_dir\\Programs\\W1_101166\\bin\\" ]
	wine msiexec /x "$(winepath -w "$newer"/*.msi)" /qn
	nothing_left
}
