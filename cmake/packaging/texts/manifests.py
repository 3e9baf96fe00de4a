"""For tools/release: winget manifests of the .msi and the .zip, and Scoop's
of the .zip, from manifests.yaml beside this file and the release's facts:
the .zip's SBOM, the files' SHA-256s, the .msi's Property table, and the
download address, a pattern of {version} and {file}. With no --zip, only
the options are checked. A fault is one line on standard error, status 1."""

import argparse
import hashlib
import json
import pathlib
import re
import shutil
import subprocess
import sys
import zipfile

# An address the manifests can name, a page or, its placeholders taken
# out, the download address.
ADDRESS = r"[Hh][Tt][Tt][Pp][Ss]?://[^\s/{}]+(/[^\s{}]*)?"
# Scoop's GitHub check reads the version from the latest release's tag,
# taking a v before it: so only a tag that is the version, or v and it.
GITHUB_RELEASE = r"https://github\.com/([^/{}\s]+/[^/{}\s]+)/releases/download/[vV]?\{version\}/\{file\}"
# The schema of winget's manifests that its catalogue takes.
WINGET_SCHEMA = "1.12.0"

parser = argparse.ArgumentParser(prog="manifests.py")
for option in ("url", "homepage", "publisher-url", "versions-url", "msi", "zip", "sbom", "output-dir"):
    parser.add_argument("--" + option, default="")
args = parser.parse_args()
if "{file}" not in args.url or not re.fullmatch(ADDRESS, args.url.replace("{version}", "").replace("{file}", "")):
    sys.exit(f"W1_101166_DOWNLOAD_URL is '{args.url}', which is not an http:// or https:// address without "
             "blanks, with {file} for the file's name and {version} for the version")
if not args.homepage:
    sys.exit("W1_101166_DOWNLOAD_URL asks for winget and Scoop manifests, which name the project's page, "
             "and W1_101166_HOMEPAGE names none")
for variable, page in (("HOMEPAGE", args.homepage), ("PUBLISHER_URL", args.publisher_url),
                       ("VERSIONS_URL", args.versions_url)):
    if page and not re.fullmatch(ADDRESS, page):
        sys.exit(f"W1_101166_{variable} is '{page}', which is not an http:// or https:// address without blanks")
try:
    import yaml
except ImportError:
    sys.exit(f"{sys.executable} cannot import yaml, with which the winget manifests are written: "
             "apt-get install python3-yaml")
if not shutil.which("msiinfo"):
    sys.exit("msiinfo, which reads the codes of the .msi that the winget manifest names, was not found: "
             "apt-get install msitools")
if not args.zip:
    sys.exit(0)


def sha256(path):
    return hashlib.sha256(pathlib.Path(path).read_bytes()).hexdigest()


# What the build says of the program, in the .zip's SBOM: its summary is
# project()'s description, capitalised as the .exe's and the .rpm's is.
component = json.loads(pathlib.Path(args.sbom).read_text(encoding="utf-8"))["metadata"]["component"]
name, version, licence = component["name"], component["version"], component["licenses"][0]
with zipfile.ZipFile(args.zip) as archive:
    program = next(entry for entry in archive.namelist() if entry.lower().endswith(".exe"))
top, inside = program.split("/", 1)
zip_name = pathlib.Path(args.zip).name
facts = {
    "name": name, "version": version, "initial": name[0].lower(),
    "package": zip_name.removesuffix(f"-{version}-win64.zip"), "publisher": component["supplier"]["name"],
    "publisher_url": args.publisher_url or None, "homepage": args.homepage,
    "licence": licence["license"]["id"] if "license" in licence else licence["expression"],
    "summary": component["description"][:1].upper() + component["description"][1:],
    "program": program.replace("/", "\\"), "top": top, "inside": inside.replace("/", "\\"),
    "zip_url": args.url.format(version=version, file=zip_name), "zip_hash": sha256(args.zip),
}
facts["zip_sha256"] = facts["zip_hash"].upper()
made = f"winget and Scoop manifests for {zip_name}"
if args.msi:
    exported = subprocess.run(["msiinfo", "export", args.msi, "Property"], capture_output=True, text=True,
                              check=False)
    if exported.returncode:
        sys.exit(f"msiinfo cannot read the Property table of {args.msi}")
    facts.update(line.split("\t", 1) for line in exported.stdout.splitlines()[3:] if "\t" in line)
    msi_name = pathlib.Path(args.msi).name
    facts.update(msi_url=args.url.format(version=version, file=msi_name), msi_sha256=sha256(args.msi).upper())
    made = f"winget manifests for {msi_name} and {zip_name}, and a Scoop manifest for {zip_name}"

# Scoop's checkver, the first of these that can find the next version: on
# a page the releaser names, else in GitHub's releases, by Scoop's own
# check, which names the repository where the homepage is not it.
github = re.fullmatch(GITHUB_RELEASE, args.url)
if args.versions_url:
    regex = zip_name.replace(".", "\\.").replace(version.replace(".", "\\."), "([\\d.]+)")
    facts["checkver"] = {"url": args.versions_url, "regex": regex}
    said = f"Scoop finds new versions on {args.versions_url}"
elif github:
    repository = f"https://github.com/{github[1]}"
    facts["checkver"] = "github" if args.homepage.rstrip("/") == repository else {"github": repository}
    said = f"Scoop finds new versions in the releases of {repository}"
else:
    said = ("the Scoop manifest has no checkver or autoupdate, since W1_101166_DOWNLOAD_URL is not of "
            "GitHub's releases and W1_101166_VERSIONS_URL names no page that lists the versions")
if "checkver" in facts:
    facts["autoupdate"] = {"url": args.url.format(version="$version", file=zip_name.replace(version, "$version")),
                           "hash": {"url": "$url.sha256"}, "extract_dir": top.replace(version, "$version")}


def fill(node, item=False):
    """NODE of the template with its facts, as manifests.yaml says."""
    if isinstance(node, str):
        return facts.get(node[1:-1]) if re.fullmatch(r"\{\w+\}", node) else node.format_map(facts)
    if isinstance(node, list):
        return [value for value in (fill(child, True) for child in node) if value is not None]
    if isinstance(node, dict):
        filled = {fill(key): fill(value) for key, value in node.items()}
        if item and None in filled.values():
            return None
        return {key: value for key, value in filled.items() if value is not None}
    return node


template = pathlib.Path(__file__).resolve().parent / "manifests.yaml"
for path, manifest in fill(yaml.safe_load(template.read_text(encoding="utf-8"))).items():
    if path.endswith(".json"):
        text = json.dumps(manifest, indent=4, ensure_ascii=False) + "\n"
    else:
        # The schema named as winget's own manifests name it; PyYAML
        # quotes a string that would read as another type.
        manifest = {"PackageIdentifier": f"{name}.{name}", "PackageVersion": version, **manifest,
                    "ManifestVersion": WINGET_SCHEMA}
        text = (f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{manifest['ManifestType']}."
                f"{WINGET_SCHEMA}.schema.json\n" + yaml.safe_dump(manifest, sort_keys=False, allow_unicode=True,
                                                                   width=1000))
    path = pathlib.Path(args.output_dir, path)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")
print(f"{made}, downloaded from {args.url}; {said}")
