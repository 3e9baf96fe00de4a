#!/usr/bin/env bats
# The .zip of the Windows program, as a user unpacks it.
#
# W1_BUILD_DIR  the configured and built Windows tree

setup_file() {
	: "${W1_BUILD_DIR:?the Windows tree}"
	export PACKAGES="$BATS_FILE_TMPDIR/packages"
	cpack --config "$W1_BUILD_DIR/CPackConfig.cmake" -B "$PACKAGES" >/dev/null
	export ZIP
	ZIP=$(echo "$PACKAGES"/*.zip)
}

@test "the .zip holds the .exe under bin, and nothing else" {
	local top entries
	top=$(basename "$ZIP" .zip)
	[[ $top == w1-101166-*-win64 ]]
	entries=$(zipinfo -1 "$ZIP" | grep -v '/$')
	[ "$entries" = "$top/bin/W1_101166.exe" ]
	[ "$(unzip -p "$ZIP" "$top/bin/W1_101166.exe" | head -c 2)" = MZ ]
}

@test "a second run makes the same .zip, byte for byte" {
	local again=$BATS_TEST_TMPDIR/again
	sleep 1 # a clock that leaked into the archive would now differ
	cpack --config "$W1_BUILD_DIR/CPackConfig.cmake" -B "$again" >/dev/null
	cmp "$ZIP" "$again/$(basename "$ZIP")"
}
