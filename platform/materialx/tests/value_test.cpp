/*
 * Pins down the text form of values in both directions. The first tests turn typed values into
 * text, the next ones parse text by a type name, and the last ones cover wrong types and the loss
 * of a round trip. Malformed text gives a null value in createValueFromStrings but an exception in
 * fromValueString.
 */
#include <MaterialXCore/Value.h>

#include <gtest/gtest.h>

#include <cmath>

namespace mx = MaterialX;

TEST(Value, FloatsUseTheDefaultStreamForm) {
    // Six significant digits are kept, so 0.1234567 rounds to 0.123457. Exponents below -4 or from
    // 6 up switch to scientific form: 1e-4 stays 0.0001, while 1234567 becomes 1.23457e+06.
    const std::pair<float, const char*> cases[] = {
        {0.5f, "0.5"},
        {2.0f, "2"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {0.1234567f, "0.123457"},
        {0.0000001f, "1e-07"},
        {1e-4f, "0.0001"},
        {123456.f, "123456"},
        {1234567.f, "1.23457e+06"},
        {-57.29578f, "-57.2958"},
        {1e20f, "1e+20"},
    };
    for (auto [value, text] : cases)
        EXPECT_EQ(mx::toValueString(value), text) << value;
}

TEST(Value, ComponentsAreJoinedByCommaAndBlank) {
    EXPECT_EQ(mx::toValueString(mx::Color3(0.5f, 0.25f, 1)), "0.5, 0.25, 1");
    EXPECT_EQ(mx::toValueString(mx::Vector2(-0.f, 1)), "-0, 1");
    EXPECT_EQ(mx::toValueString(true), "true");
    EXPECT_EQ(mx::toValueString(false), "false");
    EXPECT_EQ(mx::toValueString(mx::IntVec{1, -2, 3}), "1, -2, 3");
    EXPECT_EQ(mx::toValueString(mx::StringVec{"a", "b"}), "a, b");
}

TEST(Value, TextParsesByType) {
    EXPECT_EQ(mx::Value::createValueFromStrings("0.5", "float")->asA<float>(), 0.5f);
    EXPECT_EQ(mx::Value::createValueFromStrings(" 1,2 , 3 ", "color3")->asA<mx::Color3>(),
              mx::Color3(1, 2, 3));
    EXPECT_EQ(mx::Value::createValueFromStrings("0.25,-0", "vector2")->asA<mx::Vector2>(),
              mx::Vector2(0.25f, 0));
    EXPECT_EQ(mx::Value::createValueFromStrings("7", "integer")->asA<int>(), 7);
    EXPECT_TRUE(mx::Value::createValueFromStrings("true", "boolean")->asA<bool>());
    // The parentheses around the braced vector keep its comma from splitting the macro's
    // arguments.
    EXPECT_EQ(mx::Value::createValueFromStrings("1, 2.5", "floatarray")->asA<mx::FloatVec>(),
              (mx::FloatVec{1, 2.5f}));
    // Empty text is a valid array without elements, whereas for a plain float it gives no value.
    EXPECT_TRUE(mx::Value::createValueFromStrings("", "floatarray")->asA<mx::FloatVec>().empty());
    // Types without a value form of their own hold the text.
    for (const char* type : {"filename", "string", "surfaceshader", "gltf20_render_settings"}) {
        mx::ValuePtr v = mx::Value::createValueFromStrings("a b.png", type);
        ASSERT_TRUE(v) << type;
        EXPECT_EQ(v->asA<std::string>(), "a b.png");
        EXPECT_EQ(v->getTypeString(), "string");
    }
}

TEST(Value, MalformedTextGivesNoValue) {
    // The number of components must match exactly, numbers must be finite and fit the type, and
    // nothing may follow them. 1e99 is beyond float and 99999999999 beyond a 32-bit int.
    const std::pair<const char*, const char*> cases[] = {
        {"", "float"},
        {"1.5x", "float"},
        {"nan", "float"},
        {"inf", "float"},
        {"-inf", "float"},
        {"1e99", "float"},
        {"1, 2", "color3"},
        {"1,2,3,4", "vector3"},
        {"1,,3", "vector3"},
        {"yes", "boolean"},
        {"1", "boolean"},
        {"1.5", "integer"},
        {"99999999999", "integer"},
        {"1, x", "integerarray"},
        {"0.5", "color3"},
    };
    for (auto [text, type] : cases)
        EXPECT_FALSE(mx::Value::createValueFromStrings(text, type)) << type << " '" << text << "'";
}

TEST(Value, WrongTypeRequestThrowsTypeError) {
    mx::ValuePtr v = mx::Value::createValue(1.5f);
    EXPECT_TRUE(v->isA<float>());
    EXPECT_FALSE(v->isA<mx::Color3>());
    try {
        v->asA<mx::Vector2>();
        FAIL() << "no type error";
    } catch (const mx::ExceptionTypeError& e) {
        EXPECT_STREQ(e.what(), "Incorrect type specified for value");
    }
    EXPECT_THROW(mx::fromValueString<float>("abc"), mx::ExceptionTypeError);
}

TEST(Value, RoundTripKeepsSixDigits) {
    for (float f : {0.1f, 1.0f / 3.0f, 1234.5678f, -9.87654e-12f}) {
        float back = mx::fromValueString<float>(mx::toValueString(f));
        // Rounding to six digits shifts a value by at most 5e-6 of its size, within this relative
        // tolerance: 1/3 is written as 0.333333, off by about 3e-7 where about 3e-6 is allowed.
        EXPECT_NEAR(back, f, std::fabs(f) * 1e-5f);
    }
}
