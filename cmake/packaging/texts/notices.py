"""After each link: the notices of the code linked in, from the copyright
files of the Debian packages that supplied it, and what the SBOMs name of
each component (components.json)."""

import json
import os
import re
import subprocess

from common import Fault, read_text, write_text

# What is known of each component: the Debian packages that supply it, its
# licence as an SPDX expression, and where its notices are in the
# package's copyright file. Notices are that whole file when it is in
# Debian's machine-readable format, so the terms of all that is in the
# component travel with it; a free-form one has excerpts, pairs of the
# first and last lines of each passage that holds the component's terms.
#
# The licences are those of the parts a C program links. musl is MIT as a
# whole (its start files are public domain). Of MinGW-w64's runtime, the
# start-up code is public domain, the rest ZPL-2.1. libgcc, with GCC's
# crtbegin and crtend, is GPL-3.0-or-later with the runtime library
# exception, which asks nothing of the program it is linked into.
#
# MinGW-w64's own printf's floating-point conversions (gdtoa, and
# mingw_pformat.c, which calls them) are under terms of their own, which
# Debian's copyright file calls Lucent and SPDX has no identifier for. The
# .exe takes msvcrt.dll's printf instead (cmake/build-flags.cmake), so
# their paragraphs are left out of the notices, and a map that names a
# member of them stops the work. "members" matches ARCHIVE(MEMBER) as the
# map has it, "files" each path of a Files paragraph of the copyright
# file. The members lose their source folder, so gdtoa's are named one by
# one (mingw-w64 10's gdtoa/*.c, and mingw_pformat.c with its wide twin,
# which includes it).
KNOWN = {
    "musl": {
        "packages": r"^musl-dev$",
        "license": "MIT",
    },
    "mingw-w64": {
        "packages": r"^mingw-w64-(x86-64|i686)-dev$",
        "license": "ZPL-2.1",
        "not_linked": {
            "name": "gdtoa",
            "members": r"^libmingwex\.a\(lib(32|64)_libmingwex_a-(dmisc|dtoa|g__fmt|g_[dfx]fmt|gdtoa"
                       r"|gethex|gmisc|hd_init|hexnan|misc|qnan|smisc|strtodg|strtodnrp|strtopx|sum"
                       r"|ulp|mingw_pformatw?)\.o\)$",
            "files": r"^mingw-w64-crt/(gdtoa/|stdio/mingw_pformat\.c$)",
        },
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
        part = KNOWN[kind].get("not_linked")
        if part:
            members = [f"{os.path.basename(path)}({member})" for path in paths for member in linked[path]]
            taken = [member for member in members if re.search(part["members"], member)]
            if taken:
                raise Fault(f"{program} links {taken[0]}, of {part['name']}, whose terms "
                            f"its notices leave out: see {__file__}")
        components.append({
            "id": ident, "component": kind, "package": name, "arch": arch,
            "version": version, "source": source, "source_version": source_version,
            "linked": ", ".join(names), "license": KNOWN[kind]["license"],
            "copyright": os.path.join(doc_dir, name, "copyright"),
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


def without_part(text, part):
    """A machine-readable copyright file less the Files paragraphs whose
    every path is the part's."""
    kept = []
    for paragraph in re.findall(r"[^\n]+(?:\n[^\n]+)*\n*", text):
        files = re.match(r"Files:([^\n]*(?:\n[ \t][^\n]*)*)", paragraph)
        if files and all(re.search(part["files"], path) for path in files.group(1).split()):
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
    part = known.get("not_linked")
    return {
        "notices": without_part(text, part) if part else text,
        "notices_are": (f"{where}, but for the paragraphs of {part['name']}, which is not linked"
                        if part else f"{where}, in full"),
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


def run(args):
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


def add_step(steps):
    step = steps.add_parser("notices", help="the notices of the code linked in, from a linker map")
    for name in ("map", "output-dir", "binary-dir", "program", "project", "version", "system",
                 "license", "license-id", "copyright", "contact", "dpkg-query"):
        step.add_argument("--" + name, required=True)
    step.add_argument("--dep5", action="store_true", help="write the .deb's copyright file too")
    step.add_argument("--doc-dir", default="/usr/share/doc", help="where each package's copyright file is")
    step.set_defaults(run=run)
