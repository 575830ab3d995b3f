#!/usr/bin/env python3
"""scripts/asyncify_only.py on a small module in wasm-dis's text form: which functions it lists
as reaching a sleep (directly, through the table by signature, through an invoke_* import by
its constant entry or else by signature), and its check of an instrumented module."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), '..', '..', 'scripts', 'asyncify_only.py')

# $sleeper sleeps; $1 (table entry 1) calls it; $2 (entry 2) has the same signature but does
# not sleep; $3 (entry 3, another signature) does not sleep either.
MODULE = '''(module
 (type $i32_=>_none (func (param i32)))
 (type $none_=>_none (func))
 (type $i32_i32_=>_none (func (param i32 i32)))
 (import "env" "pc_web_wait" (func $fimport$0 (param i32)))
 (import "env" "invoke_vi" (func $fimport$1 (param i32 i32)))
 (import "env" "log" (func $fimport$2 (param i32)))
 (global $global$0 (mut i32) (i32.const 0))
 (elem (i32.const 1) $1 $2 $3)
 (func $sleeper (param $0 i32)
  (call $fimport$0
   (local.get $0)
  )
 )
 (func $1 (param $0 i32)
  (call $sleeper
   (local.get $0)
  )
 )
 (func $2 (param $0 i32)
  (call $fimport$2
   (local.get $0)
  )
 )
 (func $3
  (nop)
 )
 (func $direct
  (call $1
   (i32.const 0)
  )
 )
 (func $indirect_same_signature (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (i32.const 0)
   (local.get $0)
  )
 )
 (func $indirect_other_signature (param $0 i32)
  (call_indirect (type $none_=>_none)
   (local.get $0)
  )
 )
 (func $invoke_sleeping_entry
  (call $fimport$1
   (i32.const 1)
   (i32.const 0)
  )
 )
 (func $invoke_quiet_entry
  (call $fimport$1
   (i32.const 2)
   (i32.const 0)
  )
 )
 (func $invoke_any_entry (param $0 i32)
  (call $fimport$1
   (local.get $0)
   (i32.const 0)
  )
 )
 (func $quiet
  (call $2
   (i32.const 0)
  )
 )
%s)
'''
SLEEPING = {'sleeper', '1', 'direct', 'indirect_same_signature', 'invoke_sleeping_entry', 'invoke_any_entry'}


def instrumented_module(functions):
    """The module as Asyncify leaves it: the state getter, and each of `functions` reading it."""
    getter = ' (func $asyncify_get_state (result i32)\n  (global.get $global$0)\n )\n'
    text = MODULE % getter
    for name in functions:
        header = text.index(f' (func ${name} ') if f' (func ${name} ' in text else text.index(f' (func ${name}\n')
        end = text.index('\n', header)
        text = text[:end] + '\n  (drop\n   (global.get $global$0)\n  )' + text[end:]
    return text


class AsyncifyOnly(unittest.TestCase):
    def run_script(self, *arguments, module=MODULE % ''):
        with tempfile.TemporaryDirectory() as folder:
            wat = os.path.join(folder, 'module.wat')
            with open(wat, 'w', encoding='utf-8') as out:
                out.write(module)
            listed = os.path.join(folder, 'list.txt')
            args = [a.replace('LIST', listed) for a in arguments]
            done = subprocess.run([sys.executable, SCRIPT, args[0], wat, *args[1:]], capture_output=True, text=True)
            names = None
            if os.path.exists(listed):
                with open(listed, encoding='utf-8') as source:
                    names = source.read().split()
            return done, names

    def test_lists_what_can_reach_a_sleep_and_nothing_else(self):
        done, names = self.run_script('list', 'LIST', 'pc_web_wait')
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(set(names), SLEEPING)
        self.assertIn(f'instruments {len(SLEEPING)} of 11 functions', done.stdout)

    def test_a_sleeping_import_the_module_lacks_is_an_error(self):
        done, names = self.run_script('list', 'LIST', 'pc_web_wait', 'pc_web_sleep')
        self.assertNotEqual(done.returncode, 0)
        self.assertIn('no import named pc_web_sleep', done.stderr)
        self.assertIsNone(names)

    def test_check_passes_only_when_every_sleeping_function_is_instrumented(self):
        done, _ = self.run_script('check', 'pc_web_wait', module=instrumented_module(SLEEPING))
        self.assertEqual(done.returncode, 0, done.stderr)
        done, _ = self.run_script('check', 'pc_web_wait', module=instrumented_module(SLEEPING - {'invoke_any_entry'}))
        self.assertNotEqual(done.returncode, 0)
        self.assertIn('1 functions that can reach a sleep are not instrumented, such as $invoke_any_entry', done.stderr)

    def test_check_refuses_a_module_without_asyncify(self):
        done, _ = self.run_script('check', 'pc_web_wait')
        self.assertNotEqual(done.returncode, 0)
        self.assertIn('not linked with -sASYNCIFY', done.stderr)


if __name__ == '__main__':
    unittest.main()
