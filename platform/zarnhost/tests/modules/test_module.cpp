// A plug-in module for the plug-in manager tests. Compile-time switches make the faulty kinds.

#include "platform/zkernel/classdesc.h"
#include "platform/zkernel/impexp.h"
#include "platform/zkernel/plugapi.h"
#include "platform/zkernel/tests/stub_export.h"

#include <cstdio>
#include <string>

namespace {

// Writes its export path into the file it exports to, so that a test sees it ran.
class TestExport : public StubSceneExport {
public:
    int ExtCount() override { return 1; }
    const MCHAR* Ext(int n) override { return n == 0 ? u"tst" : nullptr; }
    int DoExport(const MCHAR* name, ExpInterface*, Interface*, BOOL, DWORD) override {
        std::string path;
        for (const MCHAR* p = name; *p; ++p)
            path.push_back(static_cast<char>(*p)); // test paths are ASCII
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f)
            return 0;
        std::fputs(MODULE_NAME, f);
        std::fclose(f);
        return 1;
    }
};

class TestClassDesc : public ClassDesc2 {
public:
    TestClassDesc(const MCHAR* name, SClass_ID super, Class_ID id) : name_(name), super_(super), id_(id) {}
    int IsPublic() override { return 1; }
    void* Create(BOOL) override {
        return super_ == SCENE_EXPORT_CLASS_ID ? static_cast<void*>(static_cast<SceneExport*>(new TestExport))
                                               : nullptr;
    }
    const MCHAR* ClassName() override { return name_; }
    SClass_ID SuperClassID() override { return super_; }
    Class_ID ClassID() override { return id_; }
    const MCHAR* Category() override { return u"Test Category"; }

private:
    const MCHAR* name_;
    SClass_ID super_;
    Class_ID id_;
};

TestClassDesc g_exporter(u"Test Export", SCENE_EXPORT_CLASS_ID, Class_ID(0x1234, 0x5678));
TestClassDesc g_utility(u"Test Utility \u00E9", UTILITY_CLASS_ID, Class_ID(0xabc, 0xdef));

} // namespace

ZARN_PLUGIN_ENTRY const MCHAR* LibDescription() { return u"Plug-in manager test module"; }
#ifndef TEST_MISSING_ENTRY
ZARN_PLUGIN_ENTRY int LibNumberClasses() { return 2; }
#endif
ZARN_PLUGIN_ENTRY ClassDesc* LibClassDesc(int i) {
    switch (i) {
    case 0:
        return &g_exporter;
    case 1:
        return &g_utility;
    default:
        return nullptr;
    }
}
#ifdef TEST_WRONG_VERSION
ZARN_PLUGIN_ENTRY ULONG LibVersion() { return 0x12345678; }
#else
ZARN_PLUGIN_ENTRY ULONG LibVersion() { return ZARN_SDK_VERSION; }
#endif
#ifdef TEST_FAILING_INIT
ZARN_PLUGIN_ENTRY int LibInitialize() { return 0; }
#else
ZARN_PLUGIN_ENTRY int LibInitialize() { return 1; }
#endif
ZARN_PLUGIN_ENTRY ULONG CanAutoDefer() { return 1; }

// Lets the test see that the host shut the module down: the path comes from the environment.
#include <cstdlib>
ZARN_PLUGIN_ENTRY int LibShutdown() {
    if (const char* log = std::getenv("ZARN_TEST_SHUTDOWN_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fputs(MODULE_NAME "\n", f);
            std::fclose(f);
        }
    }
    return 1;
}
