"""Writes the built page (SITE, as the build leaves it) as one self-contained HTML file that
works opened from disk, offline, or from any server: the styles and the icon inline, the
page's modules bundled into one inline module by esbuild, the classic scripts inline, and
every other file the page fetches or starts as a worker (the programs' code among them) held
in the page, binary ones gzip-compressed in base85, served to the page's code by a small
shim (page_one_file_shim.js) in place of the network. The manifest and the service worker
are for a served folder and are left out. Usage: python3 page_one_file.py SITE OUT.html"""

import base64
import gzip
import hashlib
import html
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
# What stays out: the page itself, and what only a served folder has use for.
LEFT_OUT = {"index.html", "service-worker.js", "manifest.webmanifest"}
TEXT_KINDS = (".js", ".json", ".svg", ".txt")
MEDIA_TYPES = {".png": "image/png", ".svg": "image/svg+xml", ".ico": "image/x-icon"}


def fail(message):
    sys.exit(f"page_one_file: {message}")


def read(site, name, mode="r"):
    path = os.path.join(site, name)
    if os.path.dirname(os.path.normpath(name)) or not os.path.isfile(path):
        fail(f"the page names {name!r}, which is not a file of {site}")
    with open(path, mode, **({} if "b" in mode else {"encoding": "utf-8"})) as f:
        return f.read()


def inline_text(text, name):
    """Text placed inside an element that ends at the first '</script' or '</style'."""
    if re.search(r"</(script|style)", text, re.IGNORECASE):
        fail(f"{name} holds a closing tag and cannot be placed in the page as it is")
    return text


def attribute(tag, name):
    found = re.search(r'\s%s\s*=\s*"([^"]*)"' % name, tag)
    return html.unescape(found.group(1)) if found else None


def minified(code):
    """A classic script made smaller by esbuild, which keeps what it does."""
    return subprocess.run(["esbuild", "--minify", "--loader=js", "--log-level=warning"], input=code.encode(),
                          capture_output=True, check=True).stdout.decode()


def manifest_icons(site):
    """The files only the manifest names: its icons."""
    path = os.path.join(site, "manifest.webmanifest")
    if not os.path.isfile(path):
        return set()
    with open(path, encoding="utf-8") as f:
        return {icon["src"] for icon in json.load(f).get("icons", [])}


def bundle(site, modules):
    """The page's module scripts, in their order, as one minified module; and the files it took in."""
    entry = "".join(f"import {json.dumps('./' + name)};\n" for name in modules)
    with tempfile.TemporaryDirectory() as scratch:
        meta = os.path.join(scratch, "meta.json")
        out = os.path.join(scratch, "bundle.js")
        subprocess.run(["esbuild", "--bundle", "--format=esm", "--minify", "--log-level=warning",
                        "--sourcefile=page-modules.js", f"--metafile={meta}", f"--outfile={out}"],
                       input=entry.encode(), cwd=site, check=True)
        with open(out, encoding="utf-8") as f:
            code = f.read()
        with open(meta, encoding="utf-8") as f:
            inputs = json.load(f)["inputs"]
    taken = {os.path.basename(path) for path in inputs}
    return code, taken


def named_in(text, name):
    """Whether code names the file as a string of its own ('NAME', "./NAME"), as a fetch, an
    import or a worker does."""
    return re.search(r"""["'`](\./)?%s["'`]""" % re.escape(name), text) is not None


def reached(site, page, candidates):
    """The candidates the page can reach: named in the page or in a held text file it reaches.
    The modules esbuild joined into the page's bundle are named only by one another, and stay
    out."""
    found = []
    texts = [page]
    while texts:
        text = texts.pop()
        for name in candidates:
            if name not in found and named_in(text, name):
                found.append(name)
                if name.endswith(TEXT_KINDS):
                    texts.append(read(site, name))
    return sorted(found)


def digest(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def with_inline_policy(page):
    """A content security policy the page states in a <meta> allows what the one file holds
    inline: each script it runs and each style sheet by its hash (nothing else inline), its
    worker started from a blob: address and its icon from a data: address."""
    meta = re.search(r'<meta\s+http-equiv="Content-Security-Policy"\s+content="([^"]*)"\s*/?>', page, re.IGNORECASE)
    if not meta:
        return page
    directives = {}
    for part in html.unescape(meta.group(1)).split(";"):
        words = part.split()
        if words:
            directives[words[0].lower()] = words[1:]
    fallback = directives.get("default-src", [])
    run = [digest(m.group(2)) for m in re.finditer(r"<script\b([^>]*)>(.*?)</script>", page, re.S)
           if not re.search(r'\stype="(?!module")', m.group(1))]
    styles = [digest(m.group(1)) for m in re.finditer(r"<style>(.*?)</style>", page, re.S)]
    for name, added in (("script-src", run), ("style-src", styles), ("worker-src", ["blob:"]), ("img-src", ["data:"])):
        sources = directives.get(name, list(fallback))
        directives[name] = [source for source in sources if source != "'none'"] + added
    content = "; ".join(" ".join([name, *sources]) for name, sources in directives.items())
    return page[:meta.start(1)] + html.escape(content, quote=False).replace("\"", "&quot;") + page[meta.end(1):]


def main(site, target):
    page = read(site, "index.html")
    inlined = LEFT_OUT | manifest_icons(site)
    classic = []
    modules = []

    def replace_link(match):
        tag = match.group(0)
        relation, href = attribute(tag, "rel"), attribute(tag, "href")
        if relation == "stylesheet":
            inlined.add(href)
            return "<style>\n" + inline_text(read(site, href), href) + "</style>"
        if relation == "manifest":
            return ""
        if relation == "icon" and href and not href.startswith("data:"):
            inlined.add(href)
            kind = MEDIA_TYPES.get(os.path.splitext(href)[1], "application/octet-stream")
            data = base64.b64encode(read(site, href, "rb")).decode()
            return tag.replace(f'href="{href}"', f'href="data:{kind};base64,{data}"')
        return tag

    def replace_script(match):
        tag, source = match.group(1), attribute(match.group(1), "src")
        if source is None:
            return match.group(0)
        if attribute(tag, "type") == "module":
            modules.append(source)
            return "<!-- page modules -->" if len(modules) == 1 else ""
        inlined.add(source)
        classic.append(source)
        code = minified(read(site, source))
        return f'<script data-site-file="{html.escape(source)}">\n' + inline_text(code, source) + "</script>"

    page = re.sub(r"<link\b[^>]*>", replace_link, page)
    page = re.sub(r"(<script\b[^>]*>)\s*</script>", replace_script, page)
    if modules:
        code, taken = bundle(site, modules)
        inlined |= taken
        page = page.replace("<!-- page modules -->", '<script type="module">\n' + inline_text(code, "the page's modules")
                            + "</script>", 1)
    # Everything else the page may fetch or start, held in the page for the shim to serve.
    held = []
    names = reached(site, page, [name for name in sorted(os.listdir(site))
                                 if name not in inlined and os.path.isfile(os.path.join(site, name))])
    for name in names:
        if name.endswith(TEXT_KINDS):
            text = minified(read(site, name)) if name.endswith(".js") else read(site, name)
            held.append(f'<script type="text/plain" data-site-file="{html.escape(name)}">\n'
                        + inline_text(text, name) + "</script>")
        else:
            # Base85 (RFC 1924's letters, which hold no "/", so no closing tag can appear) is
            # a twelfth smaller than base64.
            packed = base64.b85encode(gzip.compress(read(site, name, "rb"), 9, mtime=0)).decode()
            held.append(f'<script type="application/octet-stream" data-site-file="{html.escape(name)}" '
                        f'data-encoding="gzip-base85">\n{packed}\n</script>')
    with open(os.path.join(HERE, "page_one_file_shim.js"), encoding="utf-8") as f:
        shim = f.read().replace("HELD_NAMES", json.dumps(sorted(names + classic)))
    head = re.search(r"<head\b[^>]*>", page)
    if not head:
        fail("index.html has no <head>")
    page = page[:head.end()] + "\n<script>\n" + shim + "</script>" + page[head.end():]
    body_end = page.rfind("</body>")
    if body_end < 0:
        fail("index.html has no </body>")
    page = page[:body_end] + "\n".join(held) + "\n" + page[body_end:]
    page = with_inline_policy(page)
    with open(target + ".new", "w", encoding="utf-8") as f:
        f.write(page)
    os.replace(target + ".new", target)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: page_one_file.py SITE OUT.html")
    main(sys.argv[1], sys.argv[2])
