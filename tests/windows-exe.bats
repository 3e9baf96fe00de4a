#!/usr/bin/env bats
# The .exe as Windows loads it: a 64-bit console program that runs on a bare
# installation, with the address-space protections on.
#
# W1_PROGRAM  the .exe
# W1_OBJDUMP  an objdump that reads PE files
# W1_VERSION  the version in project()
# W1_SUMMARY  the summary, as project() has it
# W1_PACKAGES the tree's packages, made once for the suites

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

# msvcrt.dll's stdio keeps it small; MinGW-w64's own printf, linked in,
# would more than double it.
@test "the .exe that the .zip ships is at most 18 KiB" {
	local zip size
	zip=$(echo "${W1_PACKAGES:?the packages of the Windows tree}"/*.zip)
	size=$(unzip -p "$zip" "$(basename "$zip" .zip)/bin/W1_101166.exe" | wc -c)
	echo "shipped .exe: $size bytes" >&2
	((size > 0 && size <= 18432))
}

@test "loads at a random address with a non-executable stack and heap" {
	# HIGH_ENTROPY_VA 0x20, DYNAMIC_BASE 0x40, NX_COMPAT 0x100
	local flags=$((16#$(field DllCharacteristics)))
	((flags & 0x20)) && ((flags & 0x40)) && ((flags & 0x100))
}

# The resources as Windows reads them, through Debian's python3-pefile
# (Debian's own python3, which is where that package installs).
resources() {
	/usr/bin/python3 - "$W1_PROGRAM" <<-'PYTHON'
		import sys, pefile
		pe = pefile.PE(sys.argv[1])
		fixed = pe.VS_FIXEDFILEINFO[0]
		print("fixed FileVersion=%d.%d.%d.%d" % (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
		                                          fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF))
		for info in pe.FileInfo[0]:
		    if info.Key == b"StringFileInfo":
		        for table in info.StringTable:
		            for key, value in table.entries.items():
		                print("%s=%s" % (key.decode(), value.decode()))
		for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
		    if kind.id == pefile.RESOURCE_TYPE["RT_MANIFEST"]:
		        entry = kind.directory.entries[0]
		        data = entry.directory.entries[0].data.struct
		        print("manifest id=%d" % entry.id)
		        print(pe.get_data(data.OffsetToData, data.Size).decode())
	PYTHON
}

@test "carries a version resource made from the project's version" {
	resources >"$BATS_TEST_TMPDIR/resources"
	cat "$BATS_TEST_TMPDIR/resources" >&2
	local field
	for field in "fixed FileVersion=$W1_VERSION.0" "ProductName=W1_101166" \
		"FileDescription=${W1_SUMMARY^}" \
		"FileVersion=$W1_VERSION" "ProductVersion=$W1_VERSION" \
		"LegalCopyright=$(sed -n 's/^Copyright (c) .*/&; MIT licence/p' "$BATS_TEST_DIRNAME/../LICENSE")" \
		"OriginalFilename=W1_101166.exe"; do
		grep -Fqx "$field" "$BATS_TEST_TMPDIR/resources" || { echo "missing: $field" >&2; return 1; }
	done
}

@test "embeds a manifest: run as the invoker, made for Windows 10 and 11" {
	resources >"$BATS_TEST_TMPDIR/resources"
	# The manifest Windows reads when it starts a process has id 1.
	grep -qx 'manifest id=1' "$BATS_TEST_TMPDIR/resources"
	grep -q '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' "$BATS_TEST_TMPDIR/resources"
	grep -q '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' "$BATS_TEST_TMPDIR/resources"
}
