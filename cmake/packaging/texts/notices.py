"""The notices of the components linked into the program, each the copyright
file of the Debian package that ships it, whole; and what the SBOMs name of
each component (components.json)."""

import json
import os
import re
import subprocess

from common import Fault, read_text, write_text


def dpkg_query(dpkg, *args):
    return subprocess.run([dpkg, *args], capture_output=True, text=True, check=False)


def component_of(name, licence, path, args):
    """The Debian package that ships PATH, by dpkg, and its copyright file."""
    search = dpkg_query(args.dpkg_query, "--search", path)
    # dpkg-query names diversions before the owner.
    owner = re.search(r"(?:^|\n)([^ ,:\n]+(?::[a-z0-9]+)?): ", search.stdout)
    if search.returncode != 0 or not owner:
        raise Fault(f"{path}, of {name}, is linked into {args.program}, but no Debian package owns it, "
                    "so there is no copyright file to take its notices from")
    shown = dpkg_query(args.dpkg_query, "--show", "--showformat=${Package}\n${Architecture}\n${Version}\n"
                       "${source:Package}\n${source:Version}", owner.group(1))
    if shown.returncode != 0:
        raise Fault(f"dpkg-query --show {owner.group(1)} failed: {shown.stderr.strip()}")
    package, arch, version, source, source_version = shown.stdout.split("\n")[:5]
    copyright_file = os.path.join(args.doc_dir, package, "copyright")
    if not os.path.exists(copyright_file):
        raise Fault(f"{package} has no copyright file {copyright_file} to take the notices of {name} from")
    return {"component": name, "package": package, "arch": arch, "version": version, "source": source,
            "source_version": source_version, "license": licence, "copyright": copyright_file,
            "notices": read_text(copyright_file)}


def field_lines(text):
    """TEXT as the lines of a DEP-5 field's value: each line after a blank,
    and an empty one as a dot."""
    lines = text.rstrip("\n").split("\n")
    return "\n".join(" " + ("." if line.strip(" \t") == "" else line) for line in lines)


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
                 f"Notices:   {component['copyright']}, in full\n"
                 f"{RULE}\n\n"
                 f"{component['notices']}")
    return text


def debian_copyright(components, facts):
    """The .deb's copyright file: ours, then a paragraph for each component
    under a name of its own (musl/*), its notices the text of its licence,
    then our licence's text."""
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
        # The format's way of naming an exception to a licence.
        licence = re.sub(r" WITH (\S+)", r" with \1 exception", component["license"])
        text += (f"\nFiles: {component['component']}/*\n"
                 "Copyright: as its notices, the text of its License, say\n"
                 f"License: {licence}\n"
                 f"{field_lines(component['notices'])}\n"
                 f"Comment: {component['component']} {component['version']} "
                 f"(Debian's package {component['package']}, {component['arch']}):\n"
                 f" its notices are {component['copyright']}, in full.\n")
    return text + f"\nLicense: {facts.license_id}\n{field_lines(license_text)}\n"


# What the SBOM names of each component.
SBOM_FIELDS = ("component", "package", "arch", "version", "source", "source_version", "license")


def run(args):
    components = [component_of(*component, args) for component in args.component]
    write_text(os.path.join(args.output_dir, "THIRD-PARTY-NOTICES"), third_party_notices(components, args))
    if args.dep5:
        write_text(os.path.join(args.output_dir, "copyright"), debian_copyright(components, args))
    named = [{field: component[field] for field in SBOM_FIELDS} for component in components]
    write_text(os.path.join(args.output_dir, "components.json"),
               json.dumps(named, indent=2, ensure_ascii=False) + "\n")


def add_step(steps):
    step = steps.add_parser("notices", help="the notices of the components linked in")
    step.add_argument("--component", nargs=3, action="append", required=True,
                      metavar=("NAME", "LICENCE", "FILE"),
                      help="a component, its SPDX licence, and a file the link takes from it")
    for name in ("output-dir", "program", "project", "version", "system", "license", "license-id",
                 "copyright", "contact", "dpkg-query"):
        step.add_argument("--" + name, required=True)
    step.add_argument("--dep5", action="store_true", help="write the .deb's copyright file too")
    step.add_argument("--doc-dir", default="/usr/share/doc", help="where each package's copyright file is")
    step.set_defaults(run=run)
