#!/usr/bin/env bats
# The Windows program in a release, as tools/release gathers it from the
# Windows tree: the .exe signed with Authenticode before it is packed, and
# the .msi once made, by a throwaway certificate authority (a root, an
# intermediate, and the signer), with the key in a PEM file, in a PKCS#12
# file with a passphrase, and in a SoftHSM2 token; each still printing the
# profile under Wine; a signature that does not verify stopping cpack;
# keys, certificates, passphrases and PINs that cannot sign refused before
# the build, each with its cause; and the winget manifests of the .msi and
# the .zip and the Scoop manifest of the .zip, where their catalogues take
# them.
#
# W1_BUILD_DIR   the configured and built Windows tree
# W1_SOURCE_DIR  the source tree
# W1_CONFIG      its configuration (Release)
# W1_VERSION     the version in project()
# W1_PACKAGES    the tree's packages, made once for the suites, unsigned
# and Wine's variables, as the profile suite gets them.

load helpers

# certificate NAME ISSUER EXTENSIONS [OPENSSL-CA-ARG...]: a key and a
# certificate for NAME issued by the authority ISSUER (a certificate and
# key of that name), NAME.pem followed by the intermediates below the root
# in NAME.chain.pem, as a CA delivers them.
certificate() {
	local name=$1 issuer=$2 extensions=$3
	shift 3
	openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "/CN=W1_101166 test $name" 2>/dev/null
	openssl ca -batch -config ca.cnf -cert "$issuer.pem" -keyfile "$issuer.key" -in "$name.csr" -out "$name.pem" \
		-extensions "$extensions" -notext "$@" 2>/dev/null
	cat "$name.pem" "$issuer.chain.pem" >"$name.chain.pem"
}

# subjects FILE: the subjects of the certificates that the signature of
# FILE (an .exe, an .msi) carries, a line each.
subjects() {
	osslsigncode extract-signature -pem -in "$1" -out "$BATS_TEST_TMPDIR/signature.pem" >/dev/null
	openssl pkcs7 -in "$BATS_TEST_TMPDIR/signature.pem" -print_certs -noout | sed -n 's/^subject=//p'
}

# release NAME VARIABLE=VALUE...: the Windows tree packed into NAME with
# the variables set, with the stand-in source archive, and a release
# gathered from it with them into NAME.release, its lines in NAME.log.
release() {
	local name=$BATS_FILE_TMPDIR/$1
	shift
	(
		for assignment; do
			export "${assignment?}"
		done
		pack "$W1_BUILD_DIR" "$name"
		rm -rf "$name/_CPack_Packages"
		cp "$BATS_FILE_TMPDIR/source/$NAME.tar.gz" "$BATS_FILE_TMPDIR/source/$NAME.tar.gz.sha256" "$name/"
		# cpack signed what it packed: --gather signs nothing with Authenticode.
		unset "${!W1_101166_AUTHENTICODE_@}"
		"$RELEASE" -o "$name.release" --gather "$name" >"$name.log" 2>&1
	)
}

setup_file() {
	: "${W1_BUILD_DIR:?the Windows tree}" "${W1_SOURCE_DIR:?}" "${W1_CONFIG:?}" "${W1_VERSION:?}" "${W1_PACKAGES:?}"
	local variable
	for variable in "${!W1_101166_@}"; do
		unset "$variable"
	done
	export NAME="w1-101166-$W1_VERSION" RELEASE="$W1_SOURCE_DIR/tools/release"
	export ZIP_NAME="$NAME-win64.zip" MSI_NAME="$NAME-win64.msi" CA=$BATS_FILE_TMPDIR/ca
	export PATTERN='https://example.org/w1-101166/{version}/{file}' HOMEPAGE=https://example.org/w1-101166/
	export URL="https://example.org/w1-101166/$W1_VERSION/$ZIP_NAME"
	export MSI_URL="https://example.org/w1-101166/$W1_VERSION/$MSI_NAME"
	export NO_CHECKVER="the Scoop manifest has no checkver or autoupdate, since W1_101166_DOWNLOAD_URL is not of GitHub's releases and W1_101166_VERSIONS_URL names no page that lists the versions"

	# The authority: a root, an intermediate issued by it, and certificates
	# the intermediate issued. The signer's key is kept as it comes, in PEM
	# encrypted with a passphrase, in a PKCS#12 file with the chain, and in
	# a SoftHSM2 token.
	mkdir "$CA"
	(
		cd "$CA" || exit
		mkdir issued
		: >index.txt
		echo 01 >serial
		cat >ca.cnf <<-'CNF'
			[ca]
			default_ca = authority
			[authority]
			dir = .
			database = index.txt
			new_certs_dir = issued
			serial = serial
			default_md = sha256
			default_days = 30
			policy = policy
			unique_subject = no
			[policy]
			commonName = supplied
			[intermediate]
			basicConstraints = critical, CA:TRUE, pathlen:0
			keyUsage = critical, keyCertSign, cRLSign
			[codesign]
			basicConstraints = CA:FALSE
			keyUsage = critical, digitalSignature
			extendedKeyUsage = codeSigning
			[serverauth]
			basicConstraints = CA:FALSE
			keyUsage = critical, digitalSignature
			extendedKeyUsage = serverAuth
			[anyuse]
			basicConstraints = CA:FALSE
			keyUsage = critical, digitalSignature
		CNF
		openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 30 \
			-subj '/CN=W1_101166 test root' -addext basicConstraints=critical,CA:TRUE \
			-addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
		: >root.chain.pem
		certificate intermediate root intermediate
		certificate signer intermediate codesign
		certificate other intermediate codesign
		certificate expired intermediate codesign -startdate 20200101000000Z -enddate 20200102000000Z
		certificate future intermediate codesign -startdate 20990101000000Z -enddate 20991231000000Z
		certificate server intermediate serverauth
		certificate anyuse intermediate anyuse
		echo 'a pass phrase' >passphrase
		printf 'a pass phrase\r\n' >passphrase.crlf
		printf 'a pass phrase' >passphrase.bare
		echo 'another one' >wrong
		: >empty
		openssl x509 -in signer.pem -outform DER -out signer.cer
		openssl pkey -in signer.key -aes256 -passout file:passphrase -out signer.encrypted.key
		openssl pkcs12 -export -in signer.pem -inkey signer.key -certfile intermediate.chain.pem \
			-passout file:passphrase -out signer.p12
		# The token, in a folder of its own; its PIN set here is the
		# suite's, and never a release's.
		mkdir tokens
		echo "directories.tokendir = $CA/tokens" >softhsm2.conf
		SOFTHSM2_CONF=$CA/softhsm2.conf softhsm2-util --init-token --free --label w1-101166 \
			--so-pin 12345678 --pin 1234 >/dev/null
		openssl pkcs8 -topk8 -nocrypt -in signer.key -outform DER -out signer.der
		printf '1234\r\n' >pin.crlf
		openssl pkcs8 -topk8 -nocrypt -in other.key -outform DER -out other.der
		for key in signer:01 other:02; do
			SOFTHSM2_CONF=$CA/softhsm2.conf pkcs11-tool --module "$(module)" --token-label w1-101166 --login --pin 1234 \
				--write-object "${key%:*}.der" --type privkey --id "${key#*:}" --label "${key%:*}" >/dev/null 2>&1
		done
	)
	export SOFTHSM2_CONF=$CA/softhsm2.conf W1_TEST_PIN=1234 W1_TEST_NOT_THE_PIN=4321 W1_TEST_EMPTY='' MODULE TRUST_MODULE
	MODULE=$(module)
	# A module that has tokens, and not that one: p11-kit's, which the
	# PKCS#11 engine comes with.
	TRUST_MODULE=$(dpkg-query -L p11-kit-modules | grep -m 1 '/p11-kit-trust\.so$')

	# A stand-in for the source archive, which a release needs and the
	# Windows tree does not make; and the Windows tree packed and released
	# with the key in PEM, with manifests.
	mkdir -p "$BATS_FILE_TMPDIR/source/$NAME"
	tar -czf "$BATS_FILE_TMPDIR/source/$NAME.tar.gz" -C "$BATS_FILE_TMPDIR/source" "$NAME"
	(cd "$BATS_FILE_TMPDIR/source" && sha256sum "$NAME.tar.gz" >"$NAME.tar.gz.sha256")
	export TREE=$BATS_FILE_TMPDIR/signed SIGNED=$BATS_FILE_TMPDIR/signed.release
	release signed W1_101166_AUTHENTICODE_ROOT="$CA/root.pem" W1_101166_AUTHENTICODE_CERT="$CA/signer.chain.pem" W1_101166_AUTHENTICODE_KEY="$CA/signer.key" \
		W1_101166_DOWNLOAD_URL="$PATTERN" W1_101166_HOMEPAGE="$HOMEPAGE" W1_101166_PUBLISHER_URL=https://example.org/
	unzip -p "$SIGNED/$ZIP_NAME" "$NAME-win64/bin/W1_101166.exe" >"$BATS_FILE_TMPDIR/W1_101166.exe"
	# As a publisher must keep a key: in a PKCS#12 file with a passphrase,
	# and in a token.
	release pkcs12 W1_101166_AUTHENTICODE_ROOT="$CA/root.pem" W1_101166_AUTHENTICODE_PKCS12="$CA/signer.p12" W1_101166_AUTHENTICODE_SECRET="file:$CA/passphrase"
	release token W1_101166_AUTHENTICODE_ROOT="$CA/root.pem" W1_101166_AUTHENTICODE_CERT="$CA/signer.chain.pem" \
		W1_101166_AUTHENTICODE_KEY='pkcs11:token=w1-101166;object=signer' \
		W1_101166_AUTHENTICODE_PKCS11_MODULE="$MODULE" W1_101166_AUTHENTICODE_SECRET=env:W1_TEST_PIN
}

# module: SoftHSM2's PKCS#11 module.
module() {
	dpkg-query -L libsofthsm2 | grep -m 1 '/libsofthsm2\.so$'
}

@test "signed with the key in PEM, in a PKCS#12 file with its passphrase, or in a SoftHSM2 token: the .exe in the .zip and the .msi verify against the root, and carry the signer's certificate and the intermediate's, not the root's" {
	local release file failed=()
	for release in "$SIGNED" "$BATS_FILE_TMPDIR/pkcs12.release" "$BATS_FILE_TMPDIR/token.release"; do
		[[ -f $release/SHA256SUMS ]] || { failed+=("$release: not made: $(cat "${release%.release}.log" 2>/dev/null)"); continue; }
		unzip -p "$release/$ZIP_NAME" "$NAME-win64/bin/W1_101166.exe" >"$BATS_TEST_TMPDIR/W1_101166.exe"
		for file in "$BATS_TEST_TMPDIR/W1_101166.exe" "$release/$MSI_NAME"; do
			if ! osslsigncode verify -CAfile "$CA/root.pem" -in "$file" >/dev/null 2>&1; then
				failed+=("$release: ${file##*/} does not verify against the root")
			elif [ "$(subjects "$file" | sort)" != $'CN = W1_101166 test intermediate\nCN = W1_101166 test signer' ]; then
				failed+=("$release: ${file##*/}'s signature carries $(subjects "$file" | paste -sd '|')")
			fi
		done
	done
	report_failed
}

@test "the .exe in the released .zip verifies against the authority; tampered with, or unsigned, it does not" {
	local exe=$BATS_FILE_TMPDIR/W1_101166.exe tampered=$BATS_TEST_TMPDIR/tampered.exe
	osslsigncode verify -CAfile "$CA/root.pem" -in "$exe" >/dev/null
	# A byte of the program's code, past the headers, that the signature covers.
	cp "$exe" "$tampered"
	printf '\xcc' | dd of="$tampered" bs=1 seek=2048 conv=notrunc status=none
	run cmp -s "$exe" "$tampered"
	[ "$status" -eq 1 ]
	run osslsigncode verify -CAfile "$CA/root.pem" -in "$tampered"
	[ "$status" -ne 0 ]
	run osslsigncode verify -CAfile "$CA/root.pem" -in <(unzip -p "$W1_PACKAGES/$ZIP_NAME" "$NAME-win64/bin/W1_101166.exe")
	[ "$status" -ne 0 ]
}

@test "the signed .zip's SHA-256 is the one in SHA256SUMS, in its .sha256 and in its SBOM" {
	local digest
	digest=$(sha256sum <"$SIGNED/$ZIP_NAME")
	digest=${digest%% *}
	grep -Fqx "$digest  $ZIP_NAME" "$SIGNED/SHA256SUMS"
	[ "$(cat "$SIGNED/$ZIP_NAME.sha256")" = "$digest  $ZIP_NAME" ]
	[ "$(jq -r '.metadata.component.hashes[] | select(.alg == "SHA-256") | .content' "$SIGNED/$ZIP_NAME.cdx.json")" = "$digest" ]
	(cd "$SIGNED" && sha256sum --strict -c SHA256SUMS >/dev/null)
	run cmp -s "$SIGNED/$ZIP_NAME" "$W1_PACKAGES/$ZIP_NAME"
	[ "$status" -eq 1 ]
}

@test "the signed .exe prints the profile under Wine, byte for byte" {
	[[ -n ${WINEPREFIX:-} ]] || skip "no Wine here"
	sed 's/$/\r/' "$PROFILE" | head -c -1 >"$BATS_TEST_TMPDIR/expected"
	wine "$BATS_FILE_TMPDIR/W1_101166.exe" >"$BATS_TEST_TMPDIR/out"
	cmp "$BATS_TEST_TMPDIR/expected" "$BATS_TEST_TMPDIR/out"
	[ "$(stat -c %s "$BATS_TEST_TMPDIR/out")" -eq 43 ]
}

@test "the winget and Scoop manifests keep their formats' rules where their catalogues take them, name the .msi and the .zip by their SHA-256s, and are in SHA256SUMS" {
	local locale
	grep -Fqx "release: winget manifests for $MSI_NAME and $ZIP_NAME, and a Scoop manifest for $ZIP_NAME, downloaded from $PATTERN; $NO_CHECKVER" \
		"$BATS_FILE_TMPDIR/signed.log"
	"$BATS_TEST_DIRNAME/manifest-rules.py" "$SIGNED" "$SIGNED/$ZIP_NAME" "$URL" "$SIGNED/$MSI_NAME" "$MSI_URL"
	locale=$SIGNED/manifests/w/W1_101166/W1_101166/$W1_VERSION/W1_101166.W1_101166.locale.en-US.yaml
	grep -Fqx "PackageUrl: $HOMEPAGE" "$locale"
	grep -Fqx "PublisherUrl: https://example.org/" "$locale"
	[ "$(jq -r .homepage "$SIGNED/bucket/w1-101166.json")" = "$HOMEPAGE" ]
	(cd "$SIGNED" && find manifests bucket -type f | LC_ALL=C sort) >"$BATS_TEST_TMPDIR/manifests"
	grep / "$SIGNED/SHA256SUMS" | sed 's/^[0-9a-f]\{64\}  //' >"$BATS_TEST_TMPDIR/listed"
	diff -u "$BATS_TEST_TMPDIR/manifests" "$BATS_TEST_TMPDIR/listed"
}

# An earlier release with manifests, as the case leaves it: one with its
# files alone in its folders is replaced; any other is left as it was.
# What the Windows tree packs without a certificate, and the stand-in
# source archive (and .msi, where it packs none): a tree of an unsigned
# release.
unsigned_tree() {
	mkdir "$1"
	find "$W1_PACKAGES" -maxdepth 1 -type f -exec cp -t "$1" {} +
	cp "$TREE/$NAME.tar.gz" "$TREE/$NAME.tar.gz.sha256" "$1/"
	[[ -f $1/$MSI_NAME ]] || cp "$TREE/$MSI_NAME" "$TREE/$MSI_NAME.sha256" "$1/"
}

# Each run under a umask that keeps what it writes to its owner, so that
# the modes the release sets are seen.
@test "the winget installers are those of the release, the .msi and the .zip, or the .zip alone; with no .zip, there are no manifests" {
	local case removed versions expected out failed=() rules row=0
	while IFS='|' read -r case removed versions expected; do
		out=$BATS_TEST_TMPDIR/$((++row))-out
		rm -rf "$BATS_TEST_TMPDIR/tree"
		unsigned_tree "$BATS_TEST_TMPDIR/tree"
		[[ -z $removed ]] || rm "$BATS_TEST_TMPDIR/tree/$removed" "$BATS_TEST_TMPDIR/tree/$removed".*
		run bash -c 'umask 077 && exec "$@"' umask env W1_101166_DOWNLOAD_URL="$PATTERN" W1_101166_HOMEPAGE="$HOMEPAGE" \
			W1_101166_VERSIONS_URL="$versions" "$RELEASE" -o "$out" --gather "$BATS_TEST_TMPDIR/tree"
		rules=("$out" "$out/$ZIP_NAME" "$URL")
		[[ -n $removed ]] || rules+=("$out/$MSI_NAME" "$MSI_URL")
		if [ "$status" -ne 0 ] || [[ $output != *$'\n'"release: $expected"$'\n'* ]]; then
			failed+=("$case: status $status, and no line 'release: $expected': $output")
		elif [[ $removed == "$ZIP_NAME" ]]; then
			[[ ! -e $out/manifests && ! -e $out/bucket ]] || failed+=("$case: manifests were written")
		elif ! "$BATS_TEST_DIRNAME/manifest-rules.py" "${rules[@]}"; then
			failed+=("$case: the manifests break their rules, above")
		elif [[ -n $(find "$out" -mindepth 1 \( -type d ! -perm 0755 \) -o \( -type f ! -perm 0644 \)) ]]; then
			failed+=("$case: of other modes than 0755 and 0644: $(find "$out" -mindepth 1 -printf '%m %P\n')")
		fi
	done <<-EOF
		the .msi and the .zip|||winget manifests for $MSI_NAME and $ZIP_NAME, and a Scoop manifest for $ZIP_NAME, downloaded from $PATTERN; $NO_CHECKVER
		the .zip alone, and a page that lists the versions|$MSI_NAME|https://example.org/w1-101166/|winget and Scoop manifests for $ZIP_NAME, downloaded from $PATTERN; Scoop finds new versions on https://example.org/w1-101166/
		the .msi alone|$ZIP_NAME||no winget or Scoop manifests, since the release has no .zip of the Windows program
	EOF
	report_failed
}

@test "without a download address, the .zip is gathered as packed, and a line says there are no manifests" {
	local out=$BATS_TEST_TMPDIR/out
	unsigned_tree "$BATS_TEST_TMPDIR/tree"
	run "$RELEASE" -o "$out" --gather "$BATS_TEST_TMPDIR/tree"
	[ "$status" -eq 0 ]
	[[ $output == *$'\nrelease: no winget or Scoop manifests, since W1_101166_DOWNLOAD_URL names no download address\n'* ]]
	cmp "$W1_PACKAGES/$ZIP_NAME" "$out/$ZIP_NAME"
	[ ! -e "$out/manifests" ] && [ ! -e "$out/bucket" ]
}

# case_variables SETTINGS: the array vars, of what a case's SETTINGS name:
# CERT, KEY, PKCS12 (files of the authority's), SECRET (file: one of its
# files, or env:NAME), MODULE (SoftHSM2's; MODULE=trust, p11-kit's),
# TIMESTAMP, URL, and ROOT: the authority's root unless the case names
# another, and none where it names an address alone, since the release
# tries the signing wherever a W1_101166_AUTHENTICODE_* is set.
case_variables() {
	local setting value
	vars=()
	[[ $1 == URL=* ]] || vars=("W1_101166_AUTHENTICODE_ROOT=$CA/root.pem")
	for setting in $1; do
		value=${setting#*=}
		case $setting in
		CERT=* | KEY=[!p]* | PKCS12=* | ROOT=?*) value=$CA/$value ;;
		SECRET=file:*) value=file:$CA/${value#file:} ;;
		MODULE) value=$MODULE ;;
		MODULE=trust) value=$TRUST_MODULE ;;
		esac
		vars+=("W1_101166_AUTHENTICODE_${setting%%=*}=$value")
	done
	vars=("${vars[@]/W1_101166_AUTHENTICODE_URL=/W1_101166_DOWNLOAD_URL=}")
	vars=("${vars[@]/W1_101166_AUTHENTICODE_MODULE=/W1_101166_AUTHENTICODE_PKCS11_MODULE=}")
}

# The probe signs a small .exe with what the release is given, as cpack
# will, and verifies it.
@test "a passphrase or PIN is the first line of its file, whether it ends in LF, in CR LF or in nothing, or the value of a variable; each signs" {
	local case settings failed=() vars
	while IFS='|' read -r case settings; do
		case_variables "$settings"
		run env "${vars[@]}" "$W1_SOURCE_DIR/cmake/packaging/authenticode-sign" --probe
		[ "$status" -eq 0 ] && [ -z "$output" ] || failed+=("$case: status $status: $output")
	done <<-'EOF'
		an encrypted key, its passphrase in a file|CERT=signer.chain.pem KEY=signer.encrypted.key SECRET=file:passphrase
		an encrypted key, its passphrase in a file with CR LF line ends|CERT=signer.chain.pem KEY=signer.encrypted.key SECRET=file:passphrase.crlf
		a PKCS#12 file, its passphrase in a file with CR LF line ends|PKCS12=signer.p12 SECRET=file:passphrase.crlf
		a PKCS#12 file, its passphrase in a file with no line end|PKCS12=signer.p12 SECRET=file:passphrase.bare
		a token, its PIN in a file with CR LF line ends|CERT=signer.chain.pem KEY=pkcs11:token=w1-101166;object=signer MODULE SECRET=file:pin.crlf
		a token, its PIN in a variable|CERT=signer.chain.pem KEY=pkcs11:token=w1-101166;object=signer MODULE SECRET=env:W1_TEST_PIN
	EOF
	report_failed
}

# cpack signs each file, and verifies it, before it is packed or kept.
@test "signed by cpack, a file that does not verify against the root stops the packing in one line naming its cause, and no package is left" {
	local case settings expected failed=() vars out status row=0
	while IFS='|' read -r case settings expected; do
		case_variables "$settings"
		out=$BATS_TEST_TMPDIR/$((++row))
		status=0
		(export "${vars[@]}" && pack "$W1_BUILD_DIR" "$out") 2>"$out.err" || status=$?
		if [ "$status" -eq 0 ] || ! grep -F "$expected" "$out.err" | grep -Fq 'authenticode-sign: '; then
			failed+=("$case: status $status, and no line of authenticode-sign's saying '$expected': $(cat "$out.err")")
		elif compgen -G "$out/*.msi" >/dev/null || compgen -G "$out/*.zip" >/dev/null; then
			failed+=("$case: packages were left: $(ls "$out")")
		fi
	done <<-'EOF'
		a root that is not the chain's|CERT=signer.chain.pem KEY=signer.key ROOT=other.pem|does not verify against the root that W1_101166_AUTHENTICODE_ROOT names: PKCS7 routines:PKCS7_verify:certificate verify error
		no root named|CERT=signer.chain.pem KEY=signer.key ROOT=|W1_101166_AUTHENTICODE_ROOT names no file that can be read
	EOF
	report_failed
}

# Run without --gather, where a cmake that would build says so; each
# case's variables as case_variables has them. A passphrase given in the
# clear is never shown.
@test "each key, certificate, passphrase, PIN, time-stamping server or address that cannot serve is refused in one line naming its cause, before anything is built" {
	local stubs=$BATS_TEST_TMPDIR/stubs out=$BATS_TEST_TMPDIR/out case settings expected failed=() cmake vars
	# shellcheck disable=SC2034 # set, and not exported, as a releaser may leave it
	local W1_TEST_UNEXPORTED=1234
	cmake=$(command -v cmake)
	mkdir "$stubs"
	# A workflow would build; a script (-P) builds nothing.
	cat >"$stubs/cmake" <<-EOF
		#!/bin/sh
		[ "\$1" = --workflow ] || exec "$cmake" "\$@"
		touch "$BATS_TEST_TMPDIR/built"
		exit 1
	EOF
	chmod +x "$stubs/cmake"
	while IFS='|' read -r case settings expected; do
		case_variables "$settings"
		rm -f "$BATS_TEST_TMPDIR/built"
		run env "PATH=$stubs:$PATH" "${vars[@]}" "$RELEASE" -o "$out"
		if [ "$status" -eq 0 ] || [ "${#lines[@]}" -ne 1 ] || [[ $output != "release: "*"$expected"* ]]; then
			failed+=("$case: status $status, and not one line saying '$expected': $output")
		elif [[ $output == *a-pass-phrase* ]]; then
			failed+=("$case: the passphrase is shown: $output")
		elif [ -e "$BATS_TEST_TMPDIR/built" ] || [ -e "$out" ]; then
			failed+=("$case: refused only after a build was started, or $out made")
		fi
	done <<-'EOF'
		the key of another certificate|CERT=signer.chain.pem KEY=other.key|key values mismatch
		an expired certificate|CERT=expired.chain.pem KEY=expired.key|Verify error: certificate has expired
		a certificate not valid yet|CERT=future.chain.pem KEY=future.key|Verify error: certificate is not yet valid
		a certificate for another use|CERT=server.chain.pem KEY=server.key|Unsupported Signer's certificate purpose XKU_CODE_SIGN
		a certificate without the intermediate of its chain|CERT=signer.pem KEY=signer.key|Verify error: unable to get local issuer certificate
		a root that is not the chain's|CERT=signer.chain.pem KEY=signer.key ROOT=other.pem|Verify error: unable to get local issuer certificate
		no root named|CERT=signer.chain.pem KEY=signer.key ROOT=|W1_101166_AUTHENTICODE_ROOT names no file that can be read
		a missing certificate|CERT=missing.pem KEY=signer.key|missing.pem, rb)
		a missing key|CERT=signer.chain.pem KEY=missing.key|missing.key, rb)
		a certificate without its key|CERT=signer.chain.pem|only one is set
		a certificate in DER|CERT=signer.cer KEY=signer.key|/signer.cer') is not in PEM: it names the certificate, and the intermediates a CA delivers with it, in PEM
		an encrypted key and no passphrase|CERT=signer.chain.pem KEY=signer.encrypted.key|bad password read
		an encrypted key and the wrong passphrase|CERT=signer.chain.pem KEY=signer.encrypted.key SECRET=file:wrong|bad password read
		a PKCS#12 file and the wrong passphrase|PKCS12=signer.p12 SECRET=file:wrong|mac verify failure
		a PKCS#12 file and a variable that is not set|PKCS12=signer.p12 SECRET=env:W1_TEST_NOT_SET|W1_101166_AUTHENTICODE_SECRET is 'env:W1_TEST_NOT_SET', and no variable W1_TEST_NOT_SET is exported to the release (one set in the shell alone needs export W1_TEST_NOT_SET)
		a PKCS#12 file and a variable set but not exported|PKCS12=signer.p12 SECRET=env:W1_TEST_UNEXPORTED|no variable W1_TEST_UNEXPORTED is exported to the release (one set in the shell alone needs export W1_TEST_UNEXPORTED)
		a PKCS#12 file and an empty variable|PKCS12=signer.p12 SECRET=env:W1_TEST_EMPTY|W1_101166_AUTHENTICODE_SECRET is 'env:W1_TEST_EMPTY', and the passphrase or PIN there is empty
		an encrypted key and an empty file|CERT=signer.chain.pem KEY=signer.encrypted.key SECRET=file:empty|/empty', and the passphrase or PIN there is empty
		a passphrase file that is not there|PKCS12=signer.p12 SECRET=file:missing|/missing', which cannot be read: head: cannot open
		a passphrase and no key for it to unlock|SECRET=file:passphrase|W1_101166_AUTHENTICODE_CERT and _KEY, or _PKCS12, name no key to sign with
		a PKCS#12 file and a certificate too|PKCS12=signer.p12 CERT=signer.chain.pem|names them again
		a passphrase given in the clear|PKCS12=signer.p12 SECRET=a-pass-phrase|is neither file:PATH nor env:NAME
		a token and the wrong PIN|CERT=signer.chain.pem KEY=pkcs11:token=w1-101166;object=signer MODULE SECRET=env:W1_TEST_NOT_THE_PIN|PIN incorrect
		a token and no PIN|CERT=signer.chain.pem KEY=pkcs11:token=w1-101166;object=signer MODULE|W1_101166_AUTHENTICODE_KEY is a key in a token, which needs its PIN: W1_101166_AUTHENTICODE_SECRET names none
		a token and an empty PIN|CERT=signer.chain.pem KEY=pkcs11:token=w1-101166;object=signer MODULE SECRET=env:W1_TEST_EMPTY|and the passphrase or PIN there is empty
		a key in the token that is not the certificate's|CERT=signer.chain.pem KEY=pkcs11:token=w1-101166;object=other MODULE SECRET=env:W1_TEST_PIN|: Failed to checking the consistency of a private key: pkcs11:token=w1-101166;object=other; x509 certificate routines:X509_check_private_key:key values mismatch
		a token that is not there|CERT=signer.chain.pem KEY=pkcs11:token=none;object=signer MODULE SECRET=env:W1_TEST_PIN|: No matching initialized token was found for private key
		a module that lacks the token|CERT=signer.chain.pem KEY=pkcs11:token=w1-101166;object=signer MODULE=trust SECRET=env:W1_TEST_PIN|/p11-kit-trust.so'): No matching initialized token was found for private key
		a token and no module|CERT=signer.chain.pem KEY=pkcs11:token=w1-101166;object=signer SECRET=env:W1_TEST_PIN|names no PKCS#11 module
		a time-stamping server that cannot be reached|CERT=signer.chain.pem KEY=signer.key TIMESTAMP=http://127.0.0.1:9/|W1_101166_AUTHENTICODE_TIMESTAMP ('http://127.0.0.1:9/'): HTTP failure: Failed to get data from http://127.0.0.1:9/; system library:conn_state:Connection refused
		an address that is not http|URL=ftp://example.org/{file}|which is not an http:// or https:// address without blanks, with {file} for the file's name and {version} for the version
		an address without the file's name|URL=https://example.org/{version}/|which is not an http:// or https:// address without blanks, with {file} for the file's name and {version} for the version
		a placeholder of no known name|URL=https://example.org/{name}/{file}|which is not an http:// or https:// address without blanks, with {file} for the file's name and {version} for the version
		an address and no project's page|URL=https://example.org/{version}/{file}|and W1_101166_HOMEPAGE names none
	EOF
	report_failed
}
