#!/usr/bin/env python3
"""Joins the page's ES modules into the one module the site serves, so that the browser asks
for one script where it would ask for each module in turn, and the programs are started as
early as a single script allows.

Usage: bundle_page.py ENTRY.js OUT.js FOLDER...
Each module is looked for by its name in the FOLDERs in turn (the page's sources, the build's
generated modules). The modules come in import order, each once, the one imported before
the one importing it, each in a function of its own, so that its other names stay its own;
what it exports is what that function returns, under the same names, for the modules after
it. What this does not read (a default export, `import * as`, a renamed import, an export
list, an exported `let`, whose changes the importers would not see) and two modules exporting
the same name are errors, so that the joined module means what the modules did.
"""
import os
import re
import sys

IMPORT = re.compile(r"^import\s*\{([^}]*)\}\s*from\s*'\./([\w.-]+\.js)';[ \t]*\n", re.M)
EXPORT = re.compile(r'^export\s+(?:async\s+)?(const|let|var|function\*?|class)\s+([A-Za-z_$][\w$]*)', re.M)


class BundleError(Exception):
    pass


def find(name, folders):
    for folder in folders:
        path = os.path.join(folder, name)
        if os.path.exists(path):
            return path
    raise BundleError(f'no module {name} in {", ".join(folders)}')


def bundle(entry, folders):
    done = []  # (name, text) in the order they go out
    seen = set()
    exported = {}

    def add(name, importer):
        if name in seen:
            return
        seen.add(name)
        with open(find(name, folders), encoding='utf-8') as source:
            text = source.read()
        for m in IMPORT.finditer(text):
            if ' as ' in m.group(1):
                raise BundleError(f'{name}: a renamed import ({m.group(0).strip()})')
            add(m.group(2), name)
        body = IMPORT.sub('', text)
        if re.search(r'^\s*import\b', body, re.M) or re.search(r'\bimport\s*\(', body):
            raise BundleError(f'{name}: an import this does not read')
        if re.search(r'^export\s+(default\b|\{|\*)', body, re.M):
            raise BundleError(f'{name}: an export this does not read')
        names = []
        for m in EXPORT.finditer(body):
            if m.group(1) in ('let', 'var'):
                raise BundleError(f'{name}: an exported {m.group(1)} ({m.group(2)})')
            if m.group(2) in exported:
                raise BundleError(f'{name} and {exported[m.group(2)]} both export {m.group(2)}')
            exported[m.group(2)] = name
            names.append(m.group(2))
        body = re.sub(r'^export\s+', '', body, flags=re.M).rstrip('\n')
        if names:
            text = f'const {{ {", ".join(names)} }} = (() => {{\n{body}\n\nreturn {{ {", ".join(names)} }};\n}})();\n'
        else:
            text = f'(() => {{\n{body}\n}})();\n'
        done.append((name, text))

    add(entry, None)
    parts = ['// Made from the page\'s modules by scripts/bundle_page.py when the page is built: do not edit.\n']
    parts += [f'\n// ---- {name}\n{text}' for name, text in done]
    return ''.join(parts)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    try:
        text = bundle(os.path.basename(sys.argv[1]), [os.path.dirname(sys.argv[1]) or '.', *sys.argv[3:]])
    except (OSError, BundleError) as error:
        sys.exit(f'bundle_page.py: {error}')
    with open(sys.argv[2], 'w', encoding='utf-8') as out:
        out.write(text)


if __name__ == '__main__':
    main()
