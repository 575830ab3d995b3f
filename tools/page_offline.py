"""Makes the built page keep itself for offline use: writes into SITE/service-worker.js the
list of the page's files and a version drawn from their contents, so that the worker keeps
exactly this build and a new build is a new worker. Usage: python3 page_offline.py SITE"""

import hashlib
import json
import os
import re
import sys

WORKER = "service-worker.js"


def main(site):
    names = sorted(name for name in os.listdir(site)
                   if name != WORKER and os.path.isfile(os.path.join(site, name)))
    digest = hashlib.sha256()
    for name in names:
        digest.update(name.encode() + b"\0")
        with open(os.path.join(site, name), "rb") as f:
            digest.update(hashlib.sha256(f.read()).digest())
    path = os.path.join(site, WORKER)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    # The two lines are found by their start, so the step can run again on a site it wrote.
    text, versions = re.subn(r"^const version = .*;.*$", f"const version = {json.dumps(digest.hexdigest()[:16])};",
                             text, count=1, flags=re.M)
    text, lists = re.subn(r"^const files = .*;.*$", lambda _: f"const files = {json.dumps(names)};", text, count=1,
                          flags=re.M)
    if versions != 1 or lists != 1:
        sys.exit(f"page_offline: {path} has no place for the version and the list of files")
    with open(path + ".new", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".new", path)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: page_offline.py SITE")
    main(sys.argv[1])
