#!/usr/bin/env python3
"""Writes the game's models into content/models/ as binary glTF.

    python3 scripts/content/gen_models.py           write content/models/
    python3 scripts/content/gen_models.py --check   exit 1 if content/models/ differs from
                                                    what this would write

The models are built from boxes, cylinders and spheres in scripts/content/models.py and
committed; edit that, not the files.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # run from the build, it must leave nothing in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import models  # noqa: E402
from gltf_writer import write_glb  # noqa: E402

MODELS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "models"))
GENERATOR = "skirmish scripts/content/gen_models.py"


def model_files():
    return {path: write_glb(root, clips, models.MATERIALS, GENERATOR)
            for path, (root, clips) in sorted(models.all_models().items())}


def on_disk():
    found = set()
    for root, _, names in os.walk(MODELS):
        for name in names:
            found.add(os.path.relpath(os.path.join(root, name), MODELS).replace(os.sep, "/"))
    return found


def check(files):
    problems = []
    for path, data in files.items():
        full = os.path.join(MODELS, path)
        if not os.path.exists(full):
            problems.append("missing: content/models/" + path)
            continue
        with open(full, "rb") as f:
            if f.read() != data:
                problems.append("differs: content/models/" + path)
    for path in sorted(on_disk() - set(files)):
        problems.append("not written by the generator: content/models/" + path)
    for p in problems:
        print(p)
    if problems:
        print("content/models/ is not what scripts/content/gen_models.py writes; run it and commit the result")
        return 1
    print("content/models/ matches the generator (%d files)" % len(files))
    return 0


def write(files):
    for path in sorted(on_disk() - set(files)):
        os.remove(os.path.join(MODELS, path))
    for path, data in files.items():
        full = os.path.join(MODELS, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
    print("wrote %d files under content/models/" % len(files))
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    args = parser.parse_args()
    files = model_files()
    return check(files) if args.check else write(files)


if __name__ == "__main__":
    sys.exit(main())
