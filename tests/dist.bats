#!/usr/bin/env bats
# The source archive that the target dist makes, and distcheck, which
# builds a tree from that archive and holds it against this one.
#
# W1_BUILD_DIR   the configured and built hardened tree, of a git checkout
# W1_SOURCE_DIR  that checkout
# W1_CONFIG      the tree's configuration (Release)
# W1_VERSION     the version in project()
# W1_PRESET      the configure preset of the tree, which configures another
#                like it

load helpers

setup_file() {
	: "${W1_BUILD_DIR:?}" "${W1_SOURCE_DIR:?}" "${W1_CONFIG:?}" "${W1_VERSION:?}" "${W1_PRESET:?}"
	export NAME="w1-101166-$W1_VERSION"
	export ARCHIVE="$W1_BUILD_DIR/$NAME.tar.gz" COMMIT EPOCH
	COMMIT=$(git -C "$W1_SOURCE_DIR" rev-parse HEAD)
	EPOCH=$(git -C "$W1_SOURCE_DIR" log -1 --format=%ct HEAD)
}

teardown() {
	# A folder of its own that a case made for another user, outside the
	# temporary ones of bats.
	if [[ -f $BATS_TEST_TMPDIR/home ]]; then
		rm -rf -- "$(cat "$BATS_TEST_TMPDIR/home")"
	fi
}

dist() {
	cmake --build "$1" --config "$W1_CONFIG" --target dist
}

# A fresh clone of this commit into $1, configured in $2 like this tree,
# arguments after $2 added.
clone_and_configure() {
	clone "$1"
	mapfile -t cmake_args < <(configure_args "$@")
	cmake "${cmake_args[@]}" >/dev/null
}

# The target distcheck of the tree $1; a command that it runs under, with
# an environment of its own (another user's), may follow. bats puts a
# folder of its own first in PATH, whose bats cannot start alone: the tree
# from the archive would find that one, and its suite could not run.
distcheck_target() {
	PATH=${PATH#"$BATS_LIBEXEC:"} "${@:2}" cmake --build "$1" --config "$W1_CONFIG" --target distcheck
}

# distcheck of the tree $1, which passes, and leaves nothing; as
# distcheck_target.
distcheck() {
	local log=$BATS_TEST_TMPDIR/distcheck.log
	if ! distcheck_target "$@" >"$log" 2>&1; then
		cat "$log"
		return 1
	fi
	grep -Fq "distcheck: $NAME.tar.gz is ready for distribution" "$log"
	[ ! -e "$1/distcheck" ]
}

@test "holds exactly the files of the commit, under one folder named for the release" {
	tar -tzf "$ARCHIVE" >"$BATS_TEST_TMPDIR/entries"
	if awk -v top="$NAME/" 'index($0, top) != 1 { found = 1; print } END { exit !found }' \
		"$BATS_TEST_TMPDIR/entries" >&2; then
		echo "^ outside $NAME/" >&2
		return 1
	fi
	grep -v '/$' "$BATS_TEST_TMPDIR/entries" | cut -c $((${#NAME} + 2))- | LC_ALL=C sort >"$BATS_TEST_TMPDIR/files"
	git -C "$W1_SOURCE_DIR" ls-tree -r -z --name-only "$COMMIT" | tr '\0' '\n' | LC_ALL=C sort >"$BATS_TEST_TMPDIR/tracked"
	diff -u "$BATS_TEST_TMPDIR/tracked" "$BATS_TEST_TMPDIR/files"
}

@test "every entry is owned by 0/0, dated by the commit, 0755 or 0644 as git has it" {
	local date
	date=$(date -u -d "@$EPOCH" '+%Y-%m-%d %H:%M:%S')
	tar --numeric-owner --utc --full-time -tvzf "$ARCHIVE" >"$BATS_TEST_TMPDIR/listing"
	if awk -v date="$date" '$2 != "0/0" || $4 " " $5 != date ||
		$1 !~ /^(drwxr-xr-x|-rwxr-xr-x|-rw-r--r--)$/ { found = 1; print }
		END { exit !found }' "$BATS_TEST_TMPDIR/listing" >&2; then
		echo "^ not 0/0, not dated $date, or of another mode" >&2
		return 1
	fi
	awk '$1 == "-rwxr-xr-x" { print $6 }' "$BATS_TEST_TMPDIR/listing" |
		cut -c $((${#NAME} + 2))- | LC_ALL=C sort >"$BATS_TEST_TMPDIR/executables"
	git -C "$W1_SOURCE_DIR" ls-tree -r "$COMMIT" | awk -F '\t' '$1 ~ /^100755 / { print $2 }' |
		LC_ALL=C sort >"$BATS_TEST_TMPDIR/expected"
	[ -s "$BATS_TEST_TMPDIR/expected" ]
	diff -u "$BATS_TEST_TMPDIR/expected" "$BATS_TEST_TMPDIR/executables"
}

# Each file as git itself gives its blob, and as what the commit holds it
# for: a file, executable or not, or a link. The one file of export-subst,
# commit-time.cmake, differs from its blob by the commit's time alone.
@test "the archive's bytes and modes against the commit" {
	local unpacked=$BATS_TEST_TMPDIR/unpacked entry mode type blob path file failed=()
	mkdir "$unpacked"
	# The modes as the archive has them, whatever the umask.
	tar -xpzf "$ARCHIVE" -C "$unpacked"
	while IFS= read -r -d '' entry; do
		read -r mode type blob <<<"${entry%%$'\t'*}"
		path=${entry#*$'\t'}
		file=$unpacked/$NAME/$path
		git -C "$W1_SOURCE_DIR" cat-file "$type" "$blob" >"$BATS_TEST_TMPDIR/blob"
		if [[ $path == cmake/commit-time.cmake ]]; then
			sed -i "s/\\\$Format:%ct\\\$/$EPOCH/" "$BATS_TEST_TMPDIR/blob"
		fi
		case $mode in
		100644 | 100755)
			if [[ -L $file || ! -f $file ]]; then
				failed+=("$path: not a file")
			elif ! cmp -s "$BATS_TEST_TMPDIR/blob" "$file"; then
				failed+=("$path: its bytes differ from the commit's")
			elif [[ $(stat -c %a "$file") != "${mode#100}" ]]; then
				failed+=("$path: of mode $(stat -c %a "$file"), ${mode#100} as committed")
			fi
			;;
		120000)
			[[ -L $file && $(readlink "$file") == "$(cat "$BATS_TEST_TMPDIR/blob")" ]] ||
				failed+=("$path: not the link committed")
			;;
		*) failed+=("$path: of mode $mode, which the archive cannot hold") ;;
		esac
	done < <(git -C "$W1_SOURCE_DIR" ls-tree -r -z "$COMMIT")
	report_failed
	grep -Fqx "set(W1_101166_ARCHIVE_COMMIT_TIME \"$EPOCH\")" "$unpacked/$NAME/cmake/commit-time.cmake"
}

@test "carries the commit's time, which dates a build without git" {
	tar -xzOf "$ARCHIVE" "$NAME/cmake/commit-time.cmake" |
		grep -Fx "set(W1_101166_ARCHIVE_COMMIT_TIME \"$EPOCH\")"
}

@test "its .sha256 verifies it" {
	(cd "$W1_BUILD_DIR" && sha256sum --strict -c "$NAME.tar.gz.sha256")
}

@test "made again from a fresh clone, elsewhere, under another umask, time zone and locale, it is the same" {
	local other="$BATS_TEST_TMPDIR/ändere Stelle"
	elsewhere clone_and_configure "$other/src" "$other/build" -DBUILD_TESTING=OFF
	elsewhere dist "$other/build" >/dev/null
	cmp "$ARCHIVE" "$other/build/$NAME.tar.gz"
}

@test "made from a shallow clone, whose commit names parents it has not, it is the same" {
	local src=$BATS_TEST_TMPDIR/src build=$BATS_TEST_TMPDIR/build
	git clone -q --depth 1 --no-checkout "file://$W1_SOURCE_DIR" "$src"
	[ "$(git -C "$src" rev-parse HEAD)" = "$COMMIT" ]
	git -C "$src" checkout -q --detach "$COMMIT"
	[ -f "$src/.git/shallow" ]
	mapfile -t cmake_args < <(configure_args "$src" "$build" -DBUILD_TESTING=OFF)
	cmake "${cmake_args[@]}" >/dev/null
	dist "$build" >/dev/null
	cmp "$ARCHIVE" "$build/$NAME.tar.gz"
}

# Each row: a change, and whether dist makes the archive all the same (a
# file that git ignores is no change of the commit's).
@test "a tree with changes that are not committed stops dist in one line, and it makes no archive" {
	local src=$BATS_TEST_TMPDIR/src build=$BATS_TEST_TMPDIR/build what change makes failed=()
	clone_and_configure "$src" "$build" -DBUILD_TESTING=OFF
	while IFS='|' read -r what change makes; do
		git -C "$src" reset -q --hard
		git -C "$src" clean -q -f -d -x
		rm -f "$build/$NAME.tar.gz" "$build/$NAME.tar.gz.sha256"
		(cd "$src" && eval "$change")
		run dist "$build"
		if [[ $makes == yes ]]; then
			((status == 0)) && cmp -s "$ARCHIVE" "$build/$NAME.tar.gz" ||
				failed+=("$what: no archive, or another")
		elif ((status == 0)) || [[ -e $build/$NAME.tar.gz ]]; then
			failed+=("$what: dist made an archive")
		elif [[ $(grep -cF "dist: $src has changes that are not committed (git status names them)" <<<"$output") -ne 1 ]]; then
			echo "$output" >&2
			failed+=("$what: dist stopped without the one line")
		fi
	done <<-'EOF'
		a file changed|echo changed >>README.md|no
		a change added to the index|echo changed >>README.md && git add README.md|no
		a file removed|rm HACKING.md|no
		a new file|echo new >not-added|no
		a file that git ignores|echo new >ignored && echo /ignored >>.git/info/exclude|yes
	EOF
	report_failed
}

# Each row: a setting of the user's, as environment variables, a line of
# the repository's config and a line of its info/attributes (@T@ is a
# folder of the case's, with a gitconfig that sets core.autocrlf, tar.umask
# and a template that puts an export-ignore into each new repository, an
# attributes file that sets eol=crlf for all, a home and an
# XDG_CONFIG_HOME that hold them, and an empty repository).
@test "the user's git, tar and gzip settings change nothing in the archive" {
	local t=$BATS_TEST_TMPDIR src=$BATS_TEST_TMPDIR/src build=$BATS_TEST_TMPDIR/build
	local what env config attributes vars failed=()
	clone_and_configure "$src" "$build" -DBUILD_TESTING=OFF
	mkdir -p "$t/home" "$t/xdg/git" "$t/template/info"
	echo 'bench/** export-ignore' >"$t/template/info/attributes"
	printf '[core]\n\tautocrlf = true\n[tar]\n\tumask = 0\n[init]\n\ttemplateDir = %s\n' "$t/template" >"$t/gitconfig"
	cp "$t/gitconfig" "$t/home/.gitconfig"
	echo '* text eol=crlf' >"$t/attributes"
	cp "$t/attributes" "$t/xdg/git/attributes"
	git init -q --bare "$t/other.git"
	cp "$src/.git/config" "$t/config"
	while IFS='|' read -r what env config attributes; do
		read -ra vars <<<"${env//@T@/$t}"
		config=${config//@T@/$t}
		[[ -z $config ]] || git -C "$src" config "${config%%=*}" "${config#*=}"
		[[ -z $attributes ]] || echo "$attributes" >"$src/.git/info/attributes"
		if ! env "${vars[@]}" cmake --build "$build" --config "$W1_CONFIG" --target dist >"$t/log" 2>&1; then
			cat "$t/log"
			failed+=("$what: dist failed")
		elif ! cmp -s "$ARCHIVE" "$build/$NAME.tar.gz"; then
			failed+=("$what: the archive differs")
		fi
		cp "$t/config" "$src/.git/config"
		rm -f "$src/.git/info/attributes"
	done <<-'EOF'
		core.autocrlf true in the repository's config||core.autocrlf=true|
		tar.umask 0 in the repository's config||tar.umask=0|
		core.eol crlf, with text=auto for all in info/attributes||core.eol=crlf|* text=auto
		eol=crlf for all in info/attributes|||* text eol=crlf
		a local export-ignore in info/attributes|||bench/** export-ignore
		core.attributesFile with eol=crlf for all||core.attributesFile=@T@/attributes|
		a global gitconfig in HOME with core.autocrlf true|HOME=@T@/home||
		a global gitconfig named by GIT_CONFIG_GLOBAL|GIT_CONFIG_GLOBAL=@T@/gitconfig||
		a system gitconfig named by GIT_CONFIG_SYSTEM|GIT_CONFIG_SYSTEM=@T@/gitconfig||
		the attributes of XDG_CONFIG_HOME|XDG_CONFIG_HOME=@T@/xdg||
		core.autocrlf true in GIT_CONFIG_COUNT and the like|GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=core.autocrlf GIT_CONFIG_VALUE_0=true||
		a git hook's GIT_DIR, of another repository|GIT_DIR=@T@/other.git||
		TAR_OPTIONS=--exclude-vcs|TAR_OPTIONS=--exclude-vcs||
		TAR_OPTIONS=--exclude=HACKING.md|TAR_OPTIONS=--exclude=HACKING.md||
		GZIP=--rsyncable|GZIP=--rsyncable||
	EOF
	report_failed
}

@test "distcheck passes" {
	distcheck "$W1_BUILD_DIR"
}

@test "a commit with a submodule, whose files the archive cannot hold, stops dist in one line" {
	local src=$BATS_TEST_TMPDIR/src build=$BATS_TEST_TMPDIR/build
	clone_and_configure "$src" "$build" -DBUILD_TESTING=OFF
	git -C "$src" -c protocol.file.allow=always submodule add -q "$W1_SOURCE_DIR" inner >/dev/null 2>&1
	git -C "$src" -c user.name=t -c user.email=t@w1-101166.invalid commit -q -m "A submodule"
	run dist "$build"
	[ "$status" -ne 0 ]
	[ "$(grep -c "dist: inner is a submodule, whose files the archive cannot hold" <<<"$output")" -eq 1 ]
	[ ! -e "$build/$NAME.tar.gz" ]
}

@test "distcheck passes with the caller's tar options, and in a tree that makes no packages" {
	local src=$BATS_TEST_TMPDIR/src build=$BATS_TEST_TMPDIR/glibc options
	for options in --exclude=bench --exclude-vcs; do
		TAR_OPTIONS=$options distcheck "$W1_BUILD_DIR"
	done
	W1_PRESET=glibc clone_and_configure "$src" "$build" -DBUILD_TESTING=OFF
	cmake --build "$build" >/dev/null
	distcheck "$build"
}

@test "distcheck of a tree configured without a preset stops in one line, before it unpacks the archive" {
	local src=$BATS_TEST_TMPDIR/src build=$BATS_TEST_TMPDIR/build
	clone "$src"
	cmake -S "$src" -B "$build" -DBUILD_TESTING=OFF >/dev/null
	run distcheck_target "$build"
	[ "$status" -ne 0 ]
	[ "$(grep -cF "distcheck: $build was configured without a preset, and distcheck configures the tree from the archive by this one's: configure it with cmake --preset" <<<"$output")" -eq 1 ]
	[ ! -e "$build/distcheck" ]
}

@test "distcheck passes for an ordinary user with a login's environment, from a fresh clone in a folder with a blank and non-ASCII letters, and leaves nothing in TMPDIR" {
	local home
	if ((EUID == 0)); then
		command -v setpriv >/dev/null || skip "setpriv (util-linux), to run as nobody, was not found"
	fi
	# bats's temporary folders are closed to other users.
	home=$(mktemp -d "${TMPDIR:-/tmp}/w1-101166-distcheck.XXXXXX")
	echo "$home" >"$BATS_TEST_TMPDIR/home"
	# No blank in the build folder's path, where rpmbuild cannot work.
	local src="$home/mit Leerzeichen ü/src" build=$home/bäu/build
	clone "$src"
	give_ordinary_user "$home"
	mapfile -t cmake_args < <(configure_args "$src" "$build")
	as_ordinary_user "$home" cmake "${cmake_args[@]}" >/dev/null
	as_ordinary_user "$home" cmake --build "$build" --config "$W1_CONFIG" >/dev/null
	distcheck "$build" as_ordinary_user "$home"
	# Made by another user from another clone, the archive is the same.
	cmp "$ARCHIVE" "$build/$NAME.tar.gz"
	local left
	left=$(find "$home/tmp" -mindepth 1 -maxdepth 1)
	[ -z "$left" ] || { echo "left in TMPDIR: $left" >&2; return 1; }
}

# Each row: a fault, what it adds to CMakeLists.txt (@NL@ a new line), a
# file of the checkout's that git ignores, and what distcheck says. What
# the tree's own build writes into its checkout, planted, is ignored too,
# or dist would refuse the checkout first.
@test "distcheck fails on a fault planted in a commit, saying what is wrong" {
	local fault addition ignored expected failed=() n=0 case src build log
	while IFS='|' read -r fault addition ignored expected; do
		n=$((n + 1))
		case=$BATS_TEST_TMPDIR/$n src=$BATS_TEST_TMPDIR/$n/src build=$BATS_TEST_TMPDIR/$n/build
		log=$case/distcheck.log
		clone "$src"
		echo "${addition//@NL@/$'\n'}" >>"$src/CMakeLists.txt"
		git -C "$src" -c user.name=planted -c user.email=planted@w1-101166.invalid commit -q -am "$fault"
		echo /planted >>"$src/.git/info/exclude"
		if [[ -n $ignored ]]; then
			: >"$src/$ignored"
			echo "/$ignored" >>"$src/.git/info/exclude"
		fi
		mapfile -t cmake_args < <(configure_args "$src" "$build" -DBUILD_TESTING=OFF)
		cmake "${cmake_args[@]}" >/dev/null
		cmake --build "$build" --config "$W1_CONFIG" >/dev/null
		if distcheck_target "$build" >"$log" 2>&1; then
			failed+=("$fault: distcheck passed")
		elif ! grep -Eq "$expected" "$log"; then
			cat "$log"
			failed+=("$fault: distcheck failed without saying /$expected/")
		fi
		# What distcheck keeps to look into, whoever ran it can remove.
		if [[ ! -d $build/distcheck ]]; then
			failed+=("$fault: distcheck kept nothing to look into")
		elif [[ -n $(find "$build/distcheck" ! -perm -u+w -print -quit) ]]; then
			failed+=("$fault: distcheck kept a tree that is read-only")
			chmod -R u+w "$case"
		fi
	done <<-'EOF'
		a file the build needs is not committed|include(cmake/planted.cmake)|cmake/planted.cmake|configuring the unpacked tree by the preset [^ ]+ failed
		the build writes into its source tree|add_custom_target(planted ALL COMMAND "${CMAKE_COMMAND}" -E touch "${PROJECT_SOURCE_DIR}/planted")||building the unpacked tree failed|checking that the build wrote nothing into the unpacked tree failed
		the build makes its source tree writable, and writes into it|add_custom_target(planted ALL COMMAND chmod u+w "${PROJECT_SOURCE_DIR}" COMMAND "${CMAKE_COMMAND}" -E touch "${PROJECT_SOURCE_DIR}/planted")||checking that the build wrote nothing into the unpacked tree failed
		a case of the behaviour suite fails|add_test(NAME planted COMMAND "${CMAKE_COMMAND}" -E false)@NL@set_tests_properties(planted PROPERTIES LABELS behaviour)||the behaviour suite of the unpacked tree failed
		the uninstall leaves a file behind|install(CODE [[file(WRITE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/planted" "")]])||checking that the uninstall left nothing in .* failed
		the program depends on where it is built|target_link_options(W1_101166 PRIVATE "LINKER:-rpath,${PROJECT_SOURCE_DIR}")||comparing .* built from the archive with .* failed
		a package depends on where it is built|install(FILES LICENSE DESTINATION "share/planted${PROJECT_SOURCE_DIR}")||comparing the packages made from the archive, dated by its commit, with those of .* failed
	EOF
	report_failed
}

# export-ignore and export-subst as a commit's .gitattributes say: dist
# leaves out what is ignored, and substitutes.
@test "a commit's own export-ignore and export-subst: the archive follows them" {
	local src=$BATS_TEST_TMPDIR/src build=$BATS_TEST_TMPDIR/build
	local unpacked=$BATS_TEST_TMPDIR/unpacked commit
	clone "$src"
	printf '%s\n' 'bench export-ignore' 'planted-subst export-subst' >>"$src/.gitattributes"
	# The last placeholder has no end, and stays as it is.
	cat >"$src/planted-subst" <<-'EOF'
		id $Format:%H$, time $Format:%ct$
		kept $Format:%H
	EOF
	cp "$src/planted-subst" "$src/planted-kept"
	git -C "$src" add .gitattributes planted-subst planted-kept
	git -C "$src" -c user.name=planted -c user.email=planted@w1-101166.invalid commit -q -m "Attributes"
	commit=$(git -C "$src" rev-parse HEAD)
	mapfile -t cmake_args < <(configure_args "$src" "$build" -DBUILD_TESTING=OFF)
	cmake "${cmake_args[@]}" >/dev/null
	dist "$build" >/dev/null
	mkdir "$unpacked"
	tar -xzf "$build/$NAME.tar.gz" -C "$unpacked"
	[ ! -e "$unpacked/$NAME/bench" ]
	sed -e "s/\\\$Format:%H\\\$/$commit/" -e "s/\\\$Format:%ct\\\$/$(git -C "$src" log -1 --format=%ct)/" \
		"$src/planted-kept" | cmp - "$unpacked/$NAME/planted-subst"
	cmp "$src/planted-kept" "$unpacked/$NAME/planted-kept"
}

# Names a careless or hostile commit may hold, and links that lead out of
# the tree: each is packed as what it is, and distcheck, which lists the
# unpacked tree before its build and after, passes.
@test "hostile names and links out of the tree are packed as what they are, and distcheck passes" {
	local src=$BATS_TEST_TMPDIR/src build=$BATS_TEST_TMPDIR/build outside=$BATS_TEST_TMPDIR/outside
	local unpacked=$BATS_TEST_TMPDIR/unpacked kind name target entry rows
	mkdir -p "$outside" "$unpacked"
	echo secret >"$outside/secret"
	rows=$(sed "s|@OUTSIDE@|$outside|" <<-'EOF'
		file|a;b|
		file|[brackets]|
		file|with blank|
		file|-starts-with-a-dash|
		file|star*|
		file|back\slash|
		file|$dollar|
		file|ünïcödé|
		file|new@NL@line|
		link|up-and-out|../../outside
		link|absolute-out|@OUTSIDE@
		link|dangling|no-such-file
	EOF
	)
	clone "$src"
	mkdir "$src/hostile"
	while IFS='|' read -r kind name target; do
		name=${name//@NL@/$'\n'}
		case $kind in
		file) echo "$name" >"$src/hostile/$name" ;;
		link) ln -s "$target" "$src/hostile/$name" ;;
		esac
	done <<<"$rows"
	git -C "$src" add hostile
	git -C "$src" -c user.name=hostile -c user.email=hostile@w1-101166.invalid commit -q -m "Hostile names"
	mapfile -t cmake_args < <(configure_args "$src" "$build" -DBUILD_TESTING=OFF)
	cmake "${cmake_args[@]}" >/dev/null
	cmake --build "$build" --config "$W1_CONFIG" >/dev/null
	distcheck "$build"

	tar -xzf "$build/$NAME.tar.gz" -C "$unpacked"
	while IFS='|' read -r kind name target; do
		name=${name//@NL@/$'\n'}
		entry=$unpacked/$NAME/hostile/$name
		case $kind in
		file) [[ -f $entry && ! -L $entry && $(cat "$entry") == "$name" ]] ;;
		link) [[ -L $entry && $(readlink "$entry") == "$target" ]] ;;
		esac || {
			echo "$kind '$name' is not packed as it was committed" >&2
			return 1
		}
	done <<<"$rows"
	[ "$(find "$unpacked/$NAME/hostile" -mindepth 1 -printf . | wc -c)" -eq "$(wc -l <<<"$rows")" ]
	[ -z "$(find "$unpacked" -name secret)" ]
}
