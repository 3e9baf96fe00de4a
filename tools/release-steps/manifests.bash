# shellcheck shell=bash disable=SC2034,SC2154
# (The variables these steps set and read are tools/release's, which
# sources them, and which shellcheck reads whole.)
# The winget manifests of the .msi and the .zip, and the Scoop manifest of
# the .zip, for tools/release, which sources this: made by the text steps'
# manifests step (cmake/packaging/texts/manifests.py) from the release's
# own facts, the .zip's SBOM, the files' SHA-256s and the .msi's codes,
# where W1_101166_DOWNLOAD_URL names where the release's files are to be
# downloaded from; laid out as winget's community catalogue and a Scoop
# bucket take them, in manifests/ and bucket/.

# check_download_url: the address and the pages, before the build. Sets
# download_url and manifests, the command that writes them.
check_download_url() {
	local why
	download_url=${W1_101166_DOWNLOAD_URL:-}
	manifests=(python3 "$root/cmake/packaging/texts/manifests.py" "--url=$download_url"
		"--homepage=${W1_101166_HOMEPAGE:-}" "--publisher-url=${W1_101166_PUBLISHER_URL:-}"
		"--versions-url=${W1_101166_VERSIONS_URL:-}")
	if [[ -n $download_url ]]; then
		why=$("${manifests[@]}" 2>&1) || die "$why"
	fi
}

# write_manifests: those of the .zip of version $version in the release,
# and of the .msi beside it, where there is one. Sets manifests_line.
write_manifests() {
	local zip=$work/new/$name-$version-win64.zip msi=$work/new/$name-$version-win64.msi said
	[[ -f $msi ]] || msi=
	if [[ -z $download_url ]]; then
		manifests_line="release: no winget or Scoop manifests, since W1_101166_DOWNLOAD_URL names no download address"
	elif [[ ! -f $zip ]]; then
		manifests_line="release: no winget or Scoop manifests, since the release has no .zip of the Windows program"
	else
		[[ -f $zip.cdx.json ]] || die "${zip##*/} has no SBOM, which the manifests are made from"
		# What was made, said by the step that made it.
		said=$("${manifests[@]}" "--zip=$zip" "--sbom=$zip.cdx.json" ${msi:+"--msi=$msi"} "--output-dir=$work/new" 2>&1) ||
			die "$said"
		manifests_line="release: $said"
	fi
}
