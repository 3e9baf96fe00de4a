# shellcheck shell=bash disable=SC2034,SC2154
# (The variables these steps set and read are tools/release's, which
# sources them, and which shellcheck reads whole.)
# The release folder, for tools/release, which sources this: what may be
# replaced, the folder beside it in which the new release is made, one run
# at a time, and the swap, each step one rename, so that a run that fails,
# is refused or is stopped at any point leaves the folder as the earlier
# release or as the whole new one, and nothing beside it.


# released_name FILE: whether FILE, a path in the release, is named as
# this script names what it gathers: at the top, a name of the package's
# or the notices'; below it, a manifest where the catalogues' layouts put
# it (cmake/packaging/texts/manifests.py): winget's folder of a version,
# manifests/LETTER/PUBLISHER/PACKAGE/VERSION/, holding the files named for
# the identifier PUBLISHER.PACKAGE, and a Scoop bucket's bucket/NAME.json.
# So no part of such a path can be . or ..: a part of an identifier holds
# no dot, and a version is numbers.
released_name() {
	local file=$1 identifier
	if [[ $file != */* ]]; then
		[[ $file == "$name"[-_]* || $file == THIRD-PARTY-NOTICES-* ]]
	elif [[ $file =~ ^manifests/[a-z0-9]/([^./]+)/([^./]+)/[0-9]+(\.[0-9]+)*/([^/]+)\.yaml$ ]]; then
		identifier=${BASH_REMATCH[1]}.${BASH_REMATCH[2]}
		[[ ${BASH_REMATCH[4]} == "$identifier" || ${BASH_REMATCH[4]} == "$identifier".installer ||
			${BASH_REMATCH[4]} == "$identifier".locale.+([A-Za-z-]) ]]
	else
		[[ $file == "bucket/$name.json" ]]
	fi
}

# Why the folder $1 is not an earlier release, which a new one may replace;
# nothing when it is one: SHA256SUMS, its signature, and the files it
# lists, each matching it and each named as this script names what it
# gathers, one of them the source archive, and no folder but those that
# hold them. Anything else may be the user's, and is not ours to remove.
not_a_release() {
	local folder=$1 line entry file sources=0
	local -A listed=([SHA256SUMS]=1 [SHA256SUMS.asc]=1) folders=()
	if [[ ! -f $folder/SHA256SUMS || -L $folder/SHA256SUMS ]]; then
		echo "it has no SHA256SUMS"
		return
	fi
	while IFS= read -r line || [[ -n $line ]]; do
		if [[ ! $line =~ ^[0-9a-f]{64}\ [\ *](.+)$ ]]; then
			echo "its SHA256SUMS holds a line that is not a checksum of a file in it"
			return
		fi
		file=${BASH_REMATCH[1]}
		if ! released_name "$file"; then
			echo "its SHA256SUMS lists $file, which no release holds"
			return
		fi
		[[ $file != "$name"-+([0-9.]).tar.gz ]] || ((++sources))
		listed[$file]=1
		while [[ $file == */* ]]; do
			file=${file%/*}
			folders[$file]=1
		done
	done <"$folder/SHA256SUMS"
	if ((sources != 1)); then
		echo "its SHA256SUMS lists no source archive"
		return
	fi
	while IFS= read -r -d '' entry; do
		file=${entry#"$folder"/}
		if [[ -n ${folders[$file]:-} ]]; then
			if [[ ! -d $entry || -L $entry ]]; then
				echo "$file in it is not a folder"
				return
			fi
		elif [[ -z ${listed[$file]:-} ]]; then
			echo "it holds $file, which its SHA256SUMS does not list"
			return
		elif [[ ! -f $entry || -L $entry ]]; then
			echo "$file in it is not a plain file"
			return
		fi
	done < <(find "$folder" -mindepth 1 -print0)
	if ! (cd -- "$folder" && sha256sum --quiet --strict -c SHA256SUMS) >/dev/null 2>&1; then
		echo "its files do not match its SHA256SUMS"
	fi
}

# The release goes to a folder that is new, empty, or an earlier release.
# Asked before the build, and again before the folder is replaced.
check_out() {
	local why
	[[ -e $out || -L $out ]] || return 0
	[[ -d $out && ! -L $out ]] || die "$out is not a folder"
	[[ -n $(ls -A -- "$out") ]] || return 0
	why=$(not_a_release "$out")
	[[ -z $why ]] || die "$out is not an earlier release ($why), and only a new, an empty or an earlier release folder is replaced: name another"
}

# rename FROM TO: one rename(2), as mv does it, but its children and it
# are never cut off halfway by a signal, and a failure is its reason
# alone, for a line of ours.
rename() {
	(
		trap '' INT TERM HUP USR1 USR2 ALRM
		exec python3 -c 'import os, sys
try:
    os.rename(sys.argv[1], sys.argv[2])
except OSError as error:
    sys.exit(error.strerror)' "$1" "$2"
	) 2>&1
}

# What this run made, and so takes away again however it ends: the folders
# above the release that were missing, and beside the release a folder of
# its own, $work, in which the new release is gathered ($work/new) and to
# which the earlier one is moved aside ($work/old) when the new one takes
# its place. What is where tells how far the run got, so a signal at any
# point leaves the release folder as it was or as the whole new release.
made=()
work=
signal=
said_why=false
cleanup() {
	local status=$? i pid state="$out is as it was" landed=false time
	trap '' INT TERM HUP USR1 USR2 ALRM
	# However it goes from here, the last line is said.
	set +e
	# Each child of run leads a process group of its own, or is about to;
	# the job table knows it even before run has its number.
	for pid in $(jobs -p); do
		kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
	done
	wait
	[[ -z ${signing_folder:-} ]] || rm -rf -- "$signing_folder"
	[[ -z ${source_folder:-} ]] || rm -rf -- "$source_folder"
	if [[ -n $work ]]; then
		if [[ -e $work/new ]]; then
			if [[ -e $work/old && ! -e $out ]] && ! rename "$work/old" "$out" >/dev/null; then
				state="the earlier release is in $work/old"
			fi
		else
			landed=true
			state="$out holds the new release"
		fi
		[[ -e $work/old && ! -e $out ]] || rm -rf -- "$work"
	fi
	if ! $landed; then
		for ((i = ${#made[@]} - 1; i >= 0; i--)); do
			rmdir -- "${made[i]}" 2>/dev/null || true
		done
	fi
	# The last line, on standard error, which is there when standard
	# output is not: how the run ended, and in which state it left the
	# folder.
	time=$((SECONDS - started))
	if ((time >= 60)); then
		time="$((time / 60)) min $((time % 60)) s"
	else
		time="$time s"
	fi
	if [[ -n $signal ]]; then
		echo "release: stopped by SIG$signal; $state" >&2
	elif ((status == 0)); then
		echo "release: $state, made in $time" >&2
	elif ! $said_why; then
		echo "release: failed, status $status; $state" >&2
	elif [[ $state != "$out is as it was" ]]; then
		echo "release: $state" >&2
	fi
	exit "$status"
}

# guard_folder: from now on, however the run ends, cleanup runs, and a
# signal is named in the last line.
guard_folder() {
	local signal_number
	trap cleanup EXIT
	for signal_number in INT:2 TERM:15 HUP:1 USR1:10 USR2:12 ALRM:14; do
		# shellcheck disable=SC2064 # the signal's name and number, now
		trap "signal=${signal_number%:*}; exit $((128 + ${signal_number#*:}))" "${signal_number%:*}"
	done
}

# prepare_folder: the folder beside the release, made now, so that whether
# the release can be written there, and whether the folder it replaces can
# be moved aside and keep its owner and mode, is known before anything is
# built. Sets parent and work.
prepare_folder() {
	local folder missing=() why
	check_out
	parent=${out%/*}
	parent=${parent:-/}
	folder=$parent
	while [[ ! -e $folder ]]; do
		missing=("$folder" "${missing[@]}")
		folder=${folder%/*}
		folder=${folder:-/}
	done
	for folder in "${missing[@]}"; do
		mkdir -- "$folder" 2>/dev/null || die "cannot make the folder $folder"
		made+=("$folder")
	done
	# One run at a time writes into a folder: the lock is on the folder that
	# holds it, which is there for the whole run, and goes with this process.
	exec {lock}<"$parent" || die "cannot read the folder $parent"
	flock --nonblock "$lock" || die "another run of tools/release is writing a release into $parent"
	clear_stale
	# $work and $work/new come together, or neither: cleanup reads a $work
	# without new as a release in place.
	work=$(
		trap '' INT TERM HUP
		folder=$(mktemp -d -- "$out.part.XXXXXX" 2>/dev/null) || exit
		mkdir -- "$folder/new" 2>/dev/null || { rmdir -- "$folder"; exit 1; }
		echo "$folder"
	) || die "cannot make a folder in $parent, beside $out"
	if [[ -e $out ]]; then
		if why=$(rename "$out" "$work/old"); then
			why=$(rename "$work/old" "$out") ||
				die "$out was moved aside to try whether it can be replaced, and cannot be moved back ($why): it is $work/old"
		else
			die "$out cannot be replaced where it is: $why"
		fi
		chown --reference="$out" -- "$work/new" 2>/dev/null ||
			die "$out is owned by $(stat -c %U:%G -- "$out"), which its replacement cannot be given here"
		chmod --reference="$out" -- "$work/new"
	else
		chmod 0755 -- "$work/new"
	fi
}

# clear_stale: the folders beside the release that a run killed outright
# (SIGKILL) left, which the lock says has ended: its half-made release is
# removed, and an earlier release it had moved aside goes back in its
# place where that is empty, or is named.
clear_stale() {
	local stale why
	for stale in "$out".part.??????; do
		[[ -d $stale && ! -L $stale ]] || continue
		# Killed once the new release was in place: the earlier one goes.
		if [[ ! -e $stale/new && -e $stale/old && -e $out ]]; then
			rm -rf -- "$stale"
			continue
		fi
		if [[ -e $stale/old && ! -e $out ]]; then
			why=$(rename "$stale/old" "$out") || die "$stale/old, a release that a run which was killed had moved aside, cannot be put back in place of $out: $why"
			say "release: $out, which a run that was killed had moved aside, is back in its place"
		fi
		if [[ -e $stale/old ]]; then
			say "release: $stale holds a release that a run which was killed moved aside; it is left as it is"
			continue
		fi
		rm -rf -- "$stale"
	done
}

# plain_tmpdir: TMPDIR, where its path holds nothing but letters, digits
# and . _ - / from its root (rpm reads paths as macros, CMake's file(GLOB)
# as patterns); else /tmp. For the folders the run keeps for its tools.
plain_tmpdir() {
	local folder=${TMPDIR:-/tmp}
	[[ $folder =~ ^/[A-Za-z0-9/._-]*$ ]] || folder=/tmp
	echo "$folder"
}

# place_release: the new release, $work/new, takes the folder's place,
# the earlier one, if any, moved aside first; each step one rename, so
# that what is where says how far it got.
place_release() {
	local why
	check_out
	if [[ -e $out ]]; then
		why=$(rename "$out" "$work/old") || die "$out cannot be moved aside: $why"
	fi
	why=$(rename "$work/new" "$out") || die "the release cannot be put in place of $out: $why"
}
