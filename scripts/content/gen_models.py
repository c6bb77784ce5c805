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
from generated_tree import GeneratedTree  # noqa: E402
from gltf_writer import write_glb  # noqa: E402

MODELS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "models"))
GENERATOR = "skirmish scripts/content/gen_models.py"


def model_files():
    return {path: write_glb(root, clips, models.MATERIALS, GENERATOR)
            for path, (root, clips) in sorted(models.all_models().items())}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    args = parser.parse_args()
    files = model_files()
    tree = GeneratedTree(MODELS, "content/models/", "scripts/content/gen_models.py")
    return tree.check(files) if args.check else tree.write(files)


if __name__ == "__main__":
    sys.exit(main())
