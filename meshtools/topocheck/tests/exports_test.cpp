// The library's dynamic symbol table holds the validator class and nothing else.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(Exports, OnlyTheValidatorClassIsExported) {
    FILE* nm = ::popen("/usr/bin/nm -D --defined-only -C " TOPOCHECK_LIBRARY, "r");
    ASSERT_NE(nm, nullptr);
    char line[4096];
    int classSymbols = 0;
    std::string others;
    while (std::fgets(line, sizeof line, nm)) {
        std::string text(line);
        const std::size_t name = text.find(' ', text.find(' ') + 1);
        text = text.substr(name + 1);
        if (text.rfind("ZarnSDK::RemediateNonManifoldGeometry::", 0) == 0)
            ++classSymbols;
        else
            others += text;
    }
    EXPECT_EQ(::pclose(nm), 0);
    EXPECT_EQ(others, "");
    // The constructor and destructor (each in two variants) and the fourteen other members.
    EXPECT_EQ(classSymbols, 18);
}
