"""Operators, comparisons, length and items of wrapped values."""

import unittest

from bridge_tests import script
from pyzrs.scriptlink import runtime


class Items(unittest.TestCase):
    def setUp(self):
        self.array = script("#(10, 20, 30)")

    def test_indices_from_zero_become_script_indices_from_one(self):
        a = self.array
        cases = [(0, 10), (2, 30), (-1, 30), (-3, 10)]
        for index, expected in cases:
            with self.subTest(index):
                self.assertEqual(a[index], expected)
        for index in (3, -4, 2 ** 31, 2 ** 63, 2 ** 70, -(2 ** 70)):
            with self.subTest(index):
                with self.assertRaisesRegex(IndexError, "^Index out of range$"):
                    a[index]
        self.assertEqual(len(a), 3)
        self.assertEqual(list(a), [10, 20, 30])

    def test_storing_and_deleting(self):
        a = self.array
        a[0] = 11
        a[len(a)] = 40  # past the end: the script's "put" grows the array
        a[-1] = 41
        self.assertEqual(str(a), "#(11, 20, 30, 41)")
        del a[1]
        self.assertEqual(str(a), "#(11, 30, 41)")
        for index in (7, 2 ** 70, -(2 ** 70), -5):
            with self.subTest(index):
                with self.assertRaisesRegex(IndexError, "^__setitem__ index is out of range$"):
                    del a[index]
        with self.assertRaisesRegex(IndexError, "^__setitem__ index is out of range$"):
            a[-9] = 1
        a[0] = [1, [2]]  # stored as it is given: a Python list
        self.assertEqual(str(script("#(1)")), "#(1)")

    def test_keys_of_dictionaries(self):
        d = script('d = Dictionary(); d["a"] = 1; d[5] = "five"; d')
        self.assertEqual(d["a"], 1)
        d["b"] = [2]
        self.assertEqual(script('classOf d["b"]').__str__(), "PyWrapperBase")
        del d["a"]
        self.assertEqual(script("d.count"), 2)
        for key in ("a", "missing"):
            with self.assertRaisesRegex(KeyError, "Missing key"):
                del d[key]
        with self.assertRaisesRegex(IndexError, "^Error getting ZarnScript value$"):
            script("[1, 2]")["x"]
        self.assertIsNone(d["nothing"])

    def test_values_without_a_count(self):
        point = script("[1, 2, 3]")
        self.assertEqual(len(point), 0)
        self.assertEqual((point[0], point[2]), (1.0, 3.0))
        with self.assertRaises(IndexError):
            point[3]  # undefined past the end ends it
        self.assertEqual(list(point), [1.0, 2.0, 3.0])
        with self.assertRaisesRegex(IndexError, "^Index out of range$"):
            point[2 ** 32]  # no longer cut to 32 bits


class Numbers(unittest.TestCase):
    def test_arithmetic_through_the_script_operators(self):
        p = script("[1, 2, 3]")
        cases = [
            (lambda: p + 1, "[2.0,3.0,4.0]"),
            (lambda: p - 1, "[0.0,1.0,2.0]"),
            (lambda: p * 2, "[2.0,4.0,6.0]"),
            (lambda: p / 2, "[0.5,1.0,1.5]"),
            (lambda: -p, "[-1.0,-2.0,-3.0]"),
            (lambda: p + p, "[2.0,4.0,6.0]"),
        ]
        for op, expected in cases:
            self.assertEqual(str(op()), expected)
        errors = [
            (lambda: p ** 2, "Error calculating ZarnScript power value"),
            (lambda: abs(p), "Error calcuting ZarnScript absolute value"),
            (lambda: int(p), "Error converting to int"),
            (lambda: float(p), "Error converting to float"),
            (lambda: p / "x", "Error dividing ZarnScript values"),
            (lambda: 2 - p, "Error subtracting ZarnScript values"),
        ]
        for op, message in errors:
            with self.subTest(message):
                with self.assertRaisesRegex(ArithmeticError, "^" + message + "$"):
                    op()
        with self.assertRaises(OverflowError):
            p + 2 ** 70
        self.assertIs(bool(script("#()")), True)
        p2 = p
        p2 += 1  # no in-place form: a new value
        self.assertEqual(str(p), "[1.0,2.0,3.0]")

    def test_comparisons(self):
        a, b = script("[1, 2, 3]"), script("[1, 2, 3]")
        self.assertTrue(a == b)
        self.assertFalse(a != b)
        self.assertTrue(a == a and a <= a and not a < a)
        self.assertFalse(a == script("[1, 2]"))  # another class: not comparable, unequal
        self.assertFalse(a == 5)
        self.assertTrue(a != "x")
        for op in (lambda: a < b, lambda: a < 5, lambda: a >= "x"):
            with self.assertRaises(TypeError):  # no ordering: NotImplemented both ways
                op()
        runtime.execute("sa = \"abc\"")
        self.assertTrue(a != 2 ** 70)


if __name__ == "__main__":
    unittest.main()
