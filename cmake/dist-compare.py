#!/usr/bin/env python3
"""Holds the source archive against the commit it is made from.

    dist-compare.py GIT SOURCE_DIR ARCHIVE NAME WORK_DIR

distcheck.cmake runs this before it builds anything. What the archive
should hold is read from the commit checked out in SOURCE_DIR, without
git archive and GNU tar, which make the archive: its tree of blobs (git
ls-tree, git cat-file), less what the commit's .gitattributes mark
export-ignore, with the $Format:...$ of an export-subst file put in as
git puts it. ARCHIVE, read by tarfile, must hold exactly that under the
folder NAME: every file with its bytes and mode (0755 for git's 100755,
0644 for its 100644), every link with its target, and the folders that
hold them. Each difference is a line on standard error, naming the file,
and the exit status is 1; 2 where git cannot read the commit, or tarfile
the archive.

The user's git settings must not count here either: git runs with no
global or system config, in a repository of its own in WORK_DIR that
borrows the objects, and whose info/attributes no one has written.
"""

import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile

# What would point git at another repository than SOURCE_DIR's: a git hook
# that runs the build sets some of them.
LOCATION = (
    "GIT_DIR", "GIT_WORK_TREE", "GIT_COMMON_DIR", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY",
    "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_NAMESPACE",
)

FORMAT = re.compile(rb"\$Format:([^$]*)\$")


class GitFailed(Exception):
    pass


def shown(path):
    """A path for a line of its own: control characters escaped."""
    text = path.decode("utf-8", "backslashreplace")
    return re.sub(r"[\x00-\x1f\x7f]", lambda m: f"\\x{ord(m.group()):02x}", text)


def say(line):
    print(f"distcheck: {line}", file=sys.stderr)


class Git:
    def __init__(self, git, env):
        self.git, self.env = git, env

    def run(self, *args, data=None, extra_env=None):
        env = dict(self.env, **(extra_env or {}))
        try:
            done = subprocess.run([self.git, *args], input=data, env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
        except OSError as error:
            raise GitFailed(f"{self.git}: {error.strerror}") from error
        if done.returncode:
            raise GitFailed(f"git {args[0]}: {done.stderr.decode(errors='replace').strip()}")
        return done.stdout


def commit_of(git, source_dir):
    """The commit checked out: its repository's objects, the list of a
    shallow clone's commits whose parents it has not, the objects' format
    and the commit."""
    env = {k: v for k, v in os.environ.items() if k not in LOCATION}
    out = Git(git, env).run("-C", source_dir, "rev-parse", "--path-format=absolute",
                            "--git-path", "objects", "--git-path", "shallow", "--show-object-format",
                            "HEAD^{commit}")
    lines = out.decode("utf-8", "surrogateescape").splitlines()
    if len(lines) != 4:
        raise GitFailed(f"git rev-parse gave {len(lines)} lines, not 4")
    return lines


def expected_entries(git, commit):
    """{path: (kind, mode, data)} of what the archive should hold, kind
    "file" or "link", and the set of folders that hold them."""
    tree = []
    for record in git.run("ls-tree", "-r", "-z", "--full-tree", commit).split(b"\0"):
        if not record:
            continue
        info, path = record.split(b"\t", 1)
        mode, kind, oid = info.split(b" ")
        # A submodule's commit is not in this repository: nothing of it
        # is packed.
        if kind == b"blob":
            tree.append((path, mode, oid))

    folders_of = {}
    for path, _, _ in tree:
        parts = path.split(b"/")[:-1]
        folders_of[path] = [b"/".join(parts[:n]) + b"/" for n in range(1, len(parts) + 1)]
    asked = sorted({p for p, _, _ in tree} | {f for fs in folders_of.values() for f in fs})
    out = git.run("check-attr", "--cached", "-z", "--stdin", "export-ignore", "export-subst",
                  data=b"".join(p + b"\0" for p in asked))
    fields = out.split(b"\0")
    attributes = {}
    for n in range(0, len(fields) - 2, 3):
        attributes[(fields[n], fields[n + 1])] = fields[n + 2]

    def is_set(path, attribute):
        return attributes.get((path, attribute)) == b"set"

    kept = [(p, m, o) for p, m, o in tree
            if not any(is_set(x, b"export-ignore") for x in [p, *folders_of[p]])]
    blobs = read_blobs(git, sorted({o for _, _, o in kept}))

    entries, folders = {}, set()
    for path, mode, oid in kept:
        data = blobs[oid]
        if mode == b"120000":
            entries[path] = ("link", None, data)
        else:
            if is_set(path, b"export-subst"):
                data = substituted(git, commit, data)
            entries[path] = ("file", 0o755 if mode == b"100755" else 0o644, data)
        folders.update(f.rstrip(b"/") for f in folders_of[path])
    return entries, folders


def read_blobs(git, oids):
    out = git.run("cat-file", "--batch", data=b"".join(o + b"\n" for o in oids))
    blobs, at = {}, 0
    for oid in oids:
        end = out.index(b"\n", at)
        header = out[at:end].split(b" ")
        if len(header) != 3 or header[0] != oid:
            raise GitFailed(f"git cat-file cannot read {oid.decode()}")
        size = int(header[2])
        blobs[oid] = out[end + 1:end + 1 + size]
        at = end + 1 + size + 1
    return blobs


def substituted(git, commit, data):
    """data with each $Format:...$ in place as git archive puts it: the
    commit's log in that format."""
    cache = {}

    def put(match):
        fmt = match.group(1)
        if fmt not in cache:
            cache[fmt] = git.run("log", "-1", b"--pretty=format:" + fmt, commit)
        return cache[fmt]

    return FORMAT.sub(put, data)


def archive_entries(archive, name, differences):
    """{path: (kind, mode, data)} of the archive, and its folders, paths
    relative to the folder name."""
    entries, folders, seen = {}, set(), set()
    top = name.encode("utf-8", "surrogateescape")
    with tarfile.open(archive, "r:gz", encoding="utf-8", errors="surrogateescape") as tar:
        for member in tar:
            whole = member.name.encode("utf-8", "surrogateescape")
            if whole in seen:
                differences.append((whole, "in the archive more than once"))
                continue
            seen.add(whole)
            if whole == top and member.isdir():
                continue
            if not whole.startswith(top + b"/"):
                differences.append((whole, f"in the archive, outside its folder {name}/"))
                continue
            path = whole[len(top) + 1:]
            mode = member.mode & 0o7777
            if member.isdir():
                folders.add(path)
                if mode != 0o755:
                    differences.append((path, f"a folder of mode {mode:04o} in the archive, not 0755"))
            elif member.isreg():
                entries[path] = ("file", mode, tar.extractfile(member).read())
            elif member.issym():
                entries[path] = ("link", None, member.linkname.encode("utf-8", "surrogateescape"))
            else:
                entries[path] = ("other", None, None)
    return entries, folders


def compare(expected, folders_expected, actual, folders_actual, differences):
    for path in sorted(expected.keys() | actual.keys()):
        if path not in actual:
            differences.append((path, "in the commit, not in the archive"))
            continue
        if path not in expected:
            differences.append((path, "in the archive, not in the commit"))
            continue
        (kind, mode, data), (akind, amode, adata) = expected[path], actual[path]
        if akind != kind:
            differences.append((path, f"a {kind} in the commit, not so in the archive"))
        elif kind == "link" and adata != data:
            differences.append((path, f"links to {shown(adata)} in the archive, to {shown(data)} in the commit"))
        elif kind == "file" and adata != data:
            differences.append((path, "its bytes in the archive differ from the commit's"))
        elif kind == "file" and amode != mode:
            differences.append((path, f"of mode {amode:04o} in the archive, {mode:04o} as committed"))
    for path in sorted(folders_actual - folders_expected - expected.keys()):
        differences.append((path + b"/", "a folder in the archive that holds nothing of the commit"))


def main(argv):
    if len(argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    git_program, source_dir, archive, name, work_dir = argv[1:]
    try:
        objects, shallow, object_format, commit = commit_of(git_program, source_dir)
        with tempfile.TemporaryDirectory(prefix="commit-", dir=work_dir) as own:
            home = os.path.join(own, "home")
            repository = os.path.join(own, "repository.git")
            os.mkdir(home)
            git = Git(git_program, {
                "PATH": os.environ.get("PATH", os.defpath), "HOME": home, "LC_ALL": "C",
                "TZ": "UTC0", "GIT_CONFIG_NOSYSTEM": "1", "GIT_CONFIG_GLOBAL": os.devnull,
                "GIT_ATTR_NOSYSTEM": "1",
            })
            git.run("init", "-q", "--bare", "--template=", f"--object-format={object_format}", repository)
            with open(os.path.join(repository, "objects", "info", "alternates"), "wb") as alternates:
                alternates.write(os.fsencode(objects) + b"\n")
            if os.path.exists(shallow):
                shutil.copyfile(shallow, os.path.join(repository, "shallow"))
            git.env["GIT_DIR"] = repository
            git.env["GIT_INDEX_FILE"] = os.path.join(own, "index")
            # check-attr --cached reads the commit's .gitattributes from an
            # index of that commit.
            git.run("read-tree", commit)
            expected, folders_expected = expected_entries(git, commit)
    except GitFailed as failure:
        say(f"cannot read the commit checked out in {source_dir}: {failure}")
        return 2
    differences = []
    try:
        actual, folders_actual = archive_entries(archive, name, differences)
    except (OSError, EOFError, tarfile.TarError) as error:
        say(f"cannot read {archive} as a gzip-compressed tar: {error}")
        return 2
    compare(expected, folders_expected, actual, folders_actual, differences)
    for path, what in differences:
        say(f"{shown(path)}: {what}")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
