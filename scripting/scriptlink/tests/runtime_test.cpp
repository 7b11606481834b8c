/*
 * Checks the runtime object, through which Python reads, writes, deletes and lists the engine's
 * globals, and how the host runs Python files. A test typically changes something from one
 * language and looks at it from the other, comparing the exact text given by the fixture's
 * helpers. Globals and the names in __main__ outlive a test, so the tests give the globals they
 * make different names.
 */
#include "scripting/scriptlink/tests/python_fixture.h"

#include "platform/ZARNScrpt/value.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace scriptlink_test;

namespace {

// A global whose reading fails in the engine.
class FailingThunk : public Thunk {
public:
    FailingThunk() : Thunk(Name::intern(u"failing"), nullptr) {}
    Value* eval() override { throw RuntimeError(u"this global cannot be read"); }
};

} // namespace

TEST(Runtime, ReadsWritesAndDeletesGlobals) {
    Exec("from pyzrs.scriptlink import runtime");
    EXPECT_EQ(Repr("runtime.undefinedName"),
              "error: AttributeError: 'pyzrs.runtime' object has no attribute 'undefinedName'");
    EXPECT_EQ(Exec("runtime.newName = 5"), "");
    EXPECT_EQ(Script(u"newName + 1"), "6");
    Script(u"existing = 3");
    EXPECT_EQ(Repr("runtime.existing"), "3");
    EXPECT_EQ(Exec("del runtime.existing"), "");
    // Deleting does not take the name away: the global stays known with the value undefined, which
    // Python reads as None. A name that was never made raises AttributeError instead.
    EXPECT_EQ(Script(u"existing"), "undefined");
    EXPECT_EQ(Repr("runtime.existing"), "None");
    // Repr takes an expression and "del" is a statement, so the deletion is written as delattr.
    // The next check shows that the refused deletion did not create the name.
    EXPECT_EQ(Repr("delattr(runtime, 'missing')"),
              "error: AttributeError: Can't delete missing attribute 'missing'");
    EXPECT_EQ(Script(u"missing"), "error: -- Undefined name: missing (line 1, column 12)");
}

TEST(Runtime, ListsAreHandedOverWrappedNotConverted) {
    Exec("from pyzrs.scriptlink import runtime\nsome = [1, 2]\nruntime.someList = some");
    EXPECT_EQ(Script(u"#(classOf someList, isKindOf someList PyWrapperBase)"), "#(PyWrapperBase, true)");
    EXPECT_EQ(Script(u"someList"), "[1, 2]");
    // Identity, not equality: the wrapper carries the very list object, and reading the global
    // hands that object back instead of a copy.
    EXPECT_EQ(Repr("runtime.someList is some"), "True");
    EXPECT_EQ(Exec("runtime.someList = (1, 'two')"), "");
    EXPECT_EQ(Repr("runtime.someList"), "(1, 'two')");
}

TEST(Runtime, DirListsEveryGlobal) {
    Exec("from pyzrs.scriptlink import runtime\nruntime.justMade = 1");
    EXPECT_EQ(
        Repr("[n in dir(runtime) for n in ('justMade', 'print', 'gc', 'Integer', 'python', 'selection')]"),
        "[True, True, True, True, True, True]");
    EXPECT_EQ(Repr("dir(runtime) == sorted(dir(runtime))"), "True"); // dir() sorts what __dir__ gave
}

TEST(Runtime, FailuresRaiseTheirOwnExceptions) {
    Exec("from pyzrs.scriptlink import runtime");
    // A global that is not a variable cannot be assigned.
    EXPECT_EQ(Repr("setattr(runtime, 'print', 5)"),
              "error: AttributeError: the ZarnScript global 'print' cannot be assigned");
    // The doubled backslash leaves the escape for Python to read, so the NUL is in the attribute
    // name and not in the source text.
    EXPECT_EQ(Repr("getattr(runtime, 'a\\0b')"), "error: ValueError: embedded null character");
    // 2**64 needs 65 bits, so no 64-bit integer can hold it. The conversion fails before a global
    // is made, as the check after it shows.
    EXPECT_EQ(Repr("setattr(runtime, 'huge', 2**64)"),
              "error: OverflowError: Python int too large to convert to a ZarnScript Integer64");
    EXPECT_EQ(Script(u"huge"), "error: -- Undefined name: huge (line 1, column 12)"); // nothing was made
    {
        ScopedZarnScriptEvaluationContext context;
        globals->put(Name::intern(u"failing"), new FailingThunk);
    }
    // Emptied first, so that the exact comparison below sees the report of this one failure and
    // nothing from earlier tests.
    the_listener.Clear();
    EXPECT_EQ(Repr("runtime.failing"),
              "error: RuntimeError: reading the ZarnScript global 'failing' failed (see the listener)");
    EXPECT_EQ(the_listener.Text().ToUTF8(),
              "-- Error occurred in Evaluate ZRSWrapperBase\n-- Runtime error: this global cannot be read\n");
    // The global would otherwise stay for the later tests of this process and throw whenever one
    // of them read it.
    globals->remove(Name::intern(u"failing"));
}

TEST(Runtime, OtherThreadsNeedTheToken) {
    // Four kinds of call run on a thread that does not hold the token. The worker keeps the part
    // of each message before " (", and the join makes sure that the list is complete before it is
    // read.
    Exec("import threading\nfrom pyzrs import scriptlink as s\nresults = []\n"
         "def worker():\n"
         "    for call in (lambda: s.runtime.print, lambda: s.run_undo(), lambda: setattr(s.runtime, 'x', "
         "1),\n"
         "                 lambda: dir(s.runtime)):\n"
         "        try:\n"
         "            call()\n"
         "            results.append('ran')\n"
         "        except RuntimeError as e:\n"
         "            results.append(str(e).split(' (')[0])\n"
         "t = threading.Thread(target=worker)\nt.start()\nt.join()");
    EXPECT_EQ(Repr("set(results)"), "{'ZarnScript call is only allowed on Python main thread'}");
    // The set above would also hold one message if just one call had been refused; the length
    // shows that all four were.
    EXPECT_EQ(Repr("len(results)"), "4");
}

// A script file is handed to Python whole: a NUL inside it is refused, as Python refuses it, rather
// than ending the code there and running what came before.
TEST(HostPython, FilesWithNullBytesAreRefusedWhole) {
    // The process id keeps test programs running at the same time from writing to the same file.
    const auto file =
        std::filesystem::temp_directory_path() / ("zarn_null_" + std::to_string(::getpid()) + ".py");
    const char text[] = "import sys\nsys.nullRan = 1\n\0sys.after = 2\n";
    // The length is given because a C string would end at the inner NUL; the -1 drops the
    // literal's own terminator. The temporary stream closes at the end of the statement, so the
    // file is complete before Python reads it.
    std::ofstream(file, std::ios::binary) << std::string(text, sizeof text - 1);
    WStr traceback;
    EXPECT_FALSE(scriptlink_test::Python().ExecuteFile(file, traceback));
    EXPECT_NE(traceback.ToUTF8().find("null bytes"), std::string::npos) << traceback.ToUTF8();
    // The assignment of nullRan stands before the NUL, so its absence shows that no part of the
    // file ran.
    EXPECT_EQ(scriptlink_test::Repr("hasattr(__import__('sys'), 'nullRan')"), "False");
    std::filesystem::remove(file);
}
