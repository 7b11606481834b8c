"""Wrapped script values: attributes, text, hash and the rules every operation keeps."""

import threading
import unittest

import pyzrs.scriptlink as s
from bridge_tests import script
from pyzrs.scriptlink import runtime


class Attributes(unittest.TestCase):
    def setUp(self):
        self.parent = runtime.getNodeByName("Parent")

    def test_script_properties_come_before_python_attributes(self):
        w = self.parent
        self.assertEqual(type(w).__name__, "ZRSWrapperBase")
        self.assertEqual(str(w.pos), "[1.0,2.0,3.0]")
        self.assertEqual(w.name, "Parent")
        self.assertEqual([c.name for c in w.children], ["Child"])
        with self.assertRaises(AttributeError):
            w.unknownThing
        w.unknownThing = 1  # no such script property: an instance attribute
        self.assertEqual(w.unknownThing, 1)
        self.assertEqual(w.__dict__, {"unknownThing": 1})
        self.assertEqual(w.getzrsprop("name"), "Parent")
        with self.assertRaisesRegex(AttributeError, r"^'\$Parent' object has no attribute 'nothing'$"):
            w.getzrsprop("nothing")
        self.assertIs(w.setzrsprop("nothing", 1), False)
        for call, message in ((lambda: w.getzrsprop(), "Expects one key"),
                              (lambda: w.setzrsprop("pos"), "Expects one key and one value")):
            with self.assertRaisesRegex(TypeError, message):
                call()

    def test_a_script_property_named_like_a_method_hides_it(self):
        runtime.execute("struct Shadow (getzrsprop = 7, value = 1)")
        w = script("Shadow()")
        self.assertEqual(w.getzrsprop, 7)
        self.assertEqual(s.ZRSWrapperBase.getzrsprop(w, "value"), 1)
        self.assertEqual(s.ZRSWrapperBase.getzrsprop(w, "getzrsprop"), 7)

    def test_setting_and_deleting_script_properties(self):
        point = script("[1, 2, 3]")
        point.x = 10
        self.assertEqual(str(point), "[10.0,2.0,3.0]")
        self.assertIs(point.setzrsprop("y", 20), True)
        self.assertEqual(point.y, 20.0)
        record = script("struct Record (a = 1, b = 2); Record()")
        del record.a  # an existing script property becomes undefined
        self.assertIsNone(record.a)
        with self.assertRaises(AttributeError):
            del record.notThere

    def test_renamed_terms_find_the_new_name(self):
        record = script("struct Lists (allowlist = #(1), mainNode = 5); Lists()")
        self.assertEqual(str(record.whitelist), "#(1)")
        self.assertEqual(record.masterNode, 5)

    def test_dir_lists_instance_attributes_host_properties_and_the_methods(self):
        w = runtime.getNodeByName("Child")
        w.mine = 1
        self.assertEqual(w.__dir__(),
                         ["mine", "name", "pos", "parent", "children", "modifiers", "material", "getzrsprop", "setzrsprop"])
        self.assertEqual(script("[1, 2]").__dir__(), ["getzrsprop", "setzrsprop"])


class Text(unittest.TestCase):
    def test_str_and_repr(self):
        script("struct Pair (a, b)")
        cases = [
            ("[1, 2, 3]", "[1.0,2.0,3.0]", "<Point3<[1.0,2.0,3.0]>>"),
            ("#(1, \"a\")", "#(1, \"a\")", "<Array<#(1, \"a\")>>"),
            ("#{1, 3..4}", "#{1, 3..4}", "<BitArray<#{1, 3..4}>>"),
            ("$Other", "$Other", "<ZarnNode<$Other>>"),
            ("selection", "$selection", "<ObjectSet<$selection>>"),
            ("Pair", "<runtime.StructDef instance>", "<Value<<runtime.StructDef instance>>>"),
            ("Pair 1 2", "(Pair a:1 b:2)", "<#Struct:Pair(a, b)<(Pair a:1 b:2)>>"),
            ("Dictionary", "Dictionary", "<Class<Dictionary>>"),
        ]
        for text, shown, represented in cases:
            with self.subTest(text):
                w = script(text)
                self.assertEqual(str(w), shown)
                self.assertEqual(repr(w), represented)

    def test_names_and_strings_inside_thunks_show_their_text(self):
        runtime.execute("aName = #someName")
        self.assertEqual(repr(runtime.aName), "<Name<someName>>")  # a name is wrapped; its text is str()
        self.assertEqual(str(script("#(#a)")), "#(#a)")


class EveryValueClass(unittest.TestCase):
    def test_every_kind_of_value_answers_every_operation_in_python_terms(self):
        script("struct Pair (a, b)")
        texts = ["ok", "#name", "[1, 2]", "[1, 2, 3, 4]", "#{2}", "$Parent.modifiers", "Dictionary()", "print",
                 "classOf", "Integer", "python", "python.Execute", "Pair", "Pair 1 2", "selection", "objects",
                 "$Parent", "#()", "execute"]
        allowed = (TypeError, ArithmeticError, IndexError, KeyError, AttributeError)
        for text in texts:
            w = script(text)
            with self.subTest(text):
                self.assertIn(type(w).__name__, ("ZRSWrapperBase", "ZRSWrapperObjectSet", "bool"))
                if isinstance(w, bool):
                    continue
                self.assertIsInstance(str(w), str)
                self.assertTrue(repr(w).startswith("<"))
                self.assertIs(bool(w), True)
                self.assertIsInstance(dir(w), list)
                for op in (lambda: hash(w), lambda: len(w), lambda: w[0], lambda: w["k"], lambda: w + 1,
                           lambda: -w, lambda: int(w), lambda: w == w, lambda: w.count, lambda: list(w)):
                    try:
                        op()
                    except allowed:
                        pass


class Hash(unittest.TestCase):
    def test_equal_values_hash_equal(self):
        a, b = runtime.getNodeByName("Other"), script("$Other")
        self.assertEqual(hash(a), hash(b))
        self.assertEqual(a, b)
        self.assertEqual(hash(script("[1, 2, 3]")), hash(script("[1, 2, 3]")))
        self.assertNotEqual(hash(script("[1, 2, 3]")), hash(script("[1, 2, 4]")))
        table = {script("[1, 2, 3]"): "point", a: "node"}
        self.assertEqual(table[script("[1, 2, 3]")], "point")
        self.assertEqual(table[b], "node")
        array = script("#(1, 2)")
        self.assertEqual(hash(array), hash(array))  # by identity

    def test_object_sets_are_unhashable(self):
        with self.assertRaisesRegex(TypeError, "unhashable type: 'pyzrs.ZRSWrapperObjectSet'"):
            {runtime.selection: 1}


class EmptyWrappers(unittest.TestCase):
    def test_wrappers_without_a_value_raise_runtime_error(self):
        class Sub(s.ZRSWrapperBase):
            def __init__(self):
                pass

        for w in (s.ZRSWrapperBase.__new__(s.ZRSWrapperBase), Sub(),
                  s.ZRSWrapperObjectSet.__new__(s.ZRSWrapperObjectSet)):
            operations = [("attribute", lambda: w.pos), ("set", lambda: setattr(w, "pos", 1)),
                          ("str", lambda: str(w)), ("repr", lambda: repr(w)), ("len", lambda: len(w)),
                          ("item", lambda: w[0]), ("add", lambda: w + 1), ("call", lambda: w()),
                          ("dir", lambda: dir(w))]
            if not isinstance(w, s.ZRSWrapperObjectSet):
                operations.append(("compare", lambda: w < 1))  # object sets compare by identity
            if not isinstance(w, Sub):
                operations.append(("to script", lambda: setattr(runtime, "fromEmpty", w)))  # else a Python object
            for name, op in operations:
                with self.subTest(type(w).__name__ + " " + name):
                    with self.assertRaisesRegex(RuntimeError, "holds no value"):
                        op()
        with self.assertRaises(NotImplementedError):
            s.ZRSWrapperBase()


class Threads(unittest.TestCase):
    def test_every_operation_keeps_the_call_thread_rule(self):
        w, point, items = runtime.getNodeByName("Other"), script("[1, 2, 3]"), script("#(1, 2)")
        operations = {
            "attribute": lambda: w.pos, "set": lambda: setattr(point, "x", 1), "str": lambda: str(w),
            "repr": lambda: repr(w), "hash": lambda: hash(w), "dir": lambda: dir(w), "len": lambda: len(items),
            "item": lambda: items[0], "store": lambda: items.__setitem__(0, 5), "add": lambda: point + 1,
            "compare": lambda: point == point, "call": lambda: runtime.print(1),
            "iterate": lambda: iter(runtime.selection), "getzrsprop": lambda: w.getzrsprop("pos"),
        }
        outcomes = {}

        def worker(with_token):
            if with_token:
                s.__zrs_token__(True)
            try:
                for name, op in operations.items():
                    try:
                        op()
                        outcomes[(with_token, name)] = "ran"
                    except RuntimeError as e:
                        outcomes[(with_token, name)] = str(e)
            finally:
                if with_token:
                    s.__zrs_token__(False)

        for with_token in (False, True):
            t = threading.Thread(target=worker, args=(with_token,))
            t.start()
            t.join()
        refused = "ZarnScript call is only allowed on Python main thread"
        self.assertEqual({n: outcomes[(False, n)] for n in operations}, {n: refused for n in operations})
        self.assertEqual({n: outcomes[(True, n)] for n in operations}, {n: "ran" for n in operations})


if __name__ == "__main__":
    unittest.main()
