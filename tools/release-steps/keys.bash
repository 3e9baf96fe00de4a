# shellcheck shell=bash disable=SC2034,SC2154
# (The variables these steps set and read are tools/release's, which
# sources them, and which shellcheck reads whole.)
# The keys that sign a release, for tools/release, which sources this:
# each is tried before anything is built, so that a key or a certificate
# that cannot sign is found out before a long build, not after; and what
# was built is held to them before anything is gathered.

# make_signing_folder: a folder of their own for the signing tools to try
# their keys in, whose path holds nothing but letters, digits and . _ - /:
# rpm reads the paths it is given, and those it makes of them, as macros,
# and runs what they say; CMake's file(GLOB), which finds the .exe to sign,
# reads one as a pattern. Sets signing_folder, which cleanup removes.
make_signing_folder() {
	signing_folder=
	[[ -n ${W1_101166_SIGNING_KEY:-}${W1_101166_AUTHENTICODE_CERT:-}${W1_101166_AUTHENTICODE_KEY:-}${W1_101166_AUTHENTICODE_PKCS12:-} ]] || return 0
	signing_folder=$(plain_tmpdir)
	signing_folder=$(
		trap '' INT TERM HUP
		mktemp -d -- "$signing_folder/w1-101166-signing.XXXXXX"
	) || die "cannot make a folder for the signing tools in $signing_folder"
}

# check_signing_key: W1_101166_SIGNING_KEY fits one secret key, which
# signs a test text. It is used by the fingerprint of the key that signed
# it when named as the caller names it, a subkey's where it is one: a name
# that fits several keys would sign with whichever GnuPG lists first, and
# rpm would read a name as macros. Sets key and fingerprint, which the
# workflows are given.
check_signing_key() {
	local keyring primaries signed reason
	key=${W1_101166_SIGNING_KEY:-}
	fingerprint=
	[[ -n $key ]] || return 0
	keyring="GnuPG (${GNUPGHOME:-~/.gnupg})"
	# gpg fails where no key fits the name: that is a count of none.
	primaries=$({ gpg --batch --with-colons --list-secret-keys -- "$key" 2>/dev/null || :; } |
		awk -F: '$1 == "sec" { n++ } END { print n + 0 }')
	case $primaries in
	0) die "W1_101166_SIGNING_KEY is '$key', and $keyring has no secret key by that name" ;;
	1) ;;
	*) die "W1_101166_SIGNING_KEY is '$key', which fits $primaries secret keys in $keyring: name one by its fingerprint" ;;
	esac
	# An expired key, one only for certifying, or one whose passphrase
	# cannot be asked for here, fails this as it would fail the release.
	# GnuPG's status lines are for programs: SIG_CREATED names the key
	# that signed.
	if ! signed=$(printf 'test\n' | gpg --batch --status-fd 3 --local-user "$key" --detach-sign 3>&1 >/dev/null 2>"$work/gpg.err"); then
		reason=$(grep -v '^gpg: skipped' "$work/gpg.err" | tail -n 1)
		die "the key '$key' cannot sign: ${reason#gpg: }"
	fi
	fingerprint=$(sed -n 's/^\[GNUPG:\] SIG_CREATED [^ ]* [^ ]* [^ ]* [^ ]* [^ ]* \([0-9A-F]*\)$/\1/p' <<<"$signed")
	[[ $fingerprint =~ ^[0-9A-F]{40,64}$ ]] || die "GnuPG did not say which key signed for '$key'"
	rm -f -- "$work/gpg.err"
	command -v rpmsign >/dev/null || die "rpmsign, which signs the .rpm files, was not found (Debian's rpm has it)"
	# What cpack signs with, in the workflows run here. They have no
	# terminal of their own: gpg's agent asks for a passphrase on this
	# run's, where it has one.
	export W1_101166_SIGNING_KEY=$fingerprint
	if [[ -z ${GPG_TTY:-} ]] && tty -s; then
		GPG_TTY=$(tty)
		export GPG_TTY
	fi
}

# rpm_signed PACKAGE: signed by the key, and by no other. The database,
# made by check_rpmsign, holds that key alone, whatever keyring the
# caller's rpm macros name.
rpm_signed() {
	cp -- "$1" "$signing_folder/check.rpm" &&
		rpmkeys --dbpath "$signing_folder/keys" --define "_keyring rpmdb" --define "_pkgverify_level signature" \
			-K -- "$signing_folder/check.rpm" >/dev/null 2>&1
}

# check_rpmsign: rpmsign, with the caller's rpm configuration, signs a
# package of no content, as cpack will sign the .rpm, and the package then
# verifies.
check_rpmsign() {
	local why
	[[ -n $key ]] || return 0
	cat >"$signing_folder/probe.spec" <<-'EOF'
		Name: w1-101166-signing-probe
		Version: 1
		Release: 1
		Summary: A package that only tries signing
		License: MIT
		BuildArch: noarch
		%description
		A package that only tries signing.
		%files
	EOF
	rpmbuild --quiet -bb --define "_topdir $signing_folder" --define "_rpmdir $signing_folder" \
		--define "_rpmfilename probe.rpm" --define "_build_id_links none" \
		"$signing_folder/probe.spec" >/dev/null 2>&1 ||
		die "rpmbuild cannot make the package of no content that tries rpmsign before the build"
	# Its one line of refusal says why, and what to try; which package it
	# removed is of no matter here.
	if ! why=$(cmake "-DCPACK_PACKAGE_FILES=$signing_folder/probe.rpm" -P "$root/cmake/packaging/rpmsign.cmake" 2>&1 >/dev/null); then
		why=$(sed -n 's/^  *//p' <<<"$why" | head -n 1)
		die "${why%; *was removed}"
	fi
	{ mkdir -- "$signing_folder/keys" && gpg --batch --armor --export -- "$fingerprint!" >"$signing_folder/key.asc" &&
		rpmkeys --dbpath "$signing_folder/keys" --define "_keyring rpmdb" --import "$signing_folder/key.asc"; } ||
		die "rpmkeys cannot take the key $fingerprint into an rpm database of its own"
	rpm_signed "$signing_folder/probe.rpm" || die "the package of no content that rpmsign signed does not verify with the key $fingerprint"
}

# absolute VARIABLE: the file VARIABLE names, by its full name: cpack
# signs in the build trees, not here.
absolute() {
	local path
	path=$(realpath -- "${!1}" && echo .) || die "$1 is '${!1}', which is not a file that can be read"
	printf -v "$1" '%s' "${path%$'\n.'}"
}

# check_authenticode: what W1_101166_AUTHENTICODE_* name (authenticode-sign
# in cmake/packaging says what) signs a small .exe that verifies against
# the root, by authenticode-sign --probe. Sets certificate (what names it,
# for the release's lines) and timestamp_line.
check_authenticode() {
	local variable why
	certificate=${W1_101166_AUTHENTICODE_PKCS12:-${W1_101166_AUTHENTICODE_CERT:-}}
	timestamp_line=
	[[ -n ${W1_101166_AUTHENTICODE_CERT:-}${W1_101166_AUTHENTICODE_KEY:-}${W1_101166_AUTHENTICODE_PKCS12:-} ]] || return 0
	for variable in W1_101166_AUTHENTICODE_CERT W1_101166_AUTHENTICODE_KEY W1_101166_AUTHENTICODE_PKCS12 W1_101166_AUTHENTICODE_PKCS11_MODULE W1_101166_AUTHENTICODE_ROOT; do
		[[ -n ${!variable:-} && ${!variable} != pkcs11:* && -e ${!variable} ]] || continue
		absolute "$variable"
		export "${variable?}"
	done
	certificate=${W1_101166_AUTHENTICODE_PKCS12:-${W1_101166_AUTHENTICODE_CERT:-}}
	# The passphrase's or PIN's file by its full name, or its variable
	# given to the workflows.
	variable=${W1_101166_AUTHENTICODE_SECRET:-}
	if [[ $variable == file:[!/]* ]]; then
		export W1_101166_AUTHENTICODE_SECRET=file:$PWD/${variable#file:}
	elif [[ $variable =~ ^env:[A-Za-z_][A-Za-z0-9_]*$ ]]; then
		export "${variable#env:}"
	fi
	why=$("$root/cmake/packaging/authenticode-sign" --probe 2>&1) || die "${why#authenticode-sign: }"
	timestamp_line="release: $why"
}

# verify_signatures TREE...: before anything is gathered, the .exe in each
# .zip and each .msi is signed by the certificate and verifies against its
# chain, and each .rpm is signed by the key. Sets authenticode_line.
verify_signatures() {
	local tree file why programs=0
	for tree; do
		[[ -d $tree ]] || die "$tree is not a folder"
		for file in "$tree"/*.rpm; do
			[[ -z $key || ! -f $file.sha256 ]] || rpm_signed "$file" ||
				die "$file is not signed with the key $fingerprint: cpack signs it where W1_101166_SIGNING_KEY names the key by its fingerprint"
		done
		for file in "$tree"/*.msi "$tree"/*.zip; do
			[[ -f $file && -f $file.sha256 ]] || continue
			((++programs))
			[[ -z $certificate ]] || why=$("$root/cmake/packaging/authenticode-sign" --verify "$file" 2>&1) ||
				die "${why#authenticode-sign: }"
		done
	done
	if [[ -n $certificate ]]; then
		((programs)) || die "'$certificate' names a certificate, and no .zip here holds an .exe that it signed, nor is there an .msi"
		authenticode_line="release: the .exe and the .msi signed with Authenticode, and verified against the root in $W1_101166_AUTHENTICODE_ROOT"
	elif ((programs)); then
		authenticode_line="release: the .exe and the .msi are not signed with Authenticode, since W1_101166_AUTHENTICODE_CERT and _PKCS12 name no certificate"
	fi
}
