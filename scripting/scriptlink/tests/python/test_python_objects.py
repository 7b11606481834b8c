"""Python objects in script: properties, items, comparisons, coercion, text and calls."""

import traceback
import unittest

from bridge_tests import script
from pyzrs.scriptlink import runtime


class Thing:
    def __init__(self):
        self.name = "thing"
        self.Size = 3

    def __str__(self):
        return "a thing"


def expression(text, **objects):
    """The value of script text that reads the given Python objects as globals."""
    for name, value in objects.items():
        setattr(runtime, name, value)
    return script(text)


class Properties(unittest.TestCase):
    def test_attributes_count_and_the_trailing_underscore(self):
        thing = Thing()
        cases = [
            ("p.name", thing, "thing"),
            ("p.name_", thing, "thing"),  # the attribute without its last underscore
            ("p.Size", thing, 3),  # names keep their case
            ("p.count", [1, 2, 3], 3),
            ("p.count", {"a": 1}, 1),
            ("p.count", "text", 4),
            ("p.count", thing, 0),  # neither a mapping nor a sequence
            ("p.count", (i for i in range(3)), 0),
            ("classOf p", thing, None),
            ("isKindOf p PyWrapperBase", thing, True),
        ]
        for text, p, expected in cases:
            with self.subTest(text=text, p=p):
                got = expression(text, p=p)
                if text.startswith("classOf"):
                    self.assertEqual(str(got), "PyWrapperBase")
                else:
                    self.assertEqual(got, expected)
        with self.assertRaisesRegex(RuntimeError, "Unknown property"):
            expression("p.size", p=thing)

    def test_setting_attributes(self):
        thing = Thing()
        expression("p.name = \"renamed\"; p.extra = #(1, 2)", p=thing)
        self.assertEqual(thing.name, "renamed")
        self.assertEqual(repr(thing.extra), "<Array<#(1, 2)>>")

        class ReadOnly:
            @property
            def fixed(self):
                return 1

        fixed = ReadOnly()
        self.assertEqual(str(expression("p.fixed = 5", p=fixed)), "5")  # refused by Python: silently nothing
        self.assertEqual(fixed.fixed, 1)

    def test_attributes_that_raise_or_answer_odd_things(self):
        class Odd:
            def __getattr__(self, name):
                raise ValueError("no " + name)

            def __str__(self):
                raise ValueError("cannot say")

        odd = Odd()
        with self.assertRaisesRegex(RuntimeError, "Unknown property"):
            expression("p.anything", p=odd)
        self.assertEqual(expression("p as String", p=odd), "<Error getting string representation>")


class Items(unittest.TestCase):
    def test_dictionaries_by_key_sequences_from_one(self):
        d = {"a": "A", 1: "one", 0: "zero"}
        l = ["first", "second", "third"]
        cases = [
            ("p[\"a\"]", d, "A"),
            ("p[1]", d, "one"),  # a dictionary's key as it is
            ("p[1]", l, "first"),  # a sequence's index from 1
            ("p[3]", l, "third"),
            ("p[1.9]", l, "first"),  # a real index is truncated first
            ("p[4]", l, None),  # no such item: undefined
            ("p[\"zz\"]", d, None),
        ]
        for text, p, expected in cases:
            with self.subTest(text=text, p=p):
                self.assertEqual(expression(text, p=p), expected)
        expression("p[2] = \"changed\"; p[\"new\"] = 7", p=l)
        self.assertEqual(l, ["first", "changed", "third"])  # a string key does not fit a list: nothing
        expression("p[\"b\"] = #(1, #(2))", p=d)
        self.assertEqual(d["b"][0], 1)  # stored unrolled one level deep
        self.assertEqual(repr(d["b"][1]), "<Array<#(2)>>")

    def test_real_keys_that_are_no_whole_numbers_are_script_errors(self):
        runtime.p = ["x"]
        for key in ("1e30", "-1e30", "(0.0 / 0.0)", "2147483648L"):
            with self.subTest(key):
                with self.assertRaisesRegex(RuntimeError, "Unable to convert"):
                    script("p[%s]" % key)


class Comparisons(unittest.TestCase):
    def test_the_same_object_compares_without_calling_python(self):
        class Refuses:
            def __eq__(self, other):
                raise AssertionError("called")

            __lt__ = __le__ = __eq__

        r = Refuses()
        runtime.a = r
        runtime.b = r
        self.assertEqual(script("#(a == b, a != b, a < b, a <= b, a > b, a >= b)").__str__(),
                         "#(true, false, false, true, false, true)")

    def test_odd_answers_of_python_comparisons(self):
        class Unanswerable:
            def __bool__(self):
                raise ValueError("no truth")

        class Odd:
            def __eq__(self, other):
                return Unanswerable()

            def __lt__(self, other):
                return "yes"  # any true object

        runtime.o1, runtime.o2 = Odd(), Odd()
        with self.assertRaisesRegex(RuntimeError, "Python compare not supported between types"):
            script("o1 == o2")
        self.assertIs(script("o1 < o2"), True)

    def test_other_objects_and_values(self):
        runtime.one, runtime.two, runtime.oneAgain = [1], [2], [1]
        self.assertEqual(str(script("#(one < two, one == oneAgain, one != two, one == 5, one != 5)")),
                         "#(true, true, true, false, true)")
        with self.assertRaisesRegex(RuntimeError, "Python compare not supported between types"):
            script("one < 5")

        class Raises:
            def __lt__(self, other):
                raise ValueError("no order")

        runtime.r, runtime.r2 = Raises(), Raises()
        with self.assertRaisesRegex(RuntimeError, "Python compare not supported between types"):
            script("r < r2")


class Coercion(unittest.TestCase):
    def test_lists_and_tuples_become_arrays(self):
        runtime.l, runtime.t, runtime.d = [1, [2, 3], "x"], (1.5,), {"a": 1}
        self.assertEqual(str(script("l as Array")), "#(1, [2, 3], \"x\")")  # the nested list stays Python's
        self.assertEqual(str(script("classOf (l as Array)[2]")), "PyWrapperBase")
        self.assertEqual(str(script("t as Array")), "#(1.5)")
        self.assertIsNone(script("d as Array"))
        self.assertEqual(script("(l as Array).count"), 3)
        runtime.huge = list(range(200000))
        self.assertEqual(script("(huge as Array).count"), 200000)


class Calls(unittest.TestCase):
    def test_arguments_keywords_and_results(self):
        calls = []

        def f(*args, **kwargs):
            calls.append((args, kwargs))
            return [len(args), sorted(kwargs)]

        runtime.f = f
        self.assertEqual(str(script("f 1 \"two\" #(3, #(4)) k:5")), "[3, ['k']]")
        args, kwargs = calls[-1]
        self.assertEqual((args[:2], args[2][0], repr(args[2][1]), kwargs),
                         ((1, "two"), 3, "<Array<#(4)>>", {"k": 5}))
        self.assertEqual(script("(f()).count"), 2)

    def test_a_raising_function_is_a_script_error_carrying_its_traceback(self):
        def raiser(x):
            raise KeyError("no %s" % x)

        runtime.raiser = raiser
        runtime.execute("fn callRaiser = raiser 42")
        with self.assertRaises(RuntimeError) as caught:
            runtime.callRaiser()
        try:
            raiser(42)
        except KeyError as e:
            expected = "".join(traceback.format_exception(type(e), e, e.__traceback__.tb_next))
        self.assertEqual(str(caught.exception), "ZarnScript exception raised.\n-- Runtime error: " + expected)
        self.assertEqual(script("1 + 1"), 2)  # the engine goes on

    def test_objects_that_cannot_be_called(self):
        runtime.notCallable = Thing()
        with self.assertRaisesRegex(RuntimeError, "Call needs function or class"):
            script("notCallable 1")
        self.assertIs(script("isKindOf notCallable PyWrapperBase"), True)


if __name__ == "__main__":
    unittest.main()
