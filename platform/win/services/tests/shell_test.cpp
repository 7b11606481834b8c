/*
 * Tests how command lines are split and quoted, and how programs are started from them. Quoting
 * must be the inverse of splitting, so that an argument with blanks, quotes or shell characters
 * reaches the started program as one piece. The launch tests read the history after each
 * ShellExecuteW call for the process id to wait on, the parsed arguments and the resolved program.
 */
#include "platform/win/services/shellapi.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using ZarnSDK::Win::QuoteCommandLineArgument;
using ZarnSDK::Win::SplitCommandLine;

// Widens byte by byte, which is correct for ASCII only; the texts and paths here must stay within
// it.
std::u16string U(const char* s) {
    return std::u16string(s, s + std::char_traits<char>::length(s));
}

std::string Read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the folder but not the file, so a name nobody writes, such as missing-program, stays
// absent.
fs::path Scratch(const char* name) {
    const fs::path dir = fs::temp_directory_path() / ("win_shell_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / name;
}

TEST(CommandLine, SplitsByTheWindowsRules) {
    // A pair of quotes may open in the middle of a word without splitting it, and an empty pair
    // still counts as one argument, whereas empty input gives none.
    const struct {
        const char* text;
        std::vector<std::u16string> args;
    } cases[] = {
        {"", {}},
        {"  a  b\tc ", {u"a", u"b", u"c"}},
        {R"("a b" c)", {u"a b", u"c"}},
        {R"(a"b c"d)", {u"ab cd"}},
        {R"("")", {u""}},
        {R"(a\\b)", {u"a\\\\b"}},       // backslashes before no quote stay
        {R"(a\"b)", {u"a\"b"}},         // an odd run escapes the quote
        {R"("a\\" b)", {u"a\\", u"b"}}, // an even run halves, the quote delimits
        {R"("a\\\"b")", {u"a\\\"b"}},
        {R"("a""b")", {u"a\"b"}}, // "" inside quotes is one quote
        {R"(C:\Path\file.kvx)", {u"C:\\Path\\file.kvx"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(U(c.text)), c.args) << c.text;
}

TEST(CommandLine, QuotingRoundTrips) {
    for (const char16_t* arg : {u"plain", u"", u"two words", u"say \"hi\"", u"trailing\\", u"end \\\\",
                                u"a\\\"b", u"x;y & z | w $(rm -rf /) `id`", u"\t tab"}) {
        const std::u16string quoted = QuoteCommandLineArgument(arg);
        // The extra word shows that the quoting closes properly: for an argument ending in a
        // backslash, a careless closing quote would be escaped and "next" swallowed.
        const auto back = SplitCommandLine(quoted + u" next");
        ASSERT_EQ(back.size(), 2u) << std::string(quoted.begin(), quoted.end());
        EXPECT_EQ(back[0], arg);
    }
    // An argument that needs no quotes is left bare.
    EXPECT_EQ(QuoteCommandLineArgument(u"plain"), u"plain");
}

TEST(ShellExecute, PassesAnArgumentWithBlanksQuotesAndSemicolonsAsOne) {
    const fs::path out = Scratch("args.txt");
    // A shell would act on the semicolon, the variable and the backquotes; the test passes only if
    // none is interpreted.
    const std::u16string tricky = u"my \"scene\"; rm -rf $HOME & echo `id`.kvx";
    const std::u16string params =
        QuoteCommandLineArgument(U(out.c_str())) + u" " + QuoteCommandLineArgument(tricky) + u" second";
    const std::u16string program = U(ECHO_ARGS);
    const std::u16string folder = U(fs::temp_directory_path().c_str());
    const auto result = reinterpret_cast<std::intptr_t>(
        ShellExecuteW(nullptr, u"open", program.c_str(), params.c_str(), folder.c_str(), SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32; lower ones are error codes.
    ASSERT_GT(result, 32);
    const auto history = ZarnSDK::Win::ShellExecuteHistory();
    ASSERT_FALSE(history.empty());
    const auto& record = history.back();
    EXPECT_EQ(record.arguments.size(), 3u);
    // The wait comes before the file is read, so the output is complete. The exit code matches the
    // two arguments after the output path.
    ASSERT_EQ(ZarnSDK::Win::WaitForProcess(record.pid, 10000), 2);
    // The started program reports its working directory with links resolved, so the expected path
    // is made canonical too.
    EXPECT_EQ(Read(out), "my \"scene\"; rm -rf $HOME & echo `id`.kvx\nsecond\ncwd=" +
                             fs::canonical(fs::temp_directory_path()).string() + "\n");
}

TEST(ShellExecute, AnswersFailuresWithTheWindowsCodes) {
    const fs::path document = Scratch("notes.txt");
    std::ofstream(document) << "not a program";
    const std::u16string doc = U(document.c_str());
    const std::u16string missing = U(Scratch("missing-program").c_str());
    const std::u16string program = U(ECHO_ARGS);
    const struct {
        const char16_t* verb;
        const char16_t* file;
        const char16_t* folder;
        std::intptr_t expected;
    } cases[] = {
        {u"open", missing.c_str(), nullptr, SE_ERR_FNF},
        {u"open", doc.c_str(), nullptr, SE_ERR_NOASSOC}, // nothing opens documents here
        {u"print", program.c_str(), nullptr, SE_ERR_NOASSOC},
        {u"open", program.c_str(), u"/no/such/folder", SE_ERR_PNF},
        {nullptr, u"", nullptr, SE_ERR_FNF},
    };
    // Failed launches enter the history as well, with -1 in place of a process id.
    for (const auto& c : cases) {
        const auto result = reinterpret_cast<std::intptr_t>(
            ShellExecuteW(nullptr, c.verb, c.file, nullptr, c.folder, SW_SHOW));
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(ZarnSDK::Win::ShellExecuteHistory().back().pid, -1);
    }
}

TEST(ShellExecute, FindsABareProgramNameAlongPath) {
    // A null verb works as the default. The bare name has no folder, so it has to be searched for
    // along PATH.
    const auto result =
        reinterpret_cast<std::intptr_t>(ShellExecuteW(nullptr, nullptr, u"true", nullptr, nullptr, SW_HIDE));
    ASSERT_GT(result, 32);
    const auto record = ZarnSDK::Win::ShellExecuteHistory().back();
    EXPECT_EQ(record.program.filename(), "true");
    EXPECT_EQ(ZarnSDK::Win::WaitForProcess(record.pid, 10000), 0);
}

} // namespace
