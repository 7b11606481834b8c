// A module that links langreg, registers a language and queues a run of it; unloading the module unloads
// the library with the drain still pending.

#include "scripting/langreg/deferred.h"
#include "scripting/langreg/registry.h"
#include "scripting/langreg/tests/counting_language.h"

#include <memory>

namespace {
std::unique_ptr<langreg_test::CountingLanguage> g_language;
}

extern "C" __attribute__((visibility("default"))) void ProbeQueueRun(int* runs) {
    g_language = std::make_unique<langreg_test::CountingLanguage>(u"probe", 5, std::vector<std::u16string>{});
    g_language->onRun = [runs](const std::string&) { ++*runs; };
    langreg::Registry::GetInstance().Register(g_language.get());
    langreg::Deferred::GetInstance().QueueRunString(u"run", 5, nullptr);
}
