#!/usr/bin/python3
"""The text that the packages carry beside the program, made from what the
project and Debian already say:

  news      the Debian changelog and RPM's %changelog, from NEWS.md
  notices   after each link: the notices of the code linked in, from the
            copyright files of the Debian packages that supplied it, and
            what the SBOMs name of each component (components.json)
  sbom      after cpack: a CycloneDX 1.5 SBOM beside each package
  manifests for tools/release: a winget manifest set and a Scoop manifest
            for the .zip, from its SBOM, its SHA-256 and the address
            it is downloaded from

CMake runs it (cmake/packaging/packaging.cmake and third-party.cmake, and
sbom.cmake for cpack), only in a tree that makes packages; tools/release
runs the manifests step. The standard
library and python3-debian only. A fault is one line on standard error,
and exit status 1.
"""

import argparse
import datetime
import hashlib
import json
import os
import re
import subprocess
import sys
import textwrap
import unicodedata
import uuid
import zipfile


class Fault(Exception):
    """What stops the work: its message is the one line the user sees."""


# Text of files not ours is passed through byte for byte, whatever its
# encoding.
def read_text(path):
    with open(path, encoding="utf-8", errors="surrogateescape", newline="") as file:
        return file.read()


def write_text(path, text):
    with open(path, "w", encoding="utf-8", errors="surrogateescape", newline="") as file:
        file.write(text)


# NEWS.md ---------------------------------------------------------------
#
# Its entries, newest first, the newest one being project()'s version:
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


class Release:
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
    """NEWS.md's releases, newest first, each checked."""
    name = os.path.basename(path)
    releases = []
    in_item = False

    def says_nothing(release):
        return Fault(f"{name}:{release.line}: {release.version} says nothing of what changed")

    lines = read_text(path).split("\n")
    for number, line in enumerate(lines, 1):
        where = f"{name}:{number}"
        if releases or line.startswith("## "):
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
            release = Release(heading.group(1), date, number)
            if releases:
                newer = releases[-1]
                if not version_greater(newer.version, release.version):
                    raise Fault(f"{where}: {release.version} comes after {newer.version}, "
                                "but the newest release comes first")
                if newer.date < release.date:
                    raise Fault(f"{where}: {release.version} is dated after {newer.version}, which is newer")
                if not newer.items:
                    raise says_nothing(newer)
            releases.append(release)
            in_item = False
        elif not releases:
            continue
        elif item := ITEM.fullmatch(line):
            releases[-1].items.append(item.group(1))
            in_item = True
        elif in_item and (more := GOES_ON.fullmatch(line)):
            releases[-1].items[-1] += " " + more.group(1)
        elif line == "":
            in_item = False
        else:
            raise Fault(f"{where}: {BULLETS}, not '{line}'")

    if not releases:
        raise Fault(f"{name} has no release in it; the changelogs are made from it")
    if not releases[-1].items:
        raise says_nothing(releases[-1])
    if releases[0].version != version:
        raise Fault(f"{name}:{releases[0].line}: the newest release is {releases[0].version}, "
                    f"but project() says {version}: write what {version} changes for users "
                    f"at the top of {name}")
    return releases


def wrap(text, first, following):
    """TEXT's words, single-spaced, on lines of at most 78 characters, the
    first after FIRST, the rest after FOLLOWING. A word longer than a line
    stays whole."""
    return textwrap.wrap(re.sub(" +", " ", text), 78, initial_indent=first, subsequent_indent=following,
                         break_long_words=False, break_on_hyphens=False)


# Markdown's backticks are left out; RPM would expand a per cent sign as a
# macro, so it is doubled there.
def debian_changelog(releases, package, contact):
    # Loaded here, not at the top, for the reason given in terms().
    from debian import changelog  # pylint: disable=import-outside-toplevel
    log = changelog.Changelog()
    # A new block goes before the others, so the oldest release is added first.
    for release in reversed(releases):
        lines = [line for item in release.items for line in wrap(item.replace("`", ""), "  * ", "    ")]
        log.new_block(package=package, version=release.version, distributions="unstable",
                      urgency="medium", changes=["", *lines, ""], author=contact,
                      date=release.date.strftime("%a, %d %b %Y 00:00:00 +0000"))
    return str(log)


def rpm_changelog(releases, contact, rpm_release):
    entries = []
    for release in releases:
        items = "".join(line + "\n" for item in release.items
                        for line in wrap(item.replace("`", "").replace("%", "%%"), "- ", "  "))
        date = release.date.strftime("%a %b %d %Y")
        entries.append(f"* {date} {contact} - {release.version}-{rpm_release}\n{items}")
    return "\n".join(entries)


def news(args):
    releases = read_news(args.news, args.version)
    if args.debian:
        write_text(args.debian, debian_changelog(releases, args.package, args.contact))
    if args.rpm:
        write_text(args.rpm, rpm_changelog(releases, args.contact, args.rpm_release))


# The notices -----------------------------------------------------------
#
# What is known of each component: the Debian packages that supply it, its
# licence as an SPDX expression, and where its notices are in the
# package's copyright file. Notices are that whole file when it is in
# Debian's machine-readable format, so the terms of all that is in the
# component travel with it; a free-form one has excerpts, pairs of the
# first and last lines of each passage that holds the component's terms.
#
# The licences are those of the parts a C program links. musl is MIT as a
# whole (its start files are public domain). Of MinGW-w64's runtime, the
# start-up code is public domain, the rest ZPL-2.1, but for its own printf's
# floating-point conversions (gdtoa, mingw_pformat.c), which Debian's
# copyright file calls Lucent and SPDX has no identifier for. libgcc, with
# GCC's crtbegin and crtend, is GPL-3.0-or-later with the runtime library
# exception, which asks nothing of the program it is linked into.
#
# A part of a component under terms of its own counts only where the map
# names a member built from its files: "members" matches ARCHIVE(MEMBER) as
# the map has it, "files" each path of a Files paragraph of the copyright
# file. A part not linked leaves its licence out of the expression and its
# paragraphs out of the notices. The archive members lose their source
# folder, so gdtoa's are named one by one (mingw-w64 10's gdtoa/*.c, and
# mingw_pformat.c with its wide twin, which includes it).
KNOWN = {
    "musl": {
        "packages": r"^musl-dev$",
        "license": "MIT",
    },
    "mingw-w64": {
        "packages": r"^mingw-w64-(x86-64|i686)-dev$",
        "license": "ZPL-2.1",
        "parts": [{
            "name": "gdtoa",
            "members": r"^libmingwex\.a\(lib(32|64)_libmingwex_a-(dmisc|dtoa|g__fmt|g_[dfx]fmt|gdtoa"
                       r"|gethex|gmisc|hd_init|hexnan|misc|qnan|smisc|strtodg|strtodnrp|strtopx|sum"
                       r"|ulp|mingw_pformatw?)\.o\)$",
            "files": r"^mingw-w64-crt/(gdtoa/|stdio/mingw_pformat\.c$)",
            "license": "LicenseRef-Lucent",
        }],
    },
    "libgcc": {
        "packages": r"^libgcc-[0-9]+-dev(-[a-z0-9]+-cross)?$|^gcc-mingw-w64-(x86-64|i686)-(win32|posix)$",
        "license": "GPL-3.0-or-later WITH GCC-exception-3.1",
        "debian_license": "GPL-3+ with GCC-exception-3.1 exception",
        "excerpts": [
            ("GCC is Copyright (C)", " - libvtv"),
            ("GCC RUNTIME LIBRARY EXCEPTION", "requirements of the license of GCC."),
        ],
    },
}

MEMBERS_HEADING = "Archive member included to satisfy reference by file (symbol)\n\n"


def is_under(path, folder):
    parts = [part for part in folder.split("/") if part]
    return [part for part in path.split("/") if part][:len(parts)] == parts


def linked_files(map_path, binary_dir):
    """The files linked, in the order the linker loaded them, each with the
    members taken from it where it is an archive: those the
    linker loaded whole, and the archives it took members from, as GNU
    ld's map names them. The map, not the link line, says what is linked:
    an archive counts only when the linker took a member of it, so an
    import library the program makes no call into, or a libstdc++ it uses
    nothing of, is not named."""
    text = read_text(map_path)
    loaded = re.findall(r"\nLOAD ([^\n]+)", text)
    if not loaded:
        raise Fault(f"{map_path} names no file loaded: it is not a map by GNU ld, "
                    "the one linker whose map this reads")
    taken = {}
    start = text.find(MEMBERS_HEADING)
    if start >= 0:
        section = text[start + len(MEMBERS_HEADING):]
        section = section[:section.find("\n\n")] if "\n\n" in section else section
        # A member named twice (for two symbols) is linked once.
        members = dict.fromkeys(re.findall(r"(?:^|\n)([^ \n][^(\n]*\([^)\n]*\))", section))
        for member in members:
            archive, name = member[:-1].split("(", 1)
            taken.setdefault(os.path.normpath(archive), []).append(name)
    linked = {}
    for path in loaded:
        # The linker's own entries ("linker stubs", "dll stuff"), and our
        # objects, which the build names relative to its folder.
        if not path.startswith("/"):
            continue
        path = os.path.normpath(path)
        if is_under(path, binary_dir) or path in linked:
            continue
        if path.endswith(".a") and path not in taken:
            continue
        linked[path] = taken.get(path, []) if path.endswith(".a") else []
    return linked


def dpkg_query(dpkg, *args):
    return subprocess.run([dpkg, *args], capture_output=True, text=True, check=False)


def components_of(linked, dpkg, program, doc_dir):
    """The package of each file, and the component of each package."""
    files = {}
    for path in linked:
        search = dpkg_query(dpkg, "--search", path)
        owner = re.search(r"(?:^|\n)([^ ,:\n]+(?::[a-z0-9]+)?): [^\n]+", search.stdout)
        if search.returncode != 0 or not owner:
            raise Fault(f"{path} is linked into {program}, but no Debian package owns it, "
                        "so there is no copyright file to take its notices from")
        files.setdefault(owner.group(1), []).append(path)

    components = []
    for package, paths in files.items():
        shown = dpkg_query(dpkg, "--show", "--showformat=${Package}\n${Architecture}\n${Version}\n"
                           "${source:Package}\n${source:Version}", package)
        if shown.returncode != 0:
            raise Fault(f"dpkg-query --show {package} failed: {shown.stderr.strip()}")
        name, arch, version, source, source_version = shown.stdout.split("\n")[:5]
        kind = None
        for candidate, known in KNOWN.items():
            if re.search(known["packages"], name):
                kind = candidate
        if kind is None:
            raise Fault(f"{package} supplies {', '.join(paths)}, which is linked into {program}, "
                        f"but nothing is known of its terms: describe it in {__file__}")
        # One component may come from several packages; each is named apart.
        ident = kind
        if any(component["id"] == ident for component in components):
            ident = f"{kind}-{name}"
        names = []
        for path in paths:
            names.append(os.path.basename(path))
            if linked[path]:
                names[-1] += f" ({len(linked[path])} members)"
        members = [f"{os.path.basename(path)}({member})" for path in paths for member in linked[path]]
        license_expression = KNOWN[kind]["license"]
        left_out = []
        for part in KNOWN[kind].get("parts", []):
            if any(re.search(part["members"], member) for member in members):
                license_expression += " AND " + part["license"]
            else:
                left_out.append(part)
        components.append({
            "id": ident, "component": kind, "package": name, "arch": arch,
            "version": version, "source": source, "source_version": source_version,
            "linked": ", ".join(names), "license": license_expression,
            "copyright": os.path.join(doc_dir, name, "copyright"), "left_out": left_out,
        })
    return components


def field_lines(text):
    """TEXT as the lines of a DEP-5 field's value: each line after a blank,
    and an empty one as a dot."""
    lines = text.rstrip("\n").split("\n")
    return "\n".join(" " + ("." if line.strip(" \t") == "" else line) for line in lines)


def excerpts(text, passages, where, component):
    found = []
    for first, last in passages:
        start = ("\n" + text).find("\n" + first)
        end = text.find(last + "\n", start) if start >= 0 else -1
        if start < 0 or end < 0:
            raise Fault(f"{where} has no passage from \"{first}\" to \"{last}\", "
                        f"where the terms of {component} were")
        found.append(text[start:end + len(last) + 1])
    return "\n".join(found)


def without_parts(text, parts):
    """A machine-readable copyright file less the Files paragraphs whose
    every path is one of the parts'."""
    kept = []
    for paragraph in re.findall(r"[^\n]+(?:\n[^\n]+)*\n*", text):
        files = re.match(r"Files:([^\n]*(?:\n[ \t][^\n]*)*)", paragraph)
        if files and any(all(re.search(part["files"], path) for path in files.group(1).split())
                         for part in parts):
            continue
        kept.append(paragraph)
    return "".join(kept).rstrip("\n") + "\n"


def terms(component):
    """A component's notices, what they are, its copyright holders and its
    licence, for its DEP-5 paragraph."""
    kind = component["component"]
    known = KNOWN[kind]
    where = component["copyright"]
    if not os.path.exists(where):
        raise Fault(f"{component['package']} has no copyright file {where} "
                    f"to take the notices of {kind} from")
    text = read_text(where)
    if "excerpts" in known:
        notices = excerpts(text, known["excerpts"], where, kind)
        holders = re.search(r"Copyright \(C\) ([^\n]+(?:\n[^\n]+)*)", notices)
        if not holders:
            raise Fault(f"the passages of {where} that give the terms of {kind} "
                        "name no holder after 'Copyright (C)'")
        return {
            "notices": notices,
            "notices_are": f"the passages of {where} that give the terms of {kind}",
            "holders": " " + holders.group(1).replace("\n", "\n "),
            "license": known["debian_license"] + "\n" + field_lines(notices),
        }
    # python3-debian takes a tenth of a second or more to load, which the
    # other steps do without: a step loads only what it uses.
    from debian import copyright as dep5  # pylint: disable=import-outside-toplevel
    try:
        parsed = dep5.Copyright(text.splitlines(keepends=True), strict=False)
    except dep5.NotMachineReadableError:
        raise Fault(f"{where} is not in Debian's machine-readable format, so the notices "
                    f"of {kind} need excerpts in {__file__}") from None
    main = next((paragraph for paragraph in parsed.all_files_paragraphs()
                 if paragraph.files == ("*",)), None)
    if main is None:
        raise Fault(f"{where} has no paragraph for Files: *")
    if "Copyright" not in main:
        raise Fault(f"{where}'s paragraph for Files: * has no Copyright field")
    license_field = main["License"]
    name = license_field.split("\n", 1)[0]
    if "\n" not in license_field:
        standalone = next((paragraph for paragraph in parsed.all_license_paragraphs()
                           if paragraph["License"].split("\n", 1)[0] == name), None)
        if standalone is None:
            raise Fault(f"{where} has no text for License: {name}")
        license_field = name + standalone["License"][len(name):]
    left_out = [part["name"] for part in component["left_out"]]
    return {
        "notices": without_parts(text, component["left_out"]) if left_out else text,
        "notices_are": (f"{where}, but for the paragraphs of {', '.join(left_out)}, which is not linked"
                        if left_out else f"{where}, in full"),
        "holders": " " + main["Copyright"],
        "license": license_field,
    }


RULE = "-" * 72


def third_party_notices(components, facts):
    text = (f"Third-party notices of {facts.project} {facts.version} ({facts.system})\n"
            "\n"
            f"{facts.program} is linked statically. Besides the code of the {facts.project}\n"
            f"developers, under the licence in LICENSE, it holds code of the {len(components)}\n"
            "components below, each under its own terms, linked in from the Debian\n"
            "package named. The notices of each follow, taken from that package's\n"
            "copyright file.\n")
    for component in components:
        text += (f"\n{RULE}\n"
                 f"Component: {component['component']} {component['version']}\n"
                 f"Licence:   {component['license']}\n"
                 f"Package:   {component['package']} {component['version']} ({component['arch']}), "
                 f"of Debian's source package {component['source']} {component['source_version']}\n"
                 f"Linked:    {component['linked']}\n"
                 f"Notices:   {component['terms']['notices_are']}\n"
                 f"{RULE}\n\n"
                 f"{component['terms']['notices']}")
    return text


def debian_copyright(components, facts):
    """The .deb's copyright file: ours, then a paragraph for each component
    under a name of its own (musl/*), then our licence's text. Each
    component's text is its own, even where the name is the same as ours."""
    # Our licence file's title and copyright line are in the fields already.
    license_text = re.sub(r"^[^\n]*\n\n[^\n]*\n\n", "", read_text(facts.license), count=1)
    program_path = f"usr/bin/{facts.program}"
    names = ", ".join(component["component"] for component in components)
    text = ("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
            f"Upstream-Name: {facts.project}\n"
            f"Upstream-Contact: {facts.contact}\n"
            f"Comment: {program_path} is linked statically: besides our code it holds\n"
            f" code of these components, each with a paragraph of its own below: {names}.\n"
            "\n"
            "Files: *\n"
            f"Copyright: {facts.copyright}\n"
            f"License: {facts.license_id}\n")
    for component in components:
        found = component["terms"]
        text += (f"\nFiles: {component['id']}/*\n"
                 f"Copyright:{found['holders']}\n"
                 f"License: {found['license']}\n"
                 f"Comment: {component['component']} {component['version']} "
                 f"(Debian's package {component['package']}, {component['arch']}):\n"
                 f" {program_path} links {component['linked']}. Its notices are\n"
                 f" {found['notices_are']}:\n"
                 " .\n"
                 f"{field_lines(found['notices'])}\n")
    return text + f"\nLicense: {facts.license_id}\n{field_lines(license_text)}\n"


# What the SBOM names of each component.
SBOM_FIELDS = ("id", "component", "package", "arch", "version", "source", "source_version",
               "linked", "license")


def notices(args):
    linked = linked_files(args.map, args.binary_dir)
    components = components_of(linked, args.dpkg_query, args.program, args.doc_dir)
    for component in components:
        component["terms"] = terms(component)
    write_text(os.path.join(args.output_dir, "THIRD-PARTY-NOTICES"), third_party_notices(components, args))
    if args.dep5:
        write_text(os.path.join(args.output_dir, "copyright"), debian_copyright(components, args))
    named = [{field: component[field] for field in SBOM_FIELDS} for component in components]
    write_text(os.path.join(args.output_dir, "components.json"),
               json.dumps(named, indent=2, ensure_ascii=False) + "\n")


# The SBOM --------------------------------------------------------------
#
# A CycloneDX 1.5 SBOM beside each package P, P.cdx.json. It names the
# program with its version and licence, the package's SHA-256, and each
# component linked into the program, with the version of the Debian
# package that supplied it and its licence, as the notices found them
# after the link. Nothing in it depends on when or where it was made: its
# time is the build's date, and its serial number a UUID made from the
# package's hash.

# RFC 4122's namespace for URLs.
SERIAL_NAMESPACE = uuid.UUID("6ba7b811-9dad-11d1-80b4-00c04fd430c8")


def licenses(expression):
    """A licence by its SPDX identifier where it is one, for the schema to
    check against SPDX's list; otherwise as an expression."""
    if re.fullmatch(r"[A-Za-z0-9.+-]+", expression) and not expression.startswith("LicenseRef-"):
        return [{"license": {"id": expression}}]
    return [{"expression": expression}]


def purl_encode(text):
    """A name or version as a package URL has it."""
    return text.replace("%", "%25").replace("+", "%2B").replace(":", "%3A")


def property_of(name, value):
    return {"name": name, "value": value}


def sbom_of(package_name, digest, timestamp, components, facts):
    refs = []
    listed = []
    for component in components:
        ref = (f"pkg:deb/debian/{purl_encode(component['package'])}"
               f"@{purl_encode(component['version'])}?arch={component['arch']}")
        refs.append(ref)
        listed.append({
            "type": "library",
            "bom-ref": ref,
            "supplier": {"name": "Debian"},
            "name": component["component"],
            "version": component["version"],
            "licenses": licenses(component["license"]),
            "purl": ref,
            "properties": [
                property_of(f"{facts.program}:debian-package", component["package"]),
                property_of(f"{facts.program}:debian-source",
                            f"{component['source']} {component['source_version']}"),
                property_of(f"{facts.program}:linked", component["linked"]),
            ],
        })
    return {
        "$schema": "http://cyclonedx.org/schema/bom-1.5.schema.json",
        "bomFormat": "CycloneDX",
        "specVersion": "1.5",
        "serialNumber": f"urn:uuid:{uuid.uuid5(SERIAL_NAMESPACE, 'sha256:' + digest)}",
        "version": 1,
        "metadata": {
            "timestamp": timestamp,
            "component": {
                "type": "application",
                "bom-ref": facts.program,
                "supplier": {"name": facts.vendor},
                "name": facts.program,
                "version": facts.version,
                "description": facts.description,
                "licenses": licenses(facts.license_id),
                "hashes": [{"alg": "SHA-256", "content": digest}],
                "properties": [property_of(f"{facts.program}:package", package_name)],
            },
        },
        "components": listed,
        "dependencies": [{"ref": facts.program, "dependsOn": refs}]
        + [{"ref": ref, "dependsOn": []} for ref in refs],
    }


def sbom(args):
    with open(args.components, encoding="utf-8") as file:
        components = json.load(file)
    # The build's date, not the packing's.
    epoch = int(args.epoch) if args.epoch else int(datetime.datetime.now().timestamp())
    timestamp = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    for package in args.packages:
        with open(package, "rb") as file:
            digest = hashlib.sha256(file.read()).hexdigest()
        name = os.path.basename(package)
        write_text(os.path.join(args.output_dir, name + ".cdx.json"),
                   json.dumps(sbom_of(name, digest, timestamp, components, args), indent=2, ensure_ascii=False) + "\n")


# Manifests -------------------------------------------------------------
#
# For a publisher to submit: winget's multi-file manifest set (version,
# defaultLocale, installer; schema 1.6.0) and a Scoop app manifest, for
# the .zip that holds the portable program. Their facts are the release's
# own: the SBOM beside the .zip names the program, its version, summary,
# licence and supplier, and the .zip itself its SHA-256 and the .exe's
# path in it. The download address is a pattern, {version} and {file}
# standing for the version and the file's name.

WINGET_SCHEMA = "1.6.0"
WINGET_LOCALE = "en-US"
PLACEHOLDER = re.compile(r"\{([^{}]*)\}")
PLACEHOLDERS = ("version", "file")


def check_url(pattern):
    """The pattern, as the manifests need it: http(s), no blanks, no
    placeholder but ours, and the file's name in it."""
    if not re.fullmatch(r"[Hh][Tt][Tt][Pp][Ss]?://[^\s/{}]+/\S*", pattern):
        raise Fault(f"W1_101166_DOWNLOAD_URL is '{pattern}', which is not an http:// or https:// address "
                    "without blanks, with {file} for the file's name")
    unknown = [name for name in PLACEHOLDER.findall(pattern) if name not in PLACEHOLDERS]
    if unknown or "{file}" not in pattern or re.search(r"[{}]", PLACEHOLDER.sub("", pattern)):
        raise Fault(f"W1_101166_DOWNLOAD_URL is '{pattern}': its placeholders are {{version}} and "
                    "{file}, and {file} must be in it")
    return pattern


def expand(pattern, version, file):
    return PLACEHOLDER.sub(lambda match: {"version": version, "file": file}[match.group(1)], pattern)


def yaml_text(yaml, fields, schema):
    """The fields in their order, with the schema named as winget's own
    manifests name it. PyYAML quotes a string that would read as another
    type."""
    return (f"# yaml-language-server: $schema={schema}\n"
            + yaml.safe_dump(fields, sort_keys=False, allow_unicode=True, width=1000))


def manifests(args):
    pattern = check_url(args.url)
    # Asked before the build too, with no --zip.
    try:
        import yaml  # pylint: disable=import-outside-toplevel
    except ImportError:
        raise Fault(f"{sys.executable} cannot import yaml, with which the winget manifests are written: "
                    "apt-get install python3-yaml") from None
    if not args.zip:
        return
    homepage = args.homepage or re.match(r"[^:]+://[^/]+/", pattern).group(0)
    if not re.fullmatch(r"[Hh][Tt][Tt][Pp][Ss]?://[^\s/]+(/\S*)?", homepage):
        raise Fault(f"W1_101166_HOMEPAGE is '{homepage}', which is not an http:// or https:// address without blanks")
    with open(args.sbom, encoding="utf-8") as file:
        component = json.load(file)["metadata"]["component"]
    with open(args.zip, "rb") as file:
        digest = hashlib.sha256(file.read()).hexdigest()
    if {"alg": "SHA-256", "content": digest} not in component.get("hashes", []):
        raise Fault(f"{args.sbom} does not name the SHA-256 of {args.zip}, {digest}")
    with zipfile.ZipFile(args.zip) as archive:
        programs = [name for name in archive.namelist() if name.lower().endswith(".exe")]
    if len(programs) != 1:
        raise Fault(f"{args.zip} holds {len(programs)} .exe files, and the manifests name one")
    program = programs[0]
    top, _, inside = program.partition("/")
    if not inside:
        top, inside = "", program
    name = component["name"]
    version = component["version"]
    summary = component["description"][:1].upper() + component["description"][1:]
    licence = component["licenses"][0]
    licence = licence["license"]["id"] if "license" in licence else licence["expression"]
    publisher = component["supplier"]["name"]
    zip_name = os.path.basename(args.zip)
    url = expand(pattern, version, zip_name)
    identifier = f"{name}.{name}"
    alias = os.path.splitext(os.path.basename(program))[0]
    prefix = os.path.join(args.output_dir, f"{os.path.basename(args.zip)[:-len('-win64.zip')]}")

    def winget(kind, fields):
        return {"PackageIdentifier": identifier, "PackageVersion": version, **fields,
                "ManifestType": kind, "ManifestVersion": WINGET_SCHEMA}

    schema = "https://aka.ms/winget-manifest.{}." + WINGET_SCHEMA + ".schema.json"
    write_text(prefix + ".winget.yaml", yaml_text(yaml, winget("version", {
        "DefaultLocale": WINGET_LOCALE,
    }), schema.format("version")))
    write_text(prefix + f".winget.locale.{WINGET_LOCALE}.yaml", yaml_text(yaml, winget("defaultLocale", {
        "PackageLocale": WINGET_LOCALE,
        "Publisher": publisher,
        "PackageName": name,
        "PackageUrl": homepage,
        "License": licence,
        "ShortDescription": summary,
    }), schema.format("defaultLocale")))
    write_text(prefix + ".winget.installer.yaml", yaml_text(yaml, winget("installer", {
        "InstallerType": "zip",
        "NestedInstallerType": "portable",
        "NestedInstallerFiles": [{
            "RelativeFilePath": program.replace("/", "\\"),
            "PortableCommandAlias": alias,
        }],
        "Installers": [{
            "Architecture": "x64",
            "InstallerUrl": url,
            "InstallerSha256": digest.upper(),
        }],
    }), schema.format("installer")))

    # Scoop: the .zip's top folder taken off, the program on the PATH as a
    # shim; checkver finds the next version on the homepage by the .zip's
    # name, and autoupdate takes its hash from the .sha256 beside it.
    def versioned(text):
        return text.replace(version, "$version")
    scoop = {
        "version": version,
        "description": summary,
        "homepage": homepage,
        "license": licence,
        "url": url,
        "hash": digest,
    }
    if top:
        scoop["extract_dir"] = top
    scoop["bin"] = inside.replace("/", "\\")
    scoop["checkver"] = {"url": homepage,
                         "regex": zip_name.replace(".", "\\.").replace(version.replace(".", "\\."), "([\\d.]+)")}
    autoupdate = {"url": expand(pattern, "$version", versioned(zip_name)), "hash": {"url": "$url.sha256"}}
    if top:
        autoupdate["extract_dir"] = versioned(top)
    scoop["autoupdate"] = autoupdate
    write_text(prefix + ".scoop.json", json.dumps(scoop, indent=4, ensure_ascii=False) + "\n")


def arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    steps = parser.add_subparsers(dest="step", required=True)

    step = steps.add_parser("news", help="check NEWS.md, and write the changelogs made from it")
    step.add_argument("news")
    step.add_argument("--version", required=True, help="project()'s")
    step.add_argument("--contact", default="")
    step.add_argument("--debian", help="the Debian changelog to write")
    step.add_argument("--package", help="the Debian changelog's package name")
    step.add_argument("--rpm", help="the RPM %%changelog to write")
    step.add_argument("--rpm-release", default="1")
    step.set_defaults(run=news)

    step = steps.add_parser("notices", help="the notices of the code linked in, from a linker map")
    for name in ("map", "output-dir", "binary-dir", "program", "project", "version", "system",
                 "license", "license-id", "copyright", "contact", "dpkg-query"):
        step.add_argument("--" + name, required=True)
    step.add_argument("--dep5", action="store_true", help="write the .deb's copyright file too")
    step.add_argument("--doc-dir", default="/usr/share/doc", help="where each package's copyright file is")
    step.set_defaults(run=notices)

    step = steps.add_parser("sbom", help="a CycloneDX SBOM beside each package")
    for name in ("components", "output-dir", "program", "version", "description", "vendor",
                 "license-id"):
        step.add_argument("--" + name, required=True)
    step.add_argument("--epoch", default="", help="SOURCE_DATE_EPOCH; now where empty")
    step.add_argument("packages", nargs="*")
    step.set_defaults(run=sbom)

    step = steps.add_parser("manifests", help="winget and Scoop manifests for the .zip; with no --zip, "
                            "only check the download address")
    step.add_argument("--url", required=True, help="the download address, with {version} and {file}")
    step.add_argument("--homepage", default="", help="the project's page; by default, the address's host")
    for name in ("zip", "sbom", "output-dir"):
        step.add_argument("--" + name, default="")
    step.set_defaults(run=manifests)
    return parser.parse_args(argv)


def main(argv):
    args = arguments(argv)
    try:
        args.run(args)
    except Fault as fault:
        print(fault, file=sys.stderr)
        return 1
    except OSError as fault:
        print(f"{os.path.basename(__file__)}: {fault}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
