#!/usr/bin/env python3
"""scripts/bundle_page.py: the page's modules joined in import order, each in a scope of its
own that hands on its exports, run here by Node.js, and what would change their meaning
refused."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), '..', '..', 'scripts', 'bundle_page.py')


class BundlePage(unittest.TestCase):
    def bundle(self, modules, generated=None):
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, 'source')
            made = os.path.join(folder, 'made')
            os.mkdir(source)
            os.mkdir(made)
            for name, text in modules.items():
                with open(os.path.join(source, name), 'w', encoding='utf-8') as out:
                    out.write(text)
            for name, text in (generated or {}).items():
                with open(os.path.join(made, name), 'w', encoding='utf-8') as out:
                    out.write(text)
            out = os.path.join(folder, 'bundle.js')
            done = subprocess.run([sys.executable, SCRIPT, os.path.join(source, 'main.js'), out, made],
                                  capture_output=True, text=True)
            text = open(out, encoding='utf-8').read() if os.path.exists(out) else None
            return done, text

    def test_modules_come_once_each_before_those_that_import_them(self):
        done, text = self.bundle({
            'main.js': "import { b } from './b.js';\nimport { a } from './a.js';\nconst seen = 'main';\n"
                       "console.log(b(a), seen);\n",
            'a.js': "import { Table } from './tables.js';\nconst seen = 'a';\nexport const a = Table.one;\n",
            'b.js': "import { a } from './a.js';\nconst seen = 'b';\nexport function b(x) {\n  return `${x + a} ${seen}`;\n}\n",
        }, generated={'tables.js': 'export const Table = Object.freeze({ one: 1 });\n'})
        self.assertEqual(done.returncode, 0, done.stderr)
        order = [line[len('// ---- '):] for line in text.splitlines() if line.startswith('// ---- ')]
        self.assertEqual(order, ['tables.js', 'a.js', 'b.js', 'main.js'])
        self.assertNotIn('import', text.split('\n', 1)[1])
        self.assertNotIn('export', text.split('\n', 1)[1])
        # Each module's own names stay its own: the joined module runs as the modules did.
        ran = subprocess.run(['node', '--input-type=module', '-e', text], capture_output=True, text=True)
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertEqual(ran.stdout.strip(), '2 b main')

    def test_what_would_change_the_meaning_is_an_error(self):
        for modules, reason in [
            ({'main.js': "import { a } from './a.js';\nimport { c } from './c.js';\n", 'a.js': 'export const a = 1;\n',
              'c.js': 'export const c = 1;\nexport function a() {}\n'}, 'c.js and a.js both export a'),
            ({'main.js': "import { a } from './a.js';\n", 'a.js': 'export let a = 1;\n'}, 'an exported let (a)'),
            ({'main.js': "import { a as c } from './a.js';\n", 'a.js': 'export const a = 1;\n'}, 'a renamed import'),
            ({'main.js': "import a from './a.js';\n", 'a.js': 'export default 1;\n'}, 'an import this does not read'),
            ({'main.js': "import { a } from './a.js';\n", 'a.js': 'const a = 1;\nexport { a };\n'},
             'an export this does not read'),
            ({'main.js': "import { a } from './missing.js';\n"}, 'no module missing.js'),
        ]:
            with self.subTest(reason=reason):
                done, text = self.bundle(modules)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn(reason, done.stderr)
                self.assertIsNone(text)


if __name__ == '__main__':
    unittest.main()
