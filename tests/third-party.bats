#!/usr/bin/env bats
# What each package says of the code in its program that is not ours: the
# notices of every component linked in, the copyright file of the Debian
# package that ships it, whole; the CycloneDX SBOM beside the package,
# checked against the format's own schema and against the packages
# installed here; and the link's map, which may name nothing that the list
# of components does not allow.
#
# W1_PACKAGES     the packages of the release tree, with their SBOMs
# W1_VERSION      the version in project()
# W1_SUMMARY      the summary in project()
# W1_GENERATORS   the kinds of package the tree makes, one a line
# W1_COMPONENTS   the components the program may link, one a line as
#                 NAME|LICENCE|FILE|ALLOWED: FILE, by its real path, is one
#                 the link takes from it, and ALLOWED what the link may take
#                 from FILE's folder (cmake/packaging/third-party.cmake)
# W1_MAP          GNU ld's map of the program's link
# W1_SCHEMA_DIR   CycloneDX's JSON schemas (tests/install-deps fetches
#                 them), or empty

load helpers

setup_file() {
	: "${W1_PACKAGES:?}" "${W1_VERSION:?}" "${W1_SUMMARY:?}" "${W1_GENERATORS:?}" "${W1_COMPONENTS:?}" "${W1_MAP:?}"
	export PACKAGES=$W1_PACKAGES COMPONENTS="$BATS_FILE_TMPDIR/components"
	# Each component with the Debian package installed here that owns its
	# file: NAME PACKAGE ARCHITECTURE VERSION, one a line.
	local name file allowed package
	while IFS='|' read -r name _ file allowed; do
		package=$(dpkg-query --search "$file" | sed -n '1s/: .*//p')
		[ -n "$package" ]
		echo "$name $(dpkg-query --show --showformat='${Package} ${Architecture} ${Version}' "$package")"
	done <<<"$W1_COMPONENTS" >"$COMPONENTS"
}

# Fails, saying why, unless the SPDX expression $1 is what the copyright
# file of Debian's package $2 says of it. In Debian's machine-readable
# format: the expression's first licence is that of the file's "Files: *"
# paragraph, and each is one the file names (LicenseRef-NAME by NAME). GCC's
# free-form file says it in prose: the GPL, version 3 or later, and the
# runtime library exception, version 3.1.
licence_agrees() {
	local expression=$1 copyright=/usr/share/doc/$2/copyright term main names first=true
	if head -n 1 "$copyright" | grep -q '^Format: .*copyright-format'; then
		names=$(awk '/^License:/ { print $2 }' "$copyright")
		main=$(awk '/^Files: \*$/ { files = 1; next } files && /^License:/ { print $2; exit }' "$copyright")
		for term in $expression; do
			[[ $term != @(AND|OR|WITH|\(|\)) ]] || continue
			term=${term#LicenseRef-}
			if $first && [[ $term != "$main" ]]; then
				echo "$expression: $copyright gives $main for its files as a whole" >&2
				return 1
			fi
			first=false
			grep -Fqx -- "$term" <<<"$names" || {
				echo "$expression: $copyright names no licence $term" >&2
				return 1
			}
		done
	else
		if ! [[ $expression == "GPL-3.0-or-later WITH GCC-exception-3.1" ]] ||
			! grep -q 'either version 3, or (at your option) any' "$copyright" ||
			! grep -qx 'GCC RUNTIME LIBRARY EXCEPTION' "$copyright" ||
			! grep -q '^Version 3\.1,' "$copyright"; then
			echo "$expression is not what $copyright says in its prose" >&2
			return 1
		fi
	fi
}

# Fails, naming it, unless the text in file $1 holds passage $2.
holds() {
	local text passage=$2
	# The text to its last byte: $(...) alone would drop its final newlines.
	text=$(cat "$1" && echo .)
	text=${text%.}
	[[ -n $passage && $text == *"$passage"* ]] || {
		echo "$1 lacks:" >&2
		head -5 <<<"$passage" >&2
		return 1
	}
}

# notices_at PACKAGE: where the notices are in a package, as
# package-kinds.txt says.
notices_at() {
	local kind where
	kind=$(kind_of "$1") || return
	where=$(kind_field "$kind" notices) || return
	where=${where//PACKAGE/w1-101166}
	echo "${where//TOP/$(basename "$1" "$(kind_field "$kind" suffix)")}"
}

# The notices in a package, as a user finds them; in an .rpm, marked as a
# licence, as RPM-based systems keep them.
notices_in() {
	local where
	where=$(notices_at "$1") || return
	if [[ $(kind_of "$1") == RPM ]]; then
		rpm -qp --qf '[%{FILEFLAGS:fflags} %{FILENAMES}\n]' "$1" | grep -qx "l /$where"
	fi
	package_file "$1" "$where"
}

# Whether a package's notices are a Debian copyright file (a paragraph for
# each component) rather than THIRD-PARTY-NOTICES (a heading for each).
in_copyright_file() {
	[[ $(notices_at "$1") == */copyright ]]
}

@test "every package carries the notices of each component linked into its program, its Debian package's copyright file whole" {
	local package notices=$BATS_TEST_TMPDIR/notices list name debian arch version passage licence
	mapfile -t list < <(packages "$PACKAGES")
	for package in "${list[@]}"; do
		echo "# $(basename "$package")" >&2
		notices_in "$package" >"$notices"
		if in_copyright_file "$package"; then
			# The copyright file: ours, then a paragraph for each component.
			diff -u <(echo 'Files: *' && awk '{ print "Files: " $1 "/*" }' "$COMPONENTS" | sort) \
				<(grep '^Files: ' "$notices" | sort)
		else
			diff -u <(awk '{ print "Component: " $1 " " $4 }' "$COMPONENTS" | sort) \
				<(grep '^Component: ' "$notices" | sort)
		fi
		while read -r name debian arch version; do
			if in_copyright_file "$package"; then
				grep -Fqx "Comment: $name $version (Debian's package $debian, $arch):" "$notices"
				# As the lines of a field's value.
				passage=$(sed -e 's/^[[:blank:]]*$/./' -e 's/^/ /' "/usr/share/doc/$debian/copyright")
			else
				licence=$(grep -A1 -Fx "Component: $name $version" "$notices" | tail -1)
				[[ $licence == "Licence:   "* ]]
				licence_agrees "${licence#Licence:   }" "$debian"
				passage=$(cat "/usr/share/doc/$debian/copyright")
			fi
			holds "$notices" "$passage"
		done <"$COMPONENTS"
	done
}

@test "every SBOM is valid CycloneDX 1.5 by the format's own JSON schema" {
	[[ -n ${W1_SCHEMA_DIR:-} ]] || skip "CycloneDX's schema was not found; tests/install-deps fetches it"
	local list
	mapfile -t list < <(packages "$PACKAGES")
	# The schema refers to SPDX's licence list and to JSF by their addresses
	# on the web; both are in the same folder, and nothing is fetched.
	/usr/bin/python3 - "$W1_SCHEMA_DIR" "${list[@]/%/.cdx.json}" <<-'PYTHON'
		import json, pathlib, sys
		import jsonschema
		folder = pathlib.Path(sys.argv[1])
		store = {}
		for path in folder.glob("*.schema.json"):
		    schema = json.loads(path.read_text())
		    store[schema["$id"]] = schema
		    store["http://cyclonedx.org/schema/" + path.name] = schema
		schema = store["http://cyclonedx.org/schema/bom-1.5.schema.json"]
		validator = jsonschema.Draft7Validator(
		    schema, resolver=jsonschema.RefResolver.from_schema(schema, store=store),
		    format_checker=jsonschema.FormatChecker())
		invalid = 0
		for name in sys.argv[2:]:
		    for error in validator.iter_errors(json.loads(pathlib.Path(name).read_text())):
		        print("%s: %s: %s" % (name, "/".join(map(str, error.absolute_path)), error.message))
		        invalid += 1
		sys.exit(invalid > 0)
	PYTHON
}

# A package URL's version, '+' and ':' encoded.
purl_version() {
	local version=${1//+/%2B}
	echo "${version//:/%3A}"
}

@test "every SBOM names its package's hash, the program with its summary, and each component at the version installed" {
	local package sbom list expected=$BATS_TEST_TMPDIR/expected name debian arch version
	mapfile -t list < <(packages "$PACKAGES")
	while read -r name debian arch version; do
		printf '%s\t%s\tpkg:deb/debian/%s@%s?arch=%s\n' "$name" "$version" \
			"$debian" "$(purl_version "$version")" "$arch"
	done <"$COMPONENTS" | sort >"$expected"
	for package in "${list[@]}"; do
		sbom=$package.cdx.json
		echo "# $(basename "$sbom")" >&2
		[ "$(jq -r '[.bomFormat, .specVersion] | @tsv' "$sbom")" = "CycloneDX	1.5" ]
		[ "$(jq -r '.metadata.component | [.name, .version, .description, .licenses[0].license.id,
			(.hashes[] | select(.alg == "SHA-256") | .content)] | @tsv' "$sbom")" = \
			"W1_101166	$W1_VERSION	$W1_SUMMARY	MIT	$(sha256sum "$package" | cut -d' ' -f1)" ]
		jq -r '.components[] | [.name, .version, .purl] | @tsv' "$sbom" | sort | diff -u "$expected" -
		while read -r name debian arch version; do
			licence_agrees "$(jq -r --arg name "$name" '.components[] | select(.name == $name) |
				.licenses[0].license.id // .licenses[0].expression' "$sbom")" "$debian"
		done <"$COMPONENTS"
		# The program depends on each of them.
		[ "$(jq -r '.dependencies[] | select(.ref == "W1_101166") | .dependsOn[]' "$sbom")" = \
			"$(jq -r '.components[]."bom-ref"' "$sbom")" ]
	done
}

@test "every SBOM is dated by the build, as the files in the packages are" {
	local package list dated stamp slack=0
	mapfile -t list < <(packages "$PACKAGES")
	# The time of the files in the .tar.gz, or in the .zip, which keeps
	# times to two seconds, rounded up.
	if grep -qx ZIP <<<"$W1_GENERATORS"; then
		dated=$(TZ=UTC0 zipinfo -T "$(package_of "$PACKAGES" ZIP)" | awk 'NR == 3 { print $7 }')
		dated=$(date -u -d "${dated:0:8} ${dated:9:2}:${dated:11:2}:${dated:13:2}" +%s)
		slack=1
	else
		dated=$(TZ=UTC0 tar --full-time -tvzf "$(package_of "$PACKAGES" TGZ)" | awk 'NR == 1 { print $4 " " $5 }')
		dated=$(date -u -d "$dated" +%s)
	fi
	for package in "${list[@]}"; do
		stamp=$(jq -r .metadata.timestamp "$package.cdx.json")
		[[ $stamp =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$ ]]
		stamp=$(date -u -d "$stamp" +%s)
		((stamp <= dated && dated - stamp <= slack))
	done
}

# What the link took, one a line, by real paths: each file it loaded that
# is not an archive, and each archive's member as ARCHIVE(MEMBER), as GNU
# ld's map names them. An archive the link took nothing from is not
# linked. Our own objects, which the link names relative to the build
# tree, and the linker's own entries ("linker stubs", "dll stuff") are not
# third-party code; any other relative path is, and is named as it is.
linked() {
	local loaded file
	sed -n 's/^LOAD //p' "$1" | while IFS= read -r loaded; do
		case $loaded in
		/*.a) ;;
		/*) realpath -m "$loaded" ;;
		CMakeFiles/W1_101166.dir/* | *' '*) ;;
		*) echo "$loaded" ;;
		esac
	done
	grep -oE '[^[:space:]()]+\.a\([^()]+\)' "$1" | sort -u | while IFS= read -r file; do
		echo "$(realpath -m "${file%%(*}")(${file#*(}"
	done
}

@test "the link map allows only the listed members" {
	local file name path allowed entries entry found=$BATS_TEST_TMPDIR/found
	: >"$found"
	[ -n "$(linked "$W1_MAP")" ]
	while IFS= read -r file; do
		while IFS='|' read -r name _ path allowed; do
			read -ra entries <<<"$allowed"
			for entry in "${entries[@]}"; do
				# The component's folder as it is, and its entry as a glob.
				# shellcheck disable=SC2053
				if [[ $file == "$(dirname "$path")/"$entry ]]; then
					echo "$name" >>"$found"
					continue 3
				fi
			done
		done <<<"$W1_COMPONENTS"
		echo "$file is linked into the program, but no component of cmake/packaging/third-party.cmake allows it" >&2
		return 1
	done < <(linked "$W1_MAP")
	# Nor does the list name a component that is not linked.
	diff -u <(cut -d '|' -f 1 <<<"$W1_COMPONENTS" | sort -u) <(sort -u "$found")
}
