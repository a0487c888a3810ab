#!/usr/bin/env python3
"""Writes the web page into the site folder: index.html from its template,
with the window title taken from the viewer's texts and the controls table
from the README, so that neither is written a second time; the page's other
files as they are."""
import html
import re
import shutil
import sys


def viewer_string(viewer_text, name):
    return re.search(name + r'\[\] = "([^"]*)"', viewer_text).group(1)


def inline(cell):
    """A README table cell as HTML: `code` spans, the rest escaped."""
    parts = re.split(r"`([^`]*)`", cell.strip())
    return "".join(f"<kbd>{html.escape(p)}</kbd>" if i % 2 else html.escape(p) for i, p in enumerate(parts))


def controls_table(readme):
    section = readme.split("## Controls", 1)[1].split("\n## ", 1)[0]
    rows = [line for line in section.splitlines() if line.startswith("|")]
    cells = [[c for c in row.strip().strip("|").split("|")] for row in rows if not re.match(r"^\|[-| ]+\|$", row)]
    head, body = cells[0], cells[1:]
    out = ["<table>", "<tr>" + "".join(f"<th>{inline(c)}</th>" for c in head) + "</tr>"]
    out += ["<tr>" + "".join(f"<td>{inline(c)}</td>" for c in row) + "</tr>" for row in body]
    out.append("</table>")
    notes = [p.strip() for p in section.split("\n\n") if p.strip() and not p.strip().startswith("|")]
    return "\n".join(out + [f"<p>{inline(' '.join(n.split()))}</p>" for n in notes])


def main(source, site, readme_path, viewer_text_path):
    with open(readme_path, encoding="utf-8") as f:
        readme = f.read()
    with open(viewer_text_path, encoding="utf-8") as f:
        viewer_text = f.read()
    title = viewer_string(viewer_text, "kWindowTitle")
    with open(f"{source}/index.html", encoding="utf-8") as f:
        page = f.read()
    page = page.replace("@TITLE@", html.escape(title)).replace("@CONTROLS@", controls_table(readme))
    with open(f"{site}/index.html", "w", encoding="utf-8") as f:
        f.write(page)
    with open(f"{source}/page.js", encoding="utf-8") as f:
        script = f.read().replace("@FACE_FORMAT@", viewer_string(viewer_text, "kFaceFileFormat"))
    with open(f"{site}/page.js", "w", encoding="utf-8") as f:
        f.write(script)
    for name in ("viewer.html", "runner.js"):
        shutil.copyfile(f"{source}/{name}", f"{site}/{name}")


if __name__ == "__main__":
    main(*sys.argv[1:5])
