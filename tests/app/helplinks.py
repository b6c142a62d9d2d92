#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the user help folder that F1 opens.

    helplinks.py HELP_FOLDER   check the folder; exit 1 listing every fault
    helplinks.py --self-test   check that the checker finds each kind of fault

Faults: a page that is not UTF-8 or does not declare it; a link or a
stylesheet that points at a missing file or a missing anchor; anything that
points outside the folder or at another site (the help must work from a copy
of the folder, offline); a script; a page that cannot be reached from
index.html.
"""

import os
import re
import sys
import tempfile
import unittest
from html.parser import HTMLParser
from urllib.parse import unquote, urlsplit

# Attributes that load or lead somewhere.
LINK_ATTRIBUTES = {"href", "src"}


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.anchors = set()
        self.links = []  # (line, target)
        self.scripts = 0
        self.charset = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for key in ("id", "name") if tag == "a" else ("id",):
            if attrs.get(key):
                self.anchors.add(attrs[key])
        if tag == "script":
            self.scripts += 1
        if tag == "meta":
            if attrs.get("charset"):
                self.charset = attrs["charset"].lower()
            content = attrs.get("content") or ""
            match = re.search(r"charset=([\w-]+)", content, re.I)
            if (attrs.get("http-equiv") or "").lower() == "content-type" and match:
                self.charset = match.group(1).lower()
        for key, value in attrs.items():
            if key in LINK_ATTRIBUTES and value is not None:
                self.links.append((self.getpos()[0], value))
            if key.startswith("on"):
                self.scripts += 1

    handle_startendtag = handle_starttag


def check(folder):
    """Returns the list of faults found in `folder`, as readable lines."""
    folder = os.path.realpath(folder)
    faults = []
    pages = {}
    sheets = []
    for root, _dirs, files in os.walk(folder):
        for name in sorted(files):
            path = os.path.join(root, name)
            if name.endswith((".html", ".htm")):
                pages[path] = None
            elif name.endswith(".css"):
                sheets.append(path)

    index = os.path.join(folder, "index.html")
    if index not in pages:
        return [f"{folder}: no index.html"]

    for path in pages:
        rel = os.path.relpath(path, folder)
        try:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        except UnicodeDecodeError as e:
            faults.append(f"{rel}: not UTF-8 ({e})")
            continue
        page = Page()
        page.feed(text)
        page.close()
        pages[path] = page
        if page.charset not in ("utf-8", "utf8"):
            faults.append(f"{rel}: does not declare the UTF-8 charset")
        if page.scripts:
            faults.append(f"{rel}: holds scripts")

    def resolve(source, line, target):
        """The file a link leads to and its fragment, or None after a fault."""
        rel = os.path.relpath(source, folder)
        url = urlsplit(target)
        if url.scheme or url.netloc:
            faults.append(f"{rel}:{line}: '{target}' leaves the help folder")
            return None
        if not url.path:
            return source, unquote(url.fragment)
        dest = os.path.realpath(os.path.join(os.path.dirname(source), unquote(url.path)))
        if os.path.commonpath([dest, folder]) != folder:
            faults.append(f"{rel}:{line}: '{target}' leaves the help folder")
            return None
        if not os.path.isfile(dest):
            faults.append(f"{rel}:{line}: '{target}' points at a missing file")
            return None
        return dest, unquote(url.fragment)

    reached = {index}
    links = {}
    for path, page in pages.items():
        if page is None:
            continue
        links[path] = []
        for line, target in page.links:
            found = resolve(path, line, target)
            if found is None:
                continue
            dest, fragment = found
            if dest in pages:
                links[path].append(dest)
                other = pages[dest]
                if fragment and other is not None and fragment not in other.anchors:
                    faults.append(f"{os.path.relpath(path, folder)}:{line}: '{target}' "
                                  f"points at a missing anchor")
            elif fragment:
                faults.append(f"{os.path.relpath(path, folder)}:{line}: '{target}' "
                              f"has an anchor into a file that is not a page")

    for sheet in sheets:
        with open(sheet, encoding="utf-8", errors="replace") as f:
            css = f.read()
        for match in re.finditer(r"url\(\s*['\"]?([^'\")]+)|@import\s+['\"]([^'\"]+)", css):
            target = match.group(1) or match.group(2)
            line = css.count("\n", 0, match.start()) + 1
            if target.startswith("data:"):
                continue
            resolve(sheet, line, target)

    pending = [index]
    while pending:
        for dest in links.get(pending.pop(), []):
            if dest not in reached:
                reached.add(dest)
                pending.append(dest)
    for path in pages:
        if path not in reached:
            faults.append(f"{os.path.relpath(path, folder)}: cannot be reached from index.html")
    return faults


class CheckerFindsFaults(unittest.TestCase):
    """Each kind of fault in a small folder of its own, next to a sound one."""

    GOOD_INDEX = ('<!DOCTYPE html><html><head><meta charset="utf-8">'
                  '<link rel="stylesheet" href="stile.css"></head><body>'
                  '<h1 id="su">Indice</h1><a href="pagina.html#parte">Pagina</a>'
                  '<a href="#su">su</a></body></html>')
    GOOD_PAGE = ('<!DOCTYPE html><html><head><meta charset="UTF-8"></head><body>'
                 '<h2 id="parte">Parte</h2><a href="index.html">Indice</a></body></html>')

    def folder(self, **files):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        contents = {"index.html": self.GOOD_INDEX, "pagina.html": self.GOOD_PAGE,
                    "stile.css": "body { color: black; }"}
        contents.update(files)
        for name, text in contents.items():
            if text is None:
                continue
            path = os.path.join(tmp.name, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            mode = "wb" if isinstance(text, bytes) else "w"
            with open(path, mode, **({} if mode == "wb" else {"encoding": "utf-8"})) as f:
                f.write(text)
        return tmp.name

    def faults(self, **files):
        return check(self.folder(**files))

    def assertFault(self, words, **files):
        found = self.faults(**files)
        self.assertTrue(any(words in fault for fault in found), f"'{words}' not in {found}")

    def test_sound_folder_passes(self):
        self.assertEqual(self.faults(), [])

    def test_missing_index(self):
        self.assertFault("no index.html", **{"index.html": None})

    def test_missing_file_and_missing_stylesheet(self):
        self.assertFault("missing file", **{"pagina.html": self.GOOD_PAGE.replace(
            "index.html", "indice.html")})
        self.assertFault("missing file", **{"stile.css": None})

    def test_missing_anchor_here_and_elsewhere(self):
        self.assertFault("missing anchor", **{"index.html": self.GOOD_INDEX.replace(
            "#parte", "#altra")})
        self.assertFault("missing anchor", **{"index.html": self.GOOD_INDEX.replace(
            'href="#su"', 'href="#giu"')})

    def test_name_anchor_counts_only_on_links(self):
        page = self.GOOD_PAGE.replace('<h2 id="parte">', '<a name="parte"></a><h2>')
        self.assertEqual(self.faults(**{"pagina.html": page}), [])
        page = self.GOOD_PAGE.replace('<h2 id="parte">', '<h2 name="parte">')
        self.assertFault("missing anchor", **{"pagina.html": page})

    def test_links_leaving_the_folder(self):
        self.assertFault("leaves the help folder", **{"pagina.html": self.GOOD_PAGE.replace(
            "index.html", "https://example.org/")})
        self.assertFault("leaves the help folder", **{"pagina.html": self.GOOD_PAGE.replace(
            "index.html", "../index.html")})
        self.assertFault("leaves the help folder", **{"stile.css": "@import 'http://x/y.css';"})

    def test_encoding_and_scripts(self):
        self.assertFault("not UTF-8", **{"pagina.html": self.GOOD_PAGE.replace(
            "Parte", "Più").encode("latin-1")})
        self.assertFault("UTF-8 charset", **{"pagina.html": self.GOOD_PAGE.replace(
            '<meta charset="UTF-8">', "")})
        self.assertFault("scripts", **{"pagina.html": self.GOOD_PAGE.replace(
            "</body>", "<script>alert(1)</script></body>")})
        self.assertFault("scripts", **{"pagina.html": self.GOOD_PAGE.replace(
            "<h2 ", '<h2 onclick="x()" ')})

    def test_orphan_page(self):
        self.assertFault("cannot be reached", **{"sola.html": self.GOOD_PAGE})

    def test_pages_in_subfolders(self):
        index = self.GOOD_INDEX.replace("pagina.html", "sotto/pagina.html")
        page = self.GOOD_PAGE.replace("index.html", "../index.html")
        self.assertEqual(self.faults(**{"index.html": index, "pagina.html": None,
                                        "sotto/pagina.html": page}), [])


def main(argv):
    if argv[1:] == ["--self-test"]:
        result = unittest.main(argv=[argv[0]], exit=False, verbosity=1).result
        return 0 if result.wasSuccessful() else 1
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"{argv[1]}: every link of the help leads somewhere")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
