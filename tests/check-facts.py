#!/usr/bin/python3
"""Holds the copies of the project's facts against their owners, where a
copy cannot read its owner: the presets (JSON has no loops) and the
documents. Each owner:

  the Linux architectures  cmake/linux-architectures.txt
  the native workflows     CMakePresets.json: those whose configure preset
                           has no toolchain file, as tools/presets.jq finds
                           them for tests/run-suites and here
  the package's name       cmake/project-facts.cmake
  the version, CMake's     project() and cmake_minimum_required() in
  minimum                  CMakeLists.txt
  the profile's text       tests/profile.expected, which the README, the
                           manual page and HACKING.md count

  tests/check-facts.py SOURCE_DIR JQ

Each copy that is missing, extra or different is one line on standard
error, naming the file; the status is 1 when there is any.
"""

import json
import os
import re
import subprocess
import sys


def read(top, path):
    with open(os.path.join(top, path), encoding="utf-8") as file:
        return file.read()


def architectures(top):
    """The table's rows: Debian's name, the GNU triplet, CMake's, rpm's and
    qemu's names."""
    rows = []
    for line in read(top, "cmake/linux-architectures.txt").splitlines():
        if line.strip() and not line.startswith("#"):
            debian, triplet, cmake, rpm, qemu = line.split()
            rows.append({"debian": debian, "triplet": triplet, "cmake": cmake, "rpm": rpm, "qemu": qemu})
    return rows


def presets_of(presets, kind):
    return {preset["name"]: preset for preset in presets.get(kind, [])}


def resolved(configure, name, key):
    """KEY of the configure preset NAME as CMake resolves its inherits: its
    own value, else the first found in the presets it inherits from, in
    their order; cacheVariables merged, in the same order of precedence."""
    preset = configure[name]
    parents = preset.get("inherits", [])
    found = [preset.get(key)] + [resolved(configure, parent, key)
                                 for parent in ([parents] if isinstance(parents, str) else parents)]
    found = [value for value in found if value is not None]
    if key == "cacheVariables":
        merged = {}
        for value in reversed(found):
            merged.update(value)
        return merged
    return found[0] if found else None


def native_workflows(top, jq):
    """The native workflows as run-suites finds them, by the same code."""
    found = subprocess.run([jq, "-r", "-L", os.path.join(top, "tools"), 'include "presets"; native_workflows(.)',
                            os.path.join(top, "CMakePresets.json")], capture_output=True, text=True, check=True)
    return found.stdout.split()


def listed(text, after):
    """The names in backticks in the parenthesis that follows AFTER in TEXT."""
    found = re.search(re.escape(after) + r"[^(]*\(([^)]*)\)", text)
    if not found:
        return None
    return re.findall(r"`([^`]+)`", found.group(1))


def check_architectures(top, presets, faults):
    rows = architectures(top)
    names = [row["debian"] for row in rows]
    configure = presets_of(presets, "configurePresets")
    for kind in ("configurePresets", "buildPresets", "testPresets", "packagePresets", "workflowPresets"):
        have = presets_of(presets, kind)
        for name in names:
            if name not in have:
                faults.append(f"CMakePresets.json: no {kind[:-7]} preset {name}, an architecture of cmake/linux-architectures.txt")
    for name, preset in configure.items():
        if preset.get("hidden"):
            continue
        cross = (resolved(configure, name, "toolchainFile") or "").endswith("/cmake/linux-cross.cmake")
        arch = resolved(configure, name, "cacheVariables").get("W1_101166_DEBIAN_ARCH")
        arch = arch.replace("${presetName}", name) if arch is not None else None
        if cross != (name in names) or arch != (name if cross else None):
            faults.append(f"CMakePresets.json: the configure preset {name} is{'' if cross else ' not'} cross-built "
                          f"by cmake/linux-cross.cmake, with W1_101166_DEBIAN_ARCH {arch or 'unset'}; those that are "
                          "are the architectures of cmake/linux-architectures.txt, each built for its own name")

    readme = read(top, "README.md")
    platforms = re.findall(r"^\| Linux ([a-z0-9]+) [^|]*\|[^|]*\| under `qemu-([a-z0-9]+)-static` \|$", readme, re.M)
    if sorted(platforms) != sorted((row["debian"], row["qemu"]) for row in rows):
        faults.append(f"README.md: the platform table's Linux rows under qemu-user are {platforms}, "
                      f"not those of cmake/linux-architectures.txt")
    for suffix, column in ((".deb", "debian"), (".rpm", "rpm"), (".tar.gz", "cmake")):
        row = re.search(r"^\| `[^`]*" + re.escape(suffix) + r"` \(([^)]*)\)", readme, re.M)
        have = re.findall(r"`([^`]+)`", row.group(1)) if row else None
        want = [row[column] for row in rows]
        if have != want:
            faults.append(f"README.md: the package table's {suffix} row names {have}, "
                          f"and cmake/linux-architectures.txt has {want}")

    hacking = read(top, "HACKING.md")
    have = listed(hacking, "`W1_101166_DEBIAN_ARCH` names")
    if have != names:
        faults.append(f"HACKING.md: the architectures under Trees are {have}, "
                      f"and cmake/linux-architectures.txt has {names}")


def check_workflows(top, jq, faults):
    native = native_workflows(top, jq)
    have = listed(read(top, "HACKING.md"), "and the native workflows")
    if have != native:
        faults.append(f"HACKING.md: the native workflows are {have}, and CMakePresets.json's are {native}")


def check_names(top, presets, faults):
    lists = read(top, "CMakeLists.txt")
    version = re.search(r"^project\([^)]*VERSION ([0-9.]+)", lists, re.M | re.S).group(1)
    minimum = re.search(r"^cmake_minimum_required\(VERSION ([0-9.]+)\)", lists, re.M).group(1)
    package = re.search(r"^set\(W1_101166_PACKAGE_NAME ([^ )]+)\)", read(top, "cmake/project-facts.cmake"), re.M).group(1)

    release = read(top, "tools/release")
    if not re.search(rf"^name={re.escape(package)}$", release, re.M):
        faults.append(f"tools/release: its name= is not the package's name, {package}")
    required = presets.get("cmakeMinimumRequired", {})
    have = [required.get(part, 0) for part in ("major", "minor", "patch")]
    asked = [int(part) for part in minimum.split(".")]
    if have != (asked + [0, 0, 0])[:3]:
        have = ".".join(map(str, have))
        faults.append(f"CMakePresets.json: cmakeMinimumRequired is {have}, and CMakeLists.txt asks {minimum}")
    for path, words in (("README.md", f"CMake {minimum} or newer"), ("HACKING.md", f"CMake ({minimum} or newer")):
        if words not in re.sub(r"\s+", " ", read(top, path)):
            faults.append(f"{path}: does not say '{words}', as CMakeLists.txt asks")
    # The packages' and the source archive's names in the documents: the
    # package's name and the version, as a release names them.
    for path in ("README.md", "HACKING.md"):
        for name, found in re.findall(r"`((w1[-_]101166)[-_][^`]*[0-9][^`]*)`", read(top, path)):
            if found != package or not re.search(rf"[-_]{re.escape(version)}([-_./]|$)", name):
                faults.append(f"{path}: {name} is not named for {package} {version}")
        # winget's folder of a version, as the catalogue lays it out.
        for folder in re.findall(r"`(manifests/[^`]*?/([0-9][^/`]*)/)`", read(top, path)):
            if folder[1] != version:
                faults.append(f"{path}: {folder[0]} is not the folder of version {version}")


def check_profile(top, faults):
    profile = read(top, "tests/profile.expected")
    lines = profile.split("\n")
    given = "".join(lines[:-3])
    lf = len(profile.encode())
    crlf = lf + profile.count("\n")

    readme = read(top, "README.md")
    # Each sample of a shell running it: the prompt, the command, the text
    # and the prompt again, right after the last line; cmd's (C:\...>)
    # on a line of its own, since cmd starts every prompt on a new line.
    samples = re.findall(r"```console\n(.*?)```", readme, re.S)
    if not samples:
        faults.append("README.md: has no sample of the program run")
    for sample in samples:
        run = re.fullmatch(r"([^\n]*?)W1_101166\n(.*)\n", sample, re.S)
        prompt = run.group(1).rstrip() if run else None
        after = "\n" if prompt and re.fullmatch(r"[A-Z]:\\.*>", prompt) else ""
        if not run or run.group(2) != profile + after + prompt:
            faults.append(f"README.md: the sample that starts '{sample.splitlines()[0]}' is not the prompt and "
                          "W1_101166, then tests/profile.expected, then the prompt again")
    for words in (f"{lf} bytes", f"it is {crlf} bytes"):
        if words not in re.sub(r"\s+", " ", readme):
            faults.append(f"README.md: does not say '{words}', as tests/profile.expected has it")

    page = read(top, "doc/W1_101166.1.in")
    example = re.search(r"^\.EX\n\$ W1_101166\n(.*?)\$\n\.EE$", page, re.S | re.M)
    if not example or example.group(1) != profile:
        faults.append("doc/W1_101166.1.in: its example is not tests/profile.expected")
    counted = re.search(rf"head \\-n ([0-9]+) .*\n(.*)\n\$ W1_101166 \| wc \\-c\n([0-9]+)\n", page)
    if not counted or counted.groups() != (str(len(lines) - 3), given, str(lf)):
        faults.append(f"doc/W1_101166.1.in: its second example is not the given name ({given}, "
                      f"{len(lines) - 3} lines) and {lf} bytes")
    if f"{lf} bytes, or {crlf} on Windows" not in re.sub(r"\s+", " ", page):
        faults.append(f"doc/W1_101166.1.in: does not say '{lf} bytes, or {crlf} on Windows'")
    if f"({crlf} bytes, each line" not in re.sub(r"\s+", " ", read(top, "HACKING.md")):
        faults.append(f"HACKING.md: does not say '({crlf} bytes, each line' of Wine's text")


def main(argv):
    top, jq = argv[1:3]
    presets = json.loads(read(top, "CMakePresets.json"))
    faults = []
    check_architectures(top, presets, faults)
    check_workflows(top, jq, faults)
    check_names(top, presets, faults)
    check_profile(top, faults)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
