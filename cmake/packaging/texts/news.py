"""The Debian changelog and RPM's %changelog, from NEWS.md."""

import datetime
import os
import re
import textwrap
import unicodedata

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
# alone. A line of any other shape, a version that does not go down, or a
# date that is no date stops the work: a changelog that dpkg or rpm would
# misread is worse than none. So does what either changelog cannot carry:
#
# - bytes that are not UTF-8, the encoding of both; rpmbuild refuses them,
#   and the .deb would carry them as they are.
# - control characters, tabs among them: rpmbuild cuts a text at a NUL,
#   rpmlint refuses the others, and a tab has no width to wrap lines by.
# - a date outside rpm's: rpmbuild takes years 1990 to 2999 and keeps a
#   changelog's time, noon UTC, in 32 bits without a sign, so 2106-02-06
#   is its last day; of a date it cannot take it logs an error, drops
#   that entry and all after it, and still makes the package. dpkg takes
#   any year from 1900 on. Both rpm 4.18 and 4.20 are so.
# - a version project() cannot say (more than four numbers), or with a
#   number that Debian's Perl tools (Dpkg::Version) cannot compare
#   exactly: they take a number of 2^64 or more as a floating-point one.

HEADING = re.compile(r"## ([0-9]+(?:\.[0-9]+)*) — (([0-9]{4})-([0-9]{2})-([0-9]{2}))")
ITEM = re.compile(r"- +(.+)")
GOES_ON = re.compile(r"  +(.+)")
BULLETS = ("under a release, each change is a bullet point ('- ...') continued "
           "on lines indented by two blanks")
FIRST_DAY = datetime.date(1990, 1, 1)
LAST_DAY = datetime.date(2106, 2, 6)
VERSION_NUMBERS = 4
NUMBER_DIGITS = len(str(2**64 - 1))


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


def carriable(line, where):
    """Whether both changelogs can carry LINE, as read_text read it."""
    for character in line:
        if "\udc80" <= character <= "\udcff":
            raise Fault(f"{where}: byte 0x{ord(character) - 0xdc00:02X} is not UTF-8, "
                        "the encoding of both changelogs")
        if unicodedata.category(character) == "Cc":
            raise Fault(f"{where}: U+{ord(character):04X} is a control character, "
                        "which neither changelog can carry")


def readable_version(version, where):
    numbers = version.split(".")
    if len(numbers) > VERSION_NUMBERS:
        raise Fault(f"{where}: {version} has {len(numbers)} numbers, "
                    f"and project() takes at most {VERSION_NUMBERS}")
    for number in numbers:
        if len(number) > NUMBER_DIGITS or int(number) >= 2**64:
            shown = number if len(number) <= 2 * NUMBER_DIGITS else f"of {len(number)} digits"
            raise Fault(f"{where}: the version's number {shown} is too big for Debian's tools, "
                        f"which compare exactly only numbers of at most {NUMBER_DIGITS} digits "
                        "below 2^64")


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
        if entries or line.startswith("## "):
            if line.endswith("\r"):
                raise Fault(f"{where}: the line ends in CR LF, which neither changelog can carry, as a "
                            f"checkout with core.autocrlf writes it where {name} is committed with LF: "
                            "check it out again with core.autocrlf=false")
            carriable(line, where)
        if line.startswith("## "):
            heading = HEADING.fullmatch(line)
            if not heading:
                raise Fault(f"{where}: a release heading is '## VERSION — YYYY-MM-DD', not '{line}'")
            readable_version(heading.group(1), where)
            try:
                date = datetime.date(*(int(heading.group(part)) for part in (3, 4, 5)))
            except ValueError:
                raise Fault(f"{where}: {heading.group(2)} is no date") from None
            if not FIRST_DAY <= date <= LAST_DAY:
                raise Fault(f"{where}: {heading.group(2)} is outside the dates an RPM changelog "
                            f"can hold, {FIRST_DAY} to {LAST_DAY}")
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
    # Loaded here, not at the top, for the reason given in notices.terms().
    from debian import changelog  # pylint: disable=import-outside-toplevel
    log = changelog.Changelog()
    # A new block goes before the others, so the oldest entry is added first.
    for entry in reversed(entries):
        lines = [line for item in entry.items for line in wrap(item.replace("`", ""), "  * ", "    ")]
        log.new_block(package=package, version=entry.version, distributions="unstable",
                      urgency="medium", changes=["", *lines, ""], author=contact,
                      date=entry.date.strftime("%a, %d %b %Y 00:00:00 +0000"))
    return str(log)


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
    if args.rpm:
        write_text(args.rpm, rpm_changelog(entries, args.contact, args.rpm_release))


def add_step(steps):
    step = steps.add_parser("news", help="check NEWS.md, and write the changelogs made from it")
    step.add_argument("news")
    step.add_argument("--version", required=True, help="project()'s")
    step.add_argument("--contact", default="")
    step.add_argument("--debian", help="the Debian changelog to write")
    step.add_argument("--package", help="the Debian changelog's package name")
    step.add_argument("--rpm", help="the RPM %%changelog to write")
    step.add_argument("--rpm-release", default="1")
    step.set_defaults(run=run)
