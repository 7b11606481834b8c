"""Calling script functions from Python: arguments, keywords, by-reference arguments and errors."""

import threading
import unittest

import pyzrs
import pyzrs.scriptlink as s
from bridge_tests import script
from pyzrs.scriptlink import runtime

runtime.execute("""
fn add a b = a + b
fn described a b name:0 = #(a, b, name)
fn twice v &out = (out = v * 2; v)
fn both &first &second = (first = first + 1; second = second * 10; #done)
fn refill &items = (items = #(7, 8, 9); items.count)
fn breaks &items = (items = 5; 0)
fn fails x = x.noSuchProperty
""")


class Arguments(unittest.TestCase):
    def test_positional_and_keyword_arguments(self):
        self.assertEqual(runtime.add(1, 2), 3)
        self.assertEqual(runtime.add("a", "b"), "ab")
        self.assertEqual(list(runtime.described(1, 2, name=3)), [1, 2, 3])  # an array comes back wrapped
        self.assertEqual(list(runtime.described(1, 2)), [1, 2, 0])
        # One level of lists becomes arrays, for keyword values too; deeper lists stay Python's.
        self.assertEqual(str(runtime.described([1, [2]], (3,), name=[4])), "#(#(1, [2]), #(3), #(4))")
        with self.assertRaisesRegex(TypeError, "^keyword can only be non-unicode string.$"):
            runtime.described(1, 2, **{5: 1})

    def test_script_errors_then_a_working_call(self):
        for call, message in ((lambda: runtime.fails(1), "^ZarnScript exception raised.\n-- Unknown property"),
                              (lambda: runtime.add(1), "^ZarnScript exception raised.\n-- Argument count error"),
                              (lambda: runtime.described(1, 2, other=3), "has no keyword argument other"),
                              (lambda: script("[1, 2]")(1), "Call needs function or class")):
            with self.assertRaisesRegex(RuntimeError, message):
                call()
            self.assertEqual(runtime.add(2, 3), 5)

    def test_wrapped_values_that_are_not_functions(self):
        point = script("[1, 2]")
        with self.assertRaisesRegex(RuntimeError, "^ZarnScript exception raised.\n-- Call needs function or class"):
            point()


class ByReference(unittest.TestCase):
    def test_by_reference_results_come_in_argument_order(self):
        out = pyzrs.ZarnScriptByReference(0)
        self.assertEqual(runtime.twice(21, out), (21, 42))
        first, second = pyzrs.ZarnScriptByReference(1), pyzrs.ZarnScriptByReference(2)
        self.assertEqual(str(runtime.both(first, second)[0]), "done")
        self.assertEqual(runtime.both(first, second)[1:], (2, 20))
        self.assertEqual(first.value, 1)  # the objects themselves keep what they held

    def test_a_referenced_list_is_refilled_in_place(self):
        items = [1, 2]
        kept = items
        self.assertEqual(runtime.refill(pyzrs.ZarnScriptReference(items)), 3)
        self.assertIs(items, kept)
        self.assertEqual(items, [7, 8, 9])
        # With a by-value by-reference argument as well, the list is part of the answer.
        runtime.execute("fn refillBoth &items &n = (items = #(1); n = 2; 0)")
        items = []
        answer = runtime.refillBoth(pyzrs.ZarnScriptReference(items), pyzrs.ZarnScriptByReference(0))
        self.assertEqual(answer, (0, [1], 2))
        self.assertIs(answer[1], items)

    def test_a_failing_refill_leaves_the_list_and_raises(self):
        items = [1, 2]
        with self.assertRaisesRegex(RuntimeError, "has no count"):
            runtime.breaks(pyzrs.ZarnScriptReference(items))
        self.assertEqual(items, [1, 2])
        self.assertEqual(runtime.add(1, 1), 2)

    def test_odd_by_reference_objects_are_plain_python_objects(self):
        class ZarnScriptByReference:  # the class name alone makes no reference
            pass

        class Raising:
            @property
            def _byrefObject(self):
                raise ValueError("unreadable")

        runtime.execute("fn kind x = (classOf x) as String")
        for odd in (ZarnScriptByReference(), Raising()):
            with self.subTest(type(odd).__name__):
                self.assertEqual(runtime.kind(odd), "PyWrapperBase")
        referenced = pyzrs.ZarnScriptReference({"a": 1})  # neither a list nor a wrapper: a cell
        runtime.execute("fn keep &d = d")
        self.assertEqual(runtime.keep(referenced), {"a": 1})

    def test_a_wrapped_variable_is_handed_over_itself(self):
        runtime.execute("fn bump &v = (v = v + 1; ok)")
        runtime.execute("sharedPoint = [1, 2, 3]")
        w = runtime.sharedPoint
        self.assertIs(runtime.bump(pyzrs.ZarnScriptReference(w)), True)
        self.assertEqual(str(runtime.sharedPoint), "[2.0,3.0,4.0]")


class Threads(unittest.TestCase):
    def test_workers_call_with_the_token_only(self):
        add = runtime.add
        results = []

        def worker():
            for token in (False, True):
                if token:
                    s.__zrs_token__(True)
                try:
                    results.append(add(1, 2))
                except RuntimeError as e:
                    results.append(str(e))
                finally:
                    if token:
                        s.__zrs_token__(False)

        t = threading.Thread(target=worker)
        t.start()
        t.join()
        self.assertEqual(results, ["ZarnScript call is only allowed on Python main thread", 3])


class Operands(unittest.TestCase):
    def test_python_order_decides_the_left_operand(self):
        point = script("[1, 2, 3]")
        self.assertEqual(str(point + 5), "[6.0,7.0,8.0]")  # the point's "+" with 5
        with self.assertRaisesRegex(ArithmeticError, "^Error adding ZarnScript values$"):
            5 + point  # the number's "+" with a point, which numbers do not have
        self.assertEqual(str(point * 2), "[2.0,4.0,6.0]")


if __name__ == "__main__":
    unittest.main()
