#!/usr/bin/env python3
"""Rebuilds Bullet's collision sources from the source pages of Debian's libbullet-doc.

The browser build needs Bullet's sources and the machine has no source archive of them, but
the documentation package carries every file of the release as a highlighted source page.
Each page names its folder (the navigation path) and numbers its lines; lines the page left
out are documentation comments, so they come back as empty lines and line numbers stay true.

    bullet_sources.py HTML_DIR OUT_DIR [--check-headers INCLUDE_DIR]

writes OUT_DIR/src/{LinearMath,BulletCollision}/... and, with --check-headers, compares every
rebuilt header with the installed one (libbullet-dev) up to comments and whitespace.
Prints the sha256 of the rebuilt tree (its manifest) on the last line.
"""
import hashlib
import html
import pathlib
import re
import sys

ROOTS = ("LinearMath", "BulletCollision")
TOP = ("btBulletCollisionCommon.h",)  # the collision module's one header at the top of src/
NAV = re.compile(r'<li class="navelem"><a class="el" href="[^"]*">([^<]*)</a>')
LINE = re.compile(r'<div class="line"><a id="l(\d+)" name="l\d+"></a><span class="lineno">.*?</span>(.*?)</div>$')
TAG = re.compile(r"<[^>]*>")


def page_path(text, name):
    nav = NAV.findall(text)
    if nav == ["src"] and name in TOP:
        return []
    if len(nav) < 2 or nav[0] != "src" or nav[1] not in ROOTS:
        return None
    return nav[1:]


def page_lines(text):
    lines = {}
    for raw in text.splitlines():
        m = LINE.search(raw)
        if m:
            lines[int(m.group(1))] = html.unescape(TAG.sub("", m.group(2)))
    if not lines:
        return []
    return [lines.get(n, "") for n in range(1, max(lines) + 1)]


def file_name(page):
    # doxygen escapes a name's '_' as '__' and '.' as '_8'
    stem = page.name[: -len("_source.html")]
    return stem.replace("__", "\0").replace("_8", ".").replace("\0", "_")


def strip_comments(code):
    code = re.sub(r"/\*.*?\*/", " ", code, flags=re.S)
    code = re.sub(r"//[^\n]*", " ", code)
    return re.sub(r"\s+", "", code)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    html_dir, out_dir = pathlib.Path(argv[1]), pathlib.Path(argv[2])
    written = {}
    for page in sorted(html_dir.glob("*_source.html")):
        text = page.read_text(encoding="utf-8", errors="replace")
        folders = page_path(text, file_name(page))
        if folders is None:
            continue
        rel = pathlib.Path("src", *folders, file_name(page))
        lines = page_lines(text)
        if not lines:
            sys.exit(f"bullet_sources: {page.name}: no source lines")
        content = "\n".join(lines) + "\n"
        (out_dir / rel).parent.mkdir(parents=True, exist_ok=True)
        (out_dir / rel).write_text(content, encoding="utf-8")
        written[str(rel)] = hashlib.sha256(content.encode()).hexdigest()
    if not written:
        sys.exit(f"bullet_sources: no Bullet source pages under {html_dir}")

    if len(argv) >= 5 and argv[3] == "--check-headers":
        include = pathlib.Path(argv[4])
        differ, missing = [], []
        for rel in written:
            if not rel.endswith(".h"):
                continue
            installed = include / pathlib.Path(rel).relative_to("src")
            if not installed.exists():
                missing.append(rel)
                continue
            ours = (out_dir / rel).read_text(encoding="utf-8")
            theirs = installed.read_text(encoding="utf-8", errors="replace")
            if strip_comments(ours) != strip_comments(theirs):
                differ.append(rel)
        if differ:
            sys.exit("bullet_sources: rebuilt headers differ from the installed ones: " + ", ".join(differ))
        print(f"bullet_sources: headers match the installed ones ({len(missing)} not installed)", file=sys.stderr)

    manifest = "".join(f"{h}  {p}\n" for p, h in sorted(written.items()))
    print(f"bullet_sources: {len(written)} files", file=sys.stderr)
    print(hashlib.sha256(manifest.encode()).hexdigest())


if __name__ == "__main__":
    main(sys.argv)
