"""After cpack: a CycloneDX 1.5 SBOM beside each package P, P.cdx.json. It
names the program with its version and licence, the package's SHA-256, and
each component linked into the program as notices.py found it
(components.json): its Debian package, that package's version and its
licence. Nothing in it depends on when or where it was made: its time is
SOURCE_DATE_EPOCH, the build's, and its serial number a UUID made from the
package's hash."""

import argparse
import hashlib
import json
import os
import re
import time
import uuid

# RFC 4122's namespace for URLs.
SERIAL_NAMESPACE = uuid.UUID("6ba7b811-9dad-11d1-80b4-00c04fd430c8")


def licenses(expression):
    """A licence by its SPDX identifier where it is one, for the schema to
    check against SPDX's list; otherwise as an expression."""
    if re.fullmatch(r"[A-Za-z0-9.+-]+", expression) and not expression.startswith("LicenseRef-"):
        return [{"license": {"id": expression}}]
    return [{"expression": expression}]


def purl(component):
    def encode(text):
        return text.replace("%", "%25").replace("+", "%2B").replace(":", "%3A")
    return f"pkg:deb/debian/{encode(component['package'])}@{encode(component['version'])}?arch={component['arch']}"


def library(component, args):
    return {"type": "library", "bom-ref": purl(component), "supplier": {"name": "Debian"},
            "name": component["component"], "version": component["version"],
            "licenses": licenses(component["license"]), "purl": purl(component),
            "properties": [{"name": f"{args.program}:debian-package", "value": component["package"]},
                           {"name": f"{args.program}:debian-source",
                            "value": f"{component['source']} {component['source_version']}"}]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n", maxsplit=1)[0])
    for name in ("components", "output-dir", "program", "version", "description", "vendor", "license-id"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("packages", nargs="*")
    args = parser.parse_args()
    with open(args.components, encoding="utf-8") as file:
        libraries = [library(component, args) for component in json.load(file)]
    refs = [component["bom-ref"] for component in libraries]
    timestamp = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"])))
    for package in args.packages:
        with open(package, "rb") as file:
            digest = hashlib.sha256(file.read()).hexdigest()
        program = {"type": "application", "bom-ref": args.program, "supplier": {"name": args.vendor},
                   "name": args.program, "version": args.version, "description": args.description,
                   "licenses": licenses(args.license_id), "hashes": [{"alg": "SHA-256", "content": digest}],
                   "properties": [{"name": f"{args.program}:package", "value": os.path.basename(package)}]}
        bom = {"$schema": "http://cyclonedx.org/schema/bom-1.5.schema.json", "bomFormat": "CycloneDX",
               "specVersion": "1.5", "serialNumber": f"urn:uuid:{uuid.uuid5(SERIAL_NAMESPACE, 'sha256:' + digest)}",
               "version": 1, "metadata": {"timestamp": timestamp, "component": program},
               "components": libraries,
               "dependencies": [{"ref": args.program, "dependsOn": refs}] + [{"ref": ref, "dependsOn": []}
                                                                            for ref in refs]}
        with open(os.path.join(args.output_dir, os.path.basename(package) + ".cdx.json"), "w",
                  encoding="utf-8") as file:
            file.write(json.dumps(bom, indent=2, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
