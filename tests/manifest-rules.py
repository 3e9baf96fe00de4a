#!/usr/bin/python3
"""Checks the winget and Scoop manifests of a release against the rules
that the two formats publish: winget's manifest schema 1.12.0 (version,
defaultLocale and installer files), laid out and named as winget's
community catalogue takes them, and Scoop's app manifest, where a bucket
keeps it; and that they name the .zip, and the .msi where one is given,
by their addresses and SHA-256s, the .msi by the codes in its Property
table too (read with msiinfo). A field a release's manifests do not use
is refused as well: this checks ours, not any manifest.

  manifest-rules.py RELEASE ZIP ZIP-URL [MSI MSI-URL]

Each fault is a line on standard error, and the status is 1.
"""

import hashlib
import json
import os
import re
import subprocess
import sys
import zipfile

import yaml

# winget's schema, 1.12.0.
SCHEMA = "1.12.0"
IDENTIFIER = re.compile(r'[^.\s\\/:*?"<>|\x01-\x1f]{1,32}(\.[^.\s\\/:*?"<>|\x01-\x1f]{1,32}){1,7}')
VERSION = re.compile(r'[^\\/:*?"<>|\x01-\x1f]+')
LOCALE = re.compile(r"([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*")
NUMBER = r"(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])"
MANIFEST_VERSION = re.compile(rf"{NUMBER}(\.{NUMBER}){{2}}")
URL = re.compile(r"[Hh][Tt][Tt][Pp][Ss]?://.+")
SHA256 = re.compile(r"[A-Fa-f0-9]{64}")
INSTALLER_TYPES = {"msix", "msi", "appx", "exe", "zip", "inno", "nullsoft", "wix", "burn", "pwa", "portable", "font"}
NESTED_TYPES = INSTALLER_TYPES - {"zip", "pwa"}
ARCHITECTURES = {"x86", "x64", "arm", "arm64", "neutral"}
SCOPES = {"user", "machine"}
UPGRADE_BEHAVIORS = {"install", "uninstallPrevious", "deny"}

faults = []


def fault(where, text):
    faults.append(f"{where}: {text}")


def string(where, value, regex=None, least=1, most=None):
    if not isinstance(value, str):
        fault(where, f"{value!r} is not a string")
    elif regex and not regex.fullmatch(value):
        fault(where, f"{value!r} does not match {regex.pattern}")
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
        else:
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
# What an installer may say, at the top of the file for all or in one.
INSTALLER = {
    "InstallerLocale": pattern(LOCALE, most=20),
    "InstallerType": one_of(INSTALLER_TYPES),
    "NestedInstallerType": one_of(NESTED_TYPES),
    "NestedInstallerFiles": items({
        "RelativeFilePath": pattern(None, 1, 512),
        "PortableCommandAlias": pattern(None, 1, 40),
    }, ("RelativeFilePath",), 1024),
    "Scope": one_of(SCOPES),
    "UpgradeBehavior": one_of(UPGRADE_BEHAVIORS),
    "ProductCode": pattern(None, 1, 255),
    "AppsAndFeaturesEntries": items({
        "DisplayName": pattern(None, 1, 256),
        "Publisher": pattern(None, 1, 256),
        "DisplayVersion": pattern(None, 1, 128),
        "ProductCode": pattern(None, 1, 255),
        "UpgradeCode": pattern(None, 1, 255),
        "InstallerType": one_of(INSTALLER_TYPES),
    }, (), 128),
}
WINGET = {
    "version": (COMMON_REQUIRED + ("DefaultLocale",), {
        **COMMON, "ManifestType": const("version"), "DefaultLocale": pattern(LOCALE, most=20)}),
    "defaultLocale": (COMMON_REQUIRED + ("PackageLocale", "Publisher", "PackageName", "License",
                                         "ShortDescription"), {
        **COMMON, "ManifestType": const("defaultLocale"),
        "PackageLocale": pattern(LOCALE, most=20),
        "Publisher": pattern(None, 2, 256),
        "PublisherUrl": pattern(URL, most=2048),
        "PublisherSupportUrl": pattern(URL, most=2048),
        "PackageName": pattern(None, 2, 256),
        "PackageUrl": pattern(URL, most=2048),
        "License": pattern(None, 3, 512),
        "ShortDescription": pattern(None, 3, 256),
    }),
    "installer": (COMMON_REQUIRED + ("Installers",), {
        **COMMON, **INSTALLER, "ManifestType": const("installer"),
        "Installers": items({
            **INSTALLER,
            "Architecture": one_of(ARCHITECTURES),
            "InstallerUrl": pattern(URL, most=2048),
            "InstallerSha256": pattern(SHA256),
        }, ("Architecture", "InstallerUrl", "InstallerSha256"), 1024),
    }),
}

# Scoop's app manifest (its schema.json): version, homepage and license,
# and url where there is no architecture; checkver and autoupdate.
SCOOP_URI = re.compile(r"https?://\S+")
SCOOP = (("version", "homepage", "license", "url"), {
    "version": pattern(re.compile(r"[\w.\-+_]+")),
    "description": pattern(None, 0),
    "homepage": pattern(SCOOP_URI),
    "license": pattern(None),
    "url": pattern(re.compile(r"https?://[^\s$]+")),
    "hash": pattern(re.compile(r"[a-fA-F0-9]{64}|sha256:[a-fA-F0-9]{64}")),
    "extract_dir": pattern(None, 0),
    "bin": pattern(None),
    "checkver": lambda where, value: value == "github" or fields(where, value, (), {
        "github": pattern(SCOOP_URI), "url": pattern(SCOOP_URI), "regex": pattern(None)}),
    "autoupdate": lambda where, value: fields(where, value, ("url",), {
        "url": pattern(SCOOP_URI),
        "hash": lambda where, value: fields(where, value, ("url",), {"url": pattern(None)}),
        "extract_dir": pattern(None, 0)}),
})


def sha256_of(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def msi_codes(msi):
    exported = subprocess.run(["msiinfo", "export", msi, "Property"], capture_output=True, text=True, check=True)
    rows = dict(line.split("\t", 1) for line in exported.stdout.splitlines()[3:])
    return rows.get("ProductCode"), rows.get("UpgradeCode")


def files_under(top):
    return sorted(os.path.relpath(os.path.join(folder, name), top)
                  for folder, _, names in os.walk(top) for name in names)


def winget_set(release):
    """The winget files, by kind, each where the catalogue has it: in
    manifests/LETTER/PART/PART.../VERSION/, named for the identifier."""
    top = os.path.join(release, "manifests")
    files = files_under(top)
    manifests = {}
    for name in files:
        with open(os.path.join(top, name), encoding="utf-8") as file:
            text = file.read()
        manifest = yaml.safe_load(text)
        kind = manifest.get("ManifestType") if isinstance(manifest, dict) else None
        if kind not in WINGET or kind in manifests:
            fault(f"manifests/{name}", f"ManifestType {kind!r} is not one of a set, or a second of it")
            continue
        manifests[kind] = manifest
        identifier, version = str(manifest.get("PackageIdentifier")), str(manifest.get("PackageVersion"))
        named = {"version": f"{identifier}.yaml", "installer": f"{identifier}.installer.yaml",
                 "defaultLocale": f"{identifier}.locale.{manifest.get('PackageLocale')}.yaml"}[kind]
        where = os.path.join(identifier[:1].lower(), *identifier.split("."), version, named)
        if name != where:
            fault(f"manifests/{name}", f"the catalogue has it as manifests/{where}")
        if not text.startswith(f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{kind}.{SCHEMA}"
                               ".schema.json\n"):
            fault(f"manifests/{name}", f"its first line does not name the schema of its kind, {SCHEMA}")
        required, rules = WINGET[kind]
        fields(f"manifests/{name}", manifest, required, rules)
        if manifest.get("ManifestVersion") != SCHEMA:
            fault(f"manifests/{name}", f"ManifestVersion is not {SCHEMA}")
    if sorted(manifests) != sorted(WINGET) or len(files) != len(WINGET):
        fault("manifests", f"it holds {files}, not one file of each kind {sorted(WINGET)}")
        return None
    for key in ("PackageIdentifier", "PackageVersion", "ManifestVersion"):
        if len({str(manifest.get(key)) for manifest in manifests.values()}) != 1:
            fault("winget", f"the three files name different {key}s")
    if manifests["defaultLocale"].get("PackageLocale") != manifests["version"].get("DefaultLocale"):
        fault("winget", "the locale file's is not the version file's DefaultLocale")
    return manifests


def check_installers(installer, zip_path, zip_url, msi, msi_url):
    """The installers are the .msi, where one is given, and the .zip."""
    entries = installer.get("Installers") or []

    def said(entry, key):
        return entry.get(key, installer.get(key))
    kinds = [said(entry, "InstallerType") for entry in entries]
    expected = (["msi"] if msi else []) + ["zip"]
    if sorted(map(str, kinds)) != sorted(expected):
        fault("installer", f"its installers are {kinds}, not {expected}")
        return
    seen = set()
    for entry in entries:
        kind = said(entry, "InstallerType")
        # winget tells installers apart by these, and takes no two alike.
        alike = tuple(str(said(entry, key)) for key in ("Architecture", "InstallerType", "Scope", "InstallerLocale"))
        if alike in seen:
            fault("installer", f"two installers alike in {alike}")
        seen.add(alike)
        path, url = (msi, msi_url) if kind == "msi" else (zip_path, zip_url)
        if str(entry.get("InstallerSha256")).lower() != sha256_of(path):
            fault(f"installer {kind}", f"InstallerSha256 is not that of {path}")
        if entry.get("InstallerUrl") != url:
            fault(f"installer {kind}", f"InstallerUrl is not {url}")
        if kind == "msi":
            product_code, upgrade_code = msi_codes(msi)
            # A per-user .msi of this kind writes its Settings entry under
            # HKLM on an administrator's account: winget, reading the scope
            # from that hive, could not upgrade one that named Scope: user.
            if said(entry, "Scope") is not None:
                fault("installer msi", "names a Scope, which winget would not match to the installed one's")
            if said(entry, "UpgradeBehavior") != "install":
                fault("installer msi", "not upgraded by installing the new one")
            if said(entry, "ProductCode") != product_code:
                fault("installer msi", f"ProductCode is not the .msi's, {product_code}")
            if {"UpgradeCode": upgrade_code} not in (said(entry, "AppsAndFeaturesEntries") or []):
                fault("installer msi", f"AppsAndFeaturesEntries do not name the .msi's UpgradeCode, {upgrade_code}")
        elif said(entry, "NestedInstallerType") != "portable" or not said(entry, "NestedInstallerFiles"):
            fault("installer zip", "not a zip that holds a portable program")
        else:
            with zipfile.ZipFile(zip_path) as archive:
                held = set(archive.namelist())
            for nested in said(entry, "NestedInstallerFiles"):
                if str(nested.get("RelativeFilePath")).replace("\\", "/") not in held:
                    fault("installer zip", f"the .zip holds no {nested.get('RelativeFilePath')}")


def check_scoop(release, zip_path, zip_url, version):
    """The one Scoop manifest, in bucket/, named for the package."""
    zip_name = os.path.basename(zip_path)
    name = f"{zip_name[:-len(f'-{version}-win64.zip')]}.json"
    files = files_under(os.path.join(release, "bucket"))
    if files != [name]:
        fault("bucket", f"it holds {files}, not {name} alone")
        return
    where = f"bucket/{name}"
    with open(os.path.join(release, where), encoding="utf-8") as file:
        scoop = json.load(file)
    fields(where, scoop, *SCOOP)
    if str(scoop.get("hash")).removeprefix("sha256:").lower() != sha256_of(zip_path):
        fault(where, "hash is not the .zip's")
    if scoop.get("url") != zip_url:
        fault(where, f"url is not {zip_url}")
    if scoop.get("version") != version:
        fault(where, f"its version is not winget's, {version}")
    with zipfile.ZipFile(zip_path) as archive:
        held = set(archive.namelist())
    program = "/".join(filter(None, (scoop.get("extract_dir"), str(scoop.get("bin")).replace("\\", "/"))))
    if program not in held:
        fault(where, f"the .zip holds no {program}, which bin names")
    # checkver finds the next version, and autoupdate makes its manifest:
    # either is of no use alone, and both must give back this one.
    checkver, autoupdate = scoop.get("checkver"), scoop.get("autoupdate")
    if (checkver is None) != (autoupdate is None):
        fault(where, "it has one of checkver and autoupdate without the other")
    if checkver == "github" and not str(scoop.get("homepage")).startswith("https://github.com/"):
        fault(where, "checkver is github, and the homepage is not a repository of GitHub's")
    if isinstance(autoupdate, dict):
        for key in ("url", "extract_dir"):
            if key in autoupdate and str(autoupdate[key]).replace("$version", version) != scoop.get(key):
                fault(where, f"autoupdate's {key}, for this version, is not {scoop.get(key)}")


def main(release, zip_path, zip_url, msi=None, msi_url=None):
    manifests = winget_set(release)
    if manifests:
        check_installers(manifests["installer"], zip_path, zip_url, msi, msi_url)
        check_scoop(release, zip_path, zip_url, manifests["version"].get("PackageVersion"))
    for message in faults:
        print(message, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
