#!/usr/bin/env bats
# What a user of the program sees: the exact bytes on standard output, the
# exit status and standard error, whatever the command line, the input and
# where the output goes.
#
# W1_PROGRAM   the program under test
# W1_LAUNCHER  a command that runs it (wine, valgrind ...), one word a line
# W1_KEEP_ENV  variables the launcher cannot start without, kept even in
#              the empty-environment case
# W1_EOL       lf, or crlf where text streams end lines that way
# W1_SANITIZED set where the program carries the sanitizers' runtime
#
# profile.expected beside this file is the text: ten lines, no final newline.

load helpers

# The profile as a CR LF text stream renders it: a terminal, or Windows.
with_crlf() {
	sed 's/$/\r/' "$PROFILE" | head -c -1
}

setup_file() {
	: "${W1_PROGRAM:?the program under test}"
	export EXPECTED=$PROFILE
	if [[ ${W1_EOL:-lf} == crlf ]]; then
		EXPECTED=$BATS_FILE_TMPDIR/profile.expected
		with_crlf >"$EXPECTED"
	fi
	# Guards the fixture itself, whatever the names in it: ten lines, nine
	# terminators and none at the end, since every case compares with it.
	[ "$(wc -l <"$PROFILE")" -eq 9 ] && [ "$(tail -c 1 "$PROFILE" | od -An -c | tr -d ' ')" != '\n' ] &&
		[ "$(grep -c . "$PROFILE")" -eq 10 ]
}

setup() {
	mapfile -t launcher < <(launcher_words)
	out=$BATS_TEST_TMPDIR/out
	err=$BATS_TEST_TMPDIR/err
	: >"$out"
}

on_windows() { [[ ${W1_EOL:-lf} == crlf ]]; }

# Every run is bounded, so that a program that waits for input fails
# instead of hanging: seconds, far more than a run takes even under an
# emulator or valgrind.
limit=20

program() {
	timeout "$limit" "${launcher[@]}" "$W1_PROGRAM" "$@"
}

# Runs the program into $out and $err and sets $status; a redirection of
# standard input on the call applies to the program.
run_program() {
	status=0
	program "$@" >"$out" 2>"$err" || status=$?
}

show() {
	echo "-- $1: status $status; stdout:" >&2
	od -c "$out" >&2
	echo "-- stderr:" >&2
	cat "$err" >&2
}

# $1 says which case failed, since a table runs many cases in one test.
expect_profile() {
	if [ "$status" -ne 0 ] || ! cmp -s "$EXPECTED" "$out" || [ -s "$err" ]; then
		show "${1:-profile}"
		return 1
	fi
}

# $1 is the reason; $2, if given, says which case failed.
expect_write_error() {
	local eol=$'\n'
	on_windows && eol=$'\r\n'
	printf 'W1_101166: write error: %s%s' "$1" "$eol" >"$BATS_TEST_TMPDIR/expected-err"
	if [ "$status" -ne 1 ] || ! cmp -s "$BATS_TEST_TMPDIR/expected-err" "$err"; then
		show "${2:-write error} ($1)"
		return 1
	fi
}

@test "writes the ten-line profile to a file and exits 0" {
	run_program
	expect_profile
}

@test "ignores its command line" {
	local line
	while IFS= read -r line; do
		eval "set -- $line"
		run_program "$@"
		expect_profile "arguments: $line"
	done <<-'EOF'
		--help
		/?
		-h --version -- -
		''
		'' '' ''
		'two words' "  leading and trailing  "
		'"double quoted"' "'single quoted'" 'back\\slash\\'
		'%s%n%x' 'No.23' $'tab\there' $'new\nline'
		{1..500}
	EOF
}

# Opens, as descriptor $silent, a pipe that this shell holds open for
# writing and never writes to: a read from it blocks for good.
open_silent_pipe() {
	mkfifo "$BATS_TEST_TMPDIR/silent"
	exec {silent}<>"$BATS_TEST_TMPDIR/silent"
}

@test "never reads standard input" {
	run_program <&-
	expect_profile "stdin closed"
	run_program </dev/null
	expect_profile "stdin empty"
	run_program </dev/zero
	expect_profile "stdin endless"
	open_silent_pipe
	run_program <&"$silent"
	expect_profile "stdin a pipe that never closes"
}

@test "writes the same text through a pipe" {
	program 2>"$err" | cat >"$out"
	status=${PIPESTATUS[0]}
	expect_profile "pipe"
}

@test "ends without a line terminator: two runs appended join up" {
	program >>"$out" 2>"$err"
	program >>"$out" 2>>"$err"
	status=0
	cat "$EXPECTED" "$EXPECTED" >"$BATS_TEST_TMPDIR/twice"
	cmp "$BATS_TEST_TMPDIR/twice" "$out"
	[ ! -s "$err" ]
}

@test "writes the profile to a terminal, the prompt's line left open" {
	if on_windows; then
		skip "Wine's console host redraws a terminal with escape sequences of its own"
	fi
	local cmd
	printf -v cmd '%q ' timeout "$limit" "${launcher[@]}" "$W1_PROGRAM"
	status=0
	# Nobody types on the terminal and nothing ends its input, so a program
	# that read it would wait. The terminal turns each line feed into a
	# carriage return and a line feed, which also shows the text did pass
	# through it.
	open_silent_pipe
	# script runs the command with SHELL, and %q quotes for bash: a path
	# that is not ASCII, in the POSIX locale, as $'...'.
	SHELL=$BASH script -qec "$cmd" /dev/null <&"$silent" >"$out" 2>"$err" || status=$?
	with_crlf >"$BATS_TEST_TMPDIR/expected-tty"
	EXPECTED=$BATS_TEST_TMPDIR/expected-tty expect_profile "terminal"
}

@test "runs with an empty environment" {
	local keep=() name
	for name in ${W1_KEEP_ENV:-}; do
		keep+=("$name=${!name}")
	done
	status=0
	timeout "$limit" env -i "${keep[@]}" "${launcher[@]}" "$W1_PROGRAM" >"$out" 2>"$err" || status=$?
	expect_profile "empty environment"
}

# Each way a write can fail, from the table in helpers.bash: a full device,
# standard output closed, a pipe whose reader has gone with SIGPIPE
# ignored, and a file past the size limit with SIGXFSZ ignored (under
# Wine, one already at it).
@test "a failed write: exit 1 and one line on standard error, whatever the failure" {
	local case reason
	while IFS='|' read -r case reason; do
		status=0
		fail_stdout "$case" "$err" program || status=$?
		expect_write_error "$reason" || { echo "in case: $case" >&2; return 1; }
	done < <(write_errors)
}

# on_console TRANSCRIPT COMMAND...: runs COMMAND with standard error a
# terminal, which Wine puts a console on, and standard output left as it
# was; what the terminal shows goes into TRANSCRIPT, less the escape
# sequences with which Wine's console host hides and shows the cursor, and
# the carriage returns: the line's own, and the one the terminal puts
# before its line feed.
on_console() {
	local transcript=$1 cmd kept status=0
	shift
	exec {kept}>&1
	printf -v cmd '%q ' "$@"
	SHELL=$BASH script -qec "$cmd>&$kept" /dev/null <&"$silent" >"$transcript.raw" || status=$?
	exec {kept}>&-
	sed "s/$(printf '\033')\[[0-9;?]*[A-Za-z]//g" "$transcript.raw" | tr -d '\r' >"$transcript"
	return "$status"
}

# The system's message comes in the user's language, which under Wine
# follows the Unix locale. The locales are made here, since few systems
# have them; a console shows the text in its own code page (the OEM one of
# the locale, 850 and 866 here), and Wine's console host passes it on to
# the terminal in UTF-8.
@test "the system's message in the user's language: UTF-8 into a file, the console's code page on a console" {
	if ! on_windows; then
		skip "only the Windows program gives a message of the system's own"
	fi
	local locales=$BATS_TEST_TMPDIR/locales locale reason in_locale
	mkdir "$locales"
	open_silent_pipe
	while IFS='|' read -r locale reason; do
		localedef -i "${locale%.*}" -f UTF-8 "$locales/$locale" ||
			{ echo "localedef cannot make $locale: Debian's locales package has its sources" >&2; return 1; }
		in_locale=(env "LOCPATH=$locales" "LC_ALL=$locale" timeout "$limit" "${launcher[@]}" "$W1_PROGRAM")
		status=0
		fail_stdout at-limit "$err" "${in_locale[@]}" || status=$?
		expect_write_error "$reason" "$locale, into a file" || return 1
		status=0
		fail_stdout at-limit "$err" on_console "$out" "${in_locale[@]}" || status=$?
		printf 'W1_101166: write error: %s\n' "$reason" >"$BATS_TEST_TMPDIR/expected-console"
		if [ "$status" -ne 1 ] || ! cmp -s "$BATS_TEST_TMPDIR/expected-console" "$out" || [ -s "$err" ]; then
			show "$locale, on a console (stdout: what it showed)"
			return 1
		fi
	done <<-'EOF'
		fr_FR.UTF-8|Erreur générale
		ru_RU.UTF-8|Общая ошибка
	EOF
}

@test "a reader that has gone away" {
	status=0
	# The reader exits at once; the delay lets it go before the first write.
	{ sleep 0.5; program 2>"$err" || status=$?; echo "$status" >"$BATS_TEST_TMPDIR/status"; } | true
	status=$(cat "$BATS_TEST_TMPDIR/status")
	if on_windows; then
		# No SIGPIPE there: the failed write is reported like any other.
		expect_write_error "Broken pipe"
	else
		# SIGPIPE keeps its default action and ends the program quietly.
		[ "$status" -eq $((128 + 13)) ] && [ ! -s "$err" ] || { show "broken pipe"; return 1; }
	fi
}

@test "a file past the caller's size limit, SIGXFSZ left alone: the signal ends it without a message" {
	if on_windows; then
		skip "Windows has no limit on a file's size of the caller's, and no SIGXFSZ"
	fi
	local file=$BATS_TEST_TMPDIR/too-large
	truncate -s $((1024 * 1024 - 10)) "$file"
	status=0
	(
		ulimit -f 1024
		exec "${launcher[@]}" "$W1_PROGRAM" >>"$file" 2>"$err"
	) || status=$?
	# What went out before the limit is the profile's beginning.
	[ "$status" -eq $((128 + 25)) ] && [ ! -s "$err" ] &&
		cmp <(tail -c 10 "$file") <(head -c 10 "$EXPECTED") || { show "past the size limit"; return 1; }
}

# The program on a stack of 16 KiB: what printing the profile needs, with
# little to spare. Reporting a failed write must need no more. Where the
# stack starts varies from run to run, hence the runs. The environment's
# strings sit on the same stack, so the program gets none: the margin is
# then the program's, not the caller's.
small_stack() {
	timeout "$limit" env -i "$BASH" -c 'ulimit -s 16 && exec "$@"' small-stack "$W1_PROGRAM"
}

@test "on a 16 KiB stack, writes the profile and reports every write error whole, 20 runs each" {
	if [[ -n ${W1_LAUNCHER:-} ]]; then
		skip "the limit would bind the launcher, ${launcher[0]##*/}, not the program"
	fi
	if [[ -n ${W1_SANITIZED:-} ]]; then
		skip "the sanitizers' runtime needs more stack than that for itself"
	fi
	local run case reason
	for run in {1..20}; do
		status=0
		small_stack >"$out" 2>"$err" || status=$?
		expect_profile "16 KiB stack, run $run"
		while IFS='|' read -r case reason; do
			status=0
			fail_stdout "$case" "$err" small_stack || status=$?
			expect_write_error "$reason" "16 KiB stack, run $run, $case"
		done < <(write_errors)
	done
}
