"""Writes the notices of the components linked into the program, each the
copyright file of the Debian package that ships it, whole: into
THIRD-PARTY-NOTICES, and into the .deb's copyright file; and sbom.json, the
CycloneDX 1.5 SBOM of every package but what is the package's own, which
sbom.cmake fills in. A fault is one line on standard error, and exit
status 1."""

import argparse
import json
import os
import re
import subprocess
import sys

# Text of files not ours is passed through byte for byte, whatever its
# encoding.
TEXT = {"encoding": "utf-8", "errors": "surrogateescape", "newline": ""}
# Each text: a head, a part for each component, and a tail.
NOTICES = ("Third-party notices of {project} {version} ({system})\n\n"
           "{program} is linked statically. Besides the code of the {project}\n"
           "developers, under the licence in LICENSE, it holds code of the {count}\n"
           "components below, each under its own terms, linked in from the Debian\n"
           "package named. The notices of each follow, taken from that package's\n"
           "copyright file.\n",
           "\n{rule}\nComponent: {component} {version}\nLicence:   {license}\n"
           "Package:   {package} {version} ({arch}), of Debian's source package {source} {source_version}\n"
           "Notices:   {path}, in full\n{rule}\n\n{notices}",
           "")
# Ours, then a paragraph for each component under a name of its own
# (musl/*), its notices the text of its licence, then our licence's text.
COPYRIGHT = ("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
             "Upstream-Name: {project}\nUpstream-Contact: {contact}\n"
             "Comment: usr/bin/{program} is linked statically: besides our code it holds\n"
             " code of these components, each with a paragraph of its own below: {names}.\n\n"
             "Files: *\nCopyright: {copyright}\nLicense: {license_id}\n",
             "\nFiles: {component}/*\nCopyright: as its notices, the text of its License, say\n"
             "License: {dep5_license}\n{dep5_notices}\n"
             "Comment: {component} {version} (Debian's package {package}, {arch}):\n"
             " its notices are {path}, in full.\n",
             "\nLicense: {license_id}\n{dep5_license_text}\n")
# What dpkg-query shows of each component's package, in this order.
NAMED = ("component", "package", "arch", "version", "source", "source_version", "license")
# What sbom.cmake fills in for each package: its SHA-256, the serial number
# made of it, the build's time, and the package's name.
PER_PACKAGE = {name: f"<{name}>" for name in ("sha256", "serial", "timestamp", "package")}


def field_lines(text):
    """TEXT as the lines of a DEP-5 field's value: each line after a blank,
    and an empty one as a dot."""
    return "\n".join(" " + ("." if line.strip(" \t") == "" else line) for line in text.rstrip("\n").split("\n"))


def licenses(expression):
    """A licence by its SPDX identifier where it is one, for the schema to
    check against SPDX's list; otherwise as an expression."""
    if re.fullmatch(r"[A-Za-z0-9.+-]+", expression) and not expression.startswith("LicenseRef-"):
        return [{"license": {"id": expression}}]
    return [{"expression": expression}]


def library(component, program):
    purl = "pkg:deb/debian/{}@{}?arch={}".format(
        *(text.replace("%", "%25").replace("+", "%2B").replace(":", "%3A")
          for text in (component["package"], component["version"])), component["arch"])
    return {"type": "library", "bom-ref": purl, "supplier": {"name": "Debian"},
            "name": component["component"], "version": component["version"],
            "licenses": licenses(component["license"]), "purl": purl,
            "properties": [{"name": f"{program}:debian-package", "value": component["package"]},
                           {"name": f"{program}:debian-source",
                            "value": f"{component['source']} {component['source_version']}"}]}


def sbom(components, args):
    """The SBOM: the program with its version and licence, and each
    component as dpkg names it; what depends on the package is left for
    sbom.cmake."""
    libraries = [library(component, args.project) for component in components]
    refs = [component["bom-ref"] for component in libraries]
    program = {"type": "application", "bom-ref": args.project, "supplier": {"name": args.vendor},
               "name": args.project, "version": args.version, "description": args.description,
               "licenses": licenses(args.license_id),
               "hashes": [{"alg": "SHA-256", "content": PER_PACKAGE["sha256"]}],
               "properties": [{"name": f"{args.project}:package", "value": PER_PACKAGE["package"]}]}
    bom = {"$schema": "http://cyclonedx.org/schema/bom-1.5.schema.json", "bomFormat": "CycloneDX",
           "specVersion": "1.5", "serialNumber": f"urn:uuid:{PER_PACKAGE['serial']}",
           "version": 1, "metadata": {"timestamp": PER_PACKAGE["timestamp"], "component": program},
           "components": libraries,
           "dependencies": [{"ref": args.project, "dependsOn": refs}] + [{"ref": ref, "dependsOn": []}
                                                                        for ref in refs]}
    return json.dumps(bom, indent=2, ensure_ascii=False) + "\n"


def component_of(name, licence, path, args):
    """The Debian package that ships PATH, by dpkg, and its copyright file."""
    search = subprocess.run(["dpkg-query", "--search", path], capture_output=True, text=True, check=False)
    # dpkg-query names diversions before the owner.
    owner = re.search(r"(?:^|\n)([^ ,:\n]+(?::[a-z0-9]+)?): ", search.stdout)
    if search.returncode != 0 or not owner:
        raise SystemExit(f"{path}, of {name}, is linked into {args.program}, but no Debian package owns it, "
                         "so there is no copyright file to take its notices from")
    shown = subprocess.run(["dpkg-query", "--show", "--showformat=${Package}\n${Architecture}\n${Version}\n"
                            "${source:Package}\n${source:Version}", owner[1]],
                           capture_output=True, text=True, check=False)
    if shown.returncode != 0:
        raise SystemExit(f"dpkg-query --show {owner[1]} failed: {shown.stderr.strip()}")
    component = dict(zip(NAMED, [name, *shown.stdout.split("\n"), licence]))
    component["path"] = os.path.join(args.doc_dir, component["package"], "copyright")
    with open(component["path"], **TEXT) as file:
        component["notices"] = file.read()
    component["dep5_notices"] = field_lines(component["notices"])
    # The format's way of naming an exception to a licence.
    component["dep5_license"] = re.sub(r" WITH (\S+)", r" with \1 exception", licence)
    return component


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n", maxsplit=1)[0])
    parser.add_argument("--component", nargs=3, action="append", required=True, metavar=("NAME", "LICENCE", "FILE"),
                        help="a component, its SPDX licence, and a file the link takes from it")
    for name in ("output-dir", "program", "project", "version", "system", "license", "license-id",
                 "copyright", "contact", "description", "vendor"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--doc-dir", default="/usr/share/doc", help="where each package's copyright file is")
    args = parser.parse_args()
    components = [component_of(*component, args) for component in args.component]
    with open(args.license, **TEXT) as file:
        # Without the title and copyright line, which the fields hold.
        license_text = re.sub(r"^[^\n]*\n\n[^\n]*\n\n", "", file.read(), count=1)
    ours = dict(vars(args), rule="-" * 72, count=len(components), names=", ".join(c["component"] for c in components),
                dep5_license_text=field_lines(license_text))
    written = {name: head.format(**ours) + "".join(part.format(**c, rule=ours["rule"]) for c in components)
               + tail.format(**ours)
               for name, (head, part, tail) in {"THIRD-PARTY-NOTICES": NOTICES, "copyright": COPYRIGHT}.items()}
    written["sbom.json"] = sbom(components, args)
    os.makedirs(args.output_dir, exist_ok=True)
    for name, text in written.items():
        with open(os.path.join(args.output_dir, name), "w", **TEXT) as file:
            file.write(text)


if __name__ == "__main__":
    try:
        main()
    except OSError as error:
        sys.exit(f"notices.py: {error}")
