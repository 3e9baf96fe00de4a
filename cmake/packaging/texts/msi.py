"""The .msi, for cpack: wixl makes it of the staged files from the WiX
source that normalize-packages.cmake filled from msi.wxs.in; msibuild adds
what wixl 0.101 cannot write; and its summary is made the same whoever
makes it: its package code follows from its contents, and its times are
the commit's."""

import hashlib
import os
import struct
import subprocess
import uuid

from common import Fault, msi_table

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


def run_tool(command, cwd=None):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            check=False)
    if result.returncode != 0:
        why = result.stderr.strip().splitlines()
        raise Fault(f"{os.path.basename(command[0])} could not make the .msi: {why[-1] if why else 'no reason given'}")


def make(args):
    # wixl takes a file's source from the folder it runs in, by a relative
    # path alone.
    run_tool([args.wixl, "--arch", "x64", "--output", os.path.abspath(args.output), os.path.abspath(args.wxs)],
             cwd=args.staging)
    # A later wixl makes the Environment table, and may schedule its
    # actions: each is added only where it is not there.
    tables = subprocess.run([args.msiinfo, "tables", args.output], capture_output=True, text=True, check=False)
    if tables.returncode != 0:
        raise Fault(f"msiinfo cannot read the tables of {args.output}")
    create = [] if "Environment" in tables.stdout.split() else ["-q", ENVIRONMENT_TABLE]
    scheduled = {row[0] for row in msi_table(args.msiinfo, args.output, "InstallExecuteSequence")}
    component, folder = args.program_component, args.program_folder
    run_tool([args.msibuild, args.output, *create,
              # The program's folder on the user's Path. Name: = set, -
              # taken away on uninstall, no * (the user's, not the
              # machine's); Value: [~], the Path as it was, and the folder
              # last. Windows Installer keeps the Path's type and its other
              # entries as they are.
              "-q", "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) "
              f"VALUES ('Path', '=-Path', '[~];[{folder}]', '{component}')",
              # The programs folder too, should the package have made it:
              # Windows Installer takes away only a folder left empty.
              "-q", "INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `DirProperty`, `InstallMode`) "
              f"VALUES ('remove_programs', '{component}', 'ProgramsFolder', 2)",
              # The program's version, which wixl leaves out, and a hash
              # for the unversioned files alone, as WiX writes them:
              # Windows Installer treats a versioned file by its version.
              "-q", f"UPDATE `File` SET `Version` = '{args.program_version}' WHERE `File` = '{component}'",
              "-q", f"DELETE FROM `MsiFileHash` WHERE `File_` = '{component}'",
              *(part for action, sequence in ENVIRONMENT_ACTIONS if action not in scheduled
                for part in ("-q", "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) "
                             f"VALUES ('{action}', {sequence})"))])
    summary(args.output, args.epoch)


def summary(package_path, epoch):
    """The summary's package code, from what the package holds besides
    the summary, and its times, the commit's; each written over its old
    value, which has the same length."""
    try:
        import olefile  # pylint: disable=import-outside-toplevel
    except ImportError:
        raise Fault("python3 cannot import olefile, with which the .msi is made the same whoever makes it: "
                    "apt-get install python3-olefile") from None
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
    step = steps.add_parser("msi", help="the .msi of the staged files, from its WiX source")
    for name in ("wxs", "staging", "output", "epoch", "program-component", "program-folder", "program-version",
                 "wixl", "msibuild", "msiinfo"):
        step.add_argument("--" + name, required=True)
    step.set_defaults(run=make)
