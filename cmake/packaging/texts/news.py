"""Checks NEWS.md, and writes the Debian changelog and RPM's %changelog
made from it. A fault is one line on standard error, and exit status 1.

NEWS.md's form is described at its top; what comes before its first entry
is for readers alone. What else either changelog can carry is for the tools
that own their rules: dpkg-parsechangelog must read each entry of the Debian
changelog back, and normalize-packages.cmake counts the .rpm's."""

import argparse
import calendar
import datetime
import itertools
import re
import subprocess
import sys
import textwrap
from types import SimpleNamespace

# A line under a release: a heading, a change, a change's continuation on
# lines indented by two blanks, or a blank one. No CR, which neither
# changelog can carry, and a checkout with core.autocrlf writes.
LINE = re.compile(r"## (?P<version>[0-9]+(?:\.[0-9]+)*) — (?P<date>[0-9]{4}-[0-9]{2}-[0-9]{2})"
                  r"|- +(?P<change>\S[^\r]*)|(?P<more>  +\S[^\r]*)|")
# Text is passed through byte for byte, whatever its encoding: what either
# changelog can carry is for dpkg and rpm to say.
TEXT = {"encoding": "utf-8", "errors": "surrogateescape"}
DEBIAN = "{package} ({version}) unstable; urgency=medium\n\n{changes}\n -- {contact}  {date:%a, %d %b %Y} 00:00:00 +0000\n"
RPM = "* {date:%a %b %d %Y} {contact} - {version}-{release}\n{changes}"


def version_key(version):
    """The version's numbers, 1.0 and 1.0.0 alike."""
    return [int(number) for number in re.sub(r"(\.0+)+$", "", version).split(".")]


def read_news(text, version):
    """NEWS.md's entries, newest first, checked."""
    entries = []
    in_change = False
    for number, line in enumerate(text.split("\n"), 1):
        if not entries and not line.startswith("## "):
            continue
        parsed = LINE.fullmatch(line)
        # A change goes on up to a blank line, or the next change.
        if not parsed or parsed["more"] and not in_change:
            form = ("a release heading is '## VERSION — YYYY-MM-DD'" if line.startswith("## ") else
                    "under a release, each change is a bullet point ('- ...') continued on lines indented by two blanks")
            raise SystemExit(f"NEWS.md:{number}: {form}, not {line!r}")
        if parsed["version"]:
            try:
                date = datetime.date.fromisoformat(parsed["date"])
            except ValueError:
                raise SystemExit(f"NEWS.md:{number}: {parsed['date']} is no date") from None
            entries.append(SimpleNamespace(version=parsed["version"], date=date, line=number, items=[]))
        elif parsed["change"]:
            entries[-1].items.append(parsed["change"])
        elif parsed["more"]:
            entries[-1].items[-1] += " " + line.lstrip(" ")
        in_change = bool(parsed["change"] or parsed["more"])
    if not entries:
        raise SystemExit("NEWS.md has no release in it; the changelogs are made from it")
    for newer, entry in zip(entries, entries[1:]):
        if version_key(newer.version) <= version_key(entry.version):
            raise SystemExit(f"NEWS.md:{entry.line}: {entry.version} comes after {newer.version}, "
                             "but the newest release comes first")
        if newer.date < entry.date:
            raise SystemExit(f"NEWS.md:{entry.line}: {entry.version} is dated after {newer.version}, "
                             "which is newer")
    for entry in entries:
        if not entry.items:
            raise SystemExit(f"NEWS.md:{entry.line}: {entry.version} says nothing of what changed")
    if entries[0].version != version:
        newest = entries[0].version
        mend = (f"raise VERSION in project() to {newest}" if version_key(newest) > version_key(version)
                else f"write what {version} changes for users at the top of NEWS.md")
        raise SystemExit(f"NEWS.md:{entries[0].line}: the newest release is {newest}, "
                         f"but project() says {version}: {mend}")
    return entries


def changes(entry, first, following):
    """The entry's changes, without Markdown's backticks, single-spaced on
    lines of at most 78 characters; a word longer than a line stays whole."""
    return "".join(line + "\n" for item in entry.items
                   for line in textwrap.wrap(re.sub(" +", " ", item.replace("`", "")), 78,
                                             initial_indent=first, subsequent_indent=following,
                                             break_long_words=False, break_on_hyphens=False))


def read_back(changelog, entries):
    """Stops the work, naming the first entry misread and with the first
    line the tool said, unless dpkg-parsechangelog reads back each entry's
    date (midnight, UTC)."""
    parsed = subprocess.run(["dpkg-parsechangelog", "--file", "-", "--all", "--format", "rfc822"], input=changelog,
                            capture_output=True, check=False, **TEXT)
    said = " ".join(parsed.stderr.strip().split("\n")[0].split())
    said = f": {said}" if said else ""
    # A stanza an entry; the lines of the changes start with a blank.
    read = re.findall(r"^Timestamp: (.*)$", parsed.stdout if parsed.returncode == 0 else "", re.MULTILINE)
    for entry, stamp in itertools.zip_longest(entries, read[:len(entries)]):
        if stamp != str(calendar.timegm(entry.date.timetuple())):
            raise SystemExit(f"NEWS.md:{entry.line}: dpkg-parsechangelog does not read {entry.version} "
                             f"of {entry.date} back from the Debian changelog{said}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n", maxsplit=1)[0])
    parser.add_argument("news")
    for name in ("version", "contact", "debian", "package", "rpm", "rpm-release"):
        parser.add_argument("--" + name)
    args = parser.parse_args()
    with open(args.news, newline="", **TEXT) as file:
        entries = read_news(file.read(), args.version)
    texts = {}
    if args.debian:
        texts[args.debian] = "\n".join(DEBIAN.format(**vars(entry), package=args.package, contact=args.contact,
                                                     changes=changes(entry, "  * ", "    ")) for entry in entries)
        read_back(texts[args.debian], entries)
    if args.rpm:
        # RPM would expand a per cent sign as a macro.
        texts[args.rpm] = "\n".join(RPM.format(**vars(entry), contact=args.contact, release=args.rpm_release,
                                               changes=changes(entry, "- ", "  ").replace("%", "%%"))
                                    for entry in entries)
    for path, text in texts.items():
        with open(path, "w", newline="", **TEXT) as file:
            file.write(text)


if __name__ == "__main__":
    try:
        main()
    except OSError as error:
        sys.exit(f"news.py: {error}")
