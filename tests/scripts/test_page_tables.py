#!/usr/bin/env python3
"""scripts/page_tables.py: the page's tables as C++ numbers the enumerators, and a header it
cannot read failing loudly rather than giving the page wrong numbers."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), '..', '..', 'scripts', 'page_tables.py')

HEADER = '''#pragma once
enum class Kind : int {
  none = 0,
  moved = 1,   // canvas pixel x, y
  /* a, b */ typed = 0x10,
  after,
};
enum class Plain : bool { grey, keypad };
enum class Shift : std::uint8_t { none, shift, ctrl, alt };
'''


class PageTables(unittest.TestCase):
    def make(self, header, *wanted):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'tables.hpp')
            with open(path, 'w', encoding='utf-8') as out:
                out.write(header)
            module = os.path.join(folder, 'tables.js')
            done = subprocess.run([sys.executable, SCRIPT, module, f'{path}={",".join(wanted)}'],
                                  capture_output=True, text=True)
            text = open(module, encoding='utf-8').read() if os.path.exists(module) else None
            return done, text

    def test_values_are_those_cpp_gives(self):
        done, text = self.make(HEADER, 'Kind', 'Plain', 'Shift')
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn('export const Kind = Object.freeze({ none: 0, moved: 1, typed: 16, after: 17 });', text)
        self.assertIn('export const Plain = Object.freeze({ grey: 0, keypad: 1 });', text)
        self.assertIn('export const Shift = Object.freeze({ none: 0, shift: 1, ctrl: 2, alt: 3 });', text)

    def test_what_it_cannot_read_is_an_error(self):
        for header, wanted, reason in [
            (HEADER, 'Missing', 'no enum class Missing'),
            ('enum class Kind : int { a = 1 << 2 };', 'Kind', 'Kind::a: the value "1 << 2" is not a literal'),
            ('enum class Kind : int { a, b = Kind::a };', 'Kind', 'is not a literal'),
        ]:
            with self.subTest(reason=reason):
                done, text = self.make(header, wanted)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn(reason, done.stderr)
                self.assertIsNone(text)


if __name__ == '__main__':
    unittest.main()
