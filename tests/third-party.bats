#!/usr/bin/env bats
# What each package says of the code in its program that is not ours: the
# notices of every component linked in, as the Debian package that
# supplied it gives them.
#
# W1_BUILD_DIR    the configured and built release tree
# W1_CONFIG       its configuration (Release)
# W1_VERSION      the version in project()
# W1_GENERATORS   the kinds of package the tree makes, one a line
# W1_COMPONENTS   the components linked into the program, one a line as
#                 NAME=FILE, FILE being one the link takes from it

setup_file() {
	: "${W1_BUILD_DIR:?}" "${W1_CONFIG:?}" "${W1_VERSION:?}" "${W1_GENERATORS:?}" "${W1_COMPONENTS:?}"
	export PACKAGES="$BATS_FILE_TMPDIR/packages" COMPONENTS="$BATS_FILE_TMPDIR/components"
	cpack --config "$W1_BUILD_DIR/CPackConfig.cmake" -C "$W1_CONFIG" -B "$PACKAGES" >/dev/null
	# Each component with the Debian package installed here that owns its
	# file: NAME PACKAGE ARCHITECTURE VERSION, one a line.
	local name file package
	while IFS='=' read -r name file; do
		package=$(dpkg-query --search "$(realpath "$file")" | sed -n '1s/: .*//p')
		[ -n "$package" ]
		echo "$name $(dpkg-query --show --showformat='${Package} ${Architecture} ${Version}' "$package")"
	done <<<"$W1_COMPONENTS" >"$COMPONENTS"
}

# The package of one kind that cpack made.
package_of() {
	case $1 in
	DEB) echo "$PACKAGES"/*.deb ;;
	RPM) echo "$PACKAGES"/*.rpm ;;
	TGZ) echo "$PACKAGES"/*.tar.gz ;;
	ZIP) echo "$PACKAGES"/*.zip ;;
	esac
}

packages() {
	local kind
	while read -r kind; do
		package_of "$kind"
	done <<<"$W1_GENERATORS"
}

# The licence each component is under, as an SPDX expression.
licence_of() {
	case $1 in
	musl) echo MIT ;;
	mingw-w64) echo "ZPL-2.1 AND LicenseRef-Lucent" ;;
	libgcc) echo "GPL-3.0-or-later WITH GCC-exception-3.1" ;;
	*) echo "no licence known for $1" >&2 && return 1 ;;
	esac
}

# What of a component's copyright file its notices must hold, one passage
# after another, each ended by a NUL: the whole of a file in Debian's
# machine-readable format; of GCC's free-form one, the passages that give
# libgcc's terms.
passages() {
	local copyright=/usr/share/doc/$2/copyright
	case $1 in
	libgcc)
		sed -n '/^GCC is Copyright (C)/,/^ - libvtv$/p' "$copyright"
		printf '\0'
		sed -n '/^GCC RUNTIME LIBRARY EXCEPTION$/,/requirements of the license of GCC\.$/p' "$copyright"
		printf '\0'
		;;
	*) cat "$copyright" && printf '\0' ;;
	esac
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

# The notices in a package, as a user finds them.
notices_in() {
	local package=$1 top
	case $package in
	*.deb) dpkg-deb --fsys-tarfile "$package" | tar -xOf - ./usr/share/doc/w1-101166/copyright ;;
	*.rpm)
		# Where RPM-based systems keep licences, and marked as one.
		rpm -qp --qf '[%{FILEFLAGS:fflags} %{FILENAMES}\n]' "$package" |
			grep -qx 'l /usr/share/licenses/w1-101166/THIRD-PARTY-NOTICES'
		rpm2cpio "$package" | cpio -i --quiet --to-stdout ./usr/share/licenses/w1-101166/THIRD-PARTY-NOTICES
		;;
	*.tar.gz)
		top=$(basename "$package" .tar.gz)
		tar -xzOf "$package" "$top/THIRD-PARTY-NOTICES"
		;;
	*.zip)
		top=$(basename "$package" .zip)
		unzip -p "$package" "$top/THIRD-PARTY-NOTICES"
		;;
	esac
}

@test "every package carries the notices of each component linked into its program" {
	local package notices=$BATS_TEST_TMPDIR/notices list name debian arch version passage
	mapfile -t list < <(packages)
	for package in "${list[@]}"; do
		echo "# $(basename "$package")" >&2
		notices_in "$package" >"$notices"
		if [[ $package == *.deb ]]; then
			# The copyright file: ours, then a paragraph for each component.
			diff -u <(echo 'Files: *' && awk '{ print "Files: " $1 "/*" }' "$COMPONENTS" | sort) \
				<(grep '^Files: ' "$notices" | sort)
		else
			diff -u <(awk '{ print "Component: " $1 " " $4 }' "$COMPONENTS" | sort) \
				<(grep '^Component: ' "$notices" | sort)
		fi
		while read -r name debian arch version; do
			if [[ $package == *.deb ]]; then
				grep -Fqx "Comment: $name $version (Debian's package $debian, $arch):" "$notices"
			else
				[ "$(grep -A1 -Fx "Component: $name $version" "$notices" | tail -1)" = "Licence:   $(licence_of "$name")" ]
			fi
			while IFS= read -r -d '' passage; do
				# In the copyright file, as the lines of a field's value.
				[[ $package != *.deb ]] || passage=$(sed -e 's/^[[:blank:]]*$/./' -e 's/^/ /' <<<"${passage%$'\n'}")
				holds "$notices" "$passage"
			done < <(passages "$name" "$debian")
		done <"$COMPONENTS"
	done
}
