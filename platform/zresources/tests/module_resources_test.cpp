// Module resources by type and id: found through the module, apart per type, gone with the module.

#include "platform/zresources/module_resources.h"

#include <gtest/gtest.h>

namespace {

// Only its address counts: it lies in the test binary, so the set resolves to that module's
// handle.
int anchor = 0;

TEST(ModuleResources, FoundByModuleTypeAndIdAndDroppedWithTheSet) {
    HINSTANCE module = nullptr;
    {
        // The length 3 is given because a plain char pointer would end at the embedded zero and
        // register only "a".
        const ZarnSDK::ModuleResourceSet set(&anchor, u"SHADER",
                                             {{168, "first"}, {169, std::string_view("a\0b", 3)}});
        module = set.Module();
        ASSERT_NE(module, nullptr);
        // The same id 168 under another type, registered outside the set, shows that types are
        // kept apart.
        ZarnSDK::ModuleResources::Register(module, u"IMAGE", 168, "picture");
        ASSERT_NE(ZarnSDK::ModuleResources::Find(module, u"SHADER", 168), nullptr);
        EXPECT_EQ(*ZarnSDK::ModuleResources::Find(module, u"SHADER", 168), "first");
        EXPECT_EQ(ZarnSDK::ModuleResources::Find(module, u"SHADER", 169)->size(), 3u);
        EXPECT_EQ(*ZarnSDK::ModuleResources::Find(module, u"IMAGE", 168), "picture");
        EXPECT_EQ(ZarnSDK::ModuleResources::Find(module, u"SHADER", 170), nullptr);
        EXPECT_EQ(ZarnSDK::ModuleResources::Find(nullptr, u"SHADER", 168), nullptr);
    }
    EXPECT_EQ(ZarnSDK::ModuleResources::Find(module, u"SHADER", 168), nullptr);
    // The set's destructor removed only its own type, so this entry has to be dropped by hand or
    // it would stay in the process-wide store.
    EXPECT_NE(ZarnSDK::ModuleResources::Find(module, u"IMAGE", 168), nullptr);
    ZarnSDK::ModuleResources::Unregister(module, u"IMAGE");
    EXPECT_EQ(ZarnSDK::ModuleResources::Find(module, u"IMAGE", 168), nullptr);
}

} // namespace
