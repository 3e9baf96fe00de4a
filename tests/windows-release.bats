#!/usr/bin/env bats
# The Windows program in a release, as tools/release gathers it from the
# Windows tree: the .exe signed with Authenticode by a throwaway
# certificate authority, before it is packed, and still printing the
# profile under Wine; certificates that cannot sign refused before the
# build; and the winget and Scoop manifests of the .zip.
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
# key of that name), NAME.pem followed by the chain up to the root in
# NAME.chain.pem.
certificate() {
	local name=$1 issuer=$2 extensions=$3
	shift 3
	openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "/CN=W1_101166 test $name" 2>/dev/null
	openssl ca -batch -config ca.cnf -cert "$issuer.pem" -keyfile "$issuer.key" -in "$name.csr" -out "$name.pem" \
		-extensions "$extensions" -notext "$@" 2>/dev/null
	cat "$name.pem" "$issuer.chain.pem" >"$name.chain.pem"
}

setup_file() {
	: "${W1_BUILD_DIR:?the Windows tree}" "${W1_SOURCE_DIR:?}" "${W1_CONFIG:?}" "${W1_VERSION:?}" "${W1_PACKAGES:?}"
	unset W1_101166_SIGNING_KEY W1_101166_AUTHENTICODE_CERT W1_101166_AUTHENTICODE_KEY W1_101166_AUTHENTICODE_TIMESTAMP \
		W1_101166_DOWNLOAD_URL W1_101166_HOMEPAGE
	export NAME="w1-101166-$W1_VERSION" RELEASE="$W1_SOURCE_DIR/tools/release"
	export ZIP_NAME="$NAME-win64.zip" CA=$BATS_FILE_TMPDIR/ca
	export URL="https://example.org/w1-101166/$W1_VERSION/$ZIP_NAME"

	# The authority: a root, and leaves issued by it.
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
			[codesign]
			basicConstraints = CA:FALSE
			keyUsage = critical, digitalSignature
			extendedKeyUsage = codeSigning
			[serverauth]
			basicConstraints = CA:FALSE
			keyUsage = critical, digitalSignature
			extendedKeyUsage = serverAuth
		CNF
		openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 30 \
			-subj '/CN=W1_101166 test root' -addext basicConstraints=critical,CA:TRUE \
			-addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
		cp root.pem root.chain.pem
		certificate signer root codesign
		certificate other root codesign
		certificate expired root codesign -startdate 20200101000000Z -enddate 20200102000000Z
		certificate server root serverauth
	)

	# The Windows tree packed with the certificate named, and a stand-in
	# for the source archive, which a release needs and the Windows tree
	# does not make.
	export TREE=$BATS_FILE_TMPDIR/tree
	W1_101166_AUTHENTICODE_CERT=$CA/signer.chain.pem W1_101166_AUTHENTICODE_KEY=$CA/signer.key \
		pack "$W1_BUILD_DIR" "$TREE"
	rm -rf "$TREE/_CPack_Packages"
	mkdir "$BATS_FILE_TMPDIR/$NAME"
	tar -czf "$TREE/$NAME.tar.gz" -C "$BATS_FILE_TMPDIR" "$NAME"
	(cd "$TREE" && sha256sum "$NAME.tar.gz" >"$NAME.tar.gz.sha256")
	export SIGNED=$BATS_FILE_TMPDIR/signed
	W1_101166_AUTHENTICODE_CERT=$CA/signer.chain.pem W1_101166_AUTHENTICODE_KEY=$CA/signer.key \
		W1_101166_DOWNLOAD_URL='https://example.org/w1-101166/{version}/{file}' \
		"$RELEASE" -o "$SIGNED" --gather "$TREE" >"$BATS_FILE_TMPDIR/signed.log" 2>&1
	unzip -p "$SIGNED/$ZIP_NAME" "$NAME-win64/bin/W1_101166.exe" >"$BATS_FILE_TMPDIR/W1_101166.exe"
}

@test "the .exe in the released .zip verifies against the authority; tampered with, or unsigned, it does not" {
	local exe=$BATS_FILE_TMPDIR/W1_101166.exe tampered=$BATS_TEST_TMPDIR/tampered.exe
	cat "$BATS_FILE_TMPDIR/signed.log"
	grep -Fqx "release: the .exe signed with Authenticode, and verified against the chain in $CA/signer.chain.pem" \
		"$BATS_FILE_TMPDIR/signed.log"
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

@test "the winget and Scoop manifests keep their formats' rules and name the .zip by its SHA-256, in SHA256SUMS" {
	grep -Fqx "release: winget and Scoop manifests for $ZIP_NAME, downloaded from https://example.org/w1-101166/{version}/{file}" \
		"$BATS_FILE_TMPDIR/signed.log"
	"$BATS_TEST_DIRNAME/manifest-rules.py" "$SIGNED" "$SIGNED/$ZIP_NAME" "$URL"
	for manifest in winget.yaml winget.locale.en-US.yaml winget.installer.yaml scoop.json; do
		grep -q "  $NAME.$manifest\$" "$SIGNED/SHA256SUMS"
	done
	# A release with manifests is an earlier release, which a new one replaces.
	cp -r "$SIGNED" "$BATS_TEST_TMPDIR/out"
	"$RELEASE" -o "$BATS_TEST_TMPDIR/out" --gather "$TREE" >/dev/null
}

# What the Windows tree packs without a certificate, and the stand-in
# source archive: a tree of an unsigned release.
unsigned_tree() {
	mkdir "$1"
	find "$W1_PACKAGES" -maxdepth 1 -type f -exec cp -t "$1" {} +
	cp "$TREE/$NAME.tar.gz" "$TREE/$NAME.tar.gz.sha256" "$1/"
}

@test "without a certificate or a download address, the .zip is gathered as packed, and a line says each" {
	local out=$BATS_TEST_TMPDIR/out
	unsigned_tree "$BATS_TEST_TMPDIR/tree"
	run "$RELEASE" -o "$out" --gather "$BATS_TEST_TMPDIR/tree"
	[ "$status" -eq 0 ]
	[[ $output == *$'\nrelease: the .exe is not signed with Authenticode, since W1_101166_AUTHENTICODE_CERT names no certificate\n'* ]]
	[[ $output == *$'\nrelease: no winget or Scoop manifests, since W1_101166_DOWNLOAD_URL names no download address\n'* ]]
	cmp "$W1_PACKAGES/$ZIP_NAME" "$out/$ZIP_NAME"
	[ -z "$(find "$out" -name '*.yaml' -o -name '*.scoop.json')" ]
}

@test "with a certificate named, an unsigned .zip is refused in one line before anything is gathered" {
	local out=$BATS_TEST_TMPDIR/out
	unsigned_tree "$BATS_TEST_TMPDIR/tree"
	run env W1_101166_AUTHENTICODE_CERT="$CA/signer.chain.pem" W1_101166_AUTHENTICODE_KEY="$CA/signer.key" \
		"$RELEASE" -o "$out" --gather "$BATS_TEST_TMPDIR/tree"
	[ "$status" -ne 0 ]
	[ "${#lines[@]}" -eq 1 ]
	[[ $output == "release: $NAME-win64/bin/W1_101166.exe in "*"/$ZIP_NAME is not signed with the certificate in '$CA/signer.chain.pem', or does not verify against its chain" ]]
	[ ! -e "$out" ]
}

# Run without --gather, where a cmake that would build says so.
@test "a certificate or key that cannot sign, or an address the manifests cannot take, stops the run in one line before anything is built" {
	local stubs=$BATS_TEST_TMPDIR/stubs out=$BATS_TEST_TMPDIR/out case cert key url expected failed=() cmake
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
	while IFS='|' read -r case cert key url expected; do
		run env "PATH=$stubs:$PATH" W1_101166_AUTHENTICODE_CERT="${cert:+$CA/$cert}" \
			W1_101166_AUTHENTICODE_KEY="${key:+$CA/$key}" W1_101166_DOWNLOAD_URL="$url" "$RELEASE" -o "$out"
		if [ "$status" -eq 0 ] || [ "${#lines[@]}" -ne 1 ] || [[ $output != "release: "*"$expected"* ]]; then
			failed+=("$case: status $status, and not one line saying '$expected': $output")
		elif [ -e "$BATS_TEST_TMPDIR/built" ] || [ -e "$out" ]; then
			failed+=("$case: refused only after a build was started, or $out made")
		fi
	done <<-'EOF'
		the key of another certificate|signer.chain.pem|other.key||is not the key of the certificate
		an expired certificate|expired.chain.pem|expired.key||has expired
		a certificate not for code signing|server.chain.pem|server.key||does not verify against its chain
		a certificate without the root of its chain|signer.pem|signer.key||does not verify against its chain
		a missing certificate|missing.pem|signer.key||which is not a file that can be read
		a missing key|signer.chain.pem|missing.key||which is not a file that can be read
		a certificate without its key|signer.chain.pem|||only one is set
		an address that is not http|||ftp://example.org/{file}|is not an http:// or https:// address
		an address without the file's name|||https://example.org/{version}/|{file} must be in it
		a placeholder of no known name|||https://example.org/{name}/{file}|its placeholders are {version} and {file}
	EOF
	report_failed
}
