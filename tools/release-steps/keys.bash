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

# authenticode_verify FILE: signed by the certificate, and verifies
# against the root of its chain.
authenticode_verify() {
	osslsigncode verify -CAfile "$signing_folder/roots.pem" -require-leaf-hash "sha256:$leaf_hash" \
		-in "$1" >/dev/null 2>&1
}

# absolute VARIABLE: the file VARIABLE names, by its full name: cpack
# signs in the build trees, not here.
absolute() {
	local path
	path=$(realpath -- "${!1}" && echo .) || die "$1 is '${!1}', which is not a file that can be read"
	printf -v "$1" '%s' "${path%$'\n.'}"
}

# check_authenticode: what W1_101166_AUTHENTICODE_* name (authenticode-sign
# in cmake/packaging says what) can sign, as a key is tried: each file
# read, the passphrase or PIN right, the certificate in force and for code
# signing, the key the certificate's, its chain up to a root, a small .exe
# signed with them that verifies against that root, pinned to the
# certificate by its SHA-256, and a timestamp from the server named. Sets
# certificate (what names it, for the release's lines), leaf_hash and
# timestamp_line.
check_authenticode() {
	local file mingw=x86_64-w64-mingw32-gcc variable start why
	certificate=${W1_101166_AUTHENTICODE_PKCS12:-${W1_101166_AUTHENTICODE_CERT:-}}
	leaf_hash=
	timestamp_line=
	[[ -n ${W1_101166_AUTHENTICODE_CERT:-}${W1_101166_AUTHENTICODE_KEY:-}${W1_101166_AUTHENTICODE_PKCS12:-} ]] || return 0
	if [[ -n ${W1_101166_AUTHENTICODE_PKCS12:-} ]]; then
		[[ -z ${W1_101166_AUTHENTICODE_CERT:-}${W1_101166_AUTHENTICODE_KEY:-} ]] ||
			die "W1_101166_AUTHENTICODE_PKCS12 names the key and the certificate, and W1_101166_AUTHENTICODE_CERT or _KEY names them again"
	else
		[[ -n ${W1_101166_AUTHENTICODE_CERT:-} && -n ${W1_101166_AUTHENTICODE_KEY:-} ]] ||
			die "W1_101166_AUTHENTICODE_CERT and W1_101166_AUTHENTICODE_KEY name the certificate and its key together, and only one is set"
	fi
	command -v osslsigncode >/dev/null || die "osslsigncode, which signs the .exe with Authenticode, was not found (Debian's osslsigncode has it)"
	command -v openssl >/dev/null || die "openssl, which reads the Authenticode certificate, was not found (Debian's openssl has it)"
	command -v unzip >/dev/null || die "unzip, which takes the .exe out of the .zip to verify it, was not found"
	command -v "$mingw" >/dev/null ||
		die "'$certificate' names a certificate, and there is no .exe to sign: no MinGW-w64 compiler ($mingw) is here to build the Windows program"
	for variable in W1_101166_AUTHENTICODE_CERT W1_101166_AUTHENTICODE_KEY W1_101166_AUTHENTICODE_PKCS12 W1_101166_AUTHENTICODE_PKCS11_MODULE; do
		[[ -n ${!variable:-} && ${!variable} != pkcs11:* ]] || continue
		[[ -f ${!variable} && -r ${!variable} ]] || die "$variable is '${!variable}', which is not a file that can be read"
		absolute "$variable"
		export "${variable?}"
	done
	certificate=${W1_101166_AUTHENTICODE_PKCS12:-${W1_101166_AUTHENTICODE_CERT:-}}
	# The passphrase's or PIN's file by its full name, or its variable
	# given to the workflows; authenticode-sign says what is wrong with
	# either.
	variable=${W1_101166_AUTHENTICODE_SECRET:-}
	if [[ $variable == file:[!/]* ]]; then
		export W1_101166_AUTHENTICODE_SECRET=file:$PWD/${variable#file:}
	elif [[ $variable =~ ^env:[A-Za-z_][A-Za-z0-9_]*$ ]]; then
		export "${variable#env:}"
	fi
	# The certificates, and the public key of the key, read as signing
	# reads them.
	why=$("$root/cmake/packaging/authenticode-sign" --chain "$signing_folder" 2>&1) || die "${why#authenticode-sign: }"
	# The first certificate is the signer's.
	openssl x509 -in "$signing_folder/certs.pem" -out "$signing_folder/leaf.pem" 2>/dev/null || die "'$certificate' holds no certificate"
	leaf_hash=$(openssl x509 -in "$signing_folder/leaf.pem" -outform DER | sha256sum)
	leaf_hash=${leaf_hash%% *}
	start=$(openssl x509 -in "$signing_folder/leaf.pem" -noout -startdate | sed 's/^notBefore=//')
	start=$(date -d "$start" +%s) || die "cannot read when the certificate in '$certificate' comes into force"
	((start <= $(date +%s))) || die "the certificate in '$certificate' is not valid yet: it comes into force on $(date -u -d "@$start" '+%Y-%m-%d %H:%M UTC')"
	openssl x509 -in "$signing_folder/leaf.pem" -noout -checkend 0 >/dev/null 2>&1 ||
		die "the certificate in '$certificate' has expired"
	# Every certificate a CA issues for code signing names it among its
	# extended key usages (the CA/Browser Forum requires it); one that
	# names none, good for any use to Windows, is refused all the same.
	openssl x509 -in "$signing_folder/leaf.pem" -noout -ext extendedKeyUsage 2>/dev/null | grep -q '^ *\(.*, \)\{0,1\}Code Signing\(,.*\)\{0,1\}$' ||
		die "the certificate in '$certificate' is not for code signing: its extended key usage must name codeSigning"
	[[ ! -f $signing_folder/pubkey.pem ]] || cmp -s <(openssl x509 -in "$signing_folder/leaf.pem" -noout -pubkey) "$signing_folder/pubkey.pem" ||
		die "the key of '${W1_101166_AUTHENTICODE_KEY:-$certificate}' is not the key of the certificate in '$certificate'"
	# The roots, which the signatures are verified against and do not
	# carry.
	[[ -s $signing_folder/roots.pem ]] ||
		die "'$certificate' holds no root of the certificate's chain: it must hold the chain up to its root, which the signatures are verified against and do not carry"

	mkdir -- "$signing_folder/probe"
	printf 'int main(void) { return 0; }\n' | "$mingw" -x c -o "$signing_folder/probe/probe.exe" - >/dev/null 2>&1 ||
		die "$mingw cannot build the small .exe that tries the certificate"
	why=$("$root/cmake/packaging/authenticode-sign" --no-timestamp "$signing_folder/probe/probe.exe" 2>&1) || die "${why#authenticode-sign: }"
	authenticode_verify "$signing_folder/probe/probe.exe" ||
		die "an .exe signed with '${W1_101166_AUTHENTICODE_KEY:-$certificate}' does not verify against the chain in '$certificate': the key is not the certificate's, or the chain is broken"
	if [[ -n ${W1_101166_AUTHENTICODE_TIMESTAMP:-} ]]; then
		why=$("$root/cmake/packaging/authenticode-sign" "$signing_folder/probe/probe.exe" 2>&1) || die "${why#authenticode-sign: }"
		timestamp_line="release: each signature is timestamped by $W1_101166_AUTHENTICODE_TIMESTAMP, so it holds after the certificate expires"
	else
		timestamp_line="release: the signatures carry no timestamp, so they end with the certificate: W1_101166_AUTHENTICODE_TIMESTAMP names no RFC 3161 server"
	fi
	rm -rf -- "$signing_folder/probe"
}

# verify_signatures TREE...: before anything is gathered, the .exe in each
# .zip and each .msi is signed by the certificate and verifies against its
# chain, and each .rpm is signed by the key. Sets authenticode_line.
verify_signatures() {
	local tree file entry programs=0
	for tree; do
		[[ -d $tree ]] || die "$tree is not a folder"
		for file in "$tree"/*.rpm; do
			[[ -z $key || ! -f $file.sha256 ]] || rpm_signed "$file" ||
				die "$file is not signed with the key $fingerprint: cpack signs it where W1_101166_SIGNING_KEY names the key by its fingerprint"
		done
		for file in "$tree"/*.msi; do
			[[ -f $file && -f $file.sha256 ]] || continue
			((++programs))
			[[ -z $certificate ]] || authenticode_verify "$file" ||
				die "$file is not signed with the certificate in '$certificate', or does not verify against its chain"
		done
		for file in "$tree"/*.zip; do
			[[ -f $file && -f $file.sha256 ]] || continue
			while IFS= read -r entry; do
				[[ ${entry,,} == *.exe ]] || continue
				((++programs))
				[[ -n $certificate ]] || continue
				unzip -p -- "$file" "$entry" >"$work/check.exe" || die "cannot take $entry out of $file"
				authenticode_verify "$work/check.exe" ||
					die "$entry in $file is not signed with the certificate in '$certificate', or does not verify against its chain"
				rm -f -- "$work/check.exe"
			done < <(zipinfo -1 -- "$file")
		done
	done
	if [[ -n $certificate ]]; then
		((programs)) || die "'$certificate' names a certificate, and no .zip here holds an .exe that it signed, nor is there an .msi"
		authenticode_line="release: the .exe and the .msi signed with Authenticode, and verified against the chain in $certificate"
	elif ((programs)); then
		authenticode_line="release: the .exe and the .msi are not signed with Authenticode, since W1_101166_AUTHENTICODE_CERT and _PKCS12 name no certificate"
	fi
}
