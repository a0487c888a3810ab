#!/usr/bin/env python3
"""Writes the web page into the site folder, from its templates:
- the mode buttons as the program starts, from the viewer's facts, so that
  they do not change as its first frame is shown;
- the window title, the face file names, the display mode's context and the
  TGA header's layout from the viewer's facts (facts.json, as
  tools/print_facts.cpp prints them), the controls table from the README,
  the two passes' explanation from the lesson's first chapter beside it
  (docs/lesson/01-two-passes.md), and how a picture becomes a face from
  tools/picture-face.env, so that none of them is written a second time;
- the page and its scripts without their comments (whole-line ones in the
  scripts), which are for its readers here;
- the page's modules (page/page.js, at the site's top, and what it imports,
  the lesson among them): bundled where a bundler is given, the lesson a
  chunk of its own that the page imports when it needs it; else as they are,
  each at its place under the site;
- every file the page loads named with a hash of its content, in its query
  or in the bundler's chunk names (page.js, its modules, the program's .js
  and .wasm, the face images), so that a browser that kept an old file never
  pairs it with a new one;
- the face images gzip-compressed (faceN.tga.gz), which is what the page
  fetches and unpacks: compressed on the wire whatever the host, and about
  a three-hundredth of the face's size for the demo's own;
- the page's Content-Security-Policy, its inline scripts and style by hash.

    make_page.py SOURCE_DIR SITE_DIR FACES_DIR README FACTS_JSON PICTURE_FACE_ENV [BUNDLER]

BUNDLER, esbuild where it is installed, bundles and minifies the page's
modules.

    make_page.py --compact SCRIPT OUT

writes SCRIPT without its comments and indentation: the script the link
appends to the program's own (run.js), which no minifier sees.

    make_page.py --library MODULE OUT

writes MODULE, which exports one object of functions (gl/drawing.js), as a
library of the program's link: the same object, by the same name, for the
GL 1.1 layer to draw with as the lesson's painter does.
"""
import base64
import gzip
import hashlib
import html
import json
import os
import posixpath
import re
import shutil
import subprocess
import sys
import tempfile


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


def library(module):
    """A module that exports one object (`export const NAME = {` to its
    closing `};`) as the link's library of that name."""
    match = re.search(r"^export const (\w+) = \{$(.*)^\};\s*\Z", module, re.M | re.S)
    if not match:
        raise SystemExit("make_page.py: the module exports no one object as a library can hold")
    return (f"mergeInto(LibraryManager.library, {{\n  ${match.group(1)}: {{{match.group(2)}  }},\n}});\n")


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


# A module's relative imports: static ones (`from './x.js'`, `import
# './x.js'`), and any other relative path of a script in quotes, such as
# `import('./x.js')`, taken as one imported when it is needed (a mutation
# run's faults may stand between the call and its path).
IMPORT = re.compile(r"""(\bfrom\s*|\bimport\s*)?(['"])(\.{1,2}/[^'"?\s]+\.js)\2""")
ENTRY = "page/page.js"


def site_path(module):
    """Where a module of the web folder lies in the site: the page's entry at
    the top, beside the page, every other one at its own place."""
    return "page.js" if module == ENTRY else module


def modules(source, entry=ENTRY):
    """The page's modules, from its entry through their relative imports, each
    after those it imports, with its imports, static ones marked: a list of
    (module, [(specifier, module, static)])."""
    found, order = {}, []

    def visit(module):
        if module in found:
            return
        found[module] = []
        for match in IMPORT.finditer(read(f"{source}/{module}")):
            target = posixpath.normpath(posixpath.join(posixpath.dirname(module), match.group(3)))
            found[module].append((match.group(3), target, match.group(1) is not None))
            visit(target)
        order.append(module)

    visit(entry)
    return [(m, found[m]) for m in order]


def static_closure(graph, module):
    """The modules `module` needs before it runs, itself apart."""
    imports, seen = dict(graph), set()

    def visit(m):
        for _, target, static in imports[m]:
            if static and target not in seen:
                seen.add(target)
                visit(target)

    visit(module)
    return sorted(seen)


def write_modules(source, site, graph, text_of):
    """Each module at its place in the site, as `text_of` gives it, its
    imports naming each other's place with a hash of its content. Returns
    each module's path from the site's top, with that hash."""
    named = {}
    for module, imports in graph:
        text = text_of(module)
        here = posixpath.dirname(site_path(module))
        for specifier, target, _ in imports:
            relative = posixpath.relpath(site_path(target), here or ".")
            relative = relative if relative.startswith("../") else "./" + relative
            hashed = relative + "?" + named[target].split("?", 1)[1]
            text = re.sub(r"""(['"])""" + re.escape(specifier) + r"""\1""",
                          lambda m, hashed=hashed: m.group(1) + hashed + m.group(1), text)
        os.makedirs(posixpath.dirname(f"{site}/{site_path(module)}") or site, exist_ok=True)
        write(f"{site}/{site_path(module)}", text)
        named[module] = versioned(site, site_path(module))
    return named


def bundle(bundler, staged, site):
    """The page's entry bundled with what it imports, minified, the modules
    it imports only when it needs them in chunks of their own; each chunk
    named for the importers with a hash of its content, as every file of
    the site is. Returns the chunks the entry imports before it runs, from
    the site's top, so named."""
    meta = f"{staged}/meta.json"
    subprocess.run([bundler, f"{staged}/{ENTRY}", "--bundle", "--splitting", "--format=esm", "--minify",
                    "--legal-comments=none", f"--outdir={site}", "--entry-names=[name]",
                    "--chunk-names=chunks/[name]-[hash]", f"--metafile={meta}", "--log-level=warning"],
                   check=True)
    outputs = {os.path.relpath(name, site): out for name, out in json.loads(read(meta))["outputs"].items()}
    imports = {name: [os.path.relpath(i["path"], site) for i in out["imports"]] for name, out in outputs.items()}
    named = {}

    def version(name):
        if name in named:
            return named[name]
        text = read(f"{site}/{name}")
        for target in imports[name]:
            base = re.escape(posixpath.basename(target))
            query = version(target).split("?", 1)[1]
            text = re.sub(r"""(["'])(\.{1,2}/(?:[\w-]+/)*""" + base + r""")\1""",
                          lambda m, q=query: f"{m.group(1)}{m.group(2)}?{q}{m.group(1)}", text)
        write(f"{site}/{name}", text)
        named[name] = versioned(site, name)
        return named[name]

    version("page.js")
    return [named[os.path.relpath(i["path"], site)] for i in outputs["page.js"]["imports"]
            if i["kind"] == "import-statement"]


def minify_inline(bundler, page):
    """The page's style and inline scripts minified by the bundler."""
    def run(loader, text):
        return subprocess.run([bundler, f"--loader={loader}", "--minify", "--legal-comments=none",
                               "--log-level=warning"], input=text, capture_output=True, text=True,
                              check=True).stdout.strip()

    page = re.sub(r"<style>(.*?)</style>", lambda m: f"<style>{run('css', m.group(1))}</style>", page, flags=re.S)
    return re.sub(r"<script>(.*?)</script>", lambda m: f"<script>{run('js', m.group(1))}</script>", page, flags=re.S)


def with_policy(page):
    """The page with its Content-Security-Policy, first in its head after
    the character set and the viewport: scripts from the site and its own
    inline ones by hash, WebAssembly compiled, styles from the site and its
    own by hash, and no objects, base address or form targets. A mistake in
    what the page echoes can then never run script."""
    def hashes(tag):
        return " ".join("'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + "'"
                        for text in re.findall(rf"<{tag}>(.*?)</{tag}>", page, flags=re.S))

    policy = (f"script-src 'self' {hashes('script')} 'wasm-unsafe-eval'; style-src 'self' {hashes('style')}; "
              "object-src 'none'; base-uri 'none'; form-action 'none'")
    head = re.search(r'<meta name="viewport"[^>]*>', page)
    return (page[:head.end()] + f'\n<meta http-equiv="Content-Security-Policy" content="{policy}">' +
            page[head.end():])


def starting_modes(page, modes):
    """The page with each mode button pressed, or not, and its state's word
    beside its name, as the program's state starts."""
    def button(match):
        on = modes[match.group(1)]
        return (f'data-mode="{match.group(1)}"{match.group(2)}aria-pressed="{str(on).lower()}" disabled>'
                f'{match.group(3)}<span class="state" aria-hidden="true">{"on" if on else "off"}</span>')

    return re.sub(r'data-mode="(\w+)"(\s+)aria-pressed="false" disabled>([^<]*)'
                  r'<span class="state" aria-hidden="true">[^<]*</span>', button, page)


def main(source, site, faces_dir, readme_path, facts_path, picture_face_path, bundler=None):
    readme = read(readme_path)
    # What the two passes do, from the lesson's first chapter beside the README.
    lesson = read(os.path.join(os.path.dirname(readme_path), "docs", "lesson", "01-two-passes.md"))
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
        "wasm": versioned(site, "orvalis-demo.wasm"),
        "displayMode": facts["displayMode"],
        "context": facts["contextAttributes"],
        "loadFailure": facts["loadFailureFormat"].removesuffix("\n"),
    }
    # How a picture becomes a face, for your own images' module alone; the
    # window's side and the modes the program starts in, for the link's.
    own_images = {"faceSide": side, "faceOpacity": opacity, "tga": facts["tga"]}
    link_facts = {"windowSide": facts["windowSide"], "startingModes": facts["startingModes"]}
    # The site's facts go where the page's entry holds the string '@SITE@',
    # how a picture becomes a face where your own images' module holds
    # '@OWN_IMAGES@', and the link's where its module holds '@LINK@', in
    # either quotes: a tool that rewrites the script may choose the other.
    site_json = json.dumps(config, separators=(",", ":"))
    own_json = json.dumps(own_images, separators=(",", ":"))
    link_json = json.dumps(link_facts, separators=(",", ":"))
    graph = modules(source)

    def text_of(module):
        return (without_comments(read(f"{source}/{module}")).replace("@PROGRAM_JS@", program_js)
                .replace("'@SITE@'", site_json).replace('"@SITE@"', site_json)
                .replace("'@OWN_IMAGES@'", own_json).replace('"@OWN_IMAGES@"', own_json)
                .replace("'@LINK@'", link_json).replace('"@LINK@"', link_json))

    # Nothing of an earlier build's modules or chunks stays behind.
    for old in ["chunks", "page", "lesson", *{m.split("/", 1)[0] for m, _ in graph if "/" not in m}]:
        path = f"{site}/{old}"
        if os.path.isdir(path):
            shutil.rmtree(path)
        elif os.path.exists(path):
            os.remove(path)
    if bundler:
        with tempfile.TemporaryDirectory() as staged:
            for module, _ in graph:
                os.makedirs(posixpath.dirname(f"{staged}/{module}"), exist_ok=True)
                write(f"{staged}/{module}", text_of(module))
            needed = bundle(bundler, staged, site)
        page_js = versioned(site, "page.js")
    else:
        named = write_modules(source, site, graph, text_of)
        page_js = named[ENTRY]
        needed = [named[m] for m in static_closure(graph, ENTRY)]
    file_fault = ("This page was opened from a file, and browsers run its program only from a web server: the "
                  "folder must be served. In the folder that holds this page, run  python3 -m http.server  and "
                  "open the address it prints (in the project: bash scripts/run-web.sh).")
    # What the page's head asks for at once: the program's module preloaded,
    # its WebAssembly and the faces fetched for the page's script to take.
    early = [["modulepreload", "./" + m] for m in needed] + [["modulepreload", program_js], ["fetch", config["wasm"]]]
    early += [["fetch", face] for face, _ in config["faces"].values()]
    page = (starting_modes(compact_page(read(f"{source}/page/index.html")), facts["startingModes"])
            .replace("@EARLY@", json.dumps(early, separators=(",", ":")))
            .replace("@TITLE@", html.escape(title))
            .replace("@WINDOW_SIDE@", str(facts["windowSide"]))
            .replace("@FILE_FAULT@", json.dumps(file_fault))
            .replace("@CONTEXT@", json.dumps(config["context"], separators=(",", ":")))
            .replace("@CONTROLS@", controls_table(readme))
            .replace("@TWO_PASSES@", "\n".join(paragraphs(section(lesson, "What the two passes do"))))
            .replace("@FACE_SIDE@", str(side))
            .replace("@FACE_OPACITY@", f"{opacity:g}")
            .replace("@PROGRAM_JS@", program_js)
            .replace("@PAGE_JS@", "./" + page_js))
    if bundler:
        page = minify_inline(bundler, page)
    write(f"{site}/index.html", with_policy(page))


if __name__ == "__main__":
    if sys.argv[1] == "--compact":
        write(sys.argv[3], compact_script(read(sys.argv[2])))
    elif sys.argv[1] == "--library":
        write(sys.argv[3], library(read(sys.argv[2])))
    else:
        main(*sys.argv[1:8])
