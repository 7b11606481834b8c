/*
 * Checks that string tables of different modules stay apart, that LoadStringW truncates and
 * reports missing ids, and that the strings of a dropped table are no longer found.
 */
#include "platform/zresources/resources.h"

#include <gtest/gtest.h>

#include <string>

using ZarnSDK::ResourceManager;

TEST(Resources, ModulesHaveTablesOfTheirOwn) {
    HINSTANCE self = ZarnSDK::ModuleHandleOf(reinterpret_cast<const void*>(&ZarnSDK::ModuleHandleOf));
    HINSTANCE test = ZarnSDK::ModuleHandleOf(reinterpret_cast<const void*>(&LoadStringW));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self, test); // both live in the resources library
    // An invented handle is enough here, as it serves only as a map key and is never dereferenced.
    HINSTANCE module = reinterpret_cast<HINSTANCE>(0x1000);
    ResourceManager::RegisterStrings(module, {{101, u"Module description"}, {102, u"Category"}});
    ResourceManager::RegisterStrings(nullptr, {{101, u"Host text"}});
    EXPECT_EQ(std::u16string(ResourceManager::getString(101, module)), u"Module description");
    EXPECT_EQ(std::u16string(ResourceManager::getString(101)), u"Host text");
    EXPECT_EQ(ResourceManager::getString(103, module), nullptr);

    MCHAR buf[8];
    EXPECT_EQ(LoadStringW(module, 102, buf, 8), 7);
    EXPECT_EQ(std::u16string(buf), u"Categor"); // truncated to the buffer
    EXPECT_EQ(LoadStringW(module, 999, buf, 8), 0);
    EXPECT_EQ(buf[0], 0);
    // Size 0 returns before the lookup and leaves the buffer untouched, since there is no room
    // even for a terminator.
    EXPECT_EQ(LoadStringW(module, 101, buf, 0), 0);

    ResourceManager::UnregisterStrings(module);
    EXPECT_EQ(ResourceManager::getString(101, module), nullptr);
    EXPECT_EQ(ZarnSDK::ModuleHandleOf(nullptr), nullptr);
}
