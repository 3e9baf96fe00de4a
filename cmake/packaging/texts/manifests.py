"""For tools/release: a winget manifest set and a Scoop manifest for the
.zip, from its SBOM, its SHA-256 and the address it is downloaded from."""

import hashlib
import json
import os
import re
import sys
import zipfile

from common import Fault, write_text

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


def run(args):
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


def add_step(steps):
    step = steps.add_parser("manifests", help="winget and Scoop manifests for the .zip; with no --zip, "
                            "only check the download address")
    step.add_argument("--url", required=True, help="the download address, with {version} and {file}")
    step.add_argument("--homepage", default="", help="the project's page; by default, the address's host")
    for name in ("zip", "sbom", "output-dir"):
        step.add_argument("--" + name, default="")
    step.set_defaults(run=run)
