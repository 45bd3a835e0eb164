#!/usr/bin/python3
"""Renders README.md into the user guide: OUT/index.html with its pictures.

    render-guide.py README.md OUT_DIR

The pictures the README shows (docs/screenshots/*.png) are copied beside the
page. Every heading gets an id; the "First steps" heading gets the fixed id
"first-steps", which the program's OPEN TUTORIAL button opens.
"""
import html
import os
import re
import shutil
import sys

import markdown

STYLE = """
body { font-family: sans-serif; max-width: 52em; margin: 2em auto; padding: 0 1em;
       line-height: 1.5; color: #222; background: #fdfdfd; }
h1, h2, h3 { color: #123; }
code, pre { background: #eef; border-radius: 3px; }
pre { padding: .6em; overflow-x: auto; }
img { max-width: 100%; }
table { border-collapse: collapse; }
td, th { border: 1px solid #ccc; padding: .3em .6em; vertical-align: top; }
"""


def slug(value, separator):
    if value.strip().lower().startswith("first steps"):
        return "first-steps"
    value = re.sub(r"[^\w\s-]", "", value).strip().lower()
    return re.sub(r"[\s-]+", separator, value)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: render-guide.py README.md OUT_DIR")
    source, out = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        text = f.read()
    root = os.path.dirname(os.path.abspath(source))
    os.makedirs(os.path.join(out, "screenshots"), exist_ok=True)
    # Pictures: copied beside the page, links rewritten.
    for name in sorted(set(re.findall(r"docs/screenshots/([\w.-]+\.png)", text))):
        src = os.path.join(root, "docs", "screenshots", name)
        if os.path.exists(src):
            shutil.copyfile(src, os.path.join(out, "screenshots", name))
    text = text.replace("docs/screenshots/", "screenshots/")
    body = markdown.markdown(text, extensions=["tables", "fenced_code", "toc"],
                             extension_configs={"toc": {"slugify": slug}})
    title = "Kestrova user guide"
    page = ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            f"<title>{html.escape(title)}</title>\n<style>{STYLE}</style>\n</head>\n"
            f"<body>\n{body}\n</body>\n</html>\n")
    tmp = os.path.join(out, ".index.html.tmp")
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(page)
    os.replace(tmp, os.path.join(out, "index.html"))


if __name__ == "__main__":
    main()
