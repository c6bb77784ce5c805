#!/usr/bin/env python3
"""Writes the game's content: the build list, the clip list (its files come from gen_audio.py), the five scenes, the forty
level prefabs, the four environments, the soldier, the weapons, the pickups and the door.

    python3 scripts/content/gen_levels.py           write content/
    python3 scripts/content/gen_levels.py --check   exit 1 if content/ differs from what
                                                    this would write

Everything under content/ but the kit's own test prefabs (prefabs/kit/) comes from here and
is committed; edit this, not the JSON.
"""

import argparse
import json
import os
import sys

sys.dont_write_bytecode = True  # run from the build, it must leave nothing in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import clips  # noqa: E402
import environments  # noqa: E402
import levels  # noqa: E402
import prefabs  # noqa: E402
import scenes  # noqa: E402
from generated_tree import GeneratedTree  # noqa: E402

CONTENT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content"))

def content_files():
    """Every file of content/, by path relative to it, as the text to write."""
    places = environments.places()
    files = {}
    plans = []
    for n in range(1, levels.LEVEL_COUNT + 1):
        plan, prefab = levels.build_level(n, places[(n - 1) // 10])
        plans.append(plan)
        files[levels.level_prefab_path(n)] = prefab
    for p in places:
        files[environments.env_prefab_path(p)] = p.prefab()
    files[prefabs.SOLDIER_PREFAB] = prefabs.soldier_prefab()
    files[prefabs.REINFORCEMENT_PREFAB] = prefabs.reinforcement_prefab()
    for w in prefabs.WEAPONS:
        files[w["prefab"]] = prefabs.weapon_prefab(w)
    for tag, (path, _, _) in prefabs.PICKUPS.items():
        files[path] = prefabs.pickup_prefab(tag)
    files[prefabs.DOOR_PREFAB] = prefabs.door_prefab()
    files[prefabs.AD_MANAGER_PREFAB] = prefabs.ad_manager_prefab()
    files[scenes.PLAYER_PREFAB] = scenes.player_prefab()
    files[scenes.CAMERA_RIG_PREFAB] = scenes.camera_rig_prefab()
    files["clips.json"] = clips.clip_list()
    built = {
        "Splash": scenes.splash_scene(), "Loading Ads": scenes.loading_ads_scene(), "Menu": scenes.menu_scene(),
        scenes.GAMEPLAY_SCENE: scenes.gameplay_scene(places, plans), "Cutscene": scenes.cutscene_scene(),
    }
    for name, path in scenes.BUILD_LIST:
        files[path] = built[name]
    files["build_list.json"] = {"scenes": [{"name": n, "file": f} for n, f in scenes.BUILD_LIST]}
    return {path: json.dumps(doc, indent=1, ensure_ascii=False) + "\n"
            for path, doc in sorted(files.items())}


# Other rooms keep their own test prefabs under content/, gen_audio.py writes the sounds,
# gen_models.py the models, and `skirmish bake-nav` writes the nav meshes baked from what
# this generator writes; this generator leaves them be.
NOT_OURS = ("prefabs/kit/", "audio/", "models/", "navmesh/")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    args = parser.parse_args()
    files = {path: text.encode("utf-8") for path, text in content_files().items()}
    tree = GeneratedTree(CONTENT, "content/", "scripts/content/gen_levels.py", NOT_OURS)
    return tree.check(files) if args.check else tree.write(files)


if __name__ == "__main__":
    sys.exit(main())
