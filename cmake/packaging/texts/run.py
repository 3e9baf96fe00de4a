"""The text that the packages carry beside the program, made from what the
project and Debian already say; one module a step:

  news      the Debian changelog and RPM's %changelog, from NEWS.md
  notices   the notices of the components linked in, and what the SBOMs
            name of each
  sbom      after cpack: a CycloneDX 1.5 SBOM beside each package

  python3 cmake/packaging/texts/run.py STEP ...

CMake runs it (packaging.cmake, third-party.cmake, and for cpack
sbom.cmake), only in a tree that makes
packages. The standard library, dpkg-query and dpkg-parsechangelog only.
A fault is one line on standard error, and exit status 1.
"""

import argparse
import os
import sys

# Its modules are read from the source tree, into which a build writes
# nothing: so no bytecode is cached beside them. (Run as a script, this
# file is not; a folder run by its __main__.py would be.)
sys.dont_write_bytecode = True

# pylint: disable=wrong-import-position
import news
import notices
import sbom
from common import Fault


def main(argv):
    parser = argparse.ArgumentParser(prog="texts", description=__doc__.split("\n\n", maxsplit=1)[0])
    steps = parser.add_subparsers(dest="step", required=True)
    for step in (news, notices, sbom):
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
