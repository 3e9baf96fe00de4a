"""The Debian changelog and RPM's %changelog, from NEWS.md."""

import datetime
import os
import re
import subprocess
import textwrap

from common import Fault, read_text, write_text

# NEWS.md's entries, newest first, the newest one being project()'s version:
#
#   ## 1.0.0 — 2026-12-14
#
#   - One change, in a sentence or more, continued on lines
#     indented by two blanks.
#   - Another.
#
# Whatever comes before the first entry (the title, a note) is for readers
# alone. A line of any other shape, a version that does not go down, a
# date that is no date or goes up, or an entry that says nothing stops the
# work. What else either changelog can carry is for the tools that own
# their rules: dpkg-parsechangelog must read the Debian changelog back
# entry by entry, and normalize-packages.cmake counts the .rpm's.

HEADING = re.compile(r"## ([0-9]+(?:\.[0-9]+)*) — (([0-9]{4})-([0-9]{2})-([0-9]{2}))")
ITEM = re.compile(r"- +(.+)")
GOES_ON = re.compile(r"  +(.+)")
BULLETS = ("under a release, each change is a bullet point ('- ...') continued "
           "on lines indented by two blanks")


class Entry:
    def __init__(self, version, date, line):
        self.version = version
        self.date = date
        self.line = line
        self.items = []


def version_key(version, length):
    numbers = [int(part) for part in version.split(".")]
    return numbers + [0] * (length - len(numbers))


def version_greater(a, b):
    length = max(a.count("."), b.count(".")) + 1
    return version_key(a, length) > version_key(b, length)


def read_news(path, version):
    """NEWS.md's entries, newest first, each checked."""
    name = os.path.basename(path)
    entries = []
    in_item = False

    def says_nothing(entry):
        return Fault(f"{name}:{entry.line}: {entry.version} says nothing of what changed")

    lines = read_text(path).split("\n")
    for number, line in enumerate(lines, 1):
        where = f"{name}:{number}"
        if (entries or line.startswith("## ")) and line.endswith("\r"):
            raise Fault(f"{where}: the line ends in CR LF, which neither changelog can carry, as a "
                        f"checkout with core.autocrlf writes it where {name} is committed with LF: "
                        "check it out again with core.autocrlf=false")
        if line.startswith("## "):
            heading = HEADING.fullmatch(line)
            if not heading:
                raise Fault(f"{where}: a release heading is '## VERSION — YYYY-MM-DD', not '{line}'")
            try:
                date = datetime.date(*(int(heading.group(part)) for part in (3, 4, 5)))
            except ValueError:
                raise Fault(f"{where}: {heading.group(2)} is no date") from None
            entry = Entry(heading.group(1), date, number)
            if entries:
                newer = entries[-1]
                if not version_greater(newer.version, entry.version):
                    raise Fault(f"{where}: {entry.version} comes after {newer.version}, "
                                "but the newest release comes first")
                if newer.date < entry.date:
                    raise Fault(f"{where}: {entry.version} is dated after {newer.version}, which is newer")
                if not newer.items:
                    raise says_nothing(newer)
            entries.append(entry)
            in_item = False
        elif not entries:
            continue
        elif item := ITEM.fullmatch(line):
            if not item.group(1).strip(" "):
                raise Fault(f"{where}: a bullet point with no text, which would be an empty change in both changelogs")
            entries[-1].items.append(item.group(1))
            in_item = True
        elif in_item and (more := GOES_ON.fullmatch(line)):
            entries[-1].items[-1] += " " + more.group(1)
        elif line == "":
            in_item = False
        else:
            raise Fault(f"{where}: {BULLETS}, not '{line}'")

    if not entries:
        raise Fault(f"{name} has no release in it; the changelogs are made from it")
    if not entries[-1].items:
        raise says_nothing(entries[-1])
    if entries[0].version != version:
        raise Fault(f"{name}:{entries[0].line}: the newest release is {entries[0].version}, "
                    f"but project() says {version}: write what {version} changes for users "
                    f"at the top of {name}")
    return entries


def wrap(text, first, following):
    """TEXT's words, single-spaced, on lines of at most 78 characters, the
    first after FIRST, the rest after FOLLOWING. A word longer than a line
    stays whole."""
    return textwrap.wrap(re.sub(" +", " ", text), 78, initial_indent=first, subsequent_indent=following,
                         break_long_words=False, break_on_hyphens=False)


# Markdown's backticks are left out; RPM would expand a per cent sign as a
# macro, so it is doubled there.
def debian_changelog(entries, package, contact):
    blocks = []
    for entry in entries:
        items = "".join(line + "\n" for item in entry.items
                        for line in wrap(item.replace("`", ""), "  * ", "    "))
        date = entry.date.strftime("%a, %d %b %Y 00:00:00 +0000")
        blocks.append(f"{package} ({entry.version}) unstable; urgency=medium\n\n{items}\n -- {contact}  {date}\n")
    return "\n".join(blocks)


def read_back(path, entries, news, tool):
    """Whether dpkg-parsechangelog reads each entry of the Debian changelog
    at PATH back, with its version and its date (midnight, UTC), and no
    other; else the first entry it misreads stops the work, with what it
    said."""
    name = os.path.basename(news)
    parsed = subprocess.run([tool, "--file", path, "--all", "--format", "rfc822"],
                            capture_output=True, text=True, check=False)
    said = " ".join(parsed.stderr.strip().split("\n")[0].split())
    if parsed.returncode:
        raise Fault(f"dpkg-parsechangelog cannot read the Debian changelog made of {name}: {said}")
    said = f": {said}" if said else ""
    # A stanza an entry, its fields on lines of their own; the lines of the
    # changes are continuations, which start with a blank.
    stanzas = [dict(re.findall(r"^([A-Za-z-]+): ?(.*)$", stanza, re.MULTILINE))
               for stanza in parsed.stdout.split("\n\n") if stanza.strip()]
    for index, entry in enumerate(entries):
        stanza = stanzas[index] if index < len(stanzas) else {}
        midnight = datetime.datetime.combine(entry.date, datetime.time(), datetime.timezone.utc)
        if (stanza.get("Version"), stanza.get("Timestamp")) != (entry.version, str(int(midnight.timestamp()))):
            raise Fault(f"{name}:{entry.line}: dpkg-parsechangelog does not read {entry.version} "
                        f"of {entry.date} back from the Debian changelog{said}")
    if len(stanzas) != len(entries):
        raise Fault(f"dpkg-parsechangelog reads {len(stanzas)} entries from the Debian changelog made of "
                    f"{name}, where {len(entries)} were written{said}")


def rpm_changelog(entries, contact, rpm_release):
    blocks = []
    for entry in entries:
        items = "".join(line + "\n" for item in entry.items
                        for line in wrap(item.replace("`", "").replace("%", "%%"), "- ", "  "))
        date = entry.date.strftime("%a %b %d %Y")
        blocks.append(f"* {date} {contact} - {entry.version}-{rpm_release}\n{items}")
    return "\n".join(blocks)


def run(args):
    entries = read_news(args.news, args.version)
    if args.debian:
        write_text(args.debian, debian_changelog(entries, args.package, args.contact))
        try:
            read_back(args.debian, entries, args.news, args.dpkg_parsechangelog)
        except Fault:
            os.unlink(args.debian)
            raise
    if args.rpm:
        write_text(args.rpm, rpm_changelog(entries, args.contact, args.rpm_release))


def add_step(steps):
    step = steps.add_parser("news", help="check NEWS.md, and write the changelogs made from it")
    step.add_argument("news")
    step.add_argument("--version", required=True, help="project()'s")
    step.add_argument("--contact", default="")
    step.add_argument("--debian", help="the Debian changelog to write")
    step.add_argument("--package", help="the Debian changelog's package name")
    step.add_argument("--dpkg-parsechangelog", default="dpkg-parsechangelog",
                      help="what reads the Debian changelog back")
    step.add_argument("--rpm", help="the RPM %%changelog to write")
    step.add_argument("--rpm-release", default="1")
    step.set_defaults(run=run)
