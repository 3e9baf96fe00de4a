"""The steps of the Windows packages, one module a step (the other text
steps are scripts of their own beside it):

  manifests for tools/release: winget manifests of the .msi and .zip, and
            Scoop's of the .zip
  msi       for cpack: the .msi of the staged files

  python3 cmake/packaging/texts/run.py STEP ...

normalize-packages.cmake runs the msi step, for cpack, and tools/release
the manifests step. The standard library, and, for the manifests,
python3-yaml and msitools' msiinfo, and for the .msi, python3-olefile
only. A fault is one line on standard error, and exit status 1.
"""

import argparse
import os
import sys

# Its modules are read from the source tree, into which a build writes
# nothing: so no bytecode is cached beside them. (Run as a script, this
# file is not; a folder run by its __main__.py would be.)
sys.dont_write_bytecode = True

# pylint: disable=wrong-import-position
import manifests
import msi
from common import Fault


def main(argv):
    parser = argparse.ArgumentParser(prog="texts", description=__doc__.split("\n\n", maxsplit=1)[0])
    steps = parser.add_subparsers(dest="step", required=True)
    for step in (manifests, msi):
        step.add_step(steps)
    args = parser.parse_args(argv)
    try:
        args.run(args)
    except Fault as fault:
        print(fault, file=sys.stderr)
        return 1
    except OSError as fault:
        print(f"{os.path.basename(os.path.dirname(__file__))}: {fault}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
