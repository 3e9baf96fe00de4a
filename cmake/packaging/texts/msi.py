"""The .msi, for normalize-packages.cmake: wixl makes it of the staged
files from msi.wxs and its variables; msibuild adds what wixl 0.101
cannot write; its summary is made the same whoever makes it. A fault is
one line on standard error, status 1.

  python3 msi.py WXS STAGING OUTPUT EPOCH NAME=VALUE..."""

import hashlib
import os
import struct
import subprocess
import sys
import uuid

import olefile

wxs, staging, output, epoch, *defines = sys.argv[1:]
output = os.path.abspath(output)
values = dict(define.split("=", 1) for define in defines)
# The program's component and file, its folder, and the version it carries.
component, folder, version = (values[name] for name in ("PROGRAM", "PROGRAM_FOLDER", "PROGRAM_VERSION"))


def run(*command, cwd=None):
    try:
        done = subprocess.run(command, cwd=cwd, capture_output=True, text=True, check=False)
    except OSError as error:
        sys.exit(f"{command[0]} could not make the .msi: {error}")
    if done.returncode:
        sys.exit(f"{command[0]} could not make the .msi: {(done.stderr.strip().splitlines() or [''])[-1]}")
    return done.stdout


# wixl takes a file's source from the folder it runs in, by a relative
# path alone.
run("wixl", "--arch", "x64", *(part for define in defines for part in ("--define", define)),
    "--output", output, os.path.abspath(wxs), cwd=staging)
queries = [
    # The program's folder on the user's Path. Name: = set, - taken away on
    # uninstall, no * (the user's, not the machine's); Value: [~], the Path
    # as it was, and the folder last. Windows Installer keeps the Path's
    # type and its other entries as they are.
    "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) "
    f"VALUES ('Path', '=-Path', '[~];[{folder}]', '{component}')",
    # The programs folder too, should the package have made it: Windows
    # Installer takes away only a folder left empty.
    "INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `DirProperty`, `InstallMode`) "
    f"VALUES ('remove_programs', '{component}', 'ProgramsFolder', 2)",
    # The program's version, which wixl leaves out, and a hash for the
    # unversioned files alone, as WiX writes them: Windows Installer treats
    # a versioned file by its version.
    f"UPDATE `File` SET `Version` = '{version}' WHERE `File` = '{component}'",
    f"DELETE FROM `MsiFileHash` WHERE `File_` = '{component}'"]
# A later wixl makes the Environment table, and may schedule the actions
# that apply it: each is added only where it is not there.
if "Environment" not in run("msiinfo", "tables", output).split():
    queries.insert(0, "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, "
                   "`Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, "
                   "`Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)")
scheduled = [line.split("\t")[0] for line in run("msiinfo", "export", output, "InstallExecuteSequence").splitlines()]
for action, sequence in (("RemoveEnvironmentStrings", 3300), ("WriteEnvironmentStrings", 5200)):
    if action not in scheduled:
        queries.append(f"INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('{action}', {sequence})")
run("msibuild", output, *(part for query in queries for part in ("-q", query)))

# The summary's package code (PID 9, a GUID in braces) from what the
# package holds besides the summary, and the times it was made and saved
# (PIDs 12 and 13, FILETIMEs, which count 100 ns from 1601), the commit's;
# each written over wixl's value, of the same length.
SUMMARY = "\x05SummaryInformation"
with olefile.OleFileIO(output, write_mode=True) as package:
    contents = hashlib.sha256()
    for stream in sorted(package.listdir()):
        if stream != [SUMMARY]:
            contents.update("/".join(stream).encode("utf-8", "surrogatepass") + b"\0")
            contents.update(package.openstream(stream).read())
    code = "{" + str(uuid.UUID(bytes=contents.digest()[:16], version=4)).upper() + "}\0"
    data = bytearray(package.openstream(SUMMARY).read())
    section = struct.unpack_from("<I", data, 44)[0]
    for number in range(struct.unpack_from("<I", data, section + 4)[0]):
        pid, offset = struct.unpack_from("<II", data, section + 8 + 8 * number)
        at = section + offset
        if pid == 9:
            data[at + 8:at + 8 + len(code)] = code.encode("ascii")
        elif pid in (12, 13):
            struct.pack_into("<Q", data, at + 4, 116444736000000000 + int(epoch) * 10**7)
    package.write_stream(SUMMARY, bytes(data))
