#!/usr/bin/env bats
# The .exe as Windows loads it: a 64-bit console program that runs on a bare
# installation, with the address-space protections on.
#
# W1_PROGRAM  the .exe
# W1_OBJDUMP  an objdump that reads PE files

setup_file() {
	: "${W1_PROGRAM:?the .exe under test}" "${W1_OBJDUMP:?an objdump for PE files}"
	export HEADERS="$BATS_FILE_TMPDIR/headers"
	"$W1_OBJDUMP" -p "$W1_PROGRAM" >"$HEADERS"
}

field() {
	awk -v name="$1" '$1 == name { print $2; exit }' "$HEADERS"
}

@test "is a PE32+ x86-64 console program" {
	grep -q 'file format pei-x86-64' "$HEADERS"
	[ "$(field Magic)" = 020b ]
	[ "$(field Subsystem)" = 00000003 ]
}

@test "imports only DLLs that Windows ships: KERNEL32 and the C runtime" {
	local dll unexpected=()
	while read -r dll; do
		case ${dll,,} in
		kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll) ;;
		*) unexpected+=("$dll") ;;
		esac
	done < <(sed -n 's/^[[:space:]]*DLL Name: //p' "$HEADERS")
	grep -qi 'DLL Name: KERNEL32.dll' "$HEADERS"
	if ((${#unexpected[@]})); then
		echo "unexpected imports: ${unexpected[*]}" >&2
		return 1
	fi
}

@test "loads at a random address with a non-executable stack and heap" {
	# HIGH_ENTROPY_VA 0x20, DYNAMIC_BASE 0x40, NX_COMPAT 0x100
	local flags=$((16#$(field DllCharacteristics)))
	((flags & 0x20)) && ((flags & 0x40)) && ((flags & 0x100))
}
