"""Writes the notices of the components linked into the program, each the
copyright file of the Debian package that ships it, whole: into
THIRD-PARTY-NOTICES, and into the .deb's copyright file; and sbom.json,
the CycloneDX 1.5 SBOM of every package, which sbom.cmake completes. A
fault is one line on standard error, and exit status 1."""

import argparse
import json
import os
import re
import subprocess
import sys
from urllib.parse import quote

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
           "\n{rule}\nComponent: {name} {version}\nLicence:   {licence}\n"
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
             "\nFiles: {name}/*\nCopyright: as its notices, the text of its License, say\n"
             "License: {dep5_licence}\n{dep5_notices}\n"
             "Comment: {name} {version} (Debian's package {package}, {arch}):\n"
             " its notices are {path}, in full.\n",
             "\nLicense: {license_id}\n{dep5_license_text}\n")


def field(text):
    """TEXT as the lines of a DEP-5 field's value: each line after a blank,
    and an empty one as a dot."""
    return "\n".join(" " + (line if line.strip(" \t") else ".") for line in text.rstrip("\n").split("\n"))


def dpkg_query(*args):
    """What dpkg-query answers; where it cannot, its reason is the fault."""
    done = subprocess.run(["dpkg-query", *args], capture_output=True, text=True, check=False)
    if done.returncode != 0:
        sys.exit(f"notices.py: {done.stderr.strip()}")
    return done.stdout


def component(row, doc_dir):
    """A row of third-party.cmake's table, NAME|LICENCE|FILE|..., with the
    Debian package that ships FILE, and that package's copyright file."""
    name, licence, linked = row.split("|")[:3]
    # The owner comes last, after any diversion of the file.
    owner = dpkg_query("--search", linked).splitlines()[-1].split(": ", 1)[0]
    package, arch, version, source, source_version = dpkg_query(
        "--show", "--showformat=${Package}\n${Architecture}\n${Version}\n${source:Package}\n${source:Version}",
        owner).split("\n")
    path = os.path.join(doc_dir, package, "copyright")
    with open(path, **TEXT) as file:
        notices = file.read()
    return {"name": name, "licence": licence, "package": package, "arch": arch, "version": version,
            "source": source, "source_version": source_version, "path": path, "notices": notices,
            "purl": f"pkg:deb/debian/{quote(package, safe='')}@{quote(version, safe='')}?arch={arch}",
            # The format's way of naming an exception to a licence.
            "dep5_licence": re.sub(r" WITH (\S+)", r" with \1 exception", licence), "dep5_notices": field(notices)}


def licenses(expression):
    """A licence by its SPDX identifier where it is one, for the schema to
    check against SPDX's list; otherwise as an expression."""
    if re.fullmatch(r"[A-Za-z0-9.+-]+", expression) and not expression.startswith("LicenseRef-"):
        return [{"license": {"id": expression}}]
    return [{"expression": expression}]


def sbom(components, args):
    """The SBOM: the program, and each component as dpkg names it; each
    <FIELD> is the package's own, for sbom.cmake to fill in."""
    ours = args.project
    program = {"type": "application", "bom-ref": ours, "supplier": {"name": args.vendor}, "name": ours,
               "version": args.version, "description": args.description, "licenses": licenses(args.license_id),
               "hashes": [{"alg": "SHA-256", "content": "<sha256>"}],
               "properties": [{"name": f"{ours}:package", "value": "<package>"}]}
    libraries = [{"type": "library", "bom-ref": c["purl"], "supplier": {"name": "Debian"}, "name": c["name"],
                  "version": c["version"], "licenses": licenses(c["licence"]), "purl": c["purl"],
                  "properties": [{"name": f"{ours}:debian-package", "value": c["package"]},
                                 {"name": f"{ours}:debian-source", "value": f"{c['source']} {c['source_version']}"}]}
                 for c in components]
    refs = [c["purl"] for c in components]
    return {"$schema": "http://cyclonedx.org/schema/bom-1.5.schema.json", "bomFormat": "CycloneDX",
            "specVersion": "1.5", "serialNumber": "urn:uuid:<serial>", "version": 1,
            "metadata": {"timestamp": "<timestamp>", "component": program}, "components": libraries,
            "dependencies": [{"ref": ours, "dependsOn": refs}] + [{"ref": ref, "dependsOn": []} for ref in refs]}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("components", nargs="+", metavar="NAME|LICENCE|FILE|ALLOWED")
    for name in ("output-dir", "program", "project", "version", "system", "license", "license-id",
                 "copyright", "contact", "description", "vendor"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--doc-dir", default="/usr/share/doc", help="where each package's copyright file is")
    args = parser.parse_args()
    components = [component(row, args.doc_dir) for row in args.components]
    with open(args.license, **TEXT) as file:
        # Without the title and copyright line, which the fields hold.
        license_text = re.sub(r"^[^\n]*\n\n[^\n]*\n\n", "", file.read(), count=1)
    ours = dict(vars(args), count=len(components), names=", ".join(c["name"] for c in components),
                dep5_license_text=field(license_text))
    written = {"sbom.json": json.dumps(sbom(components, args), indent=2, ensure_ascii=False) + "\n"}
    for name, (head, part, tail) in {"THIRD-PARTY-NOTICES": NOTICES, "copyright": COPYRIGHT}.items():
        parts = (part.format(**c, rule="-" * 72) for c in components)
        written[name] = head.format(**ours) + "".join(parts) + tail.format(**ours)
    os.makedirs(args.output_dir, exist_ok=True)
    for name, text in written.items():
        with open(os.path.join(args.output_dir, name), "w", **TEXT) as file:
            file.write(text)


if __name__ == "__main__":
    try:
        main()
    except OSError as error:
        sys.exit(f"notices.py: {error}")
