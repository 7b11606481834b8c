"""The four contexts: at a time, at a level, inside an undo record, with undo suspended."""

import threading
import unittest

import pyzrs
import pyzrs.scriptlink as s
from bridge_tests import script
from pyzrs.scriptlink import runtime

ContextExpr = getattr(s, "__ContextExpr")


def point(*xyz):
    """A script point: Python lists reach script as Python objects."""
    return script("[%s]" % ", ".join(str(c) for c in xyz))


def keyed_x():
    """The keyed node's x: its script time in ticks."""
    return runtime.getNodeByName("Keyed").pos.x


class AtTime(unittest.TestCase):
    def tearDown(self):
        runtime.setFrame(0)

    def test_frames_become_ticks_truncated_toward_zero(self):
        for frames, ticks in ((0.33, 52), (-0.33, -52), (1, 160), (2.5, 400), (-10, -1600)):
            with self.subTest(frames):
                with pyzrs.attime(frames):
                    self.assertAlmostEqual(keyed_x(), ticks, places=2)
                    self.assertAlmostEqual(script("$Keyed.pos.x"), ticks, places=2)

    def test_nested_contexts_restore_inner_then_outer_then_the_host_time(self):
        runtime.setFrame(2)
        self.assertAlmostEqual(keyed_x(), 320, places=2)
        with pyzrs.attime(5):
            with pyzrs.attime(-5):
                self.assertAlmostEqual(keyed_x(), -800, places=2)
            self.assertAlmostEqual(keyed_x(), 800, places=2)
            self.assertAlmostEqual(script("at time 1 $Keyed.pos.x"), 160, places=2)
            self.assertAlmostEqual(keyed_x(), 800, places=2)
        self.assertAlmostEqual(keyed_x(), 320, places=2)
        runtime.setFrame(3)
        self.assertAlmostEqual(keyed_x(), 480, places=2)  # the host's time is in use again

    def test_bad_frames_are_refused_and_change_nothing(self):
        for frame, error in ((float("nan"), ValueError), (float("inf"), ValueError), (-float("inf"), ValueError),
                             (1e12, OverflowError), (10 ** 400, OverflowError), ("5", TypeError),
                             (None, TypeError)):
            with self.subTest(frame):
                with self.assertRaises(error):
                    with pyzrs.attime(frame):
                        pass
                self.assertAlmostEqual(keyed_x(), 0, places=2)
        with self.assertRaisesRegex(TypeError, "^arg Expects a Number type$"):
            ContextExpr("attime")("5")
        with self.assertRaises(IndexError):
            ContextExpr("attime")()

    def test_an_instance_called_twice_leaves_both_entries(self):
        twice = ContextExpr("attime")
        twice(3)
        twice(4)
        self.assertAlmostEqual(keyed_x(), 640, places=2)
        del twice
        runtime.setFrame(1)
        self.assertAlmostEqual(keyed_x(), 160, places=2)


class AtLevel(unittest.TestCase):
    def test_paths_and_names_set_where_dollar_names_look(self):
        cases = [
            ("/Parent/Child", {"Grandchild": True, "Child": False, "Other": False}),
            ("/Par*/Ch?ld", {"Grandchild": True, "Other": False}),
            ("/Parent", {"Child": True, "Grandchild": True, "Parent": False}),
            ("Child", {"Grandchild": True, "Parent": False}),
        ]
        for path, found in cases:
            with self.subTest(path):
                with pyzrs.atlevel(path):
                    self.assertEqual({name: script("$" + name) is not None for name in found}, found)
        self.assertIsNotNone(script("$Other"))

    def test_levels_nest(self):
        with pyzrs.atlevel("/Parent"):
            with pyzrs.atlevel("/Parent/Child"):
                self.assertIsNone(script("$Child"))
            self.assertIsNotNone(script("$Child"))
        self.assertIsNotNone(script("$Parent"))

    def test_an_unknown_level_is_an_error_and_changes_nothing(self):
        for path in ("/Parent/Nothing", "/Nothing", "Nothing", "/", "/Parent//Child"):
            with self.subTest(path):
                with self.assertRaisesRegex(RuntimeError, '^Can not find such a level by path "%s"$' % path):
                    with pyzrs.atlevel(path):
                        pass
                self.assertIsNotNone(script("$Other"))
        with self.assertRaisesRegex(TypeError, "^arg Expects a String type$"):
            ContextExpr("atlevel")(5)


class Undo(unittest.TestCase):
    def setUp(self):
        self.other = runtime.getNodeByName("Other")
        self.other.pos = point(5, 0, 0)

    def position(self):
        return str(self.other.pos)

    def test_a_block_becomes_one_undo_step(self):
        with pyzrs.undoon("Move Other"):
            self.other.pos = point(9, 9, 9)
            self.other.pos = point(8, 8, 8)
        self.assertEqual(self.position(), "[8.0,8.0,8.0]")
        s.run_undo()
        self.assertEqual(self.position(), "[5.0,0.0,0.0]")
        s.run_redo()
        self.assertEqual(self.position(), "[8.0,8.0,8.0]")
        s.run_undo()

    def test_nested_blocks_join_the_outer_step(self):
        with pyzrs.undoon("outer"):
            self.other.pos = point(1, 1, 1)
            with pyzrs.undoon("inner"):
                self.other.pos = point(2, 2, 2)
        s.run_undo()
        self.assertEqual(self.position(), "[5.0,0.0,0.0]")

    def test_an_exception_puts_the_block_back_and_records_nothing(self):
        with pyzrs.undoon("kept"):
            self.other.pos = point(1, 1, 1)
        with self.assertRaises(KeyError):
            with pyzrs.undoon("failing"):
                self.other.pos = point(7, 7, 7)
                raise KeyError("stop")
        self.assertEqual(self.position(), "[1.0,1.0,1.0]")
        s.run_undo()  # undoes the kept step, the failing one left nothing
        self.assertEqual(self.position(), "[5.0,0.0,0.0]")

    def test_undooff_inside_a_record_leaves_changes_out(self):
        with pyzrs.undoon("partly"):
            with pyzrs.undooff():
                self.other.pos = point(3, 3, 3)
        s.run_undo()
        self.assertEqual(self.position(), "[3.0,3.0,3.0]")

    def undoable(self):
        """Whether a move made now becomes an undo step."""
        self.other.pos = point(5, 0, 0)
        with pyzrs.undoon("probe"):
            self.other.pos = point(6, 6, 6)
        s.run_undo()
        moved_back = self.position() == "[5.0,0.0,0.0]"
        self.other.pos = point(5, 0, 0)
        return moved_back

    def test_undooff_on_two_threads_suspends_once(self):
        entered = [threading.Event(), threading.Event()]
        leave = [threading.Event(), threading.Event()]
        left = [threading.Event(), threading.Event()]

        def worker(i):
            with pyzrs.undooff():
                entered[i].set()
                leave[i].wait()
            left[i].set()

        threads = [threading.Thread(target=worker, args=(i,)) for i in (0, 1)]
        for t in threads:
            t.start()
        for e in entered:
            e.wait()
        states = [self.undoable()]
        leave[0].set()
        left[0].wait()
        states.append(self.undoable())
        leave[1].set()
        left[1].wait()
        states.append(self.undoable())
        for t in threads:
            t.join()
        self.assertEqual(states, [False, False, True])

    def test_an_instance_leaves_what_it_entered_and_no_more(self):
        twice = ContextExpr("undooff")
        twice()
        twice("ignored")
        never = ContextExpr("undooff")
        del never  # never entered: the suspension stays
        self.assertFalse(self.undoable())
        del twice
        self.assertTrue(self.undoable())

    def test_unknown_kinds_and_arguments(self):
        for args, error in (((), TypeError), (("unknown",), ValueError), ((5,), TypeError),
                            (("attime", 2), TypeError)):
            with self.subTest(args):
                with self.assertRaises(error):
                    ContextExpr(*args)
        with self.assertRaisesRegex(TypeError, "^arg Expects a String type$"):
            ContextExpr("undoon")(None)
        self.assertIs(ContextExpr("attime").exception_handle(), True)


if __name__ == "__main__":
    unittest.main()
