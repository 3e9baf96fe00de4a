#!/usr/bin/env bats
# The .zip of the Windows program, as a user unpacks it.
#
# W1_BUILD_DIR   the configured and built Windows tree
# W1_SOURCE_DIR  the source tree
# W1_CONFIG      its configuration (Release)
# W1_PACKAGES    the tree's packages, made once for the suites

load helpers

setup_file() {
	: "${W1_BUILD_DIR:?the Windows tree}" "${W1_SOURCE_DIR:?the source tree}" "${W1_CONFIG:?}"
	export PACKAGES=${W1_PACKAGES:?the packages of the Windows tree}
	export ZIP
	ZIP=$(echo "$PACKAGES"/*.zip)
}

@test "the .zip holds the licence, the third-party notices and the .exe under bin, and nothing else" {
	local top entries
	top=$(basename "$ZIP" .zip)
	[[ $top == w1-101166-*-win64 ]]
	entries=$(zipinfo -1 "$ZIP" | grep -v '/$' | sort)
	[ "$entries" = "$top/LICENSE"$'\n'"$top/THIRD-PARTY-NOTICES"$'\n'"$top/bin/W1_101166.exe" ]
	[ "$(unzip -p "$ZIP" "$top/bin/W1_101166.exe" | head -c 2)" = MZ ]
	cmp "$W1_SOURCE_DIR/LICENSE" <(unzip -p "$ZIP" "$top/LICENSE")
}

@test "the .zip has a SHA-256 file that verifies it" {
	[ -f "$ZIP.sha256" ]
	(cd "$PACKAGES" && sha256sum --strict -c "$(basename "$ZIP").sha256")
}

@test "packed again under another umask, time zone, locale and zip options, the .zip is the same" {
	local again=$BATS_TEST_TMPDIR/again
	# Options that zip and unzip would take from the environment: paths
	# dropped, and (ZIP) another archive to write.
	elsewhere env ZIPOPT=-j UNZIP=-j ZIP="$ZIP" \
		"$W1_CPACK" --config "$W1_BUILD_DIR/CPackConfig.cmake" -C "$W1_CONFIG" -B "$again" >/dev/null
	same_packages "$again" "$ZIP"
}
