#!/usr/bin/env python3
"""Writes the web page into the site folder, from its templates:
- the mode buttons as the program starts, from the viewer's facts, so that
  they do not change as its first frame is shown;
- the window title, the face file names, the display mode's context and the
  TGA header's layout from the viewer's facts (facts.json, as
  tools/print_facts.cpp prints them), the controls table and the two passes'
  explanation from the README, and how a picture becomes a face from
  tools/picture-face.env, so that none of them is written a second time;
- the page and its scripts without their comments (whole-line ones in the
  scripts), which are for its readers here;
- every file the page loads named with a hash of its content in its query
  (page.js, the program's .js and .wasm, the face images), so that a browser
  that kept an old file never pairs it with a new one;
- the face images gzip-compressed (faceN.tga.gz), which is what the page
  fetches and unpacks: compressed on the wire whatever the host, and about
  a three-hundredth of the face's size for the demo's own.

    make_page.py SOURCE_DIR SITE_DIR FACES_DIR README FACTS_JSON PICTURE_FACE_ENV [MINIFIER]

MINIFIER, the Closure Compiler where it is installed, minifies page.js.

    make_page.py --compact SCRIPT OUT

writes SCRIPT without its comments and indentation: the script the link
appends to the program's own (run.js), which no minifier sees.
"""
import gzip
import hashlib
import html
import json
import os
import re
import subprocess
import sys


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def without_comments(script):
    """A script without its whole-line // comments, which are for its readers
    here, not for every browser that loads it."""
    return "".join(line for line in script.splitlines(keepends=True) if not line.lstrip().startswith("//"))


def compact_script(script):
    """A script without its comments, block and whole-line, and without
    indentation (none of its strings spans lines)."""
    script = re.sub(r"[ \t]*/\*.*?\*/\n?", "", script, flags=re.S)
    return "".join(line.lstrip(" ") for line in without_comments(script).splitlines(keepends=True))


def compact_page(page):
    """The page's template without its comments (the style's, the inline
    scripts' whole-line ones, and the markup's) and without indentation,
    which nothing in it keeps (its only pre elements are empty)."""
    page = re.sub(r"[ \t]*/\*.*?\*/\n?", "", page, flags=re.S)
    page = re.sub(r"<!--.*?-->\n?", "", page, flags=re.S)
    return "".join(line.lstrip(" ") for line in without_comments(page).splitlines(keepends=True))


def versioned(site, name):
    """`name` with a hash of the site's file of that name as its query."""
    with open(f"{site}/{name}", "rb") as f:
        return f"{name}?v={hashlib.sha256(f.read()).hexdigest()[:16]}"


def compress(source, target):
    """Writes source into target gzip-compressed, the same on every build (no
    time in it)."""
    with open(source, "rb") as f:
        data = f.read()
    with open(target, "wb") as f:
        f.write(gzip.compress(data, compresslevel=9, mtime=0))


def inline(cell):
    """README text as HTML: `code` spans as keys, the rest escaped."""
    parts = re.split(r"`([^`]*)`", cell.strip())
    return "".join(f"<kbd>{html.escape(p)}</kbd>" if i % 2 else html.escape(p) for i, p in enumerate(parts))


def section(readme, heading):
    return readme.split(f"\n## {heading}\n", 1)[1].split("\n## ", 1)[0]


def paragraphs(text):
    blocks = [p.strip() for p in text.split("\n\n") if p.strip() and not p.strip().startswith("|")]
    return [f"<p>{inline(' '.join(b.split()))}</p>" for b in blocks]


def controls_table(readme):
    text = section(readme, "Controls")
    rows = [line for line in text.splitlines() if line.startswith("|")]
    cells = [row.strip().strip("|").split("|") for row in rows if not re.match(r"^\|[-| ]+\|$", row)]
    head, body = cells[0], cells[1:]
    out = ["<table>", "<tr>" + "".join(f'<th scope="col">{inline(c)}</th>' for c in head) + "</tr>"]
    out += ["<tr>" + "".join(f"<td>{inline(c)}</td>" for c in row) + "</tr>" for row in body]
    out.append("</table>")
    return "\n".join(out + paragraphs(text))


def picture_face(env):
    values = dict(re.findall(r"^(PICTURE_FACE_\w+)=(\S+)$", env, re.M))
    return int(values["PICTURE_FACE_SIDE"]), float(values["PICTURE_FACE_OPACITY"])


def minify(minifier, path):
    """The script at path minified in place, its names kept where other
    files can see them."""
    subprocess.run([minifier, "--compilation_level", "SIMPLE", "--language_in", "ECMASCRIPT_2021",
                    "--language_out", "ECMASCRIPT_2021", "--js", path, "--js_output_file", path + ".min"],
                   check=True)
    os.replace(path + ".min", path)


def starting_modes(page, modes):
    """The page with each mode button pressed, or not, and its state's word
    beside its name, as the program's state starts."""
    def button(match):
        on = modes[match.group(1)]
        return (f'data-mode="{match.group(1)}"{match.group(2)}aria-pressed="{str(on).lower()}" disabled>'
                f'{match.group(3)}<span class="state" aria-hidden="true">{"on" if on else "off"}</span>')

    return re.sub(r'data-mode="(\w+)"(\s+)aria-pressed="false" disabled>([^<]*)'
                  r'<span class="state" aria-hidden="true">[^<]*</span>', button, page)


def main(source, site, faces_dir, readme_path, facts_path, picture_face_path, minifier=None):
    readme = read(readme_path)
    facts = json.loads(read(facts_path))
    side, opacity = picture_face(read(picture_face_path))
    title = facts["windowTitle"]
    faces = facts["faceFiles"]
    program_js = "./" + versioned(site, "orvalis-demo.js")
    os.makedirs(f"{site}/faces", exist_ok=True)
    for name in faces:
        compress(f"{faces_dir}/{name}", f"{site}/faces/{name}.gz")
    size = lambda name: os.path.getsize(f"{site}/{name}")
    config = {
        # Each face as the page fetches it, and its size in bytes, for the
        # loading indication.
        "faces": {name: [versioned(site, f"faces/{name}.gz"), size(f"faces/{name}.gz")] for name in faces},
        "programSizes": [size("orvalis-demo.js"), size("orvalis-demo.wasm")],
        "faceSide": side,
        "faceOpacity": opacity,
        "wasm": versioned(site, "orvalis-demo.wasm"),
        "displayMode": facts["displayMode"],
        "context": facts["contextAttributes"],
        "loadFailure": facts["loadFailureFormat"].removesuffix("\n"),
        "tga": facts["tga"],
    }
    # The site's facts go where page.js holds the string '@SITE@', in either
    # quotes: a tool that rewrites the script may choose the other.
    site_json = json.dumps(config, separators=(",", ":"))
    write(f"{site}/page.js", without_comments(read(f"{source}/page.js"))
          .replace("@PROGRAM_JS@", program_js)
          .replace("'@SITE@'", site_json).replace('"@SITE@"', site_json))
    if minifier:
        minify(minifier, f"{site}/page.js")
    file_fault = ("This page was opened from a file, and browsers run its program only from a web server: the "
                  "folder must be served. In the folder that holds this page, run  python3 -m http.server  and "
                  "open the address it prints (in the project: bash scripts/run-web.sh).")
    # What the page's head asks for at once: the program's module preloaded,
    # its WebAssembly and the faces fetched for the page's script to take.
    early = [["modulepreload", program_js], ["fetch", config["wasm"]]]
    early += [["fetch", face] for face, _ in config["faces"].values()]
    page = (starting_modes(compact_page(read(f"{source}/index.html")), facts["startingModes"])
            .replace("@EARLY@", json.dumps(early, separators=(",", ":")))
            .replace("@TITLE@", html.escape(title))
            .replace("@WINDOW_SIDE@", str(facts["windowSide"]))
            .replace("@FILE_FAULT@", json.dumps(file_fault))
            .replace("@CONTROLS@", controls_table(readme))
            .replace("@TWO_PASSES@", "\n".join(paragraphs(section(readme, "What the two passes do"))))
            .replace("@FACE_SIDE@", str(side))
            .replace("@FACE_OPACITY@", f"{opacity:g}")
            .replace("@PROGRAM_JS@", program_js)
            .replace("@PAGE_JS@", "./" + versioned(site, "page.js")))
    write(f"{site}/index.html", page)


if __name__ == "__main__":
    if sys.argv[1] == "--compact":
        write(sys.argv[3], compact_script(read(sys.argv[2])))
    else:
        main(*sys.argv[1:8])
