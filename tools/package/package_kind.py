#!/usr/bin/env python3
"""Rewrites the package-kind marker of a launcher executable: package_kind.py FILE KIND.

KIND is deb, appimage, nsis or other. The executable holds the 27-character marker exactly
once; its last three characters name the kind that app_update_context reports."""
import re
import sys

STEM = b"QUORVEL_PACKAGE_KIND_IS_"
CODES = {"deb": b"DEB", "appimage": b"APP", "nsis": b"NSS", "other": b"UNK"}


def main() -> int:
    if len(sys.argv) != 3 or sys.argv[2] not in CODES:
        print("usage: package_kind.py FILE deb|appimage|nsis|other", file=sys.stderr)
        return 2
    path, code = sys.argv[1], CODES[sys.argv[2]]
    with open(path, "rb") as f:
        data = bytearray(f.read())
    found = [m.start() for m in re.finditer(re.escape(STEM) + rb"[A-Z]{3}(?![A-Z_])", data)]
    if len(found) != 1:
        print(f"package_kind.py: {path} must hold the marker exactly once", file=sys.stderr)
        return 1
    at = found[0]
    data[at + len(STEM):at + len(STEM) + 3] = code
    with open(path, "r+b") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
