#!/usr/bin/env python3
"""Writes the web page's tables of the C++ headers' enumerations as a JavaScript module, so
that the page and the web host share one definition of each: the event kinds, control keys,
buttons and words of web_browser.hpp, the keys of pc/keyboard.hpp.

Usage: page_tables.py OUT.js HEADER=Enum[,Enum...]...
Each enumerator gets its value as C++ gives it: the one written (a decimal or hexadecimal
literal), else one more than the one before. An enumeration that is not found, or a value
that is not a literal, is an error, so a header this does not read fails the build.
"""
import re
import sys


def enumerations(text):
    text = re.sub(r'//[^\n]*', '', text)
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    found = {}
    for m in re.finditer(r'\benum\s+class\s+(\w+)\s*(?::\s*[\w:]+)?\s*\{(.*?)\}\s*;', text, re.S):
        values = {}
        following = 0
        for item in (i.strip() for i in m.group(2).split(',')):
            if not item:
                continue
            name, _, value = (part.strip() for part in item.partition('='))
            if not re.fullmatch(r'[A-Za-z_]\w*', name):
                raise ValueError(f'{m.group(1)}: cannot read the enumerator "{item}"')
            if value:
                if not re.fullmatch(r'0[xX][0-9a-fA-F]+|\d+', value):
                    raise ValueError(f'{m.group(1)}::{name}: the value "{value}" is not a literal')
                following = int(value, 0)
            values[name] = following
            following += 1
        found[m.group(1)] = values
    return found


def module(wanted):
    lines = ['// Made from the C++ headers by scripts/page_tables.py when the page is built: do not edit.']
    for header, names in wanted:
        with open(header, encoding='utf-8') as source:
            found = enumerations(source.read())
        for name in names:
            if name not in found:
                raise ValueError(f'{header}: no enum class {name}')
            body = ', '.join(f'{key}: {value}' for key, value in found[name].items())
            lines.append(f'export const {name} = Object.freeze({{ {body} }});')
    return '\n'.join(lines) + '\n'


def main():
    if len(sys.argv) < 3 or not all('=' in a for a in sys.argv[2:]):
        sys.exit(__doc__)
    wanted = [(a.partition('=')[0], a.partition('=')[2].split(',')) for a in sys.argv[2:]]
    try:
        text = module(wanted)
    except (OSError, ValueError) as error:
        sys.exit(f'page_tables.py: {error}')
    with open(sys.argv[1], 'w', encoding='utf-8') as out:
        out.write(text)


if __name__ == '__main__':
    main()
