/*
 * Checks which side keeps an object alive when script values and Python objects refer to each
 * other. Each test hands an object over, runs gc(), and then looks at an instance count, the
 * wrapper count or a weak reference to see what was freed. The last one changes a variable under
 * an existing wrapper.
 */
#include "scripting/scriptlink/tests/python_fixture.h"

#include "platform/ZARNScrpt/value.h"
#include "scripting/scriptlink/conversion.h"
#include "scripting/scriptlink/wrappers.h"

using namespace scriptlink_test;

namespace {

int g_live = 0;

// Counts its live instances, so g_live returns to 0 only once the collector has destroyed the
// value.
class Counted : public Value {
public:
    Counted() { ++g_live; }
    ~Counted() override { --g_live; }
};

} // namespace

TEST(Collector, AValueOnlyPythonHoldsSurvives) {
    PyObject* wrapper = nullptr;
    const int wrappersBefore = scriptlink::ProtectedWrapperCount();
    {
        ScopedZarnScriptEvaluationContext context;
        Gil gil;
        wrapper = scriptlink::ToPython(new Counted, false, true);
    }
    gc();
    EXPECT_EQ(g_live, 1);
    EXPECT_EQ(scriptlink::ProtectedWrapperCount(), wrappersBefore + 1);
    {
        Gil gil;
        PyDict_SetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), "onlyPython", wrapper);
        // The dictionary took its own reference, so after this the name onlyPython alone keeps the
        // wrapper.
        Py_DECREF(wrapper);
    }
    EXPECT_EQ(Exec("from pyzrs.scriptlink import runtime\nruntime.backAgain = onlyPython"), "");
    EXPECT_EQ(Script(u"classOf backAgain"), "Value");
    EXPECT_EQ(Exec("del onlyPython\nruntime.backAgain = None"), "");
    gc();
    EXPECT_EQ(g_live, 0);
    EXPECT_EQ(scriptlink::ProtectedWrapperCount(), wrappersBefore);
}

TEST(Collector, APythonObjectOnlyScriptHeldGoesWithItsWrapper) {
    EXPECT_EQ(Exec("import weakref\nfrom pyzrs.scriptlink import runtime\nclass Thing: pass\n"
                   "thing = Thing()\nalive = weakref.ref(thing)\nruntime.heldThing = thing\ndel thing"),
              "");
    gc();
    EXPECT_EQ(Repr("alive() is not None"), "True");
    Script(u"heldThing = undefined");
    gc();
    EXPECT_EQ(Repr("alive() is None"), "True");
}

TEST(Collector, WrappedVariablesFollowTheirNewValues) {
    Script(u"followed = [1, 2, 3]");
    EXPECT_EQ(Exec("from pyzrs.scriptlink import runtime\nw = runtime.followed"), "");
    // The assignment replaces the variable's content after w was made, so w must hand over #(7)
    // and not the old point.
    Script(u"followed = #(7); gc()");
    EXPECT_EQ(Exec("runtime.copied = w"), "");
    EXPECT_EQ(Script(u"copied"), "#(7)");
}
