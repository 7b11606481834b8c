// Trace line headers, nesting and outputs. Each case runs in a child process so that its first line
// carries the banner and its options are its own.

#include "halvex/tests/testSupport.h"

#include "halvex/hub/src/logging/lgTrace.h"

#include <gtest/gtest.h>

#include <regex>

using namespace halvex_test;

namespace {

// Runs the probe program with the steps as its arguments. The options travel in the environment,
// so they apply from the first trace line on. The steps are taken by value because the program's
// path is put in front of them.
ChildResult probe(const char* options, std::vector<std::string> steps,
                  const std::filesystem::path& dir = {}) {
    steps.insert(steps.begin(), HALVEX_TRACE_PROBE);
    return runChild(steps, {{"HVX_TRACE_OPTIONS", options}}, dir);
}

// The trace without its first line's banner.
std::vector<std::string> traceLines(const std::string& out) {
    std::vector<std::string> lines = splitLines(out);
    // The ASSERT macros cannot be used in a function that returns a value, so an empty output is
    // reported here and then kept away from lines[0] by the condition below.
    EXPECT_FALSE(lines.empty());
    if (!lines.empty()) {
        EXPECT_TRUE(
            std::regex_match(lines[0], std::regex(R"(Started on \d{4}-[A-Z][a-z]{2}-\d\d \d\d:\d\d:\d\d)")))
            << lines[0];
        lines.erase(lines.begin());
    }
    return lines;
}

// Each enter has its exit, the inner one first. The print texts bring their own line feed because
// printing does not add one.
const std::vector<std::string> kNestedCall = {
    "enter:Outer", "print:in outer\n", "enter:Inner", "print:in inner\n", "exit", "exit"};

TEST(TraceLines, NestingIndentsByCallDepth) {
    const ChildResult child = probe("", kNestedCall);
    // Each open scope shifts its content by two characters, blanks for the first and a bar for the
    // next. The exit mark stands at the depth of the content: Inner is entered at column 2 and
    // left at column 4.
    const std::vector<std::string> expected = {"+ Outer",        "  | in outer", "  + Inner",
                                               "  | | in inner", "  | /",        "  /"};
    EXPECT_EQ(traceLines(child.out), expected);
}

struct HeaderCase {
    const char* options;
    const char* file;
    const char* pattern; // the whole first line after the banner; PID stands for the process id
};

// GoogleTest finds this function by its argument type and shows the options as the test's
// parameter instead of the raw bytes of the struct.
void PrintTo(const HeaderCase& c, std::ostream* out) {
    *out << c.options;
}

class TraceHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(TraceHeaders, FieldsInOrder) {
    const HeaderCase& c = GetParam();
    // The pid step prints a line of its own first and the banner comes second, so the traced text
    // is at index 2.
    const ChildResult child = probe(c.options, {"pid", std::string("file:") + c.file, "print:text\n"});
    std::vector<std::string> lines = splitLines(child.out);
    ASSERT_GE(lines.size(), 3u) << child.out;
    // Skips the four characters in front of the id.
    const std::string pid = lines[0].substr(4);
    std::string pattern = c.pattern;
    // The id consists of digits only, so it can go into the regular expression without escaping.
    if (const size_t at = pattern.find("PID"); at != std::string::npos)
        pattern.replace(at, 3, pid);
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(pattern))) << "line: '" << lines[2] << "'";
}

// The file name field is 20 wide unless fnwidth says otherwise: lgLog has 5 characters and 15
// blanks, logging/lgLog 13 and 7. A longer name is cut, so width 3 leaves lgL. The fndirs option
// sets how many folders stay in front of the name, and 5 simply keeps the whole path as it has
// only two. One more blank separates the field from the line number, which is right-aligned in
// four places.
INSTANTIATE_TEST_SUITE_P(
    Headers, TraceHeaders,
    ::testing::Values(
        HeaderCase{"", "src/logging/lgLog", R"(\| text)"},
        HeaderCase{"time", "src/logging/lgLog", R"(\[\d\d:\d\d:\d\d\.\d{6}\] \| text)"},
        HeaderCase{"time,pid,tid", "src/logging/lgLog",
                   R"(\[\d\d:\d\d:\d\d\.\d{6}\] PID *\(0x[0-9a-f]{10}\) \| text)"},
        HeaderCase{"line", "src/logging/lgLog", R"(lgLog {15} \(  86\) \| text)"},
        HeaderCase{"line,fndirs=1", "src/logging/lgLog", R"(logging/lgLog {7} \(  86\) \| text)"},
        HeaderCase{"line,fndirs=5", "src/logging/lgLog", R"(src/logging/lgLog {3} \(  86\) \| text)"},
        HeaderCase{"line,fnwidth=0", "src/logging/lgLog", R"( \(  86\) \| text)"},
        HeaderCase{"line,fnwidth=3", "src/logging/lgLog", R"(lgL \(  86\) \| text)"},
        HeaderCase{"line,fnwidth=8", "plain", R"(plain    \(  86\) \| text)"}));

TEST(TraceHeaders, PidFieldIsPaddedToTenCharacters) {
    const ChildResult child = probe("pid", {"pid", "print:text\n"});
    const std::vector<std::string> lines = splitLines(child.out);
    ASSERT_GE(lines.size(), 3u);
    std::string pid = lines[0].substr(4);
    // An id of 1234 gets six blanks, and the bar follows directly without a separator.
    pid.resize(10, ' ');
    EXPECT_EQ(lines[2], pid + "| text");
}

TEST(TraceLines, PrintWithoutNewlineRunsOnIntoTheNextLine) {
    const ChildResult child = probe("", {"print:abc", "print:def\n"});
    // Every print writes its own "| " mark, but only a line feed in the text ends the line, so
    // both marks end up in one line.
    EXPECT_EQ(traceLines(child.out), std::vector<std::string>{"| abc| def"});
}

TEST(TraceLines, RegisteredLevelsListFollowsTheBannerOnly) {
    const ChildResult child = probe("printlevels", {"register:Late:a/b/late", "print:one\n"});
    const std::vector<std::string> lines = splitLines(child.out);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Registered trace levels:");
    // An entry has two characters of state, the name filled up to 30, a blank and the file: Late
    // has 4 letters and 26 blanks. The state is blank for this new level and X for Main, whose
    // lines appear without a show option.
    const std::string entry = "  Late" + std::string(26, ' ') + " late";
    EXPECT_NE(std::find(lines.begin(), lines.end(), entry), lines.end()) << child.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "X Main" + std::string(26, ' ') + " lgTrace.cpp"),
              lines.end())
        << child.out;
    EXPECT_EQ(lines.back(), "| one");

    // Switched on after the first line, the list never shows.
    const ChildResult late = probe("", {"print:one\n", "apply:printlevels", "print:two\n"});
    EXPECT_EQ(late.out.find("Registered trace levels:"), std::string::npos);
}

TEST(TraceLines, LevelWithSeveralFilesListsEachOnItsOwnLine) {
    const ChildResult child =
        probe("printlevels,fndirs=1", {"register:Two:x/one", "register:Two:y/two", "print:a\n"});
    // The second file has no level name in front. Its 33 blanks are the 2 of the state, the 30 of
    // the name and the separator, which puts it right below the first file.
    const std::string expected =
        "  Two" + std::string(27, ' ') + " x/one\n" + std::string(33, ' ') + "y/two\n";
    EXPECT_NE(child.out.find(expected), std::string::npos) << child.out;
}

TEST(TraceOutputs, DebugGoesToStandardError) {
    const ChildResult child = probe("outfile=debug", {"print:to stderr\n"});
    EXPECT_NE(child.err.find("| to stderr\n"), std::string::npos);
    EXPECT_EQ(child.out.find("to stderr"), std::string::npos);
}

TEST(TraceOutputs, FileNamePlaceholdersAndAppend) {
    TempDir dir;
    // The # in the name becomes the process id. The name is relative, so the file appears in the
    // child's working folder, which is dir.
    const ChildResult child = probe("outfile=trace-#.log", {"pid", "print:first\n"}, dir.path());
    const std::string pid = splitLines(child.out).at(0).substr(4);
    const std::filesystem::path file = dir / ("trace-" + pid + ".log");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_NE(readFile(file).find("| first\n"), std::string::npos);

    // An existing trace file is appended to, not replaced.
    const std::string before = readFile(file);
    probe(("outfile=" + file.string()).c_str(), {"print:second\n"});
    const std::string after = readFile(file);
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_NE(after.find("| second\n"), std::string::npos);

    // The @ becomes the date and time of the run. The exact second cannot be known here, so the
    // folder is searched for a name of that form among the files already there.
    probe("outfile=t-@.log", {"print:x\n"}, dir.path());
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        found |= std::regex_match(entry.path().filename().string(),
                                  std::regex(R"(t-\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.log)"));
    EXPECT_TRUE(found);
}

TEST(TraceOutputs, SymbolicLinkInPlaceOfTheFileIsNotFollowed) {
    TempDir dir;
    const std::filesystem::path target = dir / "victim";
    const std::filesystem::path link = dir / "trace.log";
    // The target does not exist, so opening the file through the link would create it, and its
    // absence below shows that the link was not followed.
    std::filesystem::create_symlink(target, link);
    const ChildResult child = probe(("outfile=" + link.string()).c_str(), {"print:secret\n"});
    EXPECT_FALSE(std::filesystem::exists(target));
    // Refused files fall back to standard output.
    EXPECT_NE(child.out.find("| secret\n"), std::string::npos);
}

TEST(TraceOutputs, UnopenableFileFallsBackToStandardOutput) {
    const ChildResult child = probe("outfile=/nonexistent-dir/trace.log", {"print:here\n"});
    EXPECT_NE(child.out.find("| here\n"), std::string::npos);
}

TEST(TraceLines, LogMessagesUseTheLgLogLevel) {
    // The LgLog level is off by default. The output is completely empty because the banner, too,
    // comes only with the first line that is written.
    const ChildResult off = probe("", {"log:0:abc"});
    EXPECT_EQ(off.out, "");
    // The trace names the kinds in words, Error for 0 and Information for 5, where a callback
    // would receive the numbers.
    const ChildResult on = probe("show=LgLog", {"log:0:abc", "log:5:def"});
    EXPECT_EQ(traceLines(on.out), (std::vector<std::string>{"| Error: abc", "| Information: def"}));
}

TEST(TraceText, FormattedMessagesAreCutAt1023Characters) {
    TraceCapture capture("Main");
    const std::string longText(2000, 'x');
    // The formatted text would be 2000 x, a 7 and a line feed. The cut removes the line feed as
    // well, and the line is still found because splitLines accepts a last line without one.
    HvxTrace_printFormatMsg("f", 1, "%s%d\n", longText.c_str(), 7);
    const std::vector<std::string> lines = capture.printLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(1023, 'x'));
}

TEST(TraceText, WideMessagesPrintAsUtf8) {
    TraceCapture capture("Main");
    HvxTrace_printWide("f", 1, u"Gr\u00fc\u00dfe \u65e5\u672c \U0001F600\n");
    EXPECT_EQ(capture.printLines(), std::vector<std::string>{"Gr\xc3\xbc\xc3\x9f"
                                                             "e \xe6\x97\xa5\xe6\x9c\xac "
                                                             "\xf0\x9f\x98\x80"});
}

TEST(TraceText, ShortenSourcePath) {
    struct Case {
        const char* path;
        int components;
        const char* expected;
    };
    // Components are counted from the end, and asking for all of them gives the whole path. With
    // two, /abs/x loses its leading slash, and dir/ gives an empty name because nothing follows
    // its last slash.
    for (const Case& c :
         {Case{"src/logging/lgLog", 1, "lgLog"}, Case{"src/logging/lgLog", 2, "logging/lgLog"},
          Case{"src/logging/lgLog", 3, "src/logging/lgLog"}, Case{"lgLog", 1, "lgLog"},
          Case{"/abs/x", 2, "abs/x"}, Case{"dir/", 1, ""}})
        EXPECT_EQ(Corvane::shortenSourcePath(c.path, c.components), c.expected)
            << c.path << " " << c.components;
}

TEST(TraceApi, ScopesOfDisabledLevelsAreNull) {
    // No level is switched on, but the trace still goes to the file, so a line written by mistake
    // would show in text().
    TraceCapture capture("");
    HvxTraceLevelHandle level = HvxTrace_registerLevel("ClientLvl", "client/file.cpp");
    // A known name gives back the same handle and adds the new file to that level, as the list at
    // the end shows.
    EXPECT_EQ(level, HvxTrace_registerLevel("ClientLvl", "client/other.cpp"));
    EXPECT_EQ(HvxTrace_isEnabled(level), 0);
    EXPECT_EQ(HvxTrace_entering(level, "f", "client/file.cpp", 3), nullptr);
    // Exiting a null scope does nothing, so a client may pass on whatever entering returned
    // without testing it.
    HvxTrace_exiting(nullptr);
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(HvxTrace_registerLevel(nullptr, "x"), nullptr);
    EXPECT_EQ(HvxTrace_isEnabled(nullptr), 0);
    // The handle is a Level behind the opaque type of the client API, so the cast gives access to
    // its files.
    EXPECT_EQ(static_cast<Corvane::LgTrace::Level*>(level)->getFiles(),
              (std::vector<std::string>{"client/file.cpp", "client/other.cpp"}));
}

TEST(TraceApi, ClientScopeCopiesItsFileName) {
    TraceCapture capture("ClientScp");
    HvxTraceLevelHandle level = HvxTrace_registerLevel("ClientScp", nullptr);
    // Adds to the options that TraceCapture has set; the output file and the level stay as they
    // are.
    Corvane::applyTraceOptions("line,fnwidth=12");
    std::string file = "client/a.cpp";
    HvxTraceScopeHandle scope = HvxTrace_entering(level, "clientCall", file.c_str(), 5);
    ASSERT_NE(scope, nullptr);
    // With its length unchanged the string keeps its buffer, so a scope that had stored only the
    // pointer would now print # characters.
    file.assign(file.size(), '#'); // the client reuses its buffer before the scope closes
    HvxTrace_exiting(scope);
    const std::vector<std::string> lines = splitLines(capture.text());
    ASSERT_GE(lines.size(), 2u);
    // The name has 5 characters, 7 blanks to reach the width of 12 and one as separator. Counting
    // from the end makes the check independent of the banner in front.
    EXPECT_NE(lines[lines.size() - 2].find("a.cpp        (   5) + clientCall"), std::string::npos);
    EXPECT_NE(lines.back().find("a.cpp        (   5)   /"), std::string::npos); // one level deeper
}

TEST(TraceManagers, HigherPriorityManagerTakesOverUntilDestroyed) {
    struct Counting final : Corvane::LgTraceManager {
        // Priority 1 places this manager above the one in use. Construction makes it the active
        // one and destruction withdraws it, so the block below is exactly the time it is in
        // charge.
        Counting() : LgTraceManager(1) {}
        Corvane::LgTrace& getTrace() override { return tracer; }
        void print(std::string_view text) override { printed.emplace_back(text); }
        const char* getProcessIdText() const override { return "1"; }
        Corvane::LgTrace tracer;
        std::vector<std::string> printed;
    };
    Corvane::LgTraceManager& before = Corvane::LgTraceManager::instance();
    {
        Counting counting;
        EXPECT_EQ(&Corvane::LgTraceManager::instance(), &counting);
        // The client function looks up the active manager, so the text arrives in printed, and as
        // a single piece.
        HvxTrace_print("f", 1, "hello\n");
        EXPECT_EQ(counting.printed.size(), 1u);
    }
    EXPECT_EQ(&Corvane::LgTraceManager::instance(), &before);
}

} // namespace
