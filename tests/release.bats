#!/usr/bin/env bats
# The Linux release program as a file: one self-contained static PIE,
# hardened, and writing its text in a single system call. (That a build
# elsewhere gives the same file is checked with the packages.)
#
# W1_PROGRAM     the release program
# W1_LIBC        the C library it is linked with: musl or glibc
# W1_LAUNCHER    qemu-user, for a program of another architecture, one word
#                a line
# W1_COMPILER_ID the compiler, as CMake names it (GNU, Clang)

setup_file() {
	: "${W1_PROGRAM:?the release program}" "${W1_LIBC:?musl or glibc}"
	export ELF="$BATS_FILE_TMPDIR/elf" EXPECTED="$BATS_TEST_DIRNAME/profile.expected"
	readelf -hldsW "$W1_PROGRAM" >"$ELF"
}

# Fails, naming the line, when the program's headers have a line matching $1.
absent() {
	if grep -E "$1" "$ELF" >&2; then
		echo "^ should not be there" >&2
		return 1
	fi
}

@test "is a static PIE: position-independent, no loader, no libraries" {
	grep -q 'Type: *DYN (Position-Independent Executable file)' "$ELF"
	absent 'INTERP'
	absent '\(NEEDED\)'
	grep -q 'Flags: .*PIE' "$ELF"
}

# On musl the static start-up applies the relocations but leaves the RELRO
# region writable: the headers ask for it, and only glibc's start-up acts.
@test "asks for RELRO and immediate binding, and has a non-executable stack" {
	grep -q '^ *GNU_RELRO ' "$ELF"
	grep -Eq '\(FLAGS\) +.*BIND_NOW' "$ELF"
	grep -Eq '^ *GNU_STACK( +[^ ]+){5} +RW +' "$ELF"
}

@test "glibc: was compiled with fortified calls" {
	[ "$W1_LIBC" = glibc ] || skip "musl has no _FORTIFY_SOURCE"
	[ "${W1_COMPILER_ID:-GNU}" = GNU ] || skip "only GCC turns printf into its fortified form; $W1_COMPILER_ID does not"
	# _FORTIFY_SOURCE turns the program's own printf into __printf_chk.
	grep -Eq ' __printf_chk$' "$ELF"
}

@test "marks its branch targets for CET" {
	grep -Eq 'Machine: +Advanced Micro Devices X86-64' "$ELF" || skip "CET is x86-64's"
	# -fcf-protection marks every indirect branch target, main among them.
	objdump -d --disassemble=main "$W1_PROGRAM" | grep -A1 '<main>:' | grep -q endbr64
}

@test "writes the whole text to a file in exactly one system call" {
	local trace=$BATS_TEST_TMPDIR/trace out=$BATS_TEST_TMPDIR/out launcher writes
	if [[ -n ${W1_LAUNCHER:-} ]]; then
		# qemu-user logs the system calls of the program it runs.
		mapfile -t launcher <<<"$W1_LAUNCHER"
		"${launcher[@]}" -D "$trace" -strace "$W1_PROGRAM" >"$out"
	else
		strace -o "$trace" "$W1_PROGRAM" >"$out"
	fi
	cat "$trace" >&2
	cmp "$EXPECTED" "$out"
	writes='^([0-9]+ +)?(write|writev|pwrite64|pwritev|pwritev2)\('
	[ "$(grep -cE "$writes" "$trace")" -eq 1 ]
	[[ $(grep -E "$writes" "$trace") == *") = $(wc -c <"$EXPECTED")" ]]
}
