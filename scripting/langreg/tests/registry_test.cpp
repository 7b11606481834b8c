// The registry over three test languages: A (id "A", lex 1, extensions py and pyw), B (id "B", lex 2,
// extension py) and C (id "A" and lex 1 as A, no extensions; told apart by its label). Each case runs steps
// and then looks up.

#include "scripting/langreg/registry.h"
#include "scripting/langreg/tests/counting_language.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using langreg::Ilangreg;
using langreg::Registry;
using langreg_test::CountingLanguage;

struct Lookup {
    char by;           // 'e' extension, 'i' language id, 'l' lex id
    // For 'l' the key is parsed as a decimal number, so it must be one.
    const char* key;   // "<null>" passes a null pointer
    // The label and not the id, because A and C share their id.
    const char* found; // the language's label, or "" for none
};

struct Case {
    const char* name;
    // "+A" registers, "-A" unregisters, "A.lex=7" and "A.id=Z" change A's ids, "+0" and "-0" pass null.
    const char* steps;
    std::vector<Lookup> lookups;
    // The whole splash text, which also proves which languages are left and in what order.
    const char* splash;
};

// A key holds one language and no history. In "+A +B -B", B overwrites A's entry for "py" and then
// takes it away, so "py" finds nothing while "pyw" still finds A.
const std::vector<Case> kCases = {
    {"registering again moves the language to the end",
     "+A +B +A",
     {{'e', "py", "A"}, {'e', "pyw", "A"}, {'l', "2", "B"}},
     "B ready\nA ready\n"},
    {"the last registered wins a shared extension",
     "+A +B",
     {{'e', "py", "B"}, {'e', "pyw", "A"}},
     "A ready\nB ready\n"},
    {"removing the earlier language keeps the later one's extension",
     "+A +B -A",
     {{'e', "py", "B"}, {'e', "pyw", ""}, {'l', "1", ""}, {'l', "2", "B"}, {'i', "A", ""}},
     "B ready\n"},
    {"removing the later language empties the key it took",
     "+A +B -B",
     {{'e', "py", ""}, {'e', "pyw", "A"}, {'l', "2", ""}},
     "A ready\n"},
    {"keys match exactly",
     "+A",
     {{'e', "py", "A"},
      {'e', "PY", ""},
      {'e', ".py", ""},
      {'e', "p", ""},
      {'e', "pyw ", ""},
      {'e', "", ""},
      {'e', "<null>", ""},
      {'i', "a", ""},
      {'i', "<null>", ""},
      {'l', "-1", ""}},
     "A ready\n"},
    {"ids changed while registered: removal takes the entries that name it",
     "+A A.lex=7 A.id=Z -A",
     {{'l', "1", ""}, {'l', "7", ""}, {'i', "A", ""}, {'i', "Z", ""}, {'e', "py", ""}},
     ""},
    {"ids changed, registered again: only the new ids",
     "+A A.lex=7 A.id=Z +A",
     {{'l', "1", ""}, {'l', "7", "A"}, {'i', "A", ""}, {'i', "Z", "A"}},
     "A ready\n"},
    {"a language that took both ids of another keeps them when the other goes",
     "+A +C -A",
     {{'l', "1", "C"}, {'i', "A", "C"}, {'e', "pyw", ""}},
     "C ready\n"},
    {"null languages are ignored", "+0 -0", {{'e', "py", ""}, {'l', "0", ""}}, ""},
    {"nothing registered", "", {{'e', "py", ""}, {'i', "A", ""}, {'l', "1", ""}}, ""},
};

class RegistryTest : public ::testing::TestWithParam<Case> {
protected:
    // The registry outlives each test and only points at the languages, so they must leave it
    // before the fixture is destroyed. This also gives the next case an empty registry; removing
    // one that is not registered does nothing.
    void TearDown() override {
        for (auto* l : {&a_, &b_, &c_})
            Registry::GetInstance().Unregister(l);
    }

    // Null for any other letter. Registering accepts that, but the steps that change an id use the
    // result directly, so they must name A, B or C.
    CountingLanguage* Named(char name) {
        return name == 'A' ? &a_ : name == 'B' ? &b_ : name == 'C' ? &c_ : nullptr;
    }

    // Steps are split at white space and run in order, so a step cannot contain a space.
    void Run(const std::string& steps) {
        std::istringstream in(steps);
        for (std::string step; in >> step;) {
            auto& registry = Registry::GetInstance();
            if (step[0] == '+' || step[0] == '-') {
                Ilangreg* language = step[1] == '0' ? nullptr : Named(step[1]);
                step[0] == '+' ? registry.Register(language) : registry.Unregister(language);
            } else if (step.substr(1, 5) == ".lex=") {
                // In "A.lex=7" the characters 1 to 5 are ".lex=", so the number starts at 6. Only
                // the language changes here: the registry keeps the entry under 1 until A is
                // registered again or removed.
                Named(step[0])->SetLexId(std::stoi(step.substr(6)));
            } else if (step.substr(1, 4) == ".id=") {
                // The marker is one character shorter: in "A.id=Z" the value starts at 5.
                Named(step[0])->SetId(WStr::FromUTF8(step.substr(5)).str());
            } else {
                // Ends this function only; the test body still goes on to its lookups.
                FAIL() << "bad step " << step;
            }
        }
    }

    static std::string Found(const Lookup& l) {
        auto& registry = Registry::GetInstance();
        const bool null = std::string(l.key) == "<null>";
        // Held in a variable so that the pointer passed to the lookup stays valid during the call;
        // for "<null>" it is built but not used.
        const WStr key = WStr::FromUTF8(l.key);
        Ilangreg* found = l.by == 'e'   ? registry.LookupExtension(null ? nullptr : key.data())
                          : l.by == 'i' ? registry.LookupLanguageId(null ? nullptr : key.data())
                                        : registry.LookupLexId(std::stoi(l.key));
        // The language's name is its label, and "" stands for no language, as in the expected
        // values.
        return found ? WStr(found->GetLanguageName()).ToUTF8() : "";
    }

    CountingLanguage a_{u"A", 1, {u"py", u"pyw"}};
    CountingLanguage b_{u"B", 2, {u"py"}};
    // The null call list is spelled out only to reach the label. Without a label C would report
    // itself as "A", and a lookup could not show which of the two was found.
    CountingLanguage c_{u"A", 1, {}, nullptr, u"C"};
};

TEST_P(RegistryTest, LooksUpWhatTheStepsLeft) {
    const Case& c = GetParam();
    Run(c.steps);
    // A failed lookup does not stop the others, so one run reports each wrong key of a case.
    for (const Lookup& l : c.lookups)
        EXPECT_EQ(Found(l), l.found) << "lookup by " << l.by << " of \"" << l.key << "\"";
    EXPECT_EQ(Registry::GetInstance().GetSplashString().ToUTF8(), c.splash);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return langreg_test::CaseName(info.param.name); });

} // namespace
