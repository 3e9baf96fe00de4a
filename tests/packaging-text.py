#!/usr/bin/python3
"""The text steps of cmake/packaging/texts, run as CMake runs them, on small
fixtures: the changelogs made from NEWS.md, the notices taken from Debian's
copyright files, the SBOMs (with cmake/packaging/sbom.cmake), and the
manifests as tools/release runs their step. Each case is a row of a table.

W1_TEXTS  the steps' folder (default: the one in this checkout)
"""

import hashlib
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

TEXTS = pathlib.Path(os.environ.get("W1_TEXTS") or
                     pathlib.Path(__file__).resolve().parent.parent / "cmake" / "packaging" / "texts")
# What checks the manifests against their formats' rules.
MANIFEST_RULES = pathlib.Path(__file__).resolve().parent / "manifest-rules.py"
CONTACT = "W1_101166 developers <dev@w1-101166.invalid>"


def on_path(folder):
    """The environment with FOLDER, where the stand-ins are, first on the PATH."""
    return dict(os.environ, PATH=f"{folder}{os.pathsep}{os.environ['PATH']}")


def run(step, *args, env=None):
    return subprocess.run([sys.executable, TEXTS / f"{step}.py", *args], capture_output=True, text=True,
                          check=False, env=env)


class Case(unittest.TestCase):
    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix="packaging-text."))
        self.addCleanup(shutil.rmtree, self.dir)

    def write(self, name, text):
        path = self.dir / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
        return path

    def assert_fault(self, result, message):
        """A fault is one line on standard error, and exit status 1."""
        self.assertEqual((result.returncode, result.stderr), (1, message + "\n"))

    def assert_ran(self, result):
        self.assertEqual((result.returncode, result.stderr), (0, ""))


# NEWS.md -------------------------------------------------------------------

PREAMBLE = "# News\n\nWhat changed; [a note] for readers, 100% theirs.\n\n"

# A long word, and the same wrapped at the width of a line, 78 characters.
LONG_WORD = "https://example.invalid/" + "a" * 70
FILLER = "word " * 14

# Name, NEWS.md after the preamble, and the Debian changelog and RPM
# %changelog made from it.
GOOD_NEWS = [
    ("brackets, semicolons, per cent signs and backticks",
     "## 1.0.0 — 2026-12-14\n\n- Takes `[a; b]` at 100%; and `%{name}` as it is.\n",
     "w1-101166 (1.0.0) unstable; urgency=medium\n\n"
     "  * Takes [a; b] at 100%; and %{name} as it is.\n\n"
     f" -- {CONTACT}  Mon, 14 Dec 2026 00:00:00 +0000\n",
     f"* Mon Dec 14 2026 {CONTACT} - 1.0.0-1\n"
     "- Takes [a; b] at 100%%; and %%{name} as it is.\n"),
    ("a change continued on indented lines, its blanks made one",
     "## 1.0.0 — 2026-12-14\n\n- One\n  change   continued\n     here.\n- Another.\n",
     "w1-101166 (1.0.0) unstable; urgency=medium\n\n"
     "  * One change continued here.\n  * Another.\n\n"
     f" -- {CONTACT}  Mon, 14 Dec 2026 00:00:00 +0000\n",
     f"* Mon Dec 14 2026 {CONTACT} - 1.0.0-1\n"
     "- One change continued here.\n- Another.\n"),
    ("words wrapped at 78 characters, and a word longer than a line kept whole",
     f"## 1.0.0 — 2026-12-14\n\n- {FILLER}{LONG_WORD} end.\n- {'x' * 74} {'y' * 76} z\n- see {LONG_WORD}\n",
     "w1-101166 (1.0.0) unstable; urgency=medium\n\n"
     f"  * {FILLER.rstrip()}\n    {LONG_WORD}\n    end.\n"
     f"  * {'x' * 74}\n    {'y' * 76}\n    z\n"
     f"  * see\n    {LONG_WORD}\n\n"
     f" -- {CONTACT}  Mon, 14 Dec 2026 00:00:00 +0000\n",
     f"* Mon Dec 14 2026 {CONTACT} - 1.0.0-1\n"
     f"- {FILLER.rstrip()}\n  {LONG_WORD}\n  end.\n"
     f"- {'x' * 74}\n  {'y' * 76}\n  z\n"
     f"- see\n  {LONG_WORD}\n"),
    # Lines of 74, 75 and 77 characters after the bullet point: 78 in all
    # is the most either changelog takes.
    ("a line of 78 characters and no more",
     f"## 1.0.0 — 2026-12-14\n\n- {'a' * 69} bbbb\n- {'c' * 70} dddd\n- {'e' * 72} ffff\n",
     "w1-101166 (1.0.0) unstable; urgency=medium\n\n"
     f"  * {'a' * 69} bbbb\n  * {'c' * 70}\n    dddd\n  * {'e' * 72}\n    ffff\n\n"
     f" -- {CONTACT}  Mon, 14 Dec 2026 00:00:00 +0000\n",
     f"* Mon Dec 14 2026 {CONTACT} - 1.0.0-1\n"
     f"- {'a' * 69} bbbb\n- {'c' * 70} dddd\n- {'e' * 72}\n  ffff\n"),
    # Where "well-" would still fit: a word is not broken at its hyphen.
    ("a hyphenated word wrapped whole",
     f"## 1.0.0 — 2026-12-14\n\n- {'a' * 68} well-known\n",
     "w1-101166 (1.0.0) unstable; urgency=medium\n\n"
     f"  * {'a' * 68}\n    well-known\n\n"
     f" -- {CONTACT}  Mon, 14 Dec 2026 00:00:00 +0000\n",
     f"* Mon Dec 14 2026 {CONTACT} - 1.0.0-1\n"
     f"- {'a' * 68}\n  well-known\n"),
    ("releases newest first, by version numbers, not by their text",
     "## 1.0.10 — 2026-12-14\n\n- Newer.\n\n## 1.0.9 — 2024-02-29\n\n- Older.\n",
     "w1-101166 (1.0.10) unstable; urgency=medium\n\n  * Newer.\n\n"
     f" -- {CONTACT}  Mon, 14 Dec 2026 00:00:00 +0000\n\n"
     "w1-101166 (1.0.9) unstable; urgency=medium\n\n  * Older.\n\n"
     f" -- {CONTACT}  Thu, 29 Feb 2024 00:00:00 +0000\n",
     f"* Mon Dec 14 2026 {CONTACT} - 1.0.10-1\n- Newer.\n\n"
     f"* Thu Feb 29 2024 {CONTACT} - 1.0.9-1\n- Older.\n"),
    ("a version of four numbers, one of twenty digits, and dates 116 years apart",
     f"## {2**64 - 1}.0.0.1 — 2106-02-06\n\n- Last.\n\n## 1.0 — 1990-01-01\n\n- First.\n",
     f"w1-101166 ({2**64 - 1}.0.0.1) unstable; urgency=medium\n\n  * Last.\n\n"
     f" -- {CONTACT}  Sat, 06 Feb 2106 00:00:00 +0000\n\n"
     "w1-101166 (1.0) unstable; urgency=medium\n\n  * First.\n\n"
     f" -- {CONTACT}  Mon, 01 Jan 1990 00:00:00 +0000\n",
     f"* Sat Feb 06 2106 {CONTACT} - {2**64 - 1}.0.0.1-1\n- Last.\n\n"
     f"* Mon Jan 01 1990 {CONTACT} - 1.0-1\n- First.\n"),
]

# Name, NEWS.md after the preamble (its first line is line 5), the version
# project() says, and the one line that stops the work.
BAD_NEWS = [
    ("a heading of another shape",
     "## 1.0.0 - 2026-12-14\n\n- A change.\n", "1.0.0",
     "NEWS.md:5: a release heading is '## VERSION — YYYY-MM-DD', not '## 1.0.0 - 2026-12-14'"),
    ("a heading with brackets, shown as it is",
     "## [1.0.0] — 2026-12-14\n\n- A change.\n", "1.0.0",
     "NEWS.md:5: a release heading is '## VERSION — YYYY-MM-DD', not '## [1.0.0] — 2026-12-14'"),
    ("a date that is no date",
     "## 1.0.0 — 2026-02-30\n\n- A change.\n", "1.0.0",
     "NEWS.md:5: 2026-02-30 is no date"),
    ("a 29 February outside a leap year",
     "## 1.0.0 — 2025-02-29\n\n- A change.\n", "1.0.0",
     "NEWS.md:5: 2025-02-29 is no date"),
    ("a thirteenth month",
     "## 1.0.0 — 2026-13-01\n\n- A change.\n", "1.0.0",
     "NEWS.md:5: 2026-13-01 is no date"),
    ("no entry for the version",
     "## 0.0.1 — 2026-12-14\n\n- A change.\n", "1.0.0",
     "NEWS.md:5: the newest release is 0.0.1, but project() says 1.0.0: "
     "write what 1.0.0 changes for users at the top of NEWS.md"),
    ("an entry for a version project() does not say yet",
     "## 1.0.1 — 2026-12-14\n\n- A change.\n\n## 1.0.0 — 2026-12-13\n\n- The first.\n", "1.0.0",
     "NEWS.md:5: the newest release is 1.0.1, but project() says 1.0.0: "
     "raise VERSION in project() to 1.0.1"),
    ("an older release first",
     "## 1.0.0 — 2026-12-14\n\n- A change.\n\n## 99.0.0 — 1999-01-01\n\n- Later.\n", "1.0.0",
     "NEWS.md:9: 99.0.0 comes after 1.0.0, but the newest release comes first"),
    ("a version that does not go down",
     "## 1.0.0 — 2026-12-14\n\n- A change.\n\n## 1.0 — 2026-12-13\n\n- The same.\n", "1.0.0",
     "NEWS.md:9: 1.0 comes after 1.0.0, but the newest release comes first"),
    ("a version that goes up by its numbers, not by its text",
     "## 1.0.9 — 2026-12-14\n\n- A change.\n\n## 1.0.10 — 2026-12-13\n\n- Newer.\n", "1.0.9",
     "NEWS.md:9: 1.0.10 comes after 1.0.9, but the newest release comes first"),
    ("an older release dated later",
     "## 1.0.0 — 2026-12-14\n\n- A change.\n\n## 0.0.1 — 2026-12-15\n\n- Older.\n", "1.0.0",
     "NEWS.md:9: 0.0.1 is dated after 1.0.0, which is newer"),
    ("a release that says nothing, last",
     "## 1.0.0 — 2026-12-14\n\n- A change.\n\n## 0.0.1 — 1999-01-01\n", "1.0.0",
     "NEWS.md:9: 0.0.1 says nothing of what changed"),
    ("a release that says nothing, before another",
     "## 1.0.0 — 2026-12-14\n\n## 0.0.1 — 1999-01-01\n\n- Older.\n", "1.0.0",
     "NEWS.md:5: 1.0.0 says nothing of what changed"),
    ("prose under a release",
     "## 1.0.0 — 2026-12-14\n\n- A change.\n\nSome prose; with [brackets] and 100%.\n", "1.0.0",
     "NEWS.md:9: under a release, each change is a bullet point ('- ...') continued on lines "
     "indented by two blanks, not 'Some prose; with [brackets] and 100%.'"),
    ("an indented line after a blank one",
     "## 1.0.0 — 2026-12-14\n\n- A change.\n\n  Not of it.\n", "1.0.0",
     "NEWS.md:9: under a release, each change is a bullet point ('- ...') continued on lines "
     "indented by two blanks, not '  Not of it.'"),
    ("a bullet point of blanks alone",
     "## 1.0.0 — 2026-12-14\n\n- A change.\n-   \n", "1.0.0",
     "NEWS.md:8: under a release, each change is a bullet point ('- ...') continued on lines "
     "indented by two blanks, not '-   '"),
    ("a bullet point of another kind",
     "## 1.0.0 — 2026-12-14\n\n* A change.\n", "1.0.0",
     "NEWS.md:7: under a release, each change is a bullet point ('- ...') continued on lines "
     "indented by two blanks, not '* A change.'"),
    # A line is shown as Python writes a string, so that its CR is seen.
    ("lines ending in CR LF, as a checkout with core.autocrlf writes them",
     "## 1.0.0 — 2026-12-14\r\n\r\n- A change.\r\n", "1.0.0",
     "NEWS.md:5: a release heading is '## VERSION — YYYY-MM-DD', not '## 1.0.0 — 2026-12-14\\r'"),
    ("a change ending in CR LF",
     "## 1.0.0 — 2026-12-14\n\n- A change.\r\n", "1.0.0",
     "NEWS.md:7: under a release, each change is a bullet point ('- ...') continued on lines "
     "indented by two blanks, not '- A change.\\r'"),
]


# What dpkg-parsechangelog reads back of the Debian changelog: name,
# NEWS.md after the preamble, a stand-in for it (its output, standard error
# and status) or None for dpkg's own, and the one line that stops the work,
# or its start where the rest is dpkg's own words.
TWO_RELEASES = "## 1.0.10 — 2026-12-14\n\n- Newer.\n\n## 1.0.9 — 2024-02-29\n\n- Older.\n"
NEWER = "Source: w1-101166\nVersion: 1.0.10\nTimestamp: 1797206400\nChanges:\n w1-101166 (1.0.10)\n .\n"
OLDER = "Source: w1-101166\nVersion: 1.0.9\nTimestamp: 1709164800\nChanges:\n w1-101166 (1.0.9)\n"
READ_BACK = [
    ("a year before any dpkg reads",
     "## 1.0.0 — 2026-12-14\n\n- A change.\n\n## 0.0.1 — 0999-01-01\n\n- Older.\n", None,
     "NEWS.md:9: dpkg-parsechangelog does not read 0.0.1 of 0999-01-01 back from the Debian changelog: "
     "dpkg-parsechangelog: warning: "),
    ("a date before 1900, which dpkg does not parse",
     "## 1.0.0 — 2026-12-14\n\n- A change.\n\n## 0.0.1 — 1899-12-31\n\n- Older.\n", None,
     "NEWS.md:9: dpkg-parsechangelog does not read 0.0.1 of 1899-12-31 back from the Debian changelog: "
     "dpkg-parsechangelog: warning: "),
    ("an entry it does not give", TWO_RELEASES, (NEWER, "", 0),
     "NEWS.md:9: dpkg-parsechangelog does not read 1.0.9 of 2024-02-29 back from the Debian changelog"),
    ("an entry read on another day, with what it said", TWO_RELEASES,
     (NEWER + "\n" + OLDER.replace("1709164800", "1709251200"), "a warning\n  of two lines\n", 0),
     "NEWS.md:9: dpkg-parsechangelog does not read 1.0.9 of 2024-02-29 back from the Debian changelog: "
     "a warning"),
    ("a failure", TWO_RELEASES, ("", "dpkg-parsechangelog: error:   cannot\nmore\n", 2),
     "NEWS.md:5: dpkg-parsechangelog does not read 1.0.10 of 2026-12-14 back from the Debian changelog: "
     "dpkg-parsechangelog: error: cannot"),
]

class News(Case):
    def changelogs(self, news, version, env=None):
        path = self.write("NEWS.md", PREAMBLE + news)
        # Each row on its own: what an earlier one wrote is no answer.
        for name in ("changelog", "rpm-changelog"):
            (self.dir / name).unlink(missing_ok=True)
        result = run("news", str(path), "--version", version, "--contact", CONTACT,
                     "--debian", str(self.dir / "changelog"), "--package", "w1-101166",
                     "--rpm", str(self.dir / "rpm-changelog"), "--rpm-release", "1", env=env)
        return result

    def test_changelogs_made_from_news(self):
        for name, news, debian, rpm in GOOD_NEWS:
            with self.subTest(name):
                version = news.split(" ", 2)[1]
                self.assert_ran(self.changelogs(news, version))
                self.assertEqual((self.dir / "changelog").read_text(encoding="utf-8"), debian)
                self.assertEqual((self.dir / "rpm-changelog").read_text(encoding="utf-8"), rpm)

    def test_news_that_no_changelog_can_be_made_from(self):
        for name, news, version, message in BAD_NEWS:
            with self.subTest(name):
                result = self.changelogs(news, version)
                self.assert_fault(result, message)
                self.assertFalse((self.dir / "changelog").exists())
                self.assertFalse((self.dir / "rpm-changelog").exists())

    def test_what_dpkg_parsechangelog_reads_back(self):
        for name, news, stand_in, message in READ_BACK:
            with self.subTest(name):
                env = None
                if stand_in:
                    output, said, status = stand_in
                    self.write("out", output)
                    self.write("said", said)
                    tool = self.write("bin/dpkg-parsechangelog",
                                      f"#!/bin/sh\ncat '{self.dir}/out'\ncat '{self.dir}/said' >&2\n"
                                      f"exit {status}\n")
                    tool.chmod(0o755)
                    env = on_path(tool.parent)
                result = self.changelogs(news, news.split(" ", 2)[1], env)
                self.assertEqual(result.returncode, 1)
                if message.endswith(": "):
                    self.assertTrue(result.stderr.startswith(message), result.stderr)
                    self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                else:
                    self.assertEqual(result.stderr, message + "\n")
                self.assertFalse((self.dir / "changelog").exists())
                self.assertFalse((self.dir / "rpm-changelog").exists())

    def test_news_with_no_release(self):
        self.assert_fault(self.changelogs("", "1.0.0"),
                          "NEWS.md has no release in it; the changelogs are made from it")

    def test_news_checked_alone(self):
        # The Windows tree makes no changelog, and checks NEWS.md all the same.
        path = self.write("NEWS.md", PREAMBLE + BAD_NEWS[2][1])
        self.assert_fault(run("news", str(path), "--version", "1.0.0"), BAD_NEWS[2][3])
        path.write_text(PREAMBLE + GOOD_NEWS[0][1], encoding="utf-8")
        self.assert_ran(run("news", str(path), "--version", "1.0.0"))
        self.assertEqual(sorted(os.listdir(self.dir)), ["NEWS.md"])


# The notices ---------------------------------------------------------------

# A machine-readable copyright file, with a line of blanks, which a field's
# value carries as a dot.
MUSL_COPYRIGHT = """\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: musl

Files: *
Copyright: 2005-2020 Rich Felker; and [others]
           2005-2020 Many other contributors
License: MIT
  \t
License: MIT
 Permission is hereby granted;
 .
 THE SOFTWARE IS PROVIDED "AS IS" [sic].
"""

# GCC's, which is free-form.
GCC_COPYRIGHT = """\
This is the Debian GNU/Linux prepackaged version of the GNU compiler
collection.

GCC is Copyright (C) 1986-2022 Free Software Foundation, Inc.

GCC RUNTIME LIBRARY EXCEPTION

   This is the exception; requirements of the license of GCC.
"""

OUR_LICENSE = """\
MIT License

Copyright (c) 2026 the W1_101166 developers

Permission is granted; [free].

THE SOFTWARE IS PROVIDED "AS IS".
"""

# What the stand-in for dpkg-query knows: the owner of each file, and each
# package's fields.
OWNERS = {
    "/fx/musl/libc.a": "musl-dev:amd64",
    "/fx/gcc/libgcc.a": "libgcc-12-dev:amd64",
    "/fx/gcc/libgcc_s.a": "libgcc-s1:amd64",
    "/fx/gcc/lib+gcc.a": "lib+gcc:i386",
    "/fx/x/x.a": "x:all",
}
PACKAGES = {
    "musl-dev": ["amd64", "1.2.3-1", "musl", "1.2.3-1"],
    "libgcc-12-dev": ["amd64", "12.2.0-14+deb12u1", "gcc-12", "12.2.0-14+deb12u1"],
    "lib+gcc": ["i386", "1:12.2.0+b1%", "gcc-12", "12"],
    "x": ["all", "1", "x", "1"],
}
COMPONENTS_ASKED = [("musl", "MIT", "/fx/musl/libc.a"),
                    ("libgcc", "GPL-3.0-or-later WITH GCC-exception-3.1", "/fx/gcc/libgcc.a")]

# dpkg-query --search names diversions before the owner.
FAKE_DPKG_QUERY = """\
import json, pathlib, sys
table = json.loads((pathlib.Path(sys.argv[0]).parent / "dpkg.json").read_text())
if sys.argv[1] == "--search":
    owner = table["owners"].get(sys.argv[2])
    if owner is None:
        sys.exit("dpkg-query: no path found matching pattern " + sys.argv[2])
    print("diversion by dash from: " + sys.argv[2])
    print(owner + ": " + sys.argv[2])
else:
    name = sys.argv[3].split(":")[0]
    if name not in table["packages"]:
        sys.exit("dpkg-query: no packages found matching " + name)
    sys.stdout.write("\\n".join([name] + table["packages"][name]))
"""


class Dpkg(Case):
    """notices.py, with a stand-in for dpkg-query first on the PATH."""
    def setUp(self):
        super().setUp()
        self.doc = self.dir / "doc"
        self.copyrights = {"musl-dev": MUSL_COPYRIGHT, "libgcc-12-dev": GCC_COPYRIGHT}

    def notices(self, components=COMPONENTS_ASKED, description="a description", vendor="W1_101166 developers"):
        shutil.rmtree(self.doc, ignore_errors=True)
        for package, text in self.copyrights.items():
            if text is not None:
                self.write(f"doc/{package}/copyright", text)
        self.write("bin/dpkg.json", json.dumps({"owners": OWNERS, "packages": PACKAGES}))
        dpkg_query = self.write("bin/dpkg-query", f"#!{sys.executable}\n" + FAKE_DPKG_QUERY)
        dpkg_query.chmod(0o755)
        shutil.rmtree(self.dir / "out", ignore_errors=True)
        (self.dir / "out").mkdir()
        asked = ["|".join(component) for component in components]
        return run("notices", *asked, "--output-dir", str(self.dir / "out"),
                   "--program", "W1_101166", "--project", "W1_101166", "--version", "1.0.0",
                   "--system", "linux-x86_64", "--license", str(self.write("LICENSE", OUR_LICENSE)),
                   "--license-id", "MIT", "--copyright", "2026 the W1_101166 developers",
                   "--contact", CONTACT, "--description", description, "--vendor", vendor,
                   "--doc-dir", str(self.doc), env=on_path(dpkg_query.parent))

    def output(self, name):
        return (self.dir / "out" / name).read_text(encoding="utf-8")


class Notices(Dpkg):
    def test_notices_are_whole_copyright_files(self):
        self.assert_ran(self.notices())
        rule = "-" * 72
        self.assertEqual(self.output("THIRD-PARTY-NOTICES"), f"""\
Third-party notices of W1_101166 1.0.0 (linux-x86_64)

W1_101166 is linked statically. Besides the code of the W1_101166
developers, under the licence in LICENSE, it holds code of the 2
components below, each under its own terms, linked in from the Debian
package named. The notices of each follow, taken from that package's
copyright file.

{rule}
Component: musl 1.2.3-1
Licence:   MIT
Package:   musl-dev 1.2.3-1 (amd64), of Debian's source package musl 1.2.3-1
Notices:   {self.doc}/musl-dev/copyright, in full
{rule}

{MUSL_COPYRIGHT}
{rule}
Component: libgcc 12.2.0-14+deb12u1
Licence:   GPL-3.0-or-later WITH GCC-exception-3.1
Package:   libgcc-12-dev 12.2.0-14+deb12u1 (amd64), of Debian's source package gcc-12 12.2.0-14+deb12u1
Notices:   {self.doc}/libgcc-12-dev/copyright, in full
{rule}

{GCC_COPYRIGHT}""")
        self.assertEqual(self.output("copyright"), f"""\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: W1_101166
Upstream-Contact: {CONTACT}
Comment: usr/bin/W1_101166 is linked statically: besides our code it holds
 code of these components, each with a paragraph of its own below: musl, libgcc.

Files: *
Copyright: 2026 the W1_101166 developers
License: MIT

Files: musl/*
Copyright: as its notices, the text of its License, say
License: MIT
 Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
 Upstream-Name: musl
 .
 Files: *
 Copyright: 2005-2020 Rich Felker; and [others]
            2005-2020 Many other contributors
 License: MIT
 .
 License: MIT
  Permission is hereby granted;
  .
  THE SOFTWARE IS PROVIDED "AS IS" [sic].
Comment: musl 1.2.3-1 (Debian's package musl-dev, amd64):
 its notices are {self.doc}/musl-dev/copyright, in full.

Files: libgcc/*
Copyright: as its notices, the text of its License, say
License: GPL-3.0-or-later with GCC-exception-3.1 exception
 This is the Debian GNU/Linux prepackaged version of the GNU compiler
 collection.
 .
 GCC is Copyright (C) 1986-2022 Free Software Foundation, Inc.
 .
 GCC RUNTIME LIBRARY EXCEPTION
 .
    This is the exception; requirements of the license of GCC.
Comment: libgcc 12.2.0-14+deb12u1 (Debian's package libgcc-12-dev, amd64):
 its notices are {self.doc}/libgcc-12-dev/copyright, in full.

License: MIT
 Permission is granted; [free].
 .
 THE SOFTWARE IS PROVIDED "AS IS".
""")

    def test_what_stops_the_notices(self):
        cases = [
            ("a file no package owns", [("musl", "MIT", "/fx/musl/crtn.o")], {},
             "notices.py: dpkg-query: no path found matching pattern /fx/musl/crtn.o"),
            ("a package dpkg-query cannot show", [("libgcc", "GPL-3.0-or-later", "/fx/gcc/libgcc_s.a")], {},
             "notices.py: dpkg-query: no packages found matching libgcc-s1"),
            ("no copyright file", COMPONENTS_ASKED, {"musl-dev": None},
             f"notices.py: [Errno 2] No such file or directory: '{self.doc}/musl-dev/copyright'"),
        ]
        for name, components, copyrights, message in cases:
            with self.subTest(name):
                self.copyrights = {"musl-dev": MUSL_COPYRIGHT, "libgcc-12-dev": GCC_COPYRIGHT, **copyrights}
                self.assert_fault(self.notices(components), message)


# The SBOM ------------------------------------------------------------------

# Strings that JSON must escape, or carry as they are, and each as the
# SBOM has it.
STRINGS = [
    ("a quote and a backslash", 'say "hi" \\ there', r'say \"hi\" \\ there'),
    ("a line feed and a tab", "two\nlines\tand a tab", r"two\nlines\tand a tab"),
    ("control characters", "start\x01\x08\x0c\r\x1f\x7fend", "start\\u0001\\b\\f\\r\\u001f\x7fend"),
    ("letters beyond ASCII, in UTF-8", "é, ñ, → and 𝄞", "é, ñ, → and 𝄞"),
]

SBOM_COMPONENTS = [("musl", "MIT", "/fx/musl/libc.a"),
                   ("libgcc", "GPL-3.0-or-later WITH GCC-exception-3.1", "/fx/gcc/lib+gcc.a"),
                   ("lucent", "LicenseRef-Lucent", "/fx/x/x.a")]
SBOM_STEP = pathlib.Path(os.environ.get("W1_SBOM_STEP") or TEXTS.parent / "sbom.cmake")


class Sbom(Dpkg):
    def sbom(self, description, *packages, vendor="W1_101166 developers"):
        """The SBOM that notices.py writes, filled in by sbom.cmake for
        each package as cpack runs it."""
        self.copyrights.update({"lib+gcc": GCC_COPYRIGHT, "x": "Lucent\n"})
        self.assert_ran(self.notices(SBOM_COMPONENTS, description, vendor))
        return subprocess.run(["cmake", f"-DCPACK_W1_101166_SBOM={self.dir / 'out' / 'sbom.json'}",
                               f"-DCPACK_OUTPUT_FILE_PREFIX={self.dir / 'out'}",
                               f"-DCPACK_PACKAGE_FILES={';'.join(map(str, packages))}", "-P", SBOM_STEP],
                              capture_output=True, text=True, check=False,
                              env=dict(os.environ, SOURCE_DATE_EPOCH="1797290471"))

    def test_sbom(self):
        package = self.write("p.deb", "abc")
        self.assert_ran(self.sbom("a description", package))
        raw = (self.dir / "out" / "p.deb.cdx.json").read_text(encoding="utf-8")
        musl = "pkg:deb/debian/musl-dev@1.2.3-1?arch=amd64"
        gcc = "pkg:deb/debian/lib%2Bgcc@1%3A12.2.0%2Bb1%25?arch=i386"
        lucent = "pkg:deb/debian/x@1?arch=all"

        def component(name, ref, version, licenses, properties):
            return {"type": "library", "bom-ref": ref, "supplier": {"name": "Debian"},
                    "name": name, "version": version, "licenses": licenses, "purl": ref,
                    "properties": [{"name": f"W1_101166:{key}", "value": value}
                                   for key, value in properties]}
        self.assertEqual(json.loads(raw), {
            "$schema": "http://cyclonedx.org/schema/bom-1.5.schema.json",
            "bomFormat": "CycloneDX",
            "specVersion": "1.5",
            # The serial number that CMake's string(UUID) made of the same
            # hash, sha256:ba7816bf… of "abc".
            "serialNumber": "urn:uuid:743510fb-9956-5bc9-b77b-99411590ab58",
            "version": 1,
            "metadata": {
                "timestamp": "2026-12-14T23:21:11Z",
                "component": {
                    "type": "application", "bom-ref": "W1_101166",
                    "supplier": {"name": "W1_101166 developers"},
                    "name": "W1_101166", "version": "1.0.0", "description": "a description",
                    "licenses": [{"license": {"id": "MIT"}}],
                    "hashes": [{"alg": "SHA-256", "content":
                                "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}],
                    "properties": [{"name": "W1_101166:package", "value": "p.deb"}],
                },
            },
            "components": [
                component("musl", musl, "1.2.3-1", [{"license": {"id": "MIT"}}],
                          [("debian-package", "musl-dev"), ("debian-source", "musl 1.2.3-1")]),
                component("libgcc", gcc, "1:12.2.0+b1%",
                          [{"expression": "GPL-3.0-or-later WITH GCC-exception-3.1"}],
                          [("debian-package", "lib+gcc"), ("debian-source", "gcc-12 12")]),
                component("lucent", lucent, "1", [{"expression": "LicenseRef-Lucent"}],
                          [("debian-package", "x"), ("debian-source", "x 1")]),
            ],
            "dependencies": [
                {"ref": "W1_101166", "dependsOn": [musl, gcc, lucent]},
                {"ref": musl, "dependsOn": []},
                {"ref": gcc, "dependsOn": []},
                {"ref": lucent, "dependsOn": []},
            ],
        })
        # Laid out as jq lays it out, one value a line, so that two SBOMs
        # compare line by line with the tools a reader has.
        jq = shutil.which("jq")
        if jq:
            laid_out = subprocess.run([jq, "."], input=raw, capture_output=True, text=True, check=True)
            self.assertEqual(laid_out.stdout, raw)

    def test_sbom_strings(self):
        package = self.write("p.zip", "abc")
        for name, text, written in STRINGS:
            with self.subTest(name):
                self.assert_ran(self.sbom(text, package, vendor=text))
                data = (self.dir / "out" / "p.zip.cdx.json").read_bytes()
                bom = json.loads(data)
                self.assertEqual(bom["metadata"]["component"]["description"], text)
                self.assertEqual(bom["metadata"]["component"]["supplier"]["name"], text)
                self.assertIn(f'"description": "{written}",\n'.encode("utf-8"), data)
                self.assertIn(f'"name": "{written}"\n'.encode("utf-8"), data)
                self.assertNotRegex(data, rb"[\x00-\x09\x0b-\x1f]")

    def test_an_sbom_for_each_package(self):
        first, second = self.write("a.deb", "abc"), self.write("b.rpm", "abd")
        self.assert_ran(self.sbom("d", first, second))
        serials = {json.loads((self.dir / "out" / f"{name}.cdx.json").read_text())["serialNumber"]
                   for name in ("a.deb", "b.rpm")}
        self.assertEqual(len(serials), 2)

# The manifests --------------------------------------------------------------

ZIP = "w1-101166-1.0.0-win64.zip"
MSI = "w1-101166-1.0.0-win64.msi"
PROGRAM = "w1-101166-1.0.0-win64/bin/W1_101166.exe"
# An .msi's Property table as msiinfo exports it.
PROPERTY_TABLE = ("Property\tValue\r\ns72\tl0\r\nProperty\tProperty\r\n"
                  "ProductCode\t{5C1B9A4E-0F3D-4B7A-9E21-6D8C3F0A1B2C}\r\n"
                  "UpgradeCode\t{0E7D2C91-8A4B-4F6E-B3D5-2C1A9F8E7D60}\r\nProductName\tW1_101166\r\n")
# msiinfo for a stand-in .msi whose bytes are that table: what it exports,
# and what else it is asked, or of another file, it cannot.
MSIINFO = """#!/bin/sh
[ "$1" = export ] && [ "$3" = Property ] && head -n 1 "$2" | grep -q '^Property' || exit 1
exec cat "$2"
"""
GITHUB = "https://github.com/owner/w1/releases/download"
NO_CHECKVER = ("the Scoop manifest has no checkver or autoupdate, since W1_101166_DOWNLOAD_URL is not of "
               "GitHub's releases and W1_101166_VERSIONS_URL names no page that lists the versions")
FROM_GITHUB = "Scoop finds new versions in the releases of https://github.com/owner/w1"

# Name, the download address, the homepage, the page that lists the
# versions, and Scoop's checkver, with what the release says of it.
CHECKVER = [
    ("GitHub's releases tagged v and the version, of the homepage's repository",
     f"{GITHUB}/v{{version}}/{{file}}", "https://github.com/owner/w1/", "", "github", FROM_GITHUB),
    ("GitHub's releases tagged with the version, and another homepage",
     f"{GITHUB}/{{version}}/{{file}}", "https://example.org/", "",
     {"github": "https://github.com/owner/w1"}, FROM_GITHUB),
    ("a page that lists the versions, taken before GitHub's releases",
     f"{GITHUB}/v{{version}}/{{file}}", "https://github.com/owner/w1", "https://example.org/all",
     {"url": "https://example.org/all", "regex": r"w1-101166-([\d.]+)-win64\.zip"},
     "Scoop finds new versions on https://example.org/all"),
    ("GitHub's releases tagged otherwise", f"{GITHUB}/release-{{version}}/{{file}}",
     "https://github.com/owner/w1", "", None, NO_CHECKVER),
    ("another address, and no page that lists the versions", "https://example.org/{version}/{file}",
     "https://example.org/", "", None, NO_CHECKVER),
]

PAGE_FAULT = "is '{}', which is not an http:// or https:// address without blanks"
# Name, the arguments besides a good address (and, where the case has it,
# the .zip, its SBOM and the .msi), the .msi's bytes, whether msiinfo is on
# the PATH, and the one line that stops the step.
MANIFEST_FAULTS = [
    ("no project's page", [], None, True,
     "W1_101166_DOWNLOAD_URL asks for winget and Scoop manifests, which name the project's page, "
     "and W1_101166_HOMEPAGE names none"),
    ("a project's page that is no address", ["--homepage=example.org"], None, True,
     "W1_101166_HOMEPAGE " + PAGE_FAULT.format("example.org")),
    ("a publisher's page with a blank", ["--homepage=https://example.org/", "--publisher-url=https://a b/"],
     None, True, "W1_101166_PUBLISHER_URL " + PAGE_FAULT.format("https://a b/")),
    ("a page of the versions by ftp", ["--homepage=https://example.org/", "--versions-url=ftp://example.org/"],
     None, True, "W1_101166_VERSIONS_URL " + PAGE_FAULT.format("ftp://example.org/")),
    ("no msiinfo", ["--homepage=https://example.org/"], None, False,
     "msiinfo, which reads the codes of the .msi that the winget manifest names, was not found: "
     "apt-get install msitools"),
    ("an .msi that msiinfo cannot read", ["--homepage=https://example.org/"], "not an .msi", True,
     "msiinfo cannot read the Property table of {msi}"),
]


class Manifests(Case):
    def setUp(self):
        super().setUp()
        with zipfile.ZipFile(self.dir / ZIP, "w") as archive:
            archive.writestr(zipfile.ZipInfo(PROGRAM, (2026, 12, 14, 0, 0, 0)), b"MZ")
        digest = hashlib.sha256((self.dir / ZIP).read_bytes()).hexdigest()
        self.write(f"{ZIP}.cdx.json", json.dumps({"metadata": {"component": {
            "name": "W1_101166", "version": "1.0.0", "description": "a profile",
            "licenses": [{"license": {"id": "MIT"}}], "supplier": {"name": "W1_101166 developers"},
            "hashes": [{"alg": "SHA-256", "content": digest}]}}}))
        self.write(MSI, PROPERTY_TABLE)
        stubs = self.dir / "stubs"
        self.write("stubs/msiinfo", MSIINFO).chmod(0o755)
        self.env = dict(os.environ, PATH=f"{stubs}{os.pathsep}{os.environ['PATH']}")

    def manifests(self, *args, made=True, env=None):
        shutil.rmtree(self.dir / "out", ignore_errors=True)
        made = [f"--zip={self.dir / ZIP}", f"--sbom={self.dir / ZIP}.cdx.json", f"--msi={self.dir / MSI}",
                f"--output-dir={self.dir / 'out'}"] if made else []
        return subprocess.run([sys.executable, TEXTS / "manifests.py", *args, *made], capture_output=True, text=True,
                              check=False, env=env or self.env)

    def test_scoop_finds_new_versions_where_it_can(self):
        for name, url, homepage, versions, checkver, said in CHECKVER:
            with self.subTest(name):
                result = self.manifests(f"--url={url}", f"--homepage={homepage}", f"--versions-url={versions}")
                self.assert_ran(result)
                self.assertEqual(result.stdout, f"winget manifests for {MSI} and {ZIP}, and a Scoop manifest "
                                 f"for {ZIP}, downloaded from {url}; {said}\n")
                locale = self.dir / "out" / "manifests" / "w" / "W1_101166" / "W1_101166" / "1.0.0" / \
                    "W1_101166.W1_101166.locale.en-US.yaml"
                self.assertIn(f"\nPublisherSupportUrl: {homepage}\n", locale.read_text(encoding="utf-8"))
                scoop = json.loads((self.dir / "out" / "bucket" / "w1-101166.json").read_text(encoding="utf-8"))
                self.assertEqual(scoop.get("checkver"), checkver)
                autoupdate = checkver and {
                    "url": url.replace("{version}", "$version").replace("{file}", "w1-101166-$version-win64.zip"),
                    "hash": {"url": "$url.sha256"}, "extract_dir": "w1-101166-$version-win64"}
                self.assertEqual(scoop.get("autoupdate"), autoupdate)
                rules = subprocess.run(
                    [sys.executable, MANIFEST_RULES, self.dir / "out",
                     self.dir / ZIP, url.format(version="1.0.0", file=ZIP),
                     self.dir / MSI, url.format(version="1.0.0", file=MSI)],
                    capture_output=True, text=True, check=False, env=self.env)
                self.assertEqual((rules.returncode, rules.stderr), (0, ""))

    def test_what_stops_the_manifests(self):
        for name, args, msi, msiinfo, message in MANIFEST_FAULTS:
            with self.subTest(name):
                self.write(MSI, msi or PROPERTY_TABLE)
                env = self.env if msiinfo else dict(os.environ, PATH=str(self.dir / "no-such-folder"))
                result = self.manifests("--url=https://example.org/{version}/{file}", *args,
                                        made=msi is not None, env=env)
                self.assert_fault(result, message.format(msi=self.dir / MSI))
                self.assertFalse((self.dir / "out").exists())


if __name__ == "__main__":
    unittest.main()
