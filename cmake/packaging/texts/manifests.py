"""For tools/release: the winget manifests of the .msi and the .zip, and
the Scoop manifest of the .zip, from the .zip's SBOM, the files' SHA-256s,
the .msi's Property table and the address they are downloaded from."""

import hashlib
import json
import os
import re
import shutil
import sys
import zipfile

from common import Fault, msi_table, write_text

# For a publisher to copy as they are, from manifests.yaml beside this
# file, in the layouts winget's community catalogue and a Scoop bucket
# keep them. Their facts are the release's own: the SBOM beside the .zip
# names the program, its version, summary, licence and supplier; the .zip
# itself its SHA-256 and the .exe's path in it; the .msi, where the
# release has one, its SHA-256 and, in its Property table, the codes
# Windows Installer knows it by. The download address is a pattern,
# {version} and {file} standing for the version and the file's name. The
# pages named are the releaser's: none is made from the address.

TEMPLATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "manifests.yaml")
WINGET_SCHEMA = "1.12.0"
WINGET_LOCALE = "en-US"
PLACEHOLDER = re.compile(r"\{([^{}]*)\}")
PLACEHOLDERS = ("version", "file")
PAGE = re.compile(r"[Hh][Tt][Tt][Pp][Ss]?://[^\s/]+(/\S*)?")
# Windows Installer takes its codes in upper case, braced.
GUID = re.compile(r"\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}")
# Scoop's GitHub check reads the version from the latest release's tag,
# taking a v before it: so only a tag that is the version, or v and it.
GITHUB_RELEASE = re.compile(r"https://github\.com/([^/{}\s]+/[^/{}\s]+)/releases/download/[vV]?\{version\}/\{file\}")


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


def check_page(variable, page):
    if not PAGE.fullmatch(page):
        raise Fault(f"{variable} is '{page}', which is not an http:// or https:// address without blanks")


def expand(pattern, version, file):
    return PLACEHOLDER.sub(lambda match: {"version": version, "file": file}[match.group(1)], pattern)


def sha256_of(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def fill(node, facts, item=False):
    """The template NODE with its facts, as manifests.yaml says; None
    where a fact it needs is none and it is an item of a list."""
    if isinstance(node, str) and PLACEHOLDER.fullmatch(node):
        return facts[node[1:-1]]
    if isinstance(node, list):
        return [value for value in (fill(child, facts, True) for child in node) if value is not None]
    if isinstance(node, dict):
        filled = {key: fill(value, facts) for key, value in node.items()}
        if item and None in filled.values():
            return None
        return {key: value for key, value in filled.items() if value is not None}
    return node


def yaml_text(yaml, fields, schema):
    """The fields in their order, with the schema named as winget's own
    manifests name it. PyYAML quotes a string that would read as another
    type."""
    return (f"# yaml-language-server: $schema={schema}\n"
            + yaml.safe_dump(fields, sort_keys=False, allow_unicode=True, width=1000))


def write_file(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    write_text(path, text)


def msi_codes(msi):
    """The ProductCode and UpgradeCode of the .msi, from its Property
    table."""
    properties = {row[0]: row[1] if len(row) > 1 else "" for row in msi_table("msiinfo", msi, "Property")}
    for code in ("ProductCode", "UpgradeCode"):
        if not GUID.fullmatch(properties.get(code, "")):
            raise Fault(f"{msi} has no {code} of the form {{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}} in its "
                        "Property table, which the winget manifest names")
    return properties["ProductCode"], properties["UpgradeCode"]


def checkver_of(pattern, homepage, versions_url, zip_name, version):
    """Scoop's checkver, and what the release says of it: only where it can
    find the next version. A page the releaser names is taken first; else
    GitHub's releases, by Scoop's own check, which names the repository
    where the homepage is not it."""
    if versions_url:
        regex = zip_name.replace(".", "\\.").replace(version.replace(".", "\\."), "([\\d.]+)")
        return {"url": versions_url, "regex": regex}, f"Scoop finds new versions on {versions_url}"
    github = GITHUB_RELEASE.fullmatch(pattern)
    if github:
        repository = f"https://github.com/{github.group(1)}"
        checkver = "github" if homepage.rstrip("/") == repository else {"github": repository}
        return checkver, f"Scoop finds new versions in the releases of {repository}"
    return None, ("the Scoop manifest has no checkver or autoupdate, since W1_101166_DOWNLOAD_URL is not "
                  "of GitHub's releases and W1_101166_VERSIONS_URL names no page that lists the versions")


def run(args):
    pattern = check_url(args.url)
    if not args.homepage:
        raise Fault("W1_101166_DOWNLOAD_URL asks for winget and Scoop manifests, which name the project's "
                    "page, and W1_101166_HOMEPAGE names none")
    check_page("W1_101166_HOMEPAGE", args.homepage)
    for variable, page in (("W1_101166_PUBLISHER_URL", args.publisher_url),
                           ("W1_101166_VERSIONS_URL", args.versions_url)):
        if page:
            check_page(variable, page)
    # Asked before the build too, with no --zip.
    try:
        import yaml  # pylint: disable=import-outside-toplevel
    except ImportError:
        raise Fault(f"{sys.executable} cannot import yaml, with which the winget manifests are written: "
                    "apt-get install python3-yaml") from None
    if not shutil.which("msiinfo"):
        raise Fault("msiinfo, which reads the codes of the .msi that the winget manifest names, was not found: "
                    "apt-get install msitools")
    if not args.zip:
        return
    with open(args.sbom, encoding="utf-8") as file:
        component = json.load(file)["metadata"]["component"]
    digest = sha256_of(args.zip)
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
    ending = f"-{version}-win64.zip"
    if not zip_name.endswith(ending):
        raise Fault(f"{zip_name} is not named PACKAGE{ending}, as the version its SBOM names asks")
    package = zip_name[:-len(ending)]
    url = expand(pattern, version, zip_name)

    product_code, upgrade_code = msi_codes(args.msi) if args.msi else (None, None)
    checkver, checkver_said = checkver_of(pattern, args.homepage, args.versions_url, zip_name, version)

    def versioned(text):
        return text.replace(version, "$version")
    autoupdate = checkver and {"url": expand(pattern, "$version", versioned(zip_name)),
                               "hash": {"url": "$url.sha256"}, **({"extract_dir": versioned(top)} if top else {})}
    identifier = f"{name}.{name}"
    facts = {
        "identifier": identifier, "version": version, "locale": WINGET_LOCALE, "schema": WINGET_SCHEMA,
        "publisher": publisher, "publisher_url": args.publisher_url or None, "name": name,
        "homepage": args.homepage, "licence": licence, "summary": summary,
        "msi_url": expand(pattern, version, os.path.basename(args.msi)) if args.msi else None,
        "msi_sha256": sha256_of(args.msi).upper() if args.msi else None,
        "product_code": product_code, "upgrade_code": upgrade_code,
        "program": program.replace("/", "\\"), "command": os.path.splitext(os.path.basename(program))[0],
        "zip_url": url, "zip_sha256": digest.upper(), "zip_hash": digest,
        "top": top or None, "inside": inside.replace("/", "\\"), "checkver": checkver, "autoupdate": autoupdate,
    }
    with open(TEMPLATE, encoding="utf-8") as file:
        manifests = fill(yaml.safe_load(file), facts)

    # winget: the catalogue's folder of the version, under the first letter
    # of the identifier and a folder for each of its parts, and in it the
    # files named for the identifier.
    folder = os.path.join(args.output_dir, "manifests", identifier[0].lower(), *identifier.split("."), version)
    schema = "https://aka.ms/winget-manifest.{}." + WINGET_SCHEMA + ".schema.json"
    for kind, suffix in (("version", ""), ("defaultLocale", f".locale.{WINGET_LOCALE}"), ("installer", ".installer")):
        write_file(os.path.join(folder, f"{identifier}{suffix}.yaml"),
                   yaml_text(yaml, manifests[kind], schema.format(kind)))
    # A bucket is a repository whose bucket/ folder holds a manifest an
    # app, named for it: so scoop install takes the package's name.
    write_file(os.path.join(args.output_dir, "bucket", f"{package}.json"),
               json.dumps(manifests["scoop"], indent=4, ensure_ascii=False) + "\n")

    if args.msi:
        made = (f"winget manifests for {os.path.basename(args.msi)} and {zip_name}, "
                f"and a Scoop manifest for {zip_name}")
    else:
        made = f"winget and Scoop manifests for {zip_name}"
    print(f"{made}, downloaded from {pattern}; {checkver_said}")


def add_step(steps):
    step = steps.add_parser("manifests", help="winget and Scoop manifests for the .msi and .zip; with no "
                            "--zip, only check what they are to be made of")
    step.add_argument("--url", required=True, help="the download address, with {version} and {file}")
    step.add_argument("--homepage", default="", help="the project's page")
    step.add_argument("--publisher-url", default="", help="the publisher's page, for winget")
    step.add_argument("--versions-url", default="", help="a page that lists the versions, for Scoop")
    step.add_argument("--msi", default="", help="the .msi, where the release has one")
    for name in ("zip", "sbom", "output-dir"):
        step.add_argument("--" + name, default="")
    step.set_defaults(run=run)
