"""Object sets walked over a snapshot, and the lifetimes of values held across the bridge."""

import gc
import sys
import unittest
import weakref

import pyzrs.scriptlink as s
from bridge_tests import script
from pyzrs.scriptlink import runtime


class Iteration(unittest.TestCase):
    def test_the_walk_keeps_its_snapshot_while_script_deletes_members(self):
        selection = runtime.selection
        self.assertEqual(type(selection).__name__, "ZRSWrapperObjectSet")
        self.assertEqual(len(selection), 3)
        names = []
        iterator = iter(selection)
        self.assertEqual(type(iterator).__name__, "ZRSWrapperObjectSetIter")
        self.assertIs(iter(iterator), iterator)
        for node in iterator:
            names.append(str(node))
            if len(names) == 1:
                script("delete $Other; delete $Third; gc()")
        self.assertEqual(names, ["$Parent", "<Deleted scene node>", "<Deleted scene node>"])
        self.assertEqual(len(selection), 1)
        self.assertEqual([n.name for n in selection], ["Parent"])
        with self.assertRaises(StopIteration):
            next(iterator)

    def test_a_set_is_compared_by_identity(self):
        objects = runtime.objects
        self.assertIs(objects == objects, True)
        self.assertIs(objects == runtime.objects, False)


class Lifetimes(unittest.TestCase):
    def test_a_python_object_held_by_script_lives_until_script_lets_go(self):
        class Thing:
            pass

        thing = Thing()
        alive = weakref.ref(thing)
        count = sys.getrefcount(thing)
        runtime.heldThing = thing
        self.assertEqual(sys.getrefcount(thing), count + 1)  # the PyWrapperBase's reference
        self.assertIs(runtime.heldThing, thing)
        self.assertEqual(sys.getrefcount(thing), count + 1)  # the way back takes no other
        del thing
        script("gc()")
        self.assertIsNotNone(alive())
        runtime.heldThing = None
        script("gc()")
        self.assertIsNone(alive())

    def test_wrapped_values_survive_collections(self):
        point = script("[1, 2, 3]")
        items = script("#(#(1), \"two\", [3, 4])")
        runtime.execute("followed = [5, 6]")
        variable = runtime.followed
        before = s.runtime.execute("gc()")
        for _ in range(3):
            script("garbage = #(1, 2, 3); gc()")
        self.assertEqual((str(point), str(items), str(variable)),
                         ("[1.0,2.0,3.0]", "#(#(1), \"two\", [3.0,4.0])", "[5.0,6.0]"))
        self.assertGreaterEqual(before, 0)

    def test_calls_leak_no_references(self):
        runtime.execute("fn echo x = x")
        thing = object()
        count = sys.getrefcount(thing)
        for _ in range(100):
            self.assertIs(runtime.echo(thing), thing)
        script("gc()")
        gc.collect()
        self.assertEqual(sys.getrefcount(thing), count)


if __name__ == "__main__":
    unittest.main()
