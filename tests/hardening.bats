#!/usr/bin/env bats
# The Linux program as it ships, as a file: one self-contained static PIE,
# hardened, and writing its text in a single system call. (That a build
# elsewhere gives the same file is checked with the packages.)
#
# W1_PROGRAM     the program, as it ships
# W1_LIBC        the C library it is linked with: musl or glibc
# W1_OBJDUMP     an objdump that reads the program's architecture
# W1_LAUNCHER    qemu-user, for a program of another architecture, one word
#                a line
# W1_COMPILER_ID the compiler, as CMake names it (GNU, Clang)

load helpers

setup_file() {
	: "${W1_PROGRAM:?the program, as it ships}" "${W1_LIBC:?musl or glibc}" "${W1_OBJDUMP:?an objdump}"
	export ELF="$BATS_FILE_TMPDIR/elf"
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
	local bits
	if grep -Eq 'Machine: +Advanced Micro Devices X86-64' "$ELF"; then
		bits=64
	elif grep -Eq 'Machine: +Intel 80386' "$ELF"; then
		bits=32
	else
		skip "CET is x86's"
	fi
	# -fcf-protection marks every indirect branch target, main among them.
	objdump -d --disassemble=main "$W1_PROGRAM" | grep -A1 '<main>:' | grep -q "endbr$bits"
}

# -mbranch-protection=standard: main, which calls, signs its return address
# (PAC) and, like every indirect branch target, starts with a BTI landing
# pad.
@test "arm64: signs its return addresses and marks its branch targets" {
	grep -Eq 'Machine: +AArch64' "$ELF" || skip "branch protection is AArch64's"
	local main
	main=$("$W1_OBJDUMP" -d --disassemble=main "$W1_PROGRAM" | grep -A8 '<main>:')
	echo "$main" >&2
	[[ $(sed -n 2p <<<"$main") =~ [[:space:]]bti[[:space:]]+c$ ]]
	grep -Eq '[[:space:]](paciasp|hint[[:space:]]+#0x19)$' <<<"$main"
}

# -fstack-protector-strong gives a canary to each function with an array of
# its own; the error report's line is the program's one array. llvm-objdump
# names the failure call by musl's local alias of the same address.
@test "guards the one array it has with a stack canary" {
	"$W1_OBJDUMP" -d "$W1_PROGRAM" |
		awk '/^[0-9a-f]+ <.*report_write_error.*>:$/ { inside = 1; next } /^$/ { inside = 0 } inside' |
		grep -Eq '<__stack_chk_fail(_local)?>'
}

# Debian's hardening-check, with the checks waived that it cannot make of
# this program, each for the reason HACKING.md gives: it looks for the stack
# protector among the symbols left for a dynamic loader, of which a static
# program has none; for control-flow protection in x86's IBT and SHSTK
# property, and (devscripts 2.25 and later) for branch protection in
# AArch64's BTI and PAC property, which the C library's archives lack, so
# that the linker drops them from the program. The last is waived only
# where hardening-check knows it, since an older one refuses the option.
hardening_check() {
	local waivers=(--nostackprotector --nocfprotection)
	if grep -q -- --nobranchprotection < <(hardening-check --help 2>&1); then
		waivers+=(--nobranchprotection)
	fi
	hardening-check "${waivers[@]}" "$@"
}

@test "passes Debian's hardening-check, but for the checks HACKING.md explains" {
	hardening_check "$W1_PROGRAM" >&2
}

# A hardening-check that has learnt of branch protection, which it asks of
# every program, and one that has not, which refuses the option.
@test "waives branch protection where hardening-check knows it, and only there" {
	local stubs=$BATS_TEST_TMPDIR/stubs kind
	mkdir "$stubs"
	for kind in knows refuses; do
		echo "-- a hardening-check that $kind --nobranchprotection" >&2
		if [[ $kind == knows ]]; then
			cat >"$stubs/hardening-check" <<-'EOF'
				#!/bin/sh
				case " $* " in
				*" --help "*) echo "    --nobranchprotection, -B"; exit 1 ;;
				*" --nobranchprotection "*) exit 0 ;;
				esac
				echo " Branch Protection: no, not found!"
				exit 1
			EOF
		else
			cat >"$stubs/hardening-check" <<-'EOF'
				#!/bin/sh
				case " $* " in
				*" --help "*) echo "    --nocfprotection, -b"; exit 1 ;;
				*" --nobranchprotection "*) echo "Unknown option: nobranchprotection"; exit 2 ;;
				esac
			EOF
		fi
		chmod +x "$stubs/hardening-check"
		PATH=$stubs:$PATH hardening_check "$W1_PROGRAM" >&2
	done
}

# The lines of a trace, strace's or qemu's, that record a write.
writes='^([0-9]+ +)?(write|writev|pwrite64|pwritev|pwritev2)\('

# Runs the program with its system calls logged to $trace: by strace, or by
# qemu-user itself.
traced() {
	if [[ -n ${W1_LAUNCHER:-} ]]; then
		local launcher
		mapfile -t launcher < <(launcher_words)
		"${launcher[@]}" -D "$trace" -strace "$W1_PROGRAM"
	else
		strace -o "$trace" "$W1_PROGRAM"
	fi
}

@test "writes the whole text to a file in exactly one system call" {
	local trace=$BATS_TEST_TMPDIR/trace out=$BATS_TEST_TMPDIR/out
	traced >"$out"
	cat "$trace" >&2
	cmp "$PROFILE" "$out"
	[ "$(grep -cE "$writes" "$trace")" -eq 1 ]
	[[ $(grep -E "$writes" "$trace") == *") = $(wc -c <"$PROFILE")" ]]
}

# Lines written in pieces would interleave with those of other copies
# failing into the same log.
@test "writes its error line in exactly one system call, whatever the failure" {
	local trace=$BATS_TEST_TMPDIR/trace err=$BATS_TEST_TMPDIR/err case reason status line
	while IFS='|' read -r case reason; do
		status=0
		fail_stdout "$case" "$err" traced || status=$?
		echo "-- $case: status $status" >&2
		cat "$trace" "$err" >&2
		line="W1_101166: write error: $reason"$'\n'
		[ "$status" -eq 1 ]
		[ "$(cat "$err"; echo .)" = "$line." ]
		[ "$(grep -E "$writes" "$trace" | grep -cE '\(2, ?')" -eq 1 ]
		[[ $(grep -E "$writes" "$trace" | grep -E '\(2, ?') == *") = ${#line}" ]]
	done < <(write_errors)
}
