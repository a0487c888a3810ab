#!/usr/bin/env python3
"""Every relative link and picture in the README and the documents names a
file of the checkout, and every link to a heading names one the file has.

    doc_links_test.py PROJECT_DIR
"""
import os
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)|<img [^>]*src=\"([^\"]+)\"")


def anchors(path):
    """The headings of a Markdown file as their links name them."""
    with open(path, encoding="utf-8") as f:
        headings = re.findall(r"^#+ (.+)$", f.read(), re.M)
    return {re.sub(r"[^\w\- ]", "", h.strip().lower()).replace(" ", "-") for h in headings}


def main(root):
    files = [os.path.join(root, "README.md")]
    for folder, _, names in os.walk(os.path.join(root, "docs")):
        files += [os.path.join(folder, n) for n in names if n.endswith(".md")]
    wrong = []
    for path in sorted(files):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        # Code blocks and spans hold no links.
        text = re.sub(r"^    .*$", "", text, flags=re.M)
        text = re.sub(r"`[^`\n]*`", "", text)
        for match in LINK.finditer(text):
            target = match.group(1) or match.group(2)
            if re.match(r"^[a-z]+:", target):
                continue
            name, _, anchor = target.partition("#")
            whole = os.path.normpath(os.path.join(os.path.dirname(path), name)) if name else path
            where = os.path.relpath(path, root)
            if not os.path.isfile(whole):
                wrong.append(f"{where}: {target}: no such file")
            elif anchor and whole.endswith(".md") and anchor not in anchors(whole):
                wrong.append(f"{where}: {target}: no such heading")
    print("\n".join(wrong) or f"{len(files)} files, every relative link names a file of the checkout")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
