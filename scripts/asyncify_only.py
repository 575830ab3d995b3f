#!/usr/bin/env python3
"""Lists the functions of a linked WebAssembly module that can reach a sleeping import, for
Asyncify's only-list, and checks a linked module's instrumentation against the same rule.

Left to itself, Asyncify assumes that every indirect call (and every call that may throw,
which goes out through an invoke_* import and back in through the table) can reach a sleep,
and so instruments nearly the whole program. Here an indirect call reaches only the table's
functions of its own signature, and an invoke_* call only those of the signature its name
spells; that is still a superset of what can really be called, so the list is safe, and it is
derived from the module itself at every build instead of being kept by hand.

The module is a first link's own output, linked with the same settings and an only-list that
names nothing. Asyncify runs after the optimizer, so that output holds the very functions
Asyncify sees in the second link. Both links leave the linker's names out (-Wl,--strip-all),
so the optimizer knows each function by its index as the linker laid them out, and
--profiling-funcs makes it write those names into its output: names the list can hold as they
are (emcc rewrites some characters of the list, and the pass's wildcards fail on others).

Usage:
  asyncify_only.py list MODULE.wat LIST SLEEPING_IMPORT...
      LIST gets one name a line, as -sASYNCIFY_ONLY=@LIST reads it.
  asyncify_only.py check MODULE.wat SLEEPING_IMPORT...
      fails unless every function of the instrumented module that can reach a sleeping
      import is instrumented.
MODULE.wat is wasm-dis's text of the module.
"""
import re
import sys

WASM_TYPES = {'i': 'i32', 'j': 'i64', 'f': 'f32', 'd': 'f64'}


def signature(params, results):
    return ' '.join(params) + ' -> ' + ' '.join(results)


def from_letters(letters):
    """The signature an invoke_* import's name spells: the result, then the parameters."""
    results = [] if letters[0] == 'v' else [WASM_TYPES[letters[0]]]
    return signature([WASM_TYPES[c] for c in letters[1:]], results)


def parse(text):
    types = {}
    for m in re.finditer(r'^ \(type \$(\S+) \(func((?: \(param[^)]*\))*)(?: \(result ([^)]*)\))?\)\)', text, re.M):
        params = ' '.join(p.strip() for p in re.findall(r'\(param([^)]*)\)', m.group(2))).split()
        types[m.group(1)] = signature(params, (m.group(3) or '').split())

    imports = {}  # internal name -> field name
    for m in re.finditer(r'^ \(import "[^"]*" "([^"]*)" \(func \$(\S+)', text, re.M):
        imports[m.group(2)] = m.group(1)

    table = {}  # index -> function
    for m in re.finditer(r'^ \(elem \(i32.const (\d+)\)([^\n]*)', text, re.M):
        for at, name in enumerate(re.findall(r'\$(\S+)', m.group(2)), int(m.group(1))):
            table[at] = name

    # name -> (signature, calls as (callee, its first argument where that is a constant),
    # signatures of its indirect calls)
    functions = {}
    starts = [m for m in re.finditer(r'^ \(func \$(\S+)([^\n]*)', text, re.M)]
    for i, m in enumerate(starts):
        body = text[m.end():starts[i + 1].start() if i + 1 < len(starts) else len(text)]
        header = m.group(2)
        params = [t for _, t in re.findall(r'\(param \$(\S+) (\S+?)\)', header)]
        results = re.findall(r'\(result (\S+?)\)', header)
        calls = set(re.findall(r'\(call \$(\S+)(?:\n\s*\(i32\.const (\d+)\))?', body))
        indirect = set(types[t] for t in re.findall(r'\(call_indirect (?:\(table \S+\) )?\(type \$(\S+?)\)', body))
        functions[m.group(1)] = (signature(params, results), calls, indirect)
    return imports, table, functions


def reaching(imports, table, functions, sleeping):
    asleep = {name for name, field in imports.items() if field in sleeping}
    by_signature = {}
    for name in table.values():
        if name in functions:
            by_signature.setdefault(functions[name][0], set()).add(name)
    # The imports that call back into the module through the table, its first argument naming
    # the entry: the invoke_* ones, and the one that runs a signal handler, handler(signal).
    invokes = {name: from_letters(field[len('invoke_'):]) if field.startswith('invoke_') else from_letters('vi')
               for name, field in imports.items() if field.startswith('invoke_') or field == '__call_sighandler'}
    # What each function can call: an invoke_* import calls the table entry its first argument
    # names, any of the signature when that is not a constant; an indirect call any of its own.
    targets = {}
    for name, (_, calls, indirect) in functions.items():
        reached = set()
        signatures = set(indirect)
        for callee, at in calls:
            if callee not in invokes:
                reached.add(callee)
            elif at and int(at) in table:
                reached.add(table[int(at)])
            else:
                signatures.add(invokes[callee])
        for sig in signatures:
            reached |= by_signature.get(sig, set())
        targets[name] = reached
    changed = True
    while changed:
        changed = False
        for name, reached in targets.items():
            if name not in asleep and reached & asleep:
                asleep.add(name)
                changed = True
    return sorted(name for name in asleep if name in functions)


def read(path, sleeping):
    with open(path, encoding='utf-8') as source:
        text = source.read()
    imports, table, functions = parse(text)
    # A text form this does not read would give a short list, and programs that break when
    # they first sleep: what it must find is checked.
    missing = set(sleeping) - set(imports.values())
    if missing:
        sys.exit(f'{path}: no import named {sorted(missing)[0]}')
    if not table or not functions:
        sys.exit(f'{path}: no functions or no table found')
    return text, reaching(imports, table, functions, set(sleeping)), functions


def instrumented(text):
    """The functions that read Asyncify's state, the global asyncify_get_state returns: every
    instrumented function does, to know whether it is unwinding or rewinding."""
    getter = re.search(r'^ \(func \$asyncify_get_state[^\n]*\n\s*\(global\.get \$(\S+?)\)', text, re.M)
    if not getter:
        sys.exit('the module has no asyncify_get_state: it was not linked with -sASYNCIFY')
    state = re.escape(getter.group(1))
    names = set()
    starts = [m for m in re.finditer(r'^ \(func \$(\S+)', text, re.M)]
    for i, m in enumerate(starts):
        body = text[m.end():starts[i + 1].start() if i + 1 < len(starts) else len(text)]
        if re.search(r'\(global\.get \$' + state + r'\)', body):
            names.add(m.group(1))
    return names


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ('list', 'check') or (sys.argv[1] == 'list' and len(sys.argv) < 5):
        sys.exit(__doc__)
    if sys.argv[1] == 'list':
        _, names, functions = read(sys.argv[2], sys.argv[4:])
        # Names with any other characters are not safe in the list: emcc rewrites some of
        # them, and the pass takes '*' (as in char*) for a wildcard, whose matching fails.
        unfit = [name for name in names if not re.fullmatch(r'[A-Za-z0-9_$]+', name)]
        if unfit:
            sys.exit(f'{sys.argv[2]}: function names the list cannot hold, such as {unfit[0]}: '
                     'link with -Wl,--strip-all so that functions are known by their indexes')
        with open(sys.argv[3], 'w', encoding='utf-8') as out:
            out.writelines(name + '\n' for name in names)
        print(f'Asyncify instruments {len(names)} of {len(functions)} functions')
        return
    text, names, _ = read(sys.argv[2], sys.argv[3:])
    left_out = sorted(set(names) - instrumented(text))
    if left_out:
        sys.exit(f'{sys.argv[2]}: {len(left_out)} functions that can reach a sleep are not instrumented, '
                 f'such as ${left_out[0]}')
    print(f'Asyncify instrumented all {len(names)} functions that can reach a sleep')


if __name__ == '__main__':
    main()
