/*
 * Checks that an exception's text outlives the objects it was built from, and that an error thrown
 * by library code can be caught as the base CEx yet still gives its message, source file, line and
 * function.
 */
#include "ormundlib/math/CVector3.h"
#include "ormundlib/util/CEx.h"

#include <gtest/gtest.h>

#include <string>

using namespace NOMD;

TEST(Exceptions, CopiedCExKeepsItsOwnMessage) {
    CEx copy("placeholder");
    {
        std::string text = "Error: something";
        const CEx original(text);
        text.clear();
        // Both the source string and the original are gone when the copy is read, so it must own
        // its text.
        copy = original;
    }
    EXPECT_STREQ(copy.what(), "Error: something");
    EXPECT_EQ(copy.Message(), "Error: something");
}

TEST(Exceptions, CodeExCarriesDescriptionAndThrowSite) {
    try {
        CVector3(std::vector<double>{1});
        FAIL() << "no exception";
    } catch (const CEx& e) {
        // Catching by reference keeps the thrown type, which this cast relies on.
        const auto* code = dynamic_cast<const CCodeEx*>(&e);
        ASSERT_NE(code, nullptr);
        EXPECT_STREQ(e.what(), "CVector3 needs vector<double> of size 3");
        EXPECT_EQ(e.Message(), code->message);
        EXPECT_EQ(code->file, "ormundlib/math/CVector3.cpp");
        EXPECT_GT(code->line, 0);
        EXPECT_NE(code->function.find("CVector3"), std::string::npos);
    }
}
