/*
 * Checks the surface of pyzrs.scriptlink as Python code and other extensions meet it: its names
 * and doc strings, the table of C functions in its capsule, the refusal to build wrappers by hand,
 * and the undo and redo functions. Most checks evaluate an expression through the fixture and
 * compare its repr or error text, so a changed message or order of names fails here.
 */
#include "scripting/scriptlink/tests/python_fixture.h"

#include "scripting/scriptlink/conversion.h"

#include "platform/zkernel/hold.h"

using namespace scriptlink_test;

TEST(Module, OffersItsFunctionsAttributesAndCapsule) {
    EXPECT_EQ(Exec("import pyzrs.scriptlink as s"), "");
    EXPECT_EQ(Repr("s.__doc__"), "'Interface for providing ZarnScript interoperability'");
    // The order counts too, since a module's dictionary keeps the order in which names were added.
    // __ContextExpr is dropped by the filter and is checked separately below.
    EXPECT_EQ(Repr("[k for k in vars(s) if not k.startswith('__') or k == '__zrs_token__']"),
              "['run_redo', 'run_undo', '__zrs_token__', 'runtime', 'ZRSWrapperBase', 'ZRSWrapperObjectSet', "
              "'ZRSWrapperObjectSetIter', '_C_API']");
    EXPECT_EQ(Repr("[getattr(s, '__ContextExpr').__name__, getattr(s, '__ContextExpr').__doc__]"),
              "['__ContextExpr', 'ZarnScript at time emulator']");
    EXPECT_EQ(Repr("[f.__doc__ for f in (s.run_redo, s.run_undo, s.__zrs_token__)]"),
              "['Redo the latest stack.', 'Undo the latest stack.', 'Token for invoking ZarnScript call.']");
    EXPECT_EQ(Repr("(type(s.runtime).__name__, type(s.runtime).__doc__, type(s.runtime).__dir__.__doc__)"),
              "('runtime', 'ZarnScript Globals Accessor', 'Return available attributes')");
    EXPECT_EQ(Repr("(s.ZRSWrapperBase.__doc__, s.ZRSWrapperObjectSet.__doc__)"),
              "('ZarnScript Value Wrapper', 'ZarnScript ObjectSet Value Wrapper')");
    EXPECT_EQ(Repr("type(s._C_API).__name__"), "'PyCapsule'");

    Gil gil;
    auto* table = static_cast<scriptlink::CApi*>(PyCapsule_Import("pyzrs.scriptlink._C_API", 0));
    ASSERT_NE(table, nullptr);
    // The capsule must hand out the module's own table and not a copy; the calls below then go
    // through it as another extension would make them.
    EXPECT_EQ(table, &scriptlink::capiTable);
    PyObject* five = table->ToPython(Integer::intern(5), false, true);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(PyLong_AsLong(five), 5);
    EXPECT_EQ(table->FromPython(five, true, false, true)->to_int(), 5);
    Py_DECREF(five);
}

TEST(Module, WrappersAreMadeOnlyByTheModule) {
    Exec("import pyzrs.scriptlink as s");
    EXPECT_EQ(Repr("s.ZRSWrapperBase()"),
              "error: NotImplementedError: Direct instantiation not implemented.");
    EXPECT_EQ(Repr("s.ZRSWrapperObjectSet()"),
              "error: NotImplementedError: Direct instantiation not implemented.");
    // A wrapper made by __new__ alone holds nothing: handing it to the engine is refused.
    EXPECT_EQ(Exec("empty = s.ZRSWrapperBase.__new__(s.ZRSWrapperBase)"), "");
    EXPECT_EQ(Repr("setattr(s.runtime, 'fromEmpty', empty)"),
              "error: RuntimeError: this ZarnScript value wrapper holds no value");
    // The failed setattr must not leave a half-made global behind.
    EXPECT_EQ(Repr("s.runtime.fromEmpty"),
              "error: AttributeError: 'pyzrs.runtime' object has no attribute 'fromEmpty'");
}

TEST(Module, UndoAndRedoRunTheHostsUndo) {
    // The counter starts at 1, as if the step had been done: undo takes it to 0, a second undo
    // finds nothing and leaves it, and redo brings it back to 1.
    struct Step : RestoreObj {
        int* value;
        explicit Step(int* v) : value(v) {}
        void Restore(int) override { --*value; }
        void Redo() override { ++*value; }
    };
    int value = 1;
    theHold.Reset();
    theHold.Begin();
    theHold.Put(new Step(&value));
    theHold.Accept(u"step");
    Exec("import pyzrs.scriptlink as s");
    EXPECT_EQ(Repr("s.run_undo()"), "None");
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Repr("s.run_undo()"), "None"); // nothing left to undo: still None
    EXPECT_EQ(Repr("s.run_redo()"), "None");
    EXPECT_EQ(value, 1);
    // The recorded step points at the local value, so the record must be gone before the test
    // returns.
    theHold.Reset();
}
