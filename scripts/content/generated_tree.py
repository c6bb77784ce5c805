"""A folder of generated files kept exactly as its generator writes them: compare it
(--check) or write it, removing what the generator no longer writes."""

import os


class GeneratedTree:
    def __init__(self, root, label, script, not_ours=()):
        self.root = root          # the folder on disk
        self.label = label        # how messages name it, e.g. "content/"
        self.script = script      # the generator, named in the hint
        self.not_ours = tuple(not_ours)  # paths under root that other generators own

    def on_disk(self):
        found = set()
        for root, _, names in os.walk(self.root):
            for name in names:
                path = os.path.relpath(os.path.join(root, name), self.root).replace(os.sep, "/")
                if not path.startswith(self.not_ours):
                    found.add(path)
        return found

    def check(self, files):
        """`files` maps a path under the root to its bytes. Exit code 0 when all match."""
        problems = []
        for path, data in files.items():
            full = os.path.join(self.root, path)
            if not os.path.exists(full):
                problems.append("missing: " + self.label + path)
                continue
            with open(full, "rb") as f:
                if f.read() != data:
                    problems.append("differs: " + self.label + path)
        for path in sorted(self.on_disk() - set(files)):
            problems.append("not written by the generator: " + self.label + path)
        for p in problems:
            print(p)
        if problems:
            print("%s is not what %s writes; run it and commit the result" % (self.label, self.script))
            return 1
        print("%s matches the generator (%d files)" % (self.label, len(files)))
        return 0

    def write(self, files):
        for path in sorted(self.on_disk() - set(files)):
            os.remove(os.path.join(self.root, path))
        for path, data in files.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(data)
        print("wrote %d files under %s" % (len(files), self.label))
        return 0
