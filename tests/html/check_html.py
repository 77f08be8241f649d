#!/usr/bin/env python3
"""The HTML reports without a browser: each page is UTF-8, parses with every element closed in the
order it was opened, declares its character set and viewport, refers to no other file or host,
and holds no script but its own inline one and no event-handler attribute, even when the
players' names are markup. Its security policy forbids every load and names the script's hash.

check_html.py MORVANE MAKE_HTML_DEMOS EXAMPLE_DEMO WORK_DIRECTORY
The real demos come from $MORVANE_SHARED/demos when that directory is there.
"""

import base64
import hashlib
import html.parser
import os
import re
import shutil
import subprocess
import sys

# Elements that have no end tag.
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source",
        "track", "wbr"}
# Elements of inline SVG that may close themselves.
SVG_ELEMENTS = {"svg", "g", "rect", "line", "path", "text", "title", "polyline", "circle", "tspan",
                "desc"}


class PageChecker(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.problems = []
        self.open = []
        self.scripts = 0
        self.meta = set()
        self.doctype = False
        self.in_style = False
        self.in_script = False
        self.script_text = ""
        self.policy = ""

    def problem(self, text):
        self.problems.append(f"line {self.getpos()[0]}: {text}")

    def handle_decl(self, decl):
        self.doctype = self.doctype or decl.lower() == "doctype html"

    def check_attributes(self, tag, attrs):
        for name, value in attrs:
            if name.startswith("on"):
                self.problem(f"<{tag}> has the event handler {name}")
            if name in ("src", "href", "xlink:href", "action", "srcset", "poster", "data") and not (
                    value or "").startswith("#"):
                self.problem(f"<{tag} {name}={value!r}> refers outside the page")
            if name == "style":
                self.check_css(value or "")
        if tag == "meta":
            attributes = dict(attrs)
            if attributes.get("charset", "").lower() == "utf-8":
                self.meta.add("charset")
            if attributes.get("http-equiv") == "Content-Security-Policy":
                self.policy = attributes.get("content", "")
            if attributes.get("name") == "viewport" and "width=device-width" in attributes.get(
                    "content", ""):
                self.meta.add("viewport")
        if tag == "script":
            self.scripts += 1
            if "src" in dict(attrs):
                self.problem("a script loaded from a file")
        if tag in ("link", "iframe", "object", "embed", "base", "form"):
            self.problem(f"a <{tag}> element")

    def check_css(self, css):
        if re.search(r"url\s*\(|@import", css, re.IGNORECASE):
            self.problem(f"CSS that loads a resource: {css[:60]!r}")

    def handle_starttag(self, tag, attrs):
        self.check_attributes(tag, attrs)
        if tag not in VOID:
            self.open.append((tag, self.getpos()[0]))
        self.in_style = tag == "style"
        self.in_script = tag == "script"

    def handle_startendtag(self, tag, attrs):
        self.check_attributes(tag, attrs)
        if tag not in VOID and tag not in SVG_ELEMENTS:
            self.problem(f"<{tag}/> closes itself")

    def handle_endtag(self, tag):
        self.in_style = False
        self.in_script = False
        if tag in VOID:
            self.problem(f"</{tag}> of a void element")
            return
        if not self.open:
            self.problem(f"</{tag}> with no element open")
            return
        opened, line = self.open.pop()
        if opened != tag:
            self.problem(f"</{tag}> closes <{opened}> of line {line}")

    def handle_data(self, data):
        if self.in_style:
            self.check_css(data)
        if self.in_script:
            self.script_text += data


def check_page(path):
    raw = open(path, "rb").read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as error:
        return [f"not UTF-8: {error}"]
    checker = PageChecker()
    checker.feed(text)
    checker.close()
    problems = checker.problems
    if not checker.doctype:
        problems.append("no <!DOCTYPE html>")
    for tag, line in checker.open:
        problems.append(f"<{tag}> of line {line} is never closed")
    for meta in ("charset", "viewport"):
        if meta not in checker.meta:
            problems.append(f"no {meta} meta element")
    if checker.scripts > 1:
        problems.append(f"{checker.scripts} script elements")
    # The security policy lets the page's one script run by its hash, and nothing else load.
    digest = base64.b64encode(hashlib.sha256(checker.script_text.encode()).digest()).decode()
    if "default-src 'none'" not in checker.policy:
        problems.append(f"the security policy {checker.policy!r} does not forbid loading")
    if checker.scripts and f"'sha256-{digest}'" not in checker.policy:
        problems.append(f"the security policy does not hold the script's hash sha256-{digest}")
    return problems


def main():
    morvane, make_demos, example, work = (os.path.abspath(a) for a in sys.argv[1:5])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    shutil.copyfile(example, os.path.join(work, "DUEL1.dem"))
    subprocess.run([make_demos, work], check=True)
    shared = os.path.join(os.environ.get("MORVANE_SHARED", ""), "demos")
    if os.environ.get("MORVANE_SHARED") and os.path.isdir(shared):
        for name in sorted(os.listdir(shared)):
            if name.endswith(".dem"):
                os.symlink(os.path.join(shared, name), os.path.join(work, name))
    else:
        where = shared if os.environ.get("MORVANE_SHARED") else "$MORVANE_SHARED"
        print(f"real demos skipped: {where} is absent")
    failed = 0
    passed = 0
    skipped = 0
    for demo in sorted(name for name in os.listdir(work) if name.endswith(".dem")):
        base = demo[:-4]
        run = subprocess.run([morvane, base, "--html"], cwd=work, stdout=subprocess.DEVNULL)
        page = os.path.join(work, base.upper() + ".html")
        if run.returncode != 0 and not os.path.exists(page):
            # A demo the analyzer refuses (exit code reported) has no page to check.
            print(f"skip {demo}: morvane exited {run.returncode} and wrote no page")
            skipped += 1
            continue
        problems = check_page(page)
        for problem in problems:
            print(f"FAIL {demo}: {problem}")
        if problems:
            failed += 1
        else:
            passed += 1
            print(f"ok   {demo}")
    print(f"{passed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
