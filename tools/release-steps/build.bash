# shellcheck shell=bash disable=SC2034,SC2154
# (The variables these steps set and read are tools/release's, which
# sources them, and which shellcheck reads whole.)
# The build of a release, for tools/release, which sources this: the whole
# workflow (configure, build, test, package) of every workflow preset that
# makes packages, each in its preset's binaryDir, and distcheck on the
# source archive.

# run COMMAND...: runs it in a process group of its own, which a signal to
# tools/release ends with it (cleanup), rather than leave it running on
# its own.
run() {
	setsid "$@" &
	local status=0
	wait "$!" || status=$?
	return "$status"
}

# build: each workflow that makes packages, from a fresh tree. One whose
# configure stops for want of a compiler or a C library (it leaves its
# reason in W1_101166-missing-tool beside the cache, through
# cmake/missing-tool.cmake) is skipped and named; any other failure fails
# the release. Adds each tree built to trees, and each skipped to skipped.
build() {
	local changes presets preset tree
	cd "$root" || exit
	command -v jq >/dev/null || die "jq, which reads CMakePresets.json, was not found (tests/install-deps installs it)"
	# What is released is a commit, which anyone can build again.
	if [[ -e .git ]]; then
		changes=$(git status --porcelain --untracked-files=normal)
		[[ -z $changes ]] || die "this tree has changes that are not committed, and a release is made from a commit:"$'\n'"$changes"
	fi

	# The workflows that make packages, each with the folder it builds in:
	# its configure preset's binaryDir.
	mapfile -t presets < <(jq -r '.workflowPresets[] | select(any(.steps[]; .type == "package")) | .name' CMakePresets.json)
	((${#presets[@]})) || die "CMakePresets.json has no workflow that makes packages"
	for preset in "${presets[@]}"; do
		echo "release: == $preset"
		tree=$(jq -r -L tools --arg workflow "$preset" 'include "presets"; binary_dir(.; $workflow)' CMakePresets.json)
		tree=${tree//\$\{sourceDir\}/$root}
		[[ $tree == /* && $tree != *"\${"* ]] || die "the $preset workflow's binaryDir is '$tree', of which only \${sourceDir} and \${presetName} are understood here"
		rm -f -- "$tree/W1_101166-missing-tool"
		if run cmake --workflow --preset "$preset" --fresh; then
			trees+=("$tree")
		elif [[ -f $tree/W1_101166-missing-tool ]]; then
			# Configure found that this machine lacks a compiler or a C
			# library, and said which.
			skipped+=("$preset ($(<"$tree/W1_101166-missing-tool"))")
		else
			die "the $preset workflow failed"
		fi
	done
	((${#trees[@]})) || die "no package preset can be built on this machine"
	# The source archive, made again from the commit and checked against
	# it, and by building and packing a tree from it: only an archive that
	# passed is released.
	run cmake --build "${trees[0]}" --target distcheck || die "distcheck of the source archive failed"
}
