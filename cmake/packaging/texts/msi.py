"""The .msi: a Windows Installer package of the staged files, per user,
made with msitools (wixl, msibuild), the same whoever makes it: its
package code follows from its contents, and its times are the commit's.

The package installs, with no administrator rights, into the user's
programs folder, %LOCALAPPDATA%\\Programs\\NAME, and adds the folder that
holds the program to the user's Path through Windows Installer's
Environment table, which keeps the Path's type and its other entries as
they are and takes the entry away again on uninstall. A newer version
replaces an older one (a major upgrade: the product code follows from the
version, the upgrade code never changes); an older one is refused.
"""

import hashlib
import os
import re
import struct
import subprocess
import uuid
from xml.sax.saxutils import quoteattr

from common import Fault, msi_table, write_text

# What Windows Installer names the folders of a user's profile.
PROGRAMS = ("LocalAppDataFolder", "Programs")
# The standard actions that apply the Environment table, at their places
# in the standard sequence; wixl 0.101 knows neither the table nor them.
ENVIRONMENT_ACTIONS = (("RemoveEnvironmentStrings", 3300), ("WriteEnvironmentStrings", 5200))
ENVIRONMENT_TABLE = ("CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, "
                     "`Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, "
                     "`Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)")
SUMMARY = "\x05SummaryInformation"
# The summary's properties that wixl fills from the moment: the package
# code (a GUID in braces), and the times it was made and last saved.
PID_REVISION, PID_CREATED, PID_SAVED = 9, 12, 13
VT_LPSTR, VT_FILETIME = 30, 64
# FILETIME counts 100 ns from 1601.
FILETIME_1970 = 116444736000000000


def identifiers(files):
    """Names for the tables, as Windows Installer's identifiers may be
    spelled, for each file (file_PATH) and each folder below the top
    (dir_PATH; the top is INSTALLDIR), by its path: the path's own, where
    no other path would share it, else one made of its hash."""
    paths = [("file", path) for path in files] + [("dir", folder) for folder in sorted(
        {"/".join(path.split("/")[:depth]) for path in files for depth in range(1, path.count("/") + 1)})]
    readable = {(kind, path): re.sub(r"[^A-Za-z0-9_.]", "_", f"{kind}_{path}") for kind, path in paths}
    names = list(readable.values())
    return {("dir", ""): "INSTALLDIR",
            **{key: name if len(name) <= 72 and names.count(name) == 1
               else f"{key[0]}_{hashlib.sha256(key[1].encode()).hexdigest()[:24]}" for key, name in readable.items()}}


def code(upgrade_code, text):
    """A GUID that follows from the upgrade code and the text alone."""
    return "{" + str(uuid.uuid5(uuid.UUID(upgrade_code), text)).upper() + "}"


def source_xml(args, files, ids):
    """wixl's source: a folder under the programs folder, one component a
    file (its key a value under the user's own registry key, as a
    per-user component's must be), and every folder made taken away
    again on uninstall."""
    folders = {path: name for (kind, path), name in ids.items() if kind == "dir"}

    registry_key = quoteattr("Software\\" + args.name)

    def folder_xml(folder, indent):
        name = os.path.basename(folder) if folder else args.name
        lines = [f"{indent}<Directory Id={quoteattr(folders[folder])} Name={quoteattr(name)}>"]
        for path in files:
            if os.path.dirname(path) != folder:
                continue
            component = ids["file", path]
            lines += [
                f"{indent}  <Component Id={quoteattr(component)} Guid={quoteattr(code(args.upgrade_code, 'file ' + path))}>",
                f"{indent}    <File Id={quoteattr(component)} Name={quoteattr(os.path.basename(path))} "
                f"Source={quoteattr(path)}/>",
                f"{indent}    <RegistryValue Root=\"HKCU\" Key={registry_key} "
                f"Name={quoteattr(path)} Type=\"integer\" Value=\"1\" KeyPath=\"yes\"/>",
                f"{indent}    <RemoveFolder Id={quoteattr('remove_' + component)} On=\"uninstall\"/>",
                f"{indent}  </Component>",
            ]
        for child in sorted(folders):
            if child and os.path.dirname(child) == folder:
                lines += folder_xml(child, indent + "  ")
        lines.append(f"{indent}</Directory>")
        return lines

    product = code(args.upgrade_code, "product " + args.version)
    lines = [
        '<?xml version="1.0" encoding="utf-8"?>',
        '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">',
        f"  <Product Id={quoteattr(product)} Name={quoteattr(args.name)} Language=\"1033\" "
        f"Version={quoteattr(args.version)} Manufacturer={quoteattr(args.vendor)} "
        f"UpgradeCode={quoteattr('{' + args.upgrade_code.upper() + '}')}>",
        f"    <Package InstallerVersion=\"500\" Compressed=\"yes\" InstallScope=\"perUser\" "
        f"Description={quoteattr(args.name + ' ' + args.version)} Comments={quoteattr(args.summary)}/>",
        f"    <MajorUpgrade DowngradeErrorMessage={quoteattr(DOWNGRADE.format(name=args.name, version=args.version))}/>",
        '    <Media Id="1" Cabinet="program.cab" EmbedCab="yes"/>',
        '    <Property Id="ARPNOMODIFY" Value="1"/>',
        f"    <Property Id=\"ARPCONTACT\" Value={quoteattr(args.contact)}/>",
        '    <Directory Id="TARGETDIR" Name="SourceDir">',
        f"      <Directory Id={quoteattr(PROGRAMS[0])}>",
        f"        <Directory Id=\"ProgramsFolder\" Name={quoteattr(PROGRAMS[1])}>",
        *folder_xml("", "          "),
        "        </Directory>",
        "      </Directory>",
        "    </Directory>",
        '    <Feature Id="Program" Level="1">',
        *(f"      <ComponentRef Id={quoteattr(ids['file', path])}/>" for path in files),
        "    </Feature>",
        "  </Product>",
        "</Wix>",
    ]
    return "\n".join(lines) + "\n"


DOWNGRADE = "A newer version of {name} is installed already; to go back to {version}, remove it first."


def run_tool(command, cwd=None):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            check=False)
    if result.returncode != 0:
        why = result.stderr.strip().splitlines()
        raise Fault(f"{os.path.basename(command[0])} could not make the .msi: {why[-1] if why else 'no reason given'}")


def make(args):
    files = sorted(os.path.relpath(os.path.join(top, name), args.staging).replace(os.sep, "/")
                   for top, _, names in os.walk(args.staging) for name in names)
    if args.program not in files:
        raise Fault(f"the staging folder {args.staging} holds no {args.program}, the program the Path is to find")
    ids = identifiers(files)
    component, folder = ids["file", args.program], ids["dir", os.path.dirname(args.program)]
    wxs = os.path.abspath(args.output + ".wxs")
    write_text(wxs, source_xml(args, files, ids))
    # wixl takes a file's source from the folder it runs in, by a relative
    # path alone.
    run_tool([args.wixl, "--arch", "x64", "--output", os.path.abspath(args.output), wxs], cwd=args.staging)
    os.remove(wxs)
    # A later wixl makes the Environment table, and may schedule its
    # actions: each is added only where it is not there.
    tables = subprocess.run([args.msiinfo, "tables", args.output], capture_output=True, text=True, check=False)
    if tables.returncode != 0:
        raise Fault(f"msiinfo cannot read the tables of {args.output}")
    create = [] if "Environment" in tables.stdout.split() else ["-q", ENVIRONMENT_TABLE]
    scheduled = {row[0] for row in msi_table(args.msiinfo, args.output, "InstallExecuteSequence")}
    run_tool([args.msibuild, args.output, *create,
              # Name: = set, - taken away on uninstall, no * (the user's,
              # not the machine's); Value: [~], the Path as it was, and the
              # folder last.
              "-q", "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) "
              f"VALUES ('Path', '=-Path', '[~];[{folder}]', '{component}')",
              # The programs folder too, should the package have made it:
              # Windows Installer takes away only a folder left empty.
              "-q", "INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `DirProperty`, `InstallMode`) "
              f"VALUES ('remove_programs', '{component}', 'ProgramsFolder', 2)",
              *(part for action, sequence in ENVIRONMENT_ACTIONS if action not in scheduled
                for part in ("-q", "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) "
                             f"VALUES ('{action}', {sequence})"))])
    summary(args.output, args.epoch)


def olefile_module():
    try:
        import olefile  # pylint: disable=import-outside-toplevel
    except ImportError:
        raise Fault("python3 cannot import olefile, with which the .msi is made the same whoever makes it: "
                    "apt-get install python3-olefile") from None
    return olefile


def summary(package_path, epoch):
    """The summary's package code, from what the package holds besides
    the summary, and its times, the commit's; each written over its old
    value, which has the same length."""
    olefile = olefile_module()
    with olefile.OleFileIO(package_path, write_mode=True) as package:
        contents = hashlib.sha256()
        for stream in sorted(package.listdir(streams=True, storages=False)):
            if stream != [SUMMARY]:
                contents.update("/".join(stream).encode("utf-8", "surrogatepass") + b"\0")
                contents.update(package.openstream(stream).read())
        data = bytearray(package.openstream(SUMMARY).read())
        section = struct.unpack_from("<I", data, 44)[0]
        count = struct.unpack_from("<I", data, section + 4)[0]
        found = set()
        for number in range(count):
            pid, offset = struct.unpack_from("<II", data, section + 8 + 8 * number)
            at = section + offset
            kind = struct.unpack_from("<I", data, at)[0]
            if pid == PID_REVISION and kind == VT_LPSTR:
                length = struct.unpack_from("<I", data, at + 4)[0]
                text = "{" + str(uuid.UUID(bytes=contents.digest()[:16], version=4)).upper() + "}"
                value = text.encode("ascii") + b"\0"
                if len(value) != length:
                    raise Fault(f"{package_path}: its package code is of {length} bytes, not {len(value)}")
                data[at + 8:at + 8 + length] = value
            elif pid in (PID_CREATED, PID_SAVED) and kind == VT_FILETIME:
                struct.pack_into("<Q", data, at + 4, FILETIME_1970 + int(epoch) * 10**7)
            else:
                continue
            found.add(pid)
        if found != {PID_REVISION, PID_CREATED, PID_SAVED}:
            raise Fault(f"{package_path}: its summary lacks the package code or the times it was made")
        package.write_stream(SUMMARY, bytes(data))


def add_step(steps):
    step = steps.add_parser("msi", help="the .msi of the staged files")
    for name in ("staging", "output", "epoch", "program", "name", "version", "vendor", "contact", "summary",
                 "upgrade-code", "wixl", "msibuild", "msiinfo"):
        step.add_argument("--" + name, required=True)
    step.set_defaults(run=make)
