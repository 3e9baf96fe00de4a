# shellcheck shell=bash disable=SC2034,SC2154
# (The variables these steps set and read are tools/release's, which
# sources them, and which shellcheck reads whole.)
# The build of a release, for tools/release, which sources this: the whole
# workflow (configure, build, test, package) of every workflow preset that
# makes packages, and distcheck on the source archive, all in a clone of
# the commit of the release's own, so that the work tree, which may change
# meanwhile, and the trees an earlier build left in it, have no part in it.

# run COMMAND...: runs it in a process group of its own, which a signal to
# tools/release ends with it (cleanup); should tools/release be killed,
# the kernel signals the group's leader, which ends the group and waits
# for it. Without the locks, which it must not outlive.
run() {
	setsid setpriv --pdeathsig TERM bash -c 'trap "trap \"\" TERM; kill -TERM 0; wait; exit 143" TERM; "$@" & wait "$!"' run "$@" \
		{lock}<&- {source_lock}<&- &
	local status=0
	wait "$!" || status=$?
	return "$status"
}

# check_commit: before anything is built, what is asked is a commit, which
# anyone can build again: nothing changed that is not committed, nothing
# hidden from git (assume-unchanged, skip-worktree), no submodule, which
# the source archive would not hold; and no SOURCE_DATE_EPOCH, since a
# release is dated by its commit. Sets presets, the workflows that make
# packages, and steps, how many steps the run has.
check_commit() {
	local changes hidden
	command -v jq >/dev/null || die "jq, which reads CMakePresets.json, was not found (tests/install-deps installs it)"
	[[ ! -v SOURCE_DATE_EPOCH ]] ||
		die "SOURCE_DATE_EPOCH is set ('$SOURCE_DATE_EPOCH'), and a release is dated by its commit: unset it"
	if [[ -e $root/.git ]]; then
		commit=$(git -C "$root" rev-parse HEAD)
		changes=$(git -C "$root" status --porcelain --untracked-files=normal)
		[[ -z $changes ]] || die "this tree has changes that are not committed, and a release is made from a commit:"$'\n'"$changes"
		hidden=$(git -C "$root" ls-files -v | sed -n 's/^[a-zS] //p')
		[[ -z $hidden ]] || die "git is told to overlook changes to $(head -n 1 <<<"$hidden") (assume-unchanged or skip-worktree), and a release is made from a commit: git update-index --no-assume-unchanged --no-skip-worktree -- FILE"
		hidden=$(git -C "$root" ls-files --stage | awk -F '\t' '$1 ~ /^160000 / { print $2; exit }')
		[[ -z $hidden ]] || die "$hidden is a submodule, which the source archive cannot hold"
	fi
	mapfile -t presets < <(jq -r -L "$root/tools" 'include "presets"; package_workflows(.)' "$root/CMakePresets.json")
	((${#presets[@]})) || die "CMakePresets.json has no workflow that makes packages"
	# Each workflow, distcheck, the gathering, the signatures and the swap.
	steps=$((${#presets[@]} + 4))
}

# check_out_of_trees: the release is not written into a build tree of this
# checkout, which a workflow would make again: a workflow's binaryDir, or
# build/ itself.
check_out_of_trees() {
	local preset tree
	[[ $out != "$root/build" ]] || die "$out holds the build trees: name another folder"
	for preset in "${presets[@]}"; do
		tree=$(binary_dir "$root" "$preset")
		[[ $out != "$tree" && $out != "$tree"/* ]] ||
			die "$out is in the $preset workflow's build tree, $tree: name another folder"
	done
}

# binary_dir SOURCE WORKFLOW: the folder the workflow builds in, its
# configure preset's binaryDir, for the source tree SOURCE.
binary_dir() {
	local tree
	tree=$(jq -r -L "$root/tools" --arg workflow "$2" 'include "presets"; binary_dir(.; $workflow)' "$1/CMakePresets.json")
	tree=${tree//\$\{sourceDir\}/"$1"}
	[[ $tree == /* && $tree != *"\${"* ]] || die "the $2 workflow's binaryDir is '$tree', of which only \${sourceDir} and \${presetName} are understood here"
	echo "$tree"
}

# make_source: the clone the release is built in, of the commit checked
# out, in a folder whose path rpmbuild can be given, with no conversion of
# the caller's git settings; where there is no git, the tree as it is.
# Sets built_from, and source_folder, which cleanup removes. A run holds a
# lock on its folder; one whose lock is free is of a run that was killed
# outright, and is removed.
make_source() {
	local folder stale stale_lock folder_lock
	built_from=$root
	# No lock of its own to keep from the workflows: run closes this one
	# twice.
	source_lock=$lock
	[[ -e $root/.git ]] || return 0
	folder=$(plain_tmpdir)
	# One run at a time clears and makes: else one would take another's
	# new folder, not yet locked, for a stale one. Where the release goes
	# into that folder too, the run holds its lock already, and a second
	# would wait on the first.
	folder_lock=
	if [[ ! $folder -ef $parent ]]; then
		{ exec {folder_lock}<"$folder" && flock --wait 60 "$folder_lock"; } ||
			die "cannot lock $folder to make the release's clone there"
	fi
	for stale in "$folder"/w1-101166-release.??????; do
		[[ -d $stale && ! -L $stale && -O $stale ]] || continue
		exec {stale_lock}<"$stale" || continue
		if flock --nonblock "$stale_lock"; then
			rm -rf -- "$stale"
		fi
		exec {stale_lock}<&-
	done
	source_folder=$(
		trap '' INT TERM HUP
		mktemp -d -- "$folder/w1-101166-release.XXXXXX"
	) || die "cannot make a folder for the release's clone in $folder"
	{ exec {source_lock}<"$source_folder" && flock --nonblock "$source_lock"; } ||
		die "cannot lock the folder of the release's clone, $source_folder"
	[[ -z $folder_lock ]] || exec {folder_lock}<&-
	built_from=$source_folder/W1_101166
	{
		git clone -q --no-checkout -- "$root" "$built_from" &&
			git -C "$built_from" config core.autocrlf false &&
			git -C "$built_from" config core.eol lf &&
			git -C "$built_from" config core.attributesFile /dev/null &&
			git -C "$built_from" -c advice.detachedHead=false checkout -q --detach "$commit"
	} >/dev/null 2>&1 || die "cannot clone the commit $commit into $built_from"
}

# build: each workflow that makes packages, from a fresh tree. One whose
# configure stops for want of a compiler or a C library (it leaves its
# reason in W1_101166-missing-tool beside the cache, through
# cmake/missing-tool.cmake) is skipped and named; any other failure fails
# the release. Adds each tree built to trees, and each skipped to skipped.
build() {
	local preset tree workflow_tmp
	make_source
	cd "$built_from" || exit
	# The workflows' own temporary files, the releases their suites make
	# among them, in the run's folder: a release into a folder of TMPDIR
	# holds TMPDIR's lock for the whole run, which the suites' releases
	# would wait on to make their clones. Open to all, as /tmp is, for the
	# suites that run as another user; the run's folder lets others pass
	# through it to there, and not list it.
	workflow_tmp=$(plain_tmpdir)
	if [[ -n ${source_folder:-} ]]; then
		workflow_tmp=$source_folder/tmp
		{ mkdir -- "$workflow_tmp" && chmod 1777 -- "$workflow_tmp" && chmod 0711 -- "$source_folder"; } ||
			die "cannot make a folder for the workflows' temporary files in $source_folder"
	fi
	for preset in "${presets[@]}"; do
		step "$preset"
		tree=$(binary_dir "$built_from" "$preset")
		rm -f -- "$tree/W1_101166-missing-tool"
		if TMPDIR=$workflow_tmp run cmake --workflow --preset "$preset" --fresh; then
			trees+=("$tree")
		elif [[ -f $tree/W1_101166-missing-tool ]]; then
			# Configure found that this machine lacks a compiler or a C
			# library, and said which.
			! $every_workflow || die "the $preset workflow cannot be built here: $(<"$tree/W1_101166-missing-tool")"
			skipped+=("$preset ($(<"$tree/W1_101166-missing-tool"))")
		else
			die "the $preset workflow failed"
		fi
	done
	((${#trees[@]})) || die "no package preset can be built on this machine"
	# The source archive, made again from the commit and checked against
	# it, and by building and packing a tree from it: only an archive that
	# passed is released.
	step distcheck
	TMPDIR=$workflow_tmp run cmake --build "${trees[0]}" --target distcheck || die "distcheck of the source archive failed"
}
