#!/usr/bin/env bash
# Loaded by the suites (load helpers): what more than one of them needs.

# The profile as the program writes it where a line ends in a line feed:
# ten lines, no final newline.
export PROFILE=$BATS_TEST_DIRNAME/profile.expected

# The words of the command that runs the program, W1_LAUNCHER (an emulator
# or valgrind, one word a line), a line each; none where there is none.
# mapfile -t launcher < <(launcher_words)
launcher_words() {
	[[ -z ${W1_LAUNCHER:-} ]] || printf '%s\n' "$W1_LAUNCHER"
}

# pack TREE INTO [CPACK-ARG ...]: cpack makes the packages of the build
# tree TREE, in its configuration W1_CONFIG, into the folder INTO; in a
# UTF-8 locale, as the package presets do, which a path that is not ASCII
# needs.
pack() {
	local tree=$1 into=$2
	shift 2
	LC_ALL=C.UTF-8 "${W1_CPACK:?}" --config "$tree/CPackConfig.cmake" -C "$W1_CONFIG" -B "$into" "$@" >/dev/null
}

# stub NAME: a command NAME in the folder $stubs, put first on the PATH,
# that runs the shell code on standard input.
stub() {
	{
		echo '#!/bin/sh'
		cat
	} >"${stubs:?}/$1"
	chmod +x "$stubs/$1"
}

# report_failed: what the cases of a table that failed, gathered in the
# array failed, said, one a line on standard error, and status 1; status 0
# where none did. So one run names every case of a table that fails.
report_failed() {
	# shellcheck disable=SC2154 # the table's own
	((${#failed[@]})) || return 0
	printf '%s\n' "${failed[@]}" >&2
	return 1
}

# The kinds of package, a row each: the kind (and cpack's generator for
# it), the system, the file's ending, the component, and where its notices
# are.
KINDS=$BATS_TEST_DIRNAME/../cmake/packaging/package-kinds.txt

# kind_of PACKAGE: the kind of the file PACKAGE, by its name in the table
# (NAME of NAME=GENERATOR).
kind_of() {
	awk -v file="$1" '/^[^#]/ && substr(file, length(file) - length($3) + 1) == $3 { sub(/=.*/, "", $1); print $1; found = 1; exit }
		END { if (!found) { print "kind_of: " file " is of no kind of package" > "/dev/stderr"; exit 1 } }' "$KINDS"
}

# kind_field KIND FIELD: the field of the kind KIND (suffix, notices), by
# its name or its generator.
kind_field() {
	local column
	case $2 in
	suffix) column=3 ;;
	notices) column=5 ;;
	*)
		echo "kind_field: a kind of package has no field $2" >&2
		return 1
		;;
	esac
	# A kind is named by its name or by cpack's generator for it.
	awk -v kind="$1" -v column="$column" '/^[^#]/ { split($1, names, "=") }
		/^[^#]/ && (names[1] == kind || names[2] == kind) { print $column; found = 1 }
		END { if (!found) { print "kind_field: no kind of package " kind > "/dev/stderr"; exit 1 } }' "$KINDS"
}

# package_of DIR KIND: the package of one kind, by cpack's name for it, in
# the folder DIR.
package_of() {
	local suffix
	suffix=$(kind_field "$2" suffix) || return
	echo "$1"/*"$suffix"
}

# package_file PACKAGE PATH: the file at PATH in PACKAGE, as its kind's
# tool takes it out: a function unpack_KIND for each kind.
package_file() {
	local kind
	kind=$(kind_of "$1") || return
	declare -F "unpack_$kind" >/dev/null || {
		echo "package_file: no unpack_$kind says how to take a file out of $1" >&2
		return 1
	}
	"unpack_$kind" "$1" "$2"
}
unpack_DEB() { dpkg-deb --fsys-tarfile "$1" | tar -xOf - "./$2"; }
unpack_RPM() { rpm2cpio "$1" | cpio -i --quiet --to-stdout "./$2"; }
unpack_TGZ() { tar -xzOf "$1" "$2"; }
unpack_ZIP() { unzip -p "$1" "$2"; }
# An .msi's TOP is the folder it installs into.
unpack_MSI() {
	local into
	into=$(mktemp -d "${BATS_TEST_TMPDIR:-${TMPDIR:-/tmp}}/msi.XXXXXX") &&
		msiextract -C "$into" "$1" >/dev/null &&
		cat -- "$into"/Programs/*/"${2#*/}"
}

# packages DIR: the packages in the folder DIR of each kind that the tree
# makes (W1_GENERATORS, one a line), one a line.
packages() {
	local kind
	while read -r kind; do
		[[ -z $kind ]] || package_of "$1" "$kind"
	done <<<"${W1_GENERATORS:-}"
}

# same_packages INTO PACKAGE...: each PACKAGE, packed again into the folder
# INTO, is the same byte for byte, and so is the SBOM beside it.
same_packages() {
	local into=$1 package
	shift
	(($#)) || { echo "same_packages: no packages to compare" >&2; return 1; }
	for package in "$@"; do
		cmp "$package" "$into/${package##*/}" || return
		cmp "$package.cdx.json" "$into/${package##*/}.cdx.json" || return
	done
}

# A copy of the sources W1_SOURCE_DIR in $1, .git and all, that a suite may
# change and delete, even when the sources themselves are read-only.
copy_sources() {
	mkdir -p "$1"
	tar -C "$W1_SOURCE_DIR" --exclude=./build -cf - . | tar -C "$1" -xf -
	chmod -R u+w "$1"
	# The .git of a work tree that git worktree added is a file naming the
	# repository's own folder, where a commit made in the copy would land:
	# the copy gets a repository of its own.
	if [[ -f $1/.git ]]; then
		rm "$1/.git"
		git clone -q --bare "$W1_SOURCE_DIR" "$1/.git"
		git -C "$1" config core.bare false
		git -C "$1" reset -q "$(git -C "$W1_SOURCE_DIR" rev-parse HEAD)"
	fi
}

# clone DIR: a fresh clone into DIR of the commit that W1_SOURCE_DIR has
# checked out.
clone() {
	git clone -q --no-checkout "$W1_SOURCE_DIR" "$1"
	git -C "$1" checkout -q --detach "$(git -C "$W1_SOURCE_DIR" rev-parse HEAD)"
}

# Runs a command as another builder would: under another umask, time zone
# and locale.
elsewhere() {
	(
		umask 077
		export TZ=Pacific/Kiritimati LC_ALL=C.UTF-8
		"$@"
	)
}

# as_ordinary_user HOME COMMAND...: runs COMMAND as an ordinary user, with
# the environment a login gives one on Debian: HOME, USER, LOGNAME, the PATH of
# /etc/login.defs, which has no sbin folder, and no locale; and a TMPDIR of
# its own, HOME/tmp, as libpam-tmpdir gives, so that whatever the run
# leaves there can be seen. Run as root, the user is nobody, and HOME must
# be theirs (give_ordinary_user); else it is the user running it.
as_ordinary_user() {
	local home=$1 path user as=()
	shift
	path=$(sed -n 's/^ENV_PATH[[:space:]]\{1,\}PATH=//p' /etc/login.defs)
	if [[ -z $path ]]; then
		echo "as_ordinary_user: /etc/login.defs sets no ENV_PATH, the PATH of a login" >&2
		return 1
	fi
	user=$(id -un)
	if ((EUID == 0)); then
		as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
		user=nobody
	fi
	"${as[@]}" env -i "HOME=$home" "USER=$user" "LOGNAME=$user" "PATH=$path" "TMPDIR=$home/tmp" "$@"
}

# give_ordinary_user HOME: makes HOME, with HOME/tmp, the home of the user
# that as_ordinary_user runs as.
give_ordinary_user() {
	mkdir -p "$1/tmp"
	if ((EUID == 0)); then
		chown -R 65534:65534 "$1"
	fi
}

# What configures the source $1 into $2 like the tree under test: by its
# preset W1_PRESET, or by none where it had none; one argument to cmake a
# line; arguments after $2 are added.
# mapfile -t cmake_args < <(configure_args SOURCE BUILD [ARG ...])
configure_args() {
	printf '%s\n' -S "$1" -B "$2" ${W1_PRESET:+--preset "$W1_PRESET"} "${@:3}"
}

# The ways a write to standard output can fail, each with the reason the
# program must give for it, and a way to make it fail so.
# One case a line: its name and the reason.
write_errors() {
	cat <<-'EOF'
		full|No space left on device
		closed|Bad file descriptor
		broken-pipe|Broken pipe
	EOF
	# Windows has no limit of the caller's on a file's size, but under Wine
	# the limit binds Wine, which takes a file already at it for a general
	# failure: a Windows error that msvcrt has no errno for, so the line
	# gives the system's own message. A file short of it, written in part,
	# leaves msvcrt no Windows error to name.
	if [[ ${W1_EOL:-lf} == crlf ]]; then
		echo 'at-limit|General failure'
	else
		echo 'too-large|File too large'
	fi
}

# fail_stdout CASE ERR COMMAND...: runs COMMAND with standard output failing
# as CASE names, and its standard error into the file ERR; returns its status.
fail_stdout() {
	local case=$1 err=$2
	shift 2
	case $case in
	full) "$@" >/dev/full 2>"$err" ;;
	# Standard input goes too, so that the first file a launcher opens
	# (qemu's log) cannot become the program's standard output; but not
	# under Wine, which gives a program with both closed descriptors of its
	# own.
	closed)
		if [[ ${W1_EOL:-lf} == crlf ]]; then
			"$@" >&- 2>"$err"
		else
			"$@" <&- >&- 2>"$err"
		fi
		;;
	# A pipe that has lost its only reader, and SIGPIPE ignored, as a
	# caller may have it: the write fails instead of ending the program.
	broken-pipe) (
		fifo=$BATS_TEST_TMPDIR/broken-pipe
		[[ -p $fifo ]] || mkfifo "$fifo"
		exec {reader}<>"$fifo"
		exec {writer}>"$fifo"
		exec {reader}<&-
		trap '' PIPE
		"$@" 1>&"$writer" 2>"$err"
	) ;;
	# A file 10 bytes short of the caller's limit on file size (ulimit -f),
	# or already at it, and SIGXFSZ ignored, as a caller may have it: the
	# text goes out in part, or not at all, and the rest fails. A
	# launcher's own files stay far below it.
	too-large | at-limit) (
		file=$BATS_TEST_TMPDIR/$case
		short=10
		[[ $case == too-large ]] || short=0
		rm -f "$file"
		truncate -s $((1024 * 1024 - short)) "$file"
		trap '' XFSZ
		ulimit -f 1024
		"$@" >>"$file" 2>"$err"
	) ;;
	*)
		echo "fail_stdout: no case '$case'" >&2
		return 125
		;;
	esac
}
