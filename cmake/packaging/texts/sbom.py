"""After cpack: a CycloneDX 1.5 SBOM beside each package."""

import datetime
import hashlib
import json
import os
import re
import uuid

from common import write_text

#
# A CycloneDX 1.5 SBOM beside each package P, P.cdx.json. It names the
# program with its version and licence, the package's SHA-256, and each
# component linked into the program, with the version of the Debian
# package that ships it and its licence, as the notices step found them
# (components.json). Nothing in it depends on when or where it was made:
# its time is the build's date, and its serial number a UUID made from the
# package's hash.

# RFC 4122's namespace for URLs.
SERIAL_NAMESPACE = uuid.UUID("6ba7b811-9dad-11d1-80b4-00c04fd430c8")


def licenses(expression):
    """A licence by its SPDX identifier where it is one, for the schema to
    check against SPDX's list; otherwise as an expression."""
    if re.fullmatch(r"[A-Za-z0-9.+-]+", expression) and not expression.startswith("LicenseRef-"):
        return [{"license": {"id": expression}}]
    return [{"expression": expression}]


def purl_encode(text):
    """A name or version as a package URL has it."""
    return text.replace("%", "%25").replace("+", "%2B").replace(":", "%3A")


def property_of(name, value):
    return {"name": name, "value": value}


def sbom_of(package_name, digest, timestamp, components, facts):
    refs = []
    listed = []
    for component in components:
        ref = (f"pkg:deb/debian/{purl_encode(component['package'])}"
               f"@{purl_encode(component['version'])}?arch={component['arch']}")
        refs.append(ref)
        listed.append({
            "type": "library",
            "bom-ref": ref,
            "supplier": {"name": "Debian"},
            "name": component["component"],
            "version": component["version"],
            "licenses": licenses(component["license"]),
            "purl": ref,
            "properties": [
                property_of(f"{facts.program}:debian-package", component["package"]),
                property_of(f"{facts.program}:debian-source",
                            f"{component['source']} {component['source_version']}"),
            ],
        })
    return {
        "$schema": "http://cyclonedx.org/schema/bom-1.5.schema.json",
        "bomFormat": "CycloneDX",
        "specVersion": "1.5",
        "serialNumber": f"urn:uuid:{uuid.uuid5(SERIAL_NAMESPACE, 'sha256:' + digest)}",
        "version": 1,
        "metadata": {
            "timestamp": timestamp,
            "component": {
                "type": "application",
                "bom-ref": facts.program,
                "supplier": {"name": facts.vendor},
                "name": facts.program,
                "version": facts.version,
                "description": facts.description,
                "licenses": licenses(facts.license_id),
                "hashes": [{"alg": "SHA-256", "content": digest}],
                "properties": [property_of(f"{facts.program}:package", package_name)],
            },
        },
        "components": listed,
        "dependencies": [{"ref": facts.program, "dependsOn": refs}]
        + [{"ref": ref, "dependsOn": []} for ref in refs],
    }



def run(args):
    with open(args.components, encoding="utf-8") as file:
        components = json.load(file)
    # The build's date, not the packing's.
    epoch = int(args.epoch) if args.epoch else int(datetime.datetime.now().timestamp())
    timestamp = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    for package in args.packages:
        with open(package, "rb") as file:
            digest = hashlib.sha256(file.read()).hexdigest()
        name = os.path.basename(package)
        write_text(os.path.join(args.output_dir, name + ".cdx.json"),
                   json.dumps(sbom_of(name, digest, timestamp, components, args), indent=2, ensure_ascii=False) + "\n")


def add_step(steps):
    step = steps.add_parser("sbom", help="a CycloneDX SBOM beside each package")
    for name in ("components", "output-dir", "program", "version", "description", "vendor",
                 "license-id"):
        step.add_argument("--" + name, required=True)
    step.add_argument("--epoch", default="", help="SOURCE_DATE_EPOCH; now where empty")
    step.add_argument("packages", nargs="*")
    step.set_defaults(run=run)
