# shellcheck shell=bash disable=SC2034,SC2154
# (The variables these steps set and read are tools/release's, which
# sources them, and which shellcheck reads whole.)
# Gathering a release, for tools/release, which sources this: from the
# trees, into the folder beside the release ($work/new), the source
# archive, every package with its .sha256, the SBOMs beside them and each
# tree's notices; then the signatures and SHA256SUMS over it all.

# take FILE [AS]: copies FILE into the release, as AS; a file of the same
# name must be the same.
declare -A taken
take() {
	local file=$1 as=${2:-${1##*/}}
	if [[ -n ${taken[$as]:-} ]]; then
		cmp -s -- "$file" "$work/new/$as" || die "$file and ${taken[$as]} are both named $as, and they differ"
		return
	fi
	cp -- "$file" "$work/new/$as" || die "cannot copy $file into $work/new"
	chmod 0644 -- "$work/new/$as"
	taken[$as]=$file
}

# gather TREE...: what each tree made. Sets source, the source archive, and
# version, its version, which every package must be of.
gather() {
	local tree file sources package
	for tree; do
		[[ -d $tree ]] || die "$tree is not a folder"
		tree=$(cd -- "$tree" && pwd && echo .)
		tree=${tree%$'\n.'}
		# A package, or the source archive, is a file with its .sha256 beside it.
		for file in "$tree"/*; do
			[[ -f $file && -f $file.sha256 ]] || continue
			(cd "$tree" && sha256sum --status --strict -c -- "${file##*/}.sha256") ||
				die "$file does not match $file.sha256"
			take "$file"
			take "$file.sha256"
		done
		for file in "$tree"/*.cdx.json; do
			take "$file"
		done
		# Each tree's notices are of its own program's runtime, so each takes
		# its tree's name: build/arm64/third-party/THIRD-PARTY-NOTICES is
		# released as THIRD-PARTY-NOTICES-arm64. Only from where the build
		# writes them (in third-party/, or a folder deeper in a tree of several
		# configurations): anything else in the tree, an earlier release left
		# there among it, is not of this tree's program.
		for file in "$tree"/third-party/THIRD-PARTY-NOTICES "$tree"/third-party/*/THIRD-PARTY-NOTICES; do
			[[ ! -f $file ]] || take "$file" "THIRD-PARTY-NOTICES-${tree##*/}"
		done
	done

	sources=("$work/new/$name"-+([0-9.]).tar.gz)
	((${#sources[@]} == 1)) ||
		die "a release holds one source archive, $name-VERSION.tar.gz, and these folders hold ${#sources[@]}: 'cmake --build TREE --target dist' makes it"
	source=${sources[0]}
	version=${source##*/"$name"-}
	version=${version%.tar.gz}
	for file in "$work/new"/*.sha256; do
		package=${file##*/}
		package=${package%.sha256}
		[[ $package =~ [-_]${version//./\\.}[-_.] ]] || die "$package is not of version $version, as the source archive is"
	done
}

# sign_source: the source archive gets a detached OpenPGP signature, where
# a key is named.
sign_source() {
	[[ -z $key ]] || gpg --batch --yes --local-user "$fingerprint!" --armor --detach-sign --output "$source.asc" -- "$source" ||
		die "the key $fingerprint did not sign the source archive (gpg's reason above)"
}

# write_sums: SHA256SUMS over every other file of the release, those in
# the manifests' folders too, which must then verify.
write_sums() {
	(
		cd "$work/new" || exit
		mapfile -d '' files < <(find . -type f -printf '%P\0' | LC_ALL=C sort -z)
		sha256sum -- "${files[@]}" >SHA256SUMS && sha256sum --quiet --strict -c SHA256SUMS
	) || die "cannot write SHA256SUMS in $work/new"
}

# sign_sums: SHA256SUMS gets a detached OpenPGP signature, where a key is
# named; then every file and folder in the release a mode that does not
# depend on the releaser's umask. Sets signed_line.
sign_sums() {
	if [[ -n $key ]]; then
		gpg --batch --yes --local-user "$fingerprint!" --armor --detach-sign --output "$work/new/SHA256SUMS.asc" -- "$work/new/SHA256SUMS" ||
			die "the key $fingerprint did not sign SHA256SUMS (gpg's reason above)"
		signed_line="release: signed with $fingerprint"
	else
		signed_line="release: unsigned, since W1_101166_SIGNING_KEY names no key"
	fi
	find "$work/new" -mindepth 1 \( -type d -exec chmod 0755 -- {} + \) -o \( -exec chmod 0644 -- {} + \)
}
