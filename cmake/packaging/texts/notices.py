"""Writes the notices of the components linked into the program, each the
copyright file of the Debian package that ships it, whole: into
THIRD-PARTY-NOTICES, and with --dep5 into the .deb's copyright file too;
and what the SBOMs name of each, components.json. A fault is one line on
standard error, and exit status 1."""

import argparse
import json
import os
import re
import subprocess
import sys

RULE = "-" * 72
# Text of files not ours is passed through byte for byte, whatever its
# encoding.
TEXT = {"encoding": "utf-8", "errors": "surrogateescape", "newline": ""}


def component_of(name, licence, path, args):
    """The Debian package that ships PATH, by dpkg, and its copyright file."""
    search = subprocess.run([args.dpkg_query, "--search", path], capture_output=True, text=True, check=False)
    # dpkg-query names diversions before the owner.
    owner = re.search(r"(?:^|\n)([^ ,:\n]+(?::[a-z0-9]+)?): ", search.stdout)
    if search.returncode != 0 or not owner:
        raise SystemExit(f"{path}, of {name}, is linked into {args.program}, but no Debian package owns it, "
                         "so there is no copyright file to take its notices from")
    shown = subprocess.run([args.dpkg_query, "--show", "--showformat=${Package}\n${Architecture}\n${Version}\n"
                            "${source:Package}\n${source:Version}", owner[1]],
                           capture_output=True, text=True, check=False)
    if shown.returncode != 0:
        raise SystemExit(f"dpkg-query --show {owner[1]} failed: {shown.stderr.strip()}")
    fields = dict(zip(("package", "arch", "version", "source", "source_version"), shown.stdout.split("\n")))
    copyright_file = os.path.join(args.doc_dir, fields["package"], "copyright")
    with open(copyright_file, **TEXT) as file:
        return {"component": name, **fields, "license": licence, "copyright": copyright_file, "notices": file.read()}


def field_lines(text):
    """TEXT as the lines of a DEP-5 field's value: each line after a blank,
    and an empty one as a dot."""
    return "\n".join(" " + ("." if line.strip(" \t") == "" else line) for line in text.rstrip("\n").split("\n"))


def third_party_notices(components, args):
    text = (f"Third-party notices of {args.project} {args.version} ({args.system})\n\n"
            f"{args.program} is linked statically. Besides the code of the {args.project}\n"
            f"developers, under the licence in LICENSE, it holds code of the {len(components)}\n"
            "components below, each under its own terms, linked in from the Debian\n"
            "package named. The notices of each follow, taken from that package's\n"
            "copyright file.\n")
    for c in components:
        text += (f"\n{RULE}\nComponent: {c['component']} {c['version']}\nLicence:   {c['license']}\n"
                 f"Package:   {c['package']} {c['version']} ({c['arch']}), "
                 f"of Debian's source package {c['source']} {c['source_version']}\n"
                 f"Notices:   {c['copyright']}, in full\n{RULE}\n\n{c['notices']}")
    return text


def debian_copyright(components, args):
    """Ours, then a paragraph for each component under a name of its own
    (musl/*), its notices the text of its licence, then our licence's text,
    without the title and copyright line that the fields hold."""
    with open(args.license, **TEXT) as file:
        license_text = re.sub(r"^[^\n]*\n\n[^\n]*\n\n", "", file.read(), count=1)
    text = ("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
            f"Upstream-Name: {args.project}\nUpstream-Contact: {args.contact}\n"
            f"Comment: usr/bin/{args.program} is linked statically: besides our code it holds\n"
            " code of these components, each with a paragraph of its own below: "
            f"{', '.join(c['component'] for c in components)}.\n\n"
            f"Files: *\nCopyright: {args.copyright}\nLicense: {args.license_id}\n")
    for c in components:
        # The format's way of naming an exception to a licence.
        licence = re.sub(r" WITH (\S+)", r" with \1 exception", c["license"])
        text += (f"\nFiles: {c['component']}/*\nCopyright: as its notices, the text of its License, say\n"
                 f"License: {licence}\n{field_lines(c['notices'])}\n"
                 f"Comment: {c['component']} {c['version']} (Debian's package {c['package']}, {c['arch']}):\n"
                 f" its notices are {c['copyright']}, in full.\n")
    return text + f"\nLicense: {args.license_id}\n{field_lines(license_text)}\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n", maxsplit=1)[0])
    parser.add_argument("--component", nargs=3, action="append", required=True, metavar=("NAME", "LICENCE", "FILE"),
                        help="a component, its SPDX licence, and a file the link takes from it")
    for name in ("output-dir", "program", "project", "version", "system", "license", "license-id",
                 "copyright", "contact", "dpkg-query"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--dep5", action="store_true", help="write the .deb's copyright file too")
    parser.add_argument("--doc-dir", default="/usr/share/doc", help="where each package's copyright file is")
    args = parser.parse_args()
    components = [component_of(*component, args) for component in args.component]
    written = {"THIRD-PARTY-NOTICES": third_party_notices(components, args),
               "components.json": json.dumps([{key: c[key] for key in c if key not in ("copyright", "notices")}
                                              for c in components], indent=2, ensure_ascii=False) + "\n"}
    if args.dep5:
        written["copyright"] = debian_copyright(components, args)
    os.makedirs(args.output_dir, exist_ok=True)
    for name, text in written.items():
        with open(os.path.join(args.output_dir, name), "w", **TEXT) as file:
            file.write(text)


if __name__ == "__main__":
    try:
        main()
    except OSError as error:
        sys.exit(f"notices.py: {error}")
