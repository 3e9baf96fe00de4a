#!/usr/bin/env bats
# The release as a whole, as tools/release gathers it: the source archive
# and every package with its .sha256, SBOM and notices, a SHA256SUMS that
# verifies them, the same from two clones, signed when a key is named, and
# only ever in a new folder; and the packages' changelogs, made from
# NEWS.md.
#
# W1_BUILD_DIR       the configured and built hardened tree, of a git checkout
# W1_SOURCE_DIR      that checkout
# W1_CONFIG          the tree's configuration (Release)
# W1_VERSION         the version in project()
# W1_PRESET          the configure preset of the tree, which configures
#                    another like it
# W1_PACKAGES        the tree's packages, made once for the suites

load helpers

setup_file() {
	: "${W1_BUILD_DIR:?}" "${W1_SOURCE_DIR:?}" "${W1_CONFIG:?}" "${W1_VERSION:?}" "${W1_PRESET:?}"
	# A releaser runs the suites with a key of theirs in the environment;
	# each case here says for itself whether it signs, and with which key.
	unset W1_101166_SIGNING_KEY
	export GNUPGHOME=$BATS_FILE_TMPDIR/gnupg
	mkdir -m 700 "$GNUPGHOME"
	export NAME="w1-101166-$W1_VERSION" RELEASE="$W1_SOURCE_DIR/tools/release"

	# What a tree holds once its workflow has run: the packages and the
	# source archive, each with its .sha256, the SBOMs beside the packages,
	# and the notices where the build wrote them.
	export TREE=$BATS_FILE_TMPDIR/release
	mkdir "$TREE"
	find "${W1_PACKAGES:?}" -maxdepth 1 -type f -exec cp -t "$TREE" {} +
	cp "$W1_BUILD_DIR/$NAME.tar.gz" "$W1_BUILD_DIR/$NAME.tar.gz.sha256" "$TREE/"
	cp -r "$W1_BUILD_DIR/third-party" "$TREE/"
	export RPM
	RPM=$(find "$TREE" -maxdepth 1 -name '*.rpm')

	export UNSIGNED=$BATS_FILE_TMPDIR/unsigned
	"$RELEASE" -o "$UNSIGNED" --gather "$TREE" >"$BATS_FILE_TMPDIR/unsigned.log"

	# A key of its own, with no passphrase, in the GnuPG home of its own,
	# and an rpm database that trusts it.
	export KEY RPMDB=$BATS_FILE_TMPDIR/rpmdb
	gpg --batch --passphrase '' --quick-gen-key 'W1_101166 test key <test@w1-101166.invalid>' ed25519 sign never 2>/dev/null
	KEY=$(fingerprint test@w1-101166.invalid)
	gpg --batch --armor --export "$KEY" >"$BATS_FILE_TMPDIR/key.asc"
	# Keys that cannot sign, or that a name does not single out. No
	# passphrase can be asked for here: the agent has no way to ask.
	echo "pinentry-program /bin/false" >"$GNUPGHOME/gpg-agent.conf"
	gpg --batch --faked-system-time '20200101T000000!' --passphrase '' \
		--quick-gen-key 'Expired <expired@w1-101166.invalid>' ed25519 sign 1d 2>/dev/null
	gpg --batch --passphrase '' --quick-gen-key 'Certifies only <certify@w1-101166.invalid>' ed25519 cert never 2>/dev/null
	gpg --batch --pinentry-mode loopback --passphrase secret \
		--quick-gen-key 'Passphrase <passphrase@w1-101166.invalid>' ed25519 sign never 2>/dev/null
	gpg --batch --passphrase '' --quick-gen-key "Macro %(touch $BATS_FILE_TMPDIR/macro-ran) <macro@w1-101166.invalid>" \
		ed25519 sign never 2>/dev/null
	# A key with two signing subkeys besides its own.
	local primary
	gpg --batch --passphrase '' --quick-gen-key 'Subkeys <subkeys@w1-101166.invalid>' ed25519 cert never 2>/dev/null
	primary=$(fingerprint subkeys@w1-101166.invalid)
	gpg --batch --passphrase '' --quick-add-key "$primary" ed25519 sign never 2>/dev/null
	gpg --batch --passphrase '' --quick-add-key "$primary" ed25519 sign never 2>/dev/null
	# The agent keeps the passphrase it was given; a new one has none.
	gpgconf --homedir "$GNUPGHOME" --kill gpg-agent
	mkdir "$RPMDB"
	rpmkeys --dbpath "$RPMDB" --import "$BATS_FILE_TMPDIR/key.asc"
	export SIGNED=$BATS_FILE_TMPDIR/signed
	signed_tree "$KEY" "$BATS_FILE_TMPDIR/signed-tree"
	W1_101166_SIGNING_KEY=$KEY "$RELEASE" -o "$SIGNED" --gather "$BATS_FILE_TMPDIR/signed-tree" >"$BATS_FILE_TMPDIR/signed.log" 2>&1
}

# A copy of TREE, in the folder $2, whose .rpm is signed with the key whose
# fingerprint is $1 by the script that cpack runs to sign it, with its
# .sha256 made again, and its SBOM's SHA-256. (cpack itself would pack in
# the shared tree while other suites do; the run from two clones checks
# what cpack makes.)
signed_tree() {
	local rpm=$2/${RPM##*/} sum
	cp -r "$TREE" "$2"
	[[ -n $RPM ]] || return 0
	W1_101166_SIGNING_KEY=$1 cmake "-DCPACK_PACKAGE_FILES=$rpm" -P "$W1_SOURCE_DIR/cmake/packaging/rpmsign.cmake"
	(cd "$2" && sha256sum "${RPM##*/}" >"${RPM##*/}.sha256")
	sum=$(sha256sum <"$rpm")
	jq --arg sum "${sum%% *}" '.metadata.component.hashes[0].content = $sum' "$TREE/${RPM##*/}.cdx.json" >"$rpm.cdx.json"
}

# The fingerprint of the secret key that $1 names.
fingerprint() {
	gpg --batch --with-colons --list-secret-keys "$1" | awk -F: '$1 == "fpr" { print $10; exit }'
}

teardown_file() {
	gpgconf --homedir "$GNUPGHOME" --kill gpg-agent 2>/dev/null || true
}

# A listing of everything under the folder $1 but its entry $2, with each
# file's checksum.
snapshot() {
	local skip=()
	[[ -z ${2:-} ]] || skip=(-path "./$2" -prune -o)
	(
		cd "$1" || exit
		find . "${skip[@]}" -printf '%p %y %m %s\n' | LC_ALL=C sort
		find . "${skip[@]}" -type f -exec sha256sum {} + | LC_ALL=C sort
	)
}

needs_rpm() {
	[[ -n $RPM ]] || skip "no .rpm from a build folder whose path has a blank"
}

# Flips every bit of the byte at offset $2 of the file $1.
flip() {
	local byte
	byte=$(od -An -tu1 -j "$2" -N1 "$1")
	# shellcheck disable=SC2059 # the format is the byte
	printf "\\$(printf '%03o' $((255 - byte)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

@test "gathers the source archive and every package, each with its .sha256, the SBOMs and the notices" {
	local file
	for file in "$TREE"/*; do
		if [[ -f $file.sha256 ]]; then
			echo "${file##*/}"
			echo "${file##*/}.sha256"
		fi
	done >"$BATS_TEST_TMPDIR/packages"
	grep -qx "$NAME.tar.gz" "$BATS_TEST_TMPDIR/packages"
	grep -q '\.deb$' "$BATS_TEST_TMPDIR/packages"
	compgen -G "$TREE/*.cdx.json"
	{
		cat "$BATS_TEST_TMPDIR/packages"
		(cd "$TREE" && printf '%s\n' *.cdx.json)
		echo THIRD-PARTY-NOTICES-release
		echo SHA256SUMS
	} | LC_ALL=C sort >"$BATS_TEST_TMPDIR/expected"
	(cd "$UNSIGNED" && ls -A) | LC_ALL=C sort >"$BATS_TEST_TMPDIR/gathered"
	diff -u "$BATS_TEST_TMPDIR/expected" "$BATS_TEST_TMPDIR/gathered"
	while IFS= read -r file; do
		cmp "$TREE/$file" "$UNSIGNED/$file"
	done <"$BATS_TEST_TMPDIR/packages"
	cmp "$TREE/third-party/THIRD-PARTY-NOTICES" "$UNSIGNED/THIRD-PARTY-NOTICES-release"
}

@test "an earlier release left inside a tree is not gathered again" {
	local tree=$BATS_TEST_TMPDIR/release
	cp -r "$TREE" "$tree"
	cp -r "$UNSIGNED" "$tree/dist"
	"$RELEASE" -o "$BATS_TEST_TMPDIR/out" --gather "$tree" >/dev/null
	diff -r "$UNSIGNED" "$BATS_TEST_TMPDIR/out"
}

# Every other file, the .sha256 files among them: so a package replaced
# together with its .sha256 fails SHA256SUMS, as the README says.
@test "SHA256SUMS lists every other file, and sha256sum -c passes" {
	(cd "$UNSIGNED" && sha256sum --strict -c SHA256SUMS)
	sed 's/^[0-9a-f]\{64\}  //' "$UNSIGNED/SHA256SUMS" >"$BATS_TEST_TMPDIR/listed"
	find "$UNSIGNED" -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort >"$BATS_TEST_TMPDIR/files"
	diff -u "$BATS_TEST_TMPDIR/files" "$BATS_TEST_TMPDIR/listed"
}

@test "without a key, it says in one line that the release is unsigned, and signs nothing" {
	[ "$(grep -c '^release: unsigned' "$BATS_FILE_TMPDIR/unsigned.log")" -eq 1 ]
	[ -z "$(find "$UNSIGNED" -name '*.asc')" ]
	if [[ -n $RPM ]]; then
		[[ $(rpmkeys --dbpath "$RPMDB" -K "$UNSIGNED/${RPM##*/}") != *signatures* ]]
	fi
}

@test "signed: SHA256SUMS and the source archive verify with gpg, the .rpm with rpm -K, and SHA256SUMS still verifies" {
	cat "$BATS_FILE_TMPDIR/signed.log"
	grep -Fqx "release: signed with $KEY" "$BATS_FILE_TMPDIR/signed.log"
	gpg --batch --verify "$SIGNED/SHA256SUMS.asc" "$SIGNED/SHA256SUMS"
	gpg --batch --verify "$SIGNED/$NAME.tar.gz.asc" "$SIGNED/$NAME.tar.gz"
	grep -q " $NAME.tar.gz.asc$" "$SIGNED/SHA256SUMS"
	(cd "$SIGNED" && sha256sum --strict -c SHA256SUMS)
	needs_rpm
	rpmkeys --dbpath "$RPMDB" -K "$SIGNED/${RPM##*/}" | grep -q ': digests signatures OK$'
	(cd "$SIGNED" && sha256sum --strict -c "${RPM##*/}.sha256")
}

# The key is named by its fingerprint alone; one of another name is
# refused, in one line, as it is (rpm never sees it). One that gpg cannot
# sign with is refused with gpg's own reason after a line that names it.
# KEY fpr:NAME is the fingerprint of the key NAME names (and fpr:NAME!
# that, with a "!" after it).
@test "a key that is not named by its fingerprint, or that gpg cannot sign with, stops the release before it gathers anything" {
	local case key expected failed=() out
	cd "$BATS_TEST_TMPDIR"
	while IFS='|' read -r case key expected; do
		out=$BATS_TEST_TMPDIR/out-$RANDOM
		if [[ $key == fpr:*! ]]; then
			key=$(fingerprint "${key:4:-1}")!
		elif [[ $key == fpr:* ]]; then
			key=$(fingerprint "${key#fpr:}")
		fi
		run env W1_101166_SIGNING_KEY="$key" "$RELEASE" -o "$out" --gather "$TREE"
		if [ "$status" -eq 0 ] || [[ ${lines[0]} != "release: W1_101166_SIGNING_KEY "*"$expected"* ]] || [ -e "$out" ]; then
			failed+=("$case: status $status, and not '$expected' first, or $out made: $output")
		elif [[ $expected == *fingerprint* && ${#lines[@]} -ne 1 ]]; then
			failed+=("$case: more than one line: $output")
		elif [[ $expected != *fingerprint* && ${lines[-1]} != "gpg: "* ]]; then
			failed+=("$case: gpg's reason is not the last line: $output")
		fi
	done <<-'EOF'
		a name that is not a fingerprint|test@w1-101166.invalid|is 'test@w1-101166.invalid', and names a key by its fingerprint alone
		a name with rpm's macros|%(touch macro-ran)%{lua:os.execute("touch lua")}|and names a key by its fingerprint alone
		a fingerprint and more|fpr:test@w1-101166.invalid!|and names a key by its fingerprint alone
		a fingerprint of no key here|0123456789ABCDEF0123456789ABCDEF01234567|which gpg cannot sign with here:
		an expired key|fpr:expired@w1-101166.invalid|which gpg cannot sign with here:
		a key that only certifies|fpr:certify@w1-101166.invalid|which gpg cannot sign with here:
		a passphrase that cannot be asked for|fpr:passphrase@w1-101166.invalid|which gpg cannot sign with here:
	EOF
	[ ! -e macro-ran ] && [ ! -e lua ] || failed+=("a macro ran")
	report_failed
}

# The signing key of an .rpm, as its signature packet names it: the
# issuer's fingerprint, in the hex that rpm gives a binary tag.
rpm_signer() {
	rpm -qp --qf '%{DSAHEADER}%{RSAHEADER}\n' "$1" 2>/dev/null | tr a-f A-F
}

@test "the folder's name is not read as rpm's macros: nothing runs, and the key named signs" {
	needs_rpm
	# Macros that would make files in the folder it runs in.
	local out='o%(touch pwned)%{lua:os.execute("touch lua")}'
	signed_tree "$(fingerprint macro@w1-101166.invalid)" "$BATS_TEST_TMPDIR/tree"
	cd "$BATS_TEST_TMPDIR"
	W1_101166_SIGNING_KEY="$(fingerprint macro@w1-101166.invalid)" "$RELEASE" -o "$out" --gather tree >/dev/null
	[ ! -e pwned ]
	[ ! -e lua ]
	# Signed by that key: an rpm database that trusts it alone accepts it.
	mkdir "$BATS_TEST_TMPDIR/rpmdb"
	gpg --batch --armor --export macro@w1-101166.invalid >"$BATS_TEST_TMPDIR/macro.asc"
	rpmkeys --dbpath "$BATS_TEST_TMPDIR/rpmdb" --import "$BATS_TEST_TMPDIR/macro.asc"
	rpmkeys --dbpath "$BATS_TEST_TMPDIR/rpmdb" -K "$out/${RPM##*/}" | grep -q ': digests signatures OK$' ||
		{ echo "the .rpm was not signed by the key named" >&2; false; }
	(cd "$out" && sha256sum --strict -c SHA256SUMS >/dev/null)
}

# The fingerprint of a subkey names that subkey, among the key's others.
@test "a subkey named signs everything, and the run names it" {
	local out=$BATS_TEST_TMPDIR/out primary subkey signer
	primary=$(fingerprint subkeys@w1-101166.invalid)
	mapfile -t subkeys < <(gpg --batch --with-colons --list-secret-keys "$primary" | awk -F: '$1 == "ssb" { s = 1; next } s && $1 == "fpr" { print $10; s = 0 }')
	[ "${#subkeys[@]}" -eq 2 ]
	# The older subkey: gpg would pick the newer one by itself.
	subkey=${subkeys[0]}
	signed_tree "$subkey" "$BATS_TEST_TMPDIR/tree"
	W1_101166_SIGNING_KEY="$subkey" run "$RELEASE" -o "$out" --gather "$BATS_TEST_TMPDIR/tree"
	[ "$status" -eq 0 ]
	grep -Fqx "release: signed with $subkey" <<<"$output"
	for signature in "$out/SHA256SUMS.asc:$out/SHA256SUMS" "$out/$NAME.tar.gz.asc:$out/$NAME.tar.gz"; do
		signer=$(gpg --batch --status-fd 1 --verify "${signature%%:*}" "${signature#*:}" 2>/dev/null | awk '$2 == "VALIDSIG" { print $3 }')
		[ "$signer" = "$subkey" ] || { echo "${signature%%:*} is signed by '$signer', not $subkey" >&2; false; }
	done
	needs_rpm
	[[ $(rpm_signer "$out/${RPM##*/}") == *"$subkey"* ]] || { echo "the .rpm is not signed by $subkey" >&2; false; }
}

# The caller's rpm macros are their own, and rpmsign reads them: what they
# change that would stop it signing stops cpack's signing in one line, and
# takes the unsigned package away.
@test "rpmsign gives rpm no path of the caller's TMPDIR, which rpm would read as macros" {
	needs_rpm
	local tmp=$BATS_TEST_TMPDIR/'%(touch pwned)' tree=$BATS_TEST_TMPDIR/tree
	mkdir "$tmp"
	cp -r "$TREE" "$tree"
	(cd "$BATS_TEST_TMPDIR" && TMPDIR=$tmp W1_101166_SIGNING_KEY=$KEY cmake "-DCPACK_PACKAGE_FILES=$tree/${RPM##*/}" \
		-P "$W1_SOURCE_DIR/cmake/packaging/rpmsign.cmake")
	[ ! -e "$BATS_TEST_TMPDIR/pwned" ]
	rpmkeys --dbpath "$RPMDB" -K "$tree/${RPM##*/}" | grep -q ': digests signatures OK$'
}

@test "rpmsign signs with the caller's rpm macros, or fails in one line and leaves no unsigned .rpm" {
	needs_rpm
	local case macros outcome expected out tree failed=()
	mkdir -p "$BATS_TEST_TMPDIR/home"
	while IFS='|' read -r case macros outcome expected; do
		out=$BATS_TEST_TMPDIR/out-$RANDOM tree=$BATS_TEST_TMPDIR/tree-$RANDOM
		printf '%s\n' "$macros" >"$BATS_TEST_TMPDIR/home/.rpmmacros"
		if [[ $outcome == signed ]]; then
			HOME=$BATS_TEST_TMPDIR/home signed_tree "$KEY" "$tree"
			HOME=$BATS_TEST_TMPDIR/home W1_101166_SIGNING_KEY=$KEY run "$RELEASE" -o "$out" --gather "$tree"
			if [ "$status" -ne 0 ] || ! rpmkeys --dbpath "$RPMDB" -K "$out/${RPM##*/}" | grep -q ': digests signatures OK$'; then
				failed+=("$case: status $status, or the .rpm is not signed: $output")
			fi
			continue
		fi
		cp -r "$TREE" "$tree"
		HOME=$BATS_TEST_TMPDIR/home W1_101166_SIGNING_KEY=$KEY run cmake "-DCPACK_PACKAGE_FILES=$tree/${RPM##*/}" \
			-P "$W1_SOURCE_DIR/cmake/packaging/rpmsign.cmake"
		if [ "$status" -eq 0 ] || [ "$(grep -c "$expected" <<<"$output")" -ne 1 ] || [ -e "$tree/${RPM##*/}" ]; then
			failed+=("$case: status $status, and not one line saying '$expected', or the .rpm left: $output")
		fi
	done <<-'EOF'
		a GnuPG home of rpm's own elsewhere|%_gpg_path /nonexistent|signed|
		a signing command that fails|%__gpg_sign_cmd /bin/false|refused|rpmsign cannot sign with the key
		a signing command that signs with another key|%__gpg_sign_cmd %{__gpg} gpg --batch --no-armor -u subkeys@w1-101166.invalid -sbo %{__signature_filename} -- %{__plaintext_filename}|refused|is not signed with the key
	EOF
	report_failed
}

# cpack signs only with a fingerprint, which rpm cannot read as macros;
# tools/release gathers only an .rpm that the key it names signed.
@test "an .rpm not signed by the key named is not gathered, and cpack signs with a fingerprint alone" {
	needs_rpm
	local out=$BATS_TEST_TMPDIR/out tree packed=$BATS_TEST_TMPDIR/packed
	signed_tree "$(fingerprint macro@w1-101166.invalid)" "$BATS_TEST_TMPDIR/other-key"
	for tree in "$TREE" "$BATS_TEST_TMPDIR/other-key"; do
		W1_101166_SIGNING_KEY=$KEY run "$RELEASE" -o "$out" --gather "$tree"
		if [ "$status" -eq 0 ] || [ "${#lines[@]}" -ne 1 ] || [[ $output != "release: $tree/${RPM##*/} is not signed with the key $KEY"* ]] || [ -e "$out" ]; then
			echo "${tree##*/}: status $status, and not one line saying it is not signed, or $out made: $output" >&2
			return 1
		fi
	done
	cd "$BATS_TEST_TMPDIR"
	mkdir "$packed"
	cp "$RPM" "$packed/"
	W1_101166_SIGNING_KEY="%(touch macro-ran)" run cmake "-DCPACK_PACKAGE_FILES=$packed/${RPM##*/}" \
		-P "$W1_SOURCE_DIR/cmake/packaging/rpmsign.cmake"
	[ "$status" -ne 0 ]
	[[ $output == *" W1_101166_SIGNING_KEY is '%(touch macro-ran)', and cpack signs an .rpm only with a key named by its fingerprint"* ]]
	[ ! -e macro-ran ]
	[ ! -e "$packed/${RPM##*/}" ]
}

# cpack signs the .exe and the .msi with Authenticode as it packs them, and
# verifies each there: what --gather takes was signed, or not, by then.
@test "--gather refuses W1_101166_AUTHENTICODE_* in one line, and makes nothing" {
	local variable out failed=()
	for variable in W1_101166_AUTHENTICODE_CERT=signer.pem W1_101166_AUTHENTICODE_ROOT=root.pem; do
		out=$BATS_TEST_TMPDIR/out-$RANDOM
		run env "$variable" "$RELEASE" -o "$out" --gather "$TREE"
		if [ "$status" -eq 0 ] || [ "${#lines[@]}" -ne 1 ] || [ -e "$out" ] ||
			[[ $output != "release: ${variable%%=*} is set, and --gather signs nothing with Authenticode: "* ]]; then
			failed+=("${variable%%=*}: status $status, and not one line saying so, or $out made: $output")
		fi
	done
	report_failed
}

# -o FOLDER as a careless caller may name it. Each case makes, in a folder
# of its own, what the caller had before; a refused run must leave all of
# it as it was, and one that runs must change nothing but FOLDER.
@test "-o takes a new or an empty folder; one that is there and not empty, or no folder, is refused in one line, and nothing of the caller's changes" {
	local case target outcome expected at failed=()
	while IFS='|' read -r case target outcome expected; do
		at=$BATS_TEST_TMPDIR/${#failed[@]}-$RANDOM
		mkdir "$at"
		case $case in
		"the caller's files, named as a release names its own, beside a SHA256SUMS of them all")
			mkdir "$at/out"
			echo notes >"$at/out/w1-101166-notes.txt"
			echo old >"$at/out/w1-101166-0.1.tar.gz"
			(cd "$at/out" && sha256sum -- * >SHA256SUMS)
			;;
		"an earlier release") cp -r "$UNSIGNED" "$at/out" ;;
		"a file") echo file >"$at/out" ;;
		"an empty folder") mkdir "$at/out" ;;
		"a hidden folder of the caller's, named as the run's own, beside an empty folder")
			mkdir "$at/out" "$at/.out.unfinished.mine"
			echo mine >"$at/.out.unfinished.mine/mine"
			;;
		"a set that is not one release")
			mkdir "$at/bad"
			cp "$TREE"/*.deb "$TREE"/*.deb.sha256 "$TREE"/*.deb.cdx.json "$at/bad/"
			;;
		esac
		snapshot "$at" >"$at.before"
		snapshot "$at" "${target%%/*}" >"$at.around"
		if [[ $case == "a set that is not one release"* ]]; then
			run "$RELEASE" -o "$at/$target" --gather "$at/bad"
		else
			run "$RELEASE" -o "$at/$target" --gather "$TREE"
		fi
		if [[ $outcome == refused ]]; then
			if [ "$status" -eq 0 ] || [[ $output != "release: "*"$expected"* ]] || [ "${#lines[@]}" -ne 1 ]; then
				failed+=("$case: status $status, and not one line saying '$expected': $output")
			elif ! snapshot "$at" | diff -u "$at.before" - >&2; then
				failed+=("$case: what was there has changed")
			fi
		elif [ "$status" -ne 0 ]; then
			failed+=("$case: status $status: $output")
		elif ! diff -r "$UNSIGNED" "$at/$target" >&2; then
			failed+=("$case: the release is not in '$target'")
		elif ! snapshot "$at" "${target%%/*}" | diff -u "$at.around" - >&2; then
			failed+=("$case: more changed than the release folder")
		fi
	done <<-'EOF'
		the caller's files, named as a release names its own, beside a SHA256SUMS of them all|out|refused|out is there, and is not empty: a release goes into a new folder, or an empty one, and replaces nothing
		an earlier release|out|refused|out is there, and is not empty
		a file|out|refused|out is there, and is not a folder
		an empty folder|out|released|
		a hidden folder of the caller's, named as the run's own, beside an empty folder|out|released|
		a new folder in folders that are not there|new/er/out|released|
		a name with rpm's macros in it|o%(echo x)%{?_sysconfdir}|released|
		a set that is not one release|out|refused|holds one source archive
	EOF
	report_failed
}

# A clone of this commit at $1 whose cmake, for a workflow, writes its
# process id to $1.workflow and sleeps; anything else is the real cmake.
clone_with_sleeping_workflow() {
	local stubs=$1.stubs cmake
	clone "$1"
	cmake=$(command -v cmake)
	mkdir "$stubs"
	cat >"$stubs/cmake" <<-EOF
		#!/bin/sh
		if [ "\$1" = --workflow ]; then
			echo \$\$ >"$1.workflow"
			exec sleep 300
		fi
		exec "$cmake" "\$@"
	EOF
	chmod +x "$stubs/cmake"
}

# A TMPDIR of the case's own, which the suites' user may enter, as the
# release asks of root's.
open_tmpdir() {
	local folder
	folder=$(mktemp -d "${TMPDIR:-/tmp}/w1-101166-case.XXXXXX")
	chmod 0755 "$folder"
	echo "$folder" >>"$BATS_TEST_TMPDIR/tmpdirs"
	echo "$folder"
}

teardown() {
	[[ ! -f $BATS_TEST_TMPDIR/tmpdirs ]] || xargs -d '\n' rm -rf -- <"$BATS_TEST_TMPDIR/tmpdirs"
}

# Each case stops the run with a signal once its first workflow has
# started, into a folder that is not there or is an empty one of the
# caller's. Killed outright, it leaves only its own folders, each named
# as the run's, which the case then removes.
@test "stopped by a signal during the build, a run ends its workflow and leaves the folder as it was, and nothing beside it; killed outright, only its own folders" {
	local src=$BATS_TEST_TMPDIR/src case signal code before at tmp release workflow i failed=() left=()
	clone_with_sleeping_workflow "$src"
	while read -r case signal code before; do
		at=$BATS_TEST_TMPDIR/$case
		tmp=$(open_tmpdir)
		mkdir "$at"
		[[ $before == absent ]] || mkdir "$at/out"
		rm -f "$src.workflow"
		env --default-signal=INT "PATH=$src.stubs:$PATH" TMPDIR="$tmp" "$src/tools/release" -o "$at/out" >"$at.log" 2>&1 &
		release=$!
		for ((i = 0; i < 100; i++)); do
			[[ ! -s $src.workflow ]] || break
			sleep 0.1
		done
		workflow=$(cat "$src.workflow")
		kill -"$signal" "$release"
		for ((i = 0; i < 100; i++)); do
			kill -0 "$release" 2>/dev/null || break
			sleep 0.1
		done
		if kill -0 "$release" 2>/dev/null; then
			failed+=("SIG$signal: the run did not end within ten seconds")
			kill -KILL "$release" "$workflow"
		fi
		status=0
		wait "$release" || status=$?
		mapfile -t left < <(ls -A "$at")
		if [ "$status" -ne "$code" ]; then
			failed+=("SIG$signal: status $status: $(cat "$at.log")")
		elif [[ $signal == KILL ]]; then
			kill "$workflow"
			# The caller's empty folder, and one hidden folder of the run's.
			if [[ ${#left[@]} -ne 2 || " ${left[*]} " != *" out "* || " ${left[*]} " != *" .out.unfinished."??????" "* ]] ||
				[[ $(ls -A "$tmp") != w1-101166-release-run.?????? ]]; then
				failed+=("SIG$signal: left beside the folder '${left[*]}', and in TMPDIR '$(ls -A "$tmp")'")
			fi
		elif [ "$(tail -n 1 "$at.log")" != "release: ended, status $code; $at/out is as it was" ]; then
			failed+=("SIG$signal: the last line is not that it stopped: $(cat "$at.log")")
		elif kill -0 "$workflow" 2>/dev/null; then
			failed+=("SIG$signal: the workflow, $workflow, is still running")
			kill "$workflow"
		elif [[ ${left[*]} != "$([[ $before == absent ]] || echo out)" ]] || [[ -e $at/out && -n $(ls -A "$at/out") ]]; then
			failed+=("SIG$signal: left '${left[*]}' where the folder was $before")
		elif [[ -n $(ls -A "$tmp") ]]; then
			failed+=("SIG$signal: left in TMPDIR: $(ls -A "$tmp")")
		fi
	done <<-'EOF'
		term TERM 143 absent
		int INT 130 empty
		hup HUP 129 absent
		kill KILL 137 empty
	EOF
	report_failed
}

@test "with a relative TMPDIR, the run works in a folder of its own there all the same" {
	mkdir "$BATS_TEST_TMPDIR/relative"
	cd "$BATS_TEST_TMPDIR"
	TMPDIR=relative W1_101166_SIGNING_KEY=$KEY "$RELEASE" -o out --gather "$BATS_FILE_TMPDIR/signed-tree" >/dev/null
	(cd out && sha256sum --quiet --strict -c SHA256SUMS)
	[ -f out/SHA256SUMS.asc ] && [ -z "$(ls -A relative)" ]
}

@test "with its standard output closed, the run makes the release, and its last line, on standard error, says so" {
	local out=$BATS_TEST_TMPDIR/out
	local status=0
	"$RELEASE" -o "$out" --gather "$TREE" >&- 2>"$BATS_TEST_TMPDIR/err" || status=$?
	cat "$BATS_TEST_TMPDIR/err" >&2
	[ "$status" -eq 0 ]
	[[ $(tail -n 1 "$BATS_TEST_TMPDIR/err") == "release: $out holds the new release, made in "*" s" ]]
	rm "$BATS_TEST_TMPDIR/err"
	diff -r "$UNSIGNED" "$out"
}

# A stand-in gpg that signs as gpg does, but for the source archive, as
# a passphrase that expired during the build would have it.
@test "a key that fails to sign after the build is named in the last line, and the folder is as it was" {
	local stubs=$BATS_TEST_TMPDIR/stubs gpg out=$BATS_TEST_TMPDIR/out
	gpg=$(command -v gpg)
	mkdir "$stubs"
	cat >"$stubs/gpg" <<-EOF
		#!/bin/sh
		for arg; do
			case \$arg in *.tar.gz) echo "gpg: signing failed: No pinentry" >&2; exit 2 ;; esac
		done
		exec "$gpg" "\$@"
	EOF
	chmod +x "$stubs/gpg"
	run env "PATH=$stubs:$PATH" W1_101166_SIGNING_KEY="$KEY" "$RELEASE" -o "$out" --gather "$BATS_FILE_TMPDIR/signed-tree"
	[ "$status" -eq 1 ]
	[ "${lines[-1]}" = "release: the key $KEY did not sign the source archive (gpg's reason above)" ]
	[ "$(ls -A "$BATS_TEST_TMPDIR")" = stubs ]
}

@test "a workflow that fails fails the release, whose last line names it" {
	local src=$BATS_TEST_TMPDIR/src
	clone "$src"
	echo 'message(FATAL_ERROR "a fault of the build")' >"$src/cmake/faulty.cmake"
	jq '.configurePresets[0].toolchainFile = "${sourceDir}/cmake/faulty.cmake"' "$W1_SOURCE_DIR/CMakePresets.json" >"$src/CMakePresets.json"
	git -C "$src" add cmake/faulty.cmake CMakePresets.json
	git -C "$src" -c user.name=test -c user.email=test@w1-101166.invalid commit -q -m "A fault of the build"
	run "$src/tools/release" -o "$BATS_TEST_TMPDIR/out"
	[ "$status" -eq 1 ]
	[ "${lines[-1]}" = "release: the amd64 workflow failed" ]
	[ ! -e "$BATS_TEST_TMPDIR/out" ]
}

# A tree as a hostile caller may plant it: each fault is refused, and no
# .sha256 or SBOM of another file than the one gathered is released.
@test "refuses to gather a set that is not one release, or a package whose .sha256 or SBOM is not of it" {
	local fault expected bad=$BATS_TEST_TMPDIR/bad other=$BATS_TEST_TMPDIR/other deb another failed=()
	while IFS='|' read -r fault expected; do
		rm -rf "$bad" "$other"
		cp -r "$TREE" "$bad"
		mkdir "$other"
		deb=$(cd "$bad" && echo ./*.deb)
		deb=${deb#./}
		another=${RPM:-$(echo "$bad"/*-linux-*.tar.gz)}
		another=${another##*/}
		case $fault in
		"no source archive") rm "$bad/$NAME.tar.gz" ;;
		"a package that does not match its .sha256") flip "$bad/$deb" 100 ;;
		"a package changed, whose .sha256 names another package")
			flip "$bad/$deb" 100
			cp "$bad/$another.sha256" "$bad/$deb.sha256"
			;;
		"a package changed, whose .sha256 names /etc/hostname")
			flip "$bad/$deb" 100
			sha256sum /etc/hostname >"$bad/$deb.sha256"
			;;
		"a package changed, with its .sha256 made again")
			flip "$bad/$deb" 100
			(cd "$bad" && sha256sum "$deb" >"$deb.sha256")
			;;
		"a package without its SBOM") rm "$bad/$deb.cdx.json" ;;
		"two different files of one name")
			cp "$bad/$deb" "$other/$deb"
			flip "$other/$deb" 100
			(cd "$other" && sha256sum "$deb" >"$deb.sha256")
			cp "$bad/$deb.cdx.json" "$other/"
			jq --arg sum "$(sha256sum <"$other/$deb" | cut -d ' ' -f 1)" '.metadata.component.hashes[0].content = $sum' \
				"$bad/$deb.cdx.json" >"$other/$deb.cdx.json"
			;;
		"a package of another version")
			cp "$bad/$deb" "$bad/w1-101166_0.9.9_amd64.deb"
			cp "$bad/$deb.cdx.json" "$bad/w1-101166_0.9.9_amd64.deb.cdx.json"
			(cd "$bad" && sha256sum w1-101166_0.9.9_amd64.deb >w1-101166_0.9.9_amd64.deb.sha256)
			;;
		esac
		run "$RELEASE" -o "$BATS_TEST_TMPDIR/out" --gather "$bad" "$other"
		if [ "$status" -eq 0 ] || [ "${#lines[@]}" -ne 1 ] || [[ $output != "release: "*"$expected"* ]] || [ -e "$BATS_TEST_TMPDIR/out" ]; then
			failed+=("$fault: status $status, and not one line saying '$expected', or a release made: $output")
		fi
	done <<-'EOF'
		no source archive|holds one source archive
		a package that does not match its .sha256|.deb.cdx.json does not give
		a package changed, whose .sha256 names another package|.deb.cdx.json does not give
		a package changed, whose .sha256 names /etc/hostname|.deb.cdx.json does not give
		a package changed, with its .sha256 made again|.deb.cdx.json does not give
		a package without its SBOM|has no SBOM that jq can read
		two different files of one name|and they differ
		a package of another version|is not of version
	EOF
	report_failed
}

# The tree's .sha256 files only mark what cpack made: the release writes
# each of the file it takes.
@test "a .sha256 in a tree has no part in the release's own" {
	local bad=$BATS_TEST_TMPDIR/bad/release out=$BATS_TEST_TMPDIR/out file
	mkdir "${bad%/*}"
	cp -r "$TREE" "$bad"
	for file in "$bad"/*.sha256; do
		sha256sum /etc/hostname >"$file"
	done
	"$RELEASE" -o "$out" --gather "$bad" >/dev/null
	diff -r "$UNSIGNED" "$out"
}

# Each case sets up a fresh clone as its shell code says, in it (with $src,
# and extra_env and extra_args for the run), and the release must be refused
# in one line that holds the text given, before anything is built: no
# build tree, in the clone or in TMPDIR.
@test "refuses, before it builds anything, what is not a commit, a folder that is there and not empty, a TMPDIR rpm would read, a misspelt signing variable, and a key that cannot sign" {
	local case setup expected src at tmp failed=() extra_env=() extra_args=()
	while IFS='|' read -r case setup expected; do
		at=$BATS_TEST_TMPDIR/${#failed[@]}-$RANDOM
		src=$at/src
		tmp=$(open_tmpdir)
		clone "$src"
		pushd "$src" >/dev/null
		eval "$setup" || { failed+=("$case: its set-up failed"); popd >/dev/null; continue; }
		popd >/dev/null
		run env TMPDIR="$tmp" "${extra_env[@]}" "$src/tools/release" "${extra_args[@]}"
		if [ "$status" -eq 0 ] || [[ ${lines[0]} != "release: "*"$expected"* ]]; then
			failed+=("$case: status $status, and not '$expected' first: $output")
		elif [[ -e $src/build || -n $(ls -A "$tmp") ]]; then
			failed+=("$case: something was built: $(ls -A "$src/build" "$tmp" 2>&1)")
		elif [[ -e $at/out && $(ls -A "$at/out") != mine ]]; then
			failed+=("$case: the folder of the caller's has changed: $(ls -A "$at/out")")
		fi
		extra_env=() extra_args=()
	done <<-'EOF'
		a change not committed|echo changed >>README.md|changes that are not committed
		an edit hidden from git by assume-unchanged|git update-index --assume-unchanged README.md && echo changed >>README.md|git is told to overlook changes to README.md
		an edit hidden by skip-worktree|git update-index --skip-worktree NEWS.md && echo changed >>NEWS.md|git is told to overlook changes to NEWS.md
		a submodule|git -c protocol.file.allow=always submodule add -q "$W1_SOURCE_DIR" inner >/dev/null 2>&1 && git -c user.name=t -c user.email=t@w1-101166.invalid commit -q -m inner|inner is a submodule
		no git checkout|rm -rf .git|is no git checkout, and a release is made from a commit
		SOURCE_DATE_EPOCH in the environment|extra_env=(SOURCE_DATE_EPOCH=1)|SOURCE_DATE_EPOCH is set ('1')
		SOURCE_DATE_EPOCH set empty|extra_env=(SOURCE_DATE_EPOCH=)|SOURCE_DATE_EPOCH is set ('')
		a folder that is there and not empty|mkdir "$at/out" && echo mine >"$at/out/mine" && extra_args=(-o "$at/out")|/out is there, and is not empty
		a TMPDIR with a per cent sign|mkdir "$at/100%" && extra_env=(TMPDIR="$at/100%")|/100%', and rpm, which builds and signs in the release's clone there, would read more than
		a key named otherwise than by its fingerprint|extra_env=(W1_101166_SIGNING_KEY=test@w1-101166.invalid)|names a key by its fingerprint alone
		a key that cannot sign|extra_env=(W1_101166_SIGNING_KEY="$(fingerprint expired@w1-101166.invalid)")|which gpg cannot sign with here:
		a misspelt Authenticode variable|extra_env=(W1_101166_AUTHENTICODE_PKCS_12=signer.p12)|W1_101166_AUTHENTICODE_PKCS_12 is set, and is none of the variables a release is signed by
		a misspelt signing variable|extra_env=(W1_101166_SIGNING_FINGERPRINT="$(fingerprint test@w1-101166.invalid)")|W1_101166_SIGNING_FINGERPRINT is set, and is none of the variables a release is signed by
	EOF
	report_failed
}

@test "as root, a TMPDIR that nobody, as whom the suites run cases, cannot enter is refused before anything is built, saying why" {
	((EUID == 0)) || skip "only root's suites run cases as another user"
	local src=$BATS_TEST_TMPDIR/src tmp=$BATS_TEST_TMPDIR/closed
	clone "$src"
	mkdir -m 0700 "$tmp"
	run env TMPDIR="$tmp" "$src/tools/release" -o "$BATS_TEST_TMPDIR/out"
	[ "$status" -eq 1 ]
	[ "$output" = "release: TMPDIR, $tmp, is closed to other users, and the suites run cases as nobody in the release's clone there: name a TMPDIR that others may enter, as they may /tmp" ]
	[ -z "$(ls -A "$tmp")" ] && [ ! -e "$src/build" ] && [ ! -e "$BATS_TEST_TMPDIR/out" ]
}

# clone_with_a_preset_of_its_own DIR: a clone into DIR with a package
# preset of its own, in a commit of its own, that builds here without its
# suites (the other suites check those). It packs in C.UTF-8, as the
# project's own do, which a folder with non-ASCII letters needs.
clone_with_a_preset_of_its_own() {
	clone "$1"
	cat >"$1/CMakePresets.json" <<-'EOF'
		{
		  "version": 6,
		  "configurePresets": [
		    {"name": "here", "generator": "Ninja", "binaryDir": "${sourceDir}/build/here",
		     "cacheVariables": {"CMAKE_BUILD_TYPE": "Release", "BUILD_TESTING": "OFF", "W1_101166_PRESET": "${presetName}"}}
		  ],
		  "buildPresets": [{"name": "here", "configurePreset": "here"}],
		  "packagePresets": [{"name": "here", "configurePreset": "here", "environment": {"LC_ALL": "C.UTF-8"}}],
		  "workflowPresets": [
		    {"name": "here", "steps": [{"type": "configure", "name": "here"}, {"type": "build", "name": "here"},
		                               {"type": "package", "name": "here"}]}
		  ]
		}
	EOF
	git -C "$1" add CMakePresets.json
	git -C "$1" -c user.name=test -c user.email=test@w1-101166.invalid commit -q -m "Presets of the test's own"
}

# A stand-in cmake that, as the first workflow starts, checks out another
# commit in the checkout, edits a file there and moves the checkout, as
# one working on while the release runs would; and a package an earlier
# build left in the tree. The release goes where it goes by default, into
# the checkout's build/, and is run as tools/release from the checkout,
# with a CDPATH that has a tools/ of its own.
@test "a release is of the commit checked out as it began, whatever the checkout does meanwhile, is whole wherever the checkout went, says so in its last line, and shares no tree with another run of it" {
	local src="$BATS_TEST_TMPDIR/with blank/src" stubs=$BATS_TEST_TMPDIR/stubs out a cmake deb decoy=$BATS_TEST_TMPDIR/decoy nickname
	clone_with_a_preset_of_its_own "$src"
	a=$(git -C "$src" rev-parse HEAD)
	nickname=$(sed -n 9p "$PROFILE")
	sed -i "s/\"$nickname\"/\"${nickname}x\"/" "$src/W1_101166.cpp"
	git -C "$src" -c user.name=test -c user.email=test@w1-101166.invalid commit -q -am "Another nickname"
	git -C "$src" branch -q other
	git -C "$src" checkout -q --detach "$a"
	mkdir -p "$src/build/here" "$decoy/tools"
	echo old >"$src/build/here/w1-101166_0.9.0_amd64.deb"
	(cd "$src/build/here" && sha256sum w1-101166_0.9.0_amd64.deb >w1-101166_0.9.0_amd64.deb.sha256)
	cmake=$(command -v cmake)
	mkdir "$stubs"
	cat >"$stubs/cmake" <<-EOF
		#!/bin/sh
		if [ "\$1" = --workflow ] && [ ! -e "$stubs/moved" ]; then
			touch "$stubs/moved"
			git -C "$src" checkout -q other && echo edited >>"$src/W1_101166.cpp" && mv "$src" "$src.moved"
		fi
		exec "$cmake" "\$@"
	EOF
	chmod +x "$stubs/cmake"
	(cd "$src" && PATH=$stubs:$PATH CDPATH=$decoy tools/release) >"$BATS_TEST_TMPDIR/log" 2>&1 || { cat "$BATS_TEST_TMPDIR/log"; return 1; }
	[ -e "$stubs/moved" ] && [ ! -e "$src" ]
	out=$src.moved/build/release-$W1_VERSION
	[[ $(tail -n 1 "$BATS_TEST_TMPDIR/log") == "release: $out holds the new release, made in "* ]]
	(cd "$out" && sha256sum --quiet --strict -c SHA256SUMS)
	# The source archive and the program are the commit's; nothing of the
	# earlier build is gathered; the checkout is as its user left it.
	diff <(git -C "$src.moved" show "$a:W1_101166.cpp") <(tar -xzOf "$out/$NAME.tar.gz" "$NAME/W1_101166.cpp")
	deb=$(echo "$out"/*_amd64.deb)
	dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/bin/W1_101166 >"$BATS_TEST_TMPDIR/program"
	chmod +x "$BATS_TEST_TMPDIR/program"
	"$BATS_TEST_TMPDIR/program" | cmp "$PROFILE" -
	[ -z "$(compgen -G "$out/*0.9.0*")" ]
	# The .rpm too, though no .rpm can be made in the checkout's folder.
	! command -v rpmbuild >/dev/null || compgen -G "$out/*.rpm"
	[ "$(git -C "$src.moved" rev-parse HEAD)" = "$(git -C "$src.moved" rev-parse other)" ]
	[ "$(git -C "$src.moved" status --porcelain)" = " M W1_101166.cpp" ]
	[ -z "$(ls -A "$decoy/tools")" ]

	# Two runs of one checkout at once, into folders of different parents,
	# share nothing, and make the same release.
	mv "$src.moved" "$src"
	git -C "$src" checkout -q -f --detach "$a"
	"$src/tools/release" -o "$BATS_TEST_TMPDIR/one/out" >"$BATS_TEST_TMPDIR/one.log" 2>&1 &
	"$src/tools/release" -o "$BATS_TEST_TMPDIR/two/out" >"$BATS_TEST_TMPDIR/two.log" 2>&1 || { cat "$BATS_TEST_TMPDIR/two.log"; return 1; }
	wait "$!" || { cat "$BATS_TEST_TMPDIR/one.log"; return 1; }
	diff -r "$BATS_TEST_TMPDIR/one/out" "$BATS_TEST_TMPDIR/two/out"
}

@test "run from two fresh clones, elsewhere, the releases are the same; a second run into the folder is refused in one line at once; signed as HACKING.md says, it verifies downstream" {
	local first=$BATS_TEST_TMPDIR/first second=$BATS_TEST_TMPDIR/zweite-ü log=$BATS_TEST_TMPDIR/log
	local one two signed started
	clone_with_a_preset_of_its_own "$first"
	git clone -q "$first" "$second"
	one=$first/build/release-$W1_VERSION two=$second/build/release-$W1_VERSION

	"$first/tools/release" >"$log" 2>&1 || { cat "$log"; return 1; }
	grep -Fqx "release: the .exe and the .msi are not signed with Authenticode, since W1_101166_AUTHENTICODE_CERT and _PKCS12 name no certificate" "$log" ||
		{ cat "$log"; return 1; }
	elsewhere "$second/tools/release" >"$log" 2>&1 || { cat "$log"; return 1; }

	(cd "$one" && sha256sum --strict -c SHA256SUMS)
	[ -f "$one/$NAME.tar.gz" ]
	compgen -G "$one/*.deb"
	diff -r "$one" "$two"
	diff <(cd "$one" && stat -c '%n %a' . ./*) <(cd "$two" && stat -c '%n %a' . ./*)

	snapshot "$first/build" >"$BATS_TEST_TMPDIR/before"
	started=$SECONDS
	run "$first/tools/release"
	[ "$status" -eq 1 ]
	[ "$output" = "release: $one is there, and is not empty: a release goes into a new folder, or an empty one, and replaces nothing" ]
	((SECONDS - started < 10))
	snapshot "$first/build" | diff -u "$BATS_TEST_TMPDIR/before" -

	# The key in the environment, as HACKING.md has it, for the whole run.
	# Checked as one who downloads it does: with the public key alone.
	signed=$second/build/signed
	W1_101166_SIGNING_KEY=$KEY "$second/tools/release" -o "$signed" >"$log" 2>&1 || { cat "$log"; return 1; }
	local downstream=$BATS_TEST_TMPDIR/downstream
	mkdir -m 700 "$downstream"
	GNUPGHOME=$downstream gpg --batch --quiet --import "$BATS_FILE_TMPDIR/key.asc"
	(
		cd "$signed" || exit
		export GNUPGHOME=$downstream
		gpg --batch --verify SHA256SUMS.asc SHA256SUMS
		gpg --batch --verify "$NAME.tar.gz.asc" "$NAME.tar.gz"
		sha256sum --strict -c SHA256SUMS
		if [[ -n $RPM ]]; then
			rpmkeys --dbpath "$RPMDB" -K ./*.rpm | grep -q ': digests signatures OK$'
			# cpack signed it before it wrote its checksum and SBOM.
			local rpm sum
			rpm=$(echo ./*.rpm)
			sum=$(sha256sum <"$rpm")
			grep -q "\"content\": \"${sum%% *}\"" "$rpm.cdx.json"
		fi
	)
}

# NEWS.md's releases, or those of a changelog, as lines: "VERSION DATE",
# then each change on a line of its own, "- TEXT", words single-spaced and
# without Markdown's backticks. Reads NEWS.md, the Debian changelog or the
# output of rpm --changelog, as $1 says.
releases() {
	awk -v format="$1" '
		function flush() { if (item != "") items = items "- " item "\n"; item = "" }
		function iso(date,   command, day) {
			command = "date -u -d \"" date "\" +%F"
			command | getline day
			close(command)
			return day
		}
		function release(version, date) { flush(); printf "%s", items; items = ""; print version, date }
		format == "news" && /^## / { flush(); printf "%s", items; items = ""; print $2, $4; started = 1; next }
		format == "news" && !started { next }
		format == "debian" && /^[^ ]/ { version = $2; gsub(/[()]/, "", version); next }
		format == "debian" && /^ -- / { sub(/^.*>  /, ""); flush(); print version, iso($0); printf "%s", items; items = ""; next }
		format == "rpm" && /^\* / { flush(); printf "%s", items; items = ""; v = $NF; sub(/-[^-]*$/, "", v); print v, iso($2 " " $3 " " $4 " " $5); next }
		/^(- |  \* )/ { flush(); item = $0; sub(/^(- |  \* )/, "", item); next }
		/^ +[^ ]/ && item != "" { line = $0; sub(/^ +/, "", line); item = item " " line; next }
		{ flush() }
		END { flush(); printf "%s", items }
	' | sed 's/`//g; s/  */ /g'
}

@test "the packages' changelogs say what NEWS.md says, release by release" {
	local deb
	releases news <"$W1_SOURCE_DIR/NEWS.md" >"$BATS_TEST_TMPDIR/news"
	grep -qx "$W1_VERSION [0-9-]*" "$BATS_TEST_TMPDIR/news"
	deb=$(echo "$TREE"/*.deb)
	dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/w1-101166/changelog.gz | gzip -d |
		releases debian >"$BATS_TEST_TMPDIR/debian"
	diff -u "$BATS_TEST_TMPDIR/news" "$BATS_TEST_TMPDIR/debian"
	needs_rpm
	# rpm gives a change's date in the local time zone.
	TZ=UTC0 rpm -qp --changelog "$RPM" | releases rpm >"$BATS_TEST_TMPDIR/rpm"
	diff -u "$BATS_TEST_TMPDIR/news" "$BATS_TEST_TMPDIR/rpm"
}

# Each fault of NEWS.md is a row of tests/packaging-text.py's tables; here,
# what configure makes of one, and of one that dpkg-parsechangelog cannot
# read back.
@test "a bad NEWS.md stops the configure of a tree that makes packages, in one line, and of no other" {
	local src=$BATS_TEST_TMPDIR/src build=$BATS_TEST_TMPDIR/build cmake_args line
	local spy=$BATS_TEST_TMPDIR/python3-spy
	clone "$src"
	sed -i '0,/^## /s/ — [0-9-]*$/ — 2026-02-30/' "$src/NEWS.md"
	line=$(grep -n -m 1 '^## ' "$src/NEWS.md" | cut -d : -f 1)
	mapfile -t cmake_args < <(configure_args "$src" "$build" -DBUILD_TESTING=OFF)
	run cmake "${cmake_args[@]}"
	[ "$status" -ne 0 ]
	[ "$(grep -c '^CMake Error' <<<"$output")" -eq 1 ]
	[ "$(grep -A 2 '^CMake Error' <<<"$output" | tail -n 2)" = \
		"   NEWS.md:$line: 2026-02-30 is no date"$'\n'"Call Stack (most recent call first):" ]
	# A date dpkg cannot read, in an older release: dpkg-parsechangelog's
	# refusal stops configure, in one line, which names the release.
	git -C "$src" checkout -q NEWS.md
	printf '\n## 0.0.1 — 0999-01-01\n\n- Older.\n' >>"$src/NEWS.md"
	line=$(grep -n '^## 0\.0\.1 ' "$src/NEWS.md" | cut -d : -f 1)
	run cmake "${cmake_args[@]}"
	[ "$status" -ne 0 ]
	[ "$(grep -c '^CMake Error' <<<"$output")" -eq 1 ]
	[[ $(grep -A 1 '^CMake Error' <<<"$output" | tail -n 1) == \
		"   NEWS.md:$line: dpkg-parsechangelog does not read 0.0.1 of 0999-01-01 back from the Debian changelog: "* ]]
	[ "$(grep -A 2 '^CMake Error' <<<"$output" | tail -n 1)" = "Call Stack (most recent call first):" ]
	[ ! -e "$build/debian/changelog" ]
	# A glibc tree makes no packages: it runs no Python, and NEWS.md is
	# none of its business.
	cat >"$spy" <<-'EOF'
		#!/bin/sh
		touch "$0.ran"
		exit 1
	EOF
	chmod +x "$spy"
	mapfile -t cmake_args < <(configure_args "$src" "$build.glibc" -DBUILD_TESTING=OFF \
		-DW1_101166_LIBC=glibc "-DPython3_EXECUTABLE=$spy")
	cmake "${cmake_args[@]}" >/dev/null
	[ ! -e "$spy.ran" ]
}

# rpmbuild drops a %changelog entry with a date it cannot take, and those
# after it, and succeeds: here an older release dated before its first
# year, 1990, which dpkg reads.
@test "an .rpm that lost entries of its changelog is refused in one line, and not left" {
	needs_rpm
	local src=$BATS_TEST_TMPDIR/src build=$BATS_TEST_TMPDIR/build cmake_args
	clone "$src"
	printf '\n## 0.0.1 — 1989-12-31\n\n- Older.\n' >>"$src/NEWS.md"
	mapfile -t cmake_args < <(configure_args "$src" "$build" -DBUILD_TESTING=OFF)
	cmake "${cmake_args[@]}" >/dev/null
	cmake --build "$build" >/dev/null
	run env LC_ALL=C.UTF-8 "$W1_CPACK" --config "$build/CPackConfig.cmake" -G RPM -B "$BATS_TEST_TMPDIR/out"
	[ "$status" -ne 0 ]
	[ "$(grep -c "rpmbuild kept [0-9]* of the [0-9]* entries of its changelog" <<<"$output")" -eq 1 ]
	[ -z "$(find "$BATS_TEST_TMPDIR/out" -name '*.rpm')" ]
}
