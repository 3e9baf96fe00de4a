"""What the steps of run.py share: the fault that stops one, how text of
files not ours is written, and how an .msi's tables are read."""

import subprocess


class Fault(Exception):
    """What stops the work: its message is the one line the user sees."""


# Text of files not ours is written byte for byte, whatever its encoding.
def write_text(path, text):
    with open(path, "w", encoding="utf-8", errors="surrogateescape", newline="") as file:
        file.write(text)


def msi_table(msiinfo, package, table):
    """The rows of TABLE of the .msi PACKAGE, each a list of its fields, as
    msiinfo exports them: tab-separated, after three lines that name and
    type the columns."""
    exported = subprocess.run([msiinfo, "export", package, table], capture_output=True,
                              encoding="utf-8", errors="surrogateescape", check=False)
    if exported.returncode:
        raise Fault(f"msiinfo cannot read the {table} table of {package}")
    return [line.split("\t") for line in exported.stdout.splitlines()[3:]]
