#!/usr/bin/python3
"""Checks the winget manifest set and the Scoop manifest of a release
against the rules that the two formats publish: winget's manifest schema
1.6.0 (version, defaultLocale and installer files) and Scoop's app
manifest; and that they name the .zip beside them, by its SHA-256.

  manifest-rules.py RELEASE ZIP URL

Each fault is a line on standard error, and the status is 1.
"""

import hashlib
import json
import os
import re
import sys
import zipfile

import yaml

# winget's schema, 1.6.0.
IDENTIFIER = re.compile(r'[^.\s\\/:*?"<>|\x01-\x1f]{1,32}(\.[^.\s\\/:*?"<>|\x01-\x1f]{1,32}){1,7}')
VERSION = re.compile(r'[^\\/:*?"<>|\x01-\x1f]+')
LOCALE = re.compile(r"([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*")
MANIFEST_VERSION = re.compile(r"(0|[1-9][0-9]{0,4})(\.(0|[1-9][0-9]{0,4})){2}")
URL = re.compile(r"[Hh][Tt][Tt][Pp][Ss]?://.+")
SHA256_UPPER = re.compile(r"[A-F0-9]{64}")
SHA256 = re.compile(r"[a-f0-9]{64}")
INSTALLER_TYPES = {"msix", "msi", "appx", "exe", "zip", "inno", "nullsoft", "wix", "burn", "pwa", "portable"}
NESTED_TYPES = INSTALLER_TYPES - {"zip", "pwa"}
ARCHITECTURES = {"x86", "x64", "arm", "arm64", "neutral"}

faults = []


def fault(where, text):
    faults.append(f"{where}: {text}")


def string(where, value, pattern=None, least=1, most=None):
    if not isinstance(value, str):
        fault(where, f"{value!r} is not a string")
    elif pattern and not pattern.fullmatch(value):
        fault(where, f"{value!r} does not match {pattern.pattern}")
    elif len(value) < least or (most and len(value) > most):
        fault(where, f"{value!r} is not of {least} to {most} characters")


def fields(where, manifest, required, rules):
    if not isinstance(manifest, dict):
        fault(where, "not a mapping")
        return
    for key in required:
        if key not in manifest:
            fault(where, f"{key} is missing")
    for key, value in manifest.items():
        if key not in rules:
            fault(where, f"{key} is not a field of it")
        elif key in manifest:
            rules[key](f"{where} {key}", value)


def one_of(choices):
    return lambda where, value: value in choices or fault(where, f"{value!r} is not one of {sorted(choices)}")


def const(choice):
    return one_of({choice})


def pattern(regex, least=1, most=None):
    return lambda where, value: string(where, value, regex, least, most)


def items(rules, required, most):
    def check(where, value):
        if not isinstance(value, list) or not value or len(value) > most:
            fault(where, f"not a list of 1 to {most} items")
            return
        for number, item in enumerate(value):
            fields(f"{where}[{number}]", item, required, rules)
    return check


COMMON = {
    "PackageIdentifier": pattern(IDENTIFIER, most=128),
    "PackageVersion": pattern(VERSION, most=128),
    "ManifestVersion": pattern(MANIFEST_VERSION),
}
COMMON_REQUIRED = ("PackageIdentifier", "PackageVersion", "ManifestType", "ManifestVersion")
WINGET = {
    "version": (COMMON_REQUIRED + ("DefaultLocale",), {
        **COMMON, "ManifestType": const("version"), "DefaultLocale": pattern(LOCALE, most=20)}),
    "defaultLocale": (COMMON_REQUIRED + ("PackageLocale", "Publisher", "PackageName", "License",
                                         "ShortDescription"), {
        **COMMON, "ManifestType": const("defaultLocale"),
        "PackageLocale": pattern(LOCALE, most=20),
        "Publisher": pattern(None, 2, 256),
        "PackageName": pattern(None, 2, 256),
        "PackageUrl": pattern(URL, most=2048),
        "PublisherUrl": pattern(URL, most=2048),
        "License": pattern(None, 3, 512),
        "ShortDescription": pattern(None, 3, 256),
    }),
    "installer": (COMMON_REQUIRED + ("Installers",), {
        **COMMON, "ManifestType": const("installer"),
        "InstallerType": one_of(INSTALLER_TYPES),
        "NestedInstallerType": one_of(NESTED_TYPES),
        "NestedInstallerFiles": items({
            "RelativeFilePath": pattern(None, 1, 512),
            "PortableCommandAlias": pattern(None, 1, 40),
        }, ("RelativeFilePath",), 1024),
        "Installers": items({
            "Architecture": one_of(ARCHITECTURES),
            "InstallerUrl": pattern(URL, most=2048),
            "InstallerSha256": pattern(SHA256_UPPER),
        }, ("Architecture", "InstallerUrl", "InstallerSha256"), 1024),
    }),
}

# Scoop's app manifest: version, description, homepage and license
# (an SPDX identifier, or a URL), url, hash, bin; checkver and autoupdate.
SCOOP = (("version", "description", "homepage", "license", "url", "hash", "bin"), {
    "version": pattern(re.compile(r"[\w.\-+_]+")),
    "description": pattern(None),
    "homepage": pattern(URL),
    "license": pattern(re.compile(r"[A-Za-z0-9.+-]+|https?://\S+")),
    "url": pattern(URL),
    "hash": pattern(re.compile(r"(sha256:)?[a-fA-F0-9]{64}")),
    "extract_dir": pattern(None),
    "bin": pattern(None),
    "checkver": lambda where, value: fields(where, value, ("url", "regex"), {
        "url": pattern(URL), "regex": pattern(None)}),
    "autoupdate": lambda where, value: fields(where, value, ("url",), {
        "url": pattern(re.compile(r"https?://\S*\$version\S*")),
        "hash": lambda where, value: fields(where, value, ("url",), {"url": pattern(None)}),
        "extract_dir": pattern(None)}),
})


def main(release, zip_path, url):
    with open(zip_path, "rb") as file:
        digest = hashlib.sha256(file.read()).hexdigest()
    zip_name = os.path.basename(zip_path)
    stem = zip_name[:-len("-win64.zip")]
    files = {"version": f"{stem}.winget.yaml", "defaultLocale": f"{stem}.winget.locale.en-US.yaml",
             "installer": f"{stem}.winget.installer.yaml"}
    manifests = {}
    for kind, name in files.items():
        with open(os.path.join(release, name), encoding="utf-8") as file:
            manifests[kind] = manifest = yaml.safe_load(file)
        required, rules = WINGET[kind]
        fields(name, manifest, required, rules)
        if isinstance(manifest, dict) and MANIFEST_VERSION.fullmatch(str(manifest.get("ManifestVersion"))) \
                and tuple(map(int, manifest["ManifestVersion"].split("."))) < (1, 6, 0):
            fault(name, "ManifestVersion is older than 1.6.0")
    for key in ("PackageIdentifier", "PackageVersion", "ManifestVersion"):
        if len({str(manifest.get(key)) for manifest in manifests.values()}) != 1:
            fault("winget", f"the three files name different {key}s")
    installer = manifests["installer"]
    if installer.get("InstallerType") != "zip" or installer.get("NestedInstallerType") != "portable":
        fault(files["installer"], "not a zip that holds a portable program")
    for entry in installer.get("Installers", []):
        if entry.get("InstallerSha256") != digest.upper():
            fault(files["installer"], f"InstallerSha256 is not the .zip's, {digest.upper()}")
        if entry.get("InstallerUrl") != url:
            fault(files["installer"], f"InstallerUrl is not {url}")
    with zipfile.ZipFile(zip_path) as archive:
        entries = set(archive.namelist())
    for entry in installer.get("NestedInstallerFiles", []):
        if str(entry.get("RelativeFilePath")).replace("\\", "/") not in entries:
            fault(files["installer"], f"the .zip holds no {entry.get('RelativeFilePath')}")
    if manifests["defaultLocale"].get("PackageLocale") != manifests["version"].get("DefaultLocale"):
        fault(files["defaultLocale"], "its locale is not the version file's DefaultLocale")

    name = f"{stem}.scoop.json"
    with open(os.path.join(release, name), encoding="utf-8") as file:
        scoop = json.load(file)
    fields(name, scoop, *SCOOP)
    if scoop.get("hash", "").removeprefix("sha256:").lower() != digest:
        fault(name, f"hash is not the .zip's, {digest}")
    if scoop.get("url") != url:
        fault(name, f"url is not {url}")
    program = "/".join(filter(None, (scoop.get("extract_dir"), str(scoop.get("bin")).replace("\\", "/"))))
    if program not in entries:
        fault(name, f"the .zip holds no {program}, which bin names")
    if scoop.get("version") != manifests["version"].get("PackageVersion"):
        fault(name, "its version is not winget's")
    for message in faults:
        print(message, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
