// Application description files: what each file and element turns into, with the exact log lines.

#include <gtest/gtest.h>

#include "halvex/hub/src/registry/appDir.h"
#include "halvex/tests/testSupport.h"

#include <sys/stat.h>

#include <fstream>

using namespace halvex_test;
using Corvane::AppDir;
using Corvane::AppInfo;

namespace {

// The outcome of reading one file: the log lines in order, and the records that were added.
struct Loaded {
    std::vector<std::string> log;
    AppDir::Container records;
};

class DescriptionFileTest : public ::testing::Test {
protected:
    // Writes content as a new description file and reads it.
    Loaded load(const std::string& content, mode_t mode = 0644) {
        const std::string path = write(content, mode);
        Loaded loaded;
        // Starts after the file has been written and ends with this call, so the lines belong to
        // this one read.
        LogCapture capture;
        AppDir::loadConfigFile(loaded.records, path);
        loaded.log = capture.texts();
        return loaded;
    }

    // Numbers the files d1, d2 and so on, because a path that was read before and not rewritten
    // would be passed over. The mode is set afterwards with chmod, since the mode a stream gives a
    // new file depends on the umask.
    std::string write(const std::string& content, mode_t mode = 0644) {
        const std::string path = (dir / ("d" + std::to_string(++m_files) + ".hvxcfg")).string();
        std::ofstream(path, std::ios::binary) << content;
        ::chmod(path.c_str(), mode);
        return path;
    }

    // Names the file written last, so it has to be asked for before the next write or load moves
    // the counter on.
    std::string lastPath() const { return (dir / ("d" + std::to_string(m_files) + ".hvxcfg")).string(); }

    // One element in a valid file; its executable is unique, so no earlier record shadows it.
    Loaded loadApplication(const std::string& attributes) {
        return load("<HalvexConfig SchemaVersion=\"1\"><Application " + attributes + "/></HalvexConfig>");
    }

    // Returns a path and creates nothing there; a description may name a program that is not
    // installed.
    std::string uniqueExecutable() { return (dir / ("app" + std::to_string(++m_apps))).string(); }

    // Builds the required attributes except the one named, then appends the replacement. With
    // "NumericVersion" and a bad version text, the result has the other four attributes followed
    // by the bad one. An empty name leaves nothing out, so the replacement is then an extra
    // attribute. Each call uses a new executable path.
    std::string valid(const std::string& except, const std::string& replacement = "") {
        std::string attributes;
        const std::pair<const char*, std::string> all[] = {{"Name", "Alpha"},
                                                           {"StringVersion", "2.0"},
                                                           {"NumericVersion", "2.0"},
                                                           {"Architecture", "x86_64"},
                                                           {"ExecutablePath", uniqueExecutable()}};
        for (const auto& [name, value] : all)
            if (except != name)
                attributes += std::string(name) + "=\"" + value + "\" ";
        return attributes + replacement;
    }

    TempDir dir;

private:
    int m_files = 0;
    int m_apps = 0;
};

// Builds the complete log line, newline included, so the tables below hold just the reason.
std::string skipping(const std::string& ending) {
    return "Skipping \"Application\" xml element at Application: " + ending + "\n";
}

TEST_F(DescriptionFileTest, FilesThatAreIgnoredWhole) {
    // Names are case-sensitive, and a schema version that is not a number is reported like a
    // missing one. In the last case the empty Application element gets no line of its own, which
    // shows that the version is checked before the elements are read.
    const std::pair<std::string, std::string> cases[] = {
        {"<!-- only a comment -->", ".  No root element."},
        {"<halvexconfig SchemaVersion=\"1\"/>", ".  Root element is not \"HalvexConfig\": halvexconfig"},
        {"<HalvexConfig/>", ".  Root element does not have a \"SchemaVersion\" attribute."},
        {"<HalvexConfig SchemaVersion=\"one\"/>",
         ".  Root element does not have a \"SchemaVersion\" attribute."},
        {"<HalvexConfig SchemaVersion=\"2\"><Application/></HalvexConfig>",
         ".  Incompatible schema version: 2. "},
    };
    for (const auto& [content, ending] : cases) {
        const Loaded loaded = load(content);
        EXPECT_EQ(loaded.log,
                  (std::vector<std::string>{"Loading config file " + lastPath() + "\n",
                                            "Ignoring config file " + lastPath() + ending + "\n"}))
            << content;
        EXPECT_TRUE(loaded.records.empty());
    }
}

TEST_F(DescriptionFileTest, DocumentsThatDoNotParse) {
    // Three ways to fail: no content at all, a root element left open, and a closing tag that does
    // not match.
    for (const std::string content : {"", "<HalvexConfig SchemaVersion=\"1\">", "<a></b>"}) {
        const Loaded loaded = load(content);
        ASSERT_EQ(loaded.log.size(), 2u) << content;
        const std::string prefix = "Error loading config file " + lastPath() + ":\n";
        // Compares the fixed opening and then looks for a position, leaving the parser's own
        // wording free to change.
        EXPECT_EQ(loaded.log[1].substr(0, prefix.size()), prefix);
        EXPECT_NE(loaded.log[1].find("\nat line "), std::string::npos);
        EXPECT_TRUE(loaded.records.empty());
    }
}

TEST_F(DescriptionFileTest, ElementsThatAreSkipped) {
    // Version texts are refused for a fifth level, a sign, trailing letters, an empty level in the
    // middle, and 4294967296, which is one more than 32 bits can hold. The paths contain bytes
    // that are not valid UTF-8: 0xff and 0xfe never occur in it, and 0xc3 needs a second byte. A
    // bad executable or wrapper path logs a second line, a bad icon path does not.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {valid("Name"), {skipping("empty or missing \"Name\".")}},
        {valid("Name", "Name=\"\""), {skipping("empty or missing \"Name\".")}},
        {valid("StringVersion"), {skipping("empty or missing \"StringVersion\".")}},
        {valid("NumericVersion"), {skipping("empty, missing \"NumericVersion\".")}},
        {valid("NumericVersion", "NumericVersion=\"1.2.3.4.5\""),
         {skipping("version not of the form \"a.b.c.d\".")}},
        {valid("NumericVersion", "NumericVersion=\"1.-2\""),
         {skipping("some version levels are not 32-bit unsigned integers.")}},
        {valid("NumericVersion", "NumericVersion=\"1x\""),
         {skipping("some version levels are not 32-bit unsigned integers.")}},
        {valid("NumericVersion", "NumericVersion=\"1..2\""),
         {skipping("some version levels are not 32-bit unsigned integers.")}},
        {valid("NumericVersion", "NumericVersion=\"4294967296\""),
         {skipping("some version levels are not 32-bit unsigned integers.")}},
        {valid("Architecture"),
         {skipping("empty, missing or incorrect \"Architecture\"(must be x86_32 or x86_64).")}},
        {valid("Architecture", "Architecture=\"X86_64\""),
         {skipping("empty, missing or incorrect \"Architecture\"(must be x86_32 or x86_64).")}},
        {valid("ExecutablePath"), {skipping("empty or missing \"ExecutablePath\".")}},
        {valid("ExecutablePath", "ExecutablePath=\"bin/\xff\""),
         {skipping("malformed \"ExecutablePath\"."), "Invalid executable path\n"}},
        {valid("", "StartWrapperPath=\"\xfe/run\""),
         {skipping("malformed \"StartWrapperPath\"."), "Invalid wrapper path\n"}},
        {valid("", "IconPath=\"\xc3\""), {skipping("malformed \"IconPath\".")}},
    };
    for (const auto& [attributes, lines] : cases) {
        const Loaded loaded = loadApplication(attributes);
        // The file itself is accepted, so the loading line comes first and the reason for the
        // skipped element follows it.
        std::vector<std::string> expected{"Loading config file " + lastPath() + "\n"};
        expected.insert(expected.end(), lines.begin(), lines.end());
        EXPECT_EQ(loaded.log, expected) << attributes;
        EXPECT_TRUE(loaded.records.empty()) << attributes;
    }
}

TEST_F(DescriptionFileTest, ValuesAsTheyAreRead) {
    struct Case {
        std::string attributes;
        AppInfo::NumericVersion version;
        int32_t architecture;
    };
    // Levels that are not given become 0, so "2025" is 2025.0.0.0. Blanks and tabs around a level
    // are dropped, and a single dot at the end is tolerated, although an empty level between two
    // dots is not. 4294967295 is the largest value a level can hold. The architecture rows keep
    // the default version text "2.0" and so expect 2.0.0.0.
    const Case cases[] = {
        {valid("NumericVersion", "NumericVersion=\"2025\""), {2025, 0, 0, 0}, HVX_ARCH_X86_64},
        {valid("NumericVersion", "NumericVersion=\" 1 .\t2 \""), {1, 2, 0, 0}, HVX_ARCH_X86_64},
        {valid("NumericVersion", "NumericVersion=\"1.2.\""), {1, 2, 0, 0}, HVX_ARCH_X86_64},
        {valid("NumericVersion", "NumericVersion=\"4294967295.0.7.1\""),
         {4294967295u, 0, 7, 1},
         HVX_ARCH_X86_64},
        {valid("Architecture", "Architecture=\"HVX_ARCH_X86_64\""), {2, 0, 0, 0}, HVX_ARCH_X86_64},
        {valid("Architecture", "Architecture=\"x86_32\""), {2, 0, 0, 0}, HVX_ARCH_X86_32},
    };
    for (const Case& c : cases) {
        const Loaded loaded = loadApplication(c.attributes);
        // Stops the test here if the element was skipped, since the next lines index the first
        // record.
        ASSERT_EQ(loaded.records.size(), 1u) << c.attributes;
        EXPECT_EQ(loaded.records[0]->getNumericVersion(), c.version) << c.attributes;
        EXPECT_EQ(loaded.records[0]->getArchitecture(), c.architecture);
    }
    // Names are used as written, blanks included; other attributes and children are ignored.
    const Loaded blanks = loadApplication(valid("Name", "Name=\"  \" Colour=\"red\""));
    // Two blanks are not an empty name, so the element is kept where Name="" would be skipped.
    ASSERT_EQ(blanks.records.size(), 1u);
    EXPECT_STREQ(blanks.records[0]->getName(), "  ");
}

TEST_F(DescriptionFileTest, PathsResolveBesideTheDescriptionFile) {
    const Loaded loaded =
        load("<HalvexConfig SchemaVersion=\"1\"><Application Name=\"P\" StringVersion=\"1\" "
             "NumericVersion=\"1\" Architecture=\"x86_64\" ExecutablePath=\"bin/app\" "
             "StartWrapperPath=\"../run.sh\" IconPath=\"/abs/icon.png\"/></HalvexConfig>");
    ASSERT_EQ(loaded.records.size(), 1u);
    EXPECT_EQ(loaded.records[0]->executablePath(), (dir / "bin/app").string());
    // The relative path is joined to the description's folder and ".." stays in it, so the
    // expected text must not be normalized. The absolute icon path is used as it stands.
    EXPECT_EQ(loaded.records[0]->startWrapperPath(), (dir / "../run.sh").string());
    EXPECT_STREQ(loaded.records[0]->getIconPath(), "/abs/icon.png");
}

TEST_F(DescriptionFileTest, LaterElementsOfAFileAreStillRead) {
    // A schema version of "1.0" is accepted like "1". The unknown element and the loose text pass
    // without a log line, and the skipped Application does not end the reading of the file.
    const Loaded loaded = load("<HalvexConfig SchemaVersion=\"1.0\"><Other/><Application " + valid("Name") +
                               "/>text<Application " + valid("") + "/></HalvexConfig>");
    EXPECT_EQ(loaded.log, (std::vector<std::string>{"Loading config file " + lastPath() + "\n",
                                                    skipping("empty or missing \"Name\".")}));
    EXPECT_EQ(loaded.records.size(), 1u);
}

TEST_F(DescriptionFileTest, AFileIsReadAgainOnlyOnceRewrittenAndTheFirstRecordOfAKeyWins) {
    const std::string executable = uniqueExecutable();
    // Name, string version and executable stay fixed, so the elements built here differ in numeric
    // version and icon alone.
    auto application = [&](const std::string& version, const std::string& icon) {
        return "<Application Name=\"Beta\" StringVersion=\"1\" NumericVersion=\"" + version +
               "\" Architecture=\"x86_64\" ExecutablePath=\"" + executable + "\" IconPath=\"" + icon + "\"/>";
    };
    // Both elements have the same key although their numeric versions are 1 and 9, so the second
    // is dropped and the icon stays "/a.png". Neither the numeric version nor the icon takes part
    // in the key.
    const std::string path = write("<HalvexConfig SchemaVersion=\"1\">" + application("1", "/a.png") +
                                   application("9", "/b.png") + "</HalvexConfig>");
    AppDir::Container records;
    LogCapture capture;
    AppDir::loadConfigFile(records, path);
    AppDir::loadConfigFile(records, path); // not rewritten: not read again
    ASSERT_EQ(records.size(), 1u);
    EXPECT_STREQ(records[0]->getIconPath(), "/a.png");
    // A single loading line for two calls shows that the second one did not read the file.
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"Loading config file " + path + "\n"});

    std::ofstream(path, std::ios::trunc)
        << "<HalvexConfig SchemaVersion=\"1\">" << application("3", "/c.png")
        << "<Application Name=\"Gamma\" StringVersion=\"1\" NumericVersion=\"1\" "
           "Architecture=\"x86_64\" ExecutablePath=\""
        << executable << "\"/></HalvexConfig>";
    // Moves the modification time clearly ahead, because two writes in quick succession can carry
    // the same time on a coarse clock and the change would then go unnoticed.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
    AppDir::loadConfigFile(records, path);
    ASSERT_EQ(records.size(), 2u); // Beta kept its first record; Gamma is new
    // Gamma has Beta's executable and string version but is still a new record, so the name is
    // part of the key.
    EXPECT_STREQ(records[1]->getName(), "Gamma");
}

TEST_F(DescriptionFileTest, DescriptionsOthersCouldChangeAreRefused) {
    // In mode 0646 the last digit lets other users write. The file is refused before it is read,
    // so the usual loading line is missing from the log.
    const Loaded open =
        load("<HalvexConfig SchemaVersion=\"1\"><Application " + valid("") + "/></HalvexConfig>", 0646);
    EXPECT_EQ(open.log, std::vector<std::string>{"Ignoring config file " + lastPath() +
                                                 ".  It can be changed by other users.\n"});
    EXPECT_TRUE(open.records.empty());

    const std::filesystem::path shared = dir / "shared";
    std::filesystem::create_directory(shared);
    ::chmod(shared.c_str(), 0777);
    // The file gets ordinary permissions. The refusal comes from its folder, where mode 0777 lets
    // other users swap the file for one of theirs.
    const std::string inShared = (shared / "x.hvxcfg").string();
    std::ofstream(inShared) << "<HalvexConfig SchemaVersion=\"1\"><Application " << valid("")
                            << "/></HalvexConfig>";
    AppDir::Container records;
    LogCapture capture;
    AppDir::loadConfigFile(records, inShared);
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"Ignoring config file " + inShared +
                                                        ".  It can be changed by other users.\n"});
    // In a folder where others may add files but not replace ours, our own file is read.
    ::chmod(shared.c_str(), 01777);
    // Same path, not rewritten, and yet it is read this time: a file that was refused is not
    // remembered as already read.
    AppDir::loadConfigFile(records, inShared);
    EXPECT_EQ(records.size(), 1u);
}

TEST_F(DescriptionFileTest, InstalledMeansARegularFileAtTheExecutablePath) {
    const std::string file = (dir / "tool").string();
    std::ofstream(file) << "x";
    // Builds a record directly, without a description file, so the executable path is the only
    // thing that varies.
    auto info = [](const std::string& executable) {
        return AppInfo("T", {1, 0, 0, 0}, "1", "", executable, HVX_ARCH_X86_64, "");
    };
    EXPECT_TRUE(info(file).isInstalled());
    // The folder exists but is not a regular file, so existing is not enough.
    EXPECT_FALSE(info(dir.path().string()).isInstalled());
    EXPECT_FALSE(info((dir / "missing").string()).isInstalled());
    // This path goes through a regular file as if it were a folder. The lookup cannot succeed, and
    // the answer has to be a plain false rather than an exception.
    EXPECT_FALSE(info(file + "/below").isInstalled());
}

} // namespace
