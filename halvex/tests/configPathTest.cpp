// Which description files a process finds, by the value of HALVEX_CONFIG_PATH. Each case runs in
// a fresh process, since a directory only grows.

#include <gtest/gtest.h>

#include "halvex/tests/testSupport.h"

#include <sys/stat.h>

#include <fstream>

using namespace halvex_test;

namespace {

// What one run of the peer program reported: applications and log lines from its standard output,
// and the trace from the file it was told to write.
struct Listing {
    std::vector<std::string> apps; // names, in directory order
    std::vector<std::string> log;
    std::string trace;
};

class ConfigPathTest : public ::testing::Test {
protected:
    // Runs the peer in a child process with the given search path. With set false the variable is
    // left out of the map passed to the child, which is a different case from passing it empty.
    Listing list(const std::string& configPath, bool set = true) {
        // A test may call this several times in the same folder, so the old trace goes first and
        // the text read below belongs to this run.
        std::filesystem::remove(dir / "trace.txt");
        std::map<std::string, std::string> env{
            {"HVX_TRACE_OPTIONS", "outfile=" + (dir / "trace.txt").string() + ",show=AppDir"}};
        if (set)
            env["HALVEX_CONFIG_PATH"] = configPath;
        const ChildResult child = runChild({HVX_PEER, "list"}, env, dir.path());
        EXPECT_EQ(child.exitCode, 0) << child.err;
        Listing listing;
        for (const std::string& line : splitLines(child.out)) {
            // The name lies between the 4-character prefix and the first bar. In "app One|1" the
            // bar is at 7, so 7 - 4 = 3 characters are taken from position 4. Log lines keep the
            // number printed ahead of their text.
            if (line.rfind("app ", 0) == 0)
                listing.apps.push_back(line.substr(4, line.find('|') - 4));
            else if (line.rfind("log ", 0) == 0)
                listing.log.push_back(line.substr(4));
        }
        listing.trace = readFile(dir / "trace.txt");
        return listing;
    }

    // Writes a description of one application and returns the file's path. The folders above it
    // are created first because a stream does not create them. The executable path is just text
    // and need not exist.
    std::string describe(const std::filesystem::path& file, const std::string& name) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "<HalvexConfig SchemaVersion=\"1\"><Application Name=\"" << name
                            << "\" StringVersion=\"1\" NumericVersion=\"1\" Architecture=\"x86_64\" "
                               "ExecutablePath=\"/opt/"
                            << name << "\"/></HalvexConfig>";
        return file.string();
    }

    TempDir dir;
};

TEST_F(ConfigPathTest, EntriesOfTheVariable) {
    const std::string a = (dir / "a").string(), b = (dir / "b").string();
    describe(dir / "a/one.hvxcfg", "One");
    describe(dir / "b/two.hvxcfg", "Two");
    const std::string text = describe(dir / "c/three.txt", "Three");
    // Entries are separated by semicolons, and blanks and tabs around them are dropped. NO_DEFAULT
    // is in each value so that descriptions installed on the machine running the test cannot add
    // names to the result.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"NO_DEFAULT", {}},
        {"  " + a + " ;\tNO_DEFAULT ", {"One"}},
        {a + ";" + b + ";NO_DEFAULT", {"One", "Two"}},
        {text + ";NO_DEFAULT", {"Three"}},                      // a file named is read whatever its extension
        {";" + (dir / "missing").string() + ";NO_DEFAULT", {}}, // missing entries are passed over
        {"NO_DEFAULT;NO_DEFAULT;" + b, {"Two"}},                // the second is a folder that is not there
        {a + ";" + a + ";NO_DEFAULT", {"One"}},
        {a + ";" + a + "/;NO_DEFAULT", {"One"}}, // read twice, kept once by its key
    };
    for (const auto& [value, names] : cases)
        EXPECT_EQ(list(value).apps, names) << value;
}

TEST_F(ConfigPathTest, FilesOfAFolder) {
    describe(dir / "f/upper.HVXCFG", "Upper");
    describe(dir / "f/plain.hvxcfg", "Plain");
    describe(dir / "f/.hvxcfg", "Hidden");
    describe(dir / "f/old.hvxcfg.bak", "Old");
    describe(dir / "f/sub/deep.hvxcfg", "Deep");
    std::filesystem::create_directory(dir / "f/folder.hvxcfg");
    const Listing listing = list((dir / "f").string() + ";NO_DEFAULT");
    // Compared as a set because a folder is listed in no particular order. The extension matches
    // in either case. A name that is nothing but the extension, a further suffix, a file in a
    // subfolder and a folder with a matching name are all left out.
    EXPECT_EQ(std::set<std::string>(listing.apps.begin(), listing.apps.end()),
              (std::set<std::string>{"Upper", "Plain"}));
    EXPECT_EQ(listing.log.front(), "1 Loading config files in directory \"" + (dir / "f").string() + "\"");
}

TEST_F(ConfigPathTest, DefaultFolderUnlessTurnedOff) {
    // Unset and empty must behave alike and both look in the default folder. The expected trace
    // line needs that folder to be absent on the machine running the test.
    for (const auto& [value, set] : {std::pair{std::string(), false}, std::pair{std::string(), true}}) {
        const Listing listing = list(value, set);
        EXPECT_NE(listing.trace.find("\"/etc/Korvell/Corvane\" does not exist.  Ignoring."),
                  std::string::npos);
    }
    const Listing off = list("NO_DEFAULT");
    EXPECT_NE(off.trace.find("NO_DEFAULT specified.  Removing default dir /etc/Korvell/Corvane"),
              std::string::npos);
    // The default folder is dropped before it is looked up, so there is no line about it being
    // absent either.
    EXPECT_EQ(off.trace.find("does not exist"), std::string::npos);
}

TEST_F(ConfigPathTest, FoldersOthersCanWriteToAreRefused) {
    describe(dir / "open/x.hvxcfg", "Open");
    ::chmod((dir / "open").c_str(), 01777);
    // The sticky bit stops other users from replacing files here but not from adding new ones, and
    // a scan would pick those up. The whole folder is therefore refused, even though the file in
    // it is our own.
    const Listing listing = list((dir / "open").string() + ";NO_DEFAULT");
    EXPECT_TRUE(listing.apps.empty());
    // Needed before the loop, which would pass without checking anything if the log were empty.
    ASSERT_FALSE(listing.log.empty());
    for (const std::string& line : listing.log) // once per scan
        EXPECT_EQ(line, "0 Ignoring config directory \"" + (dir / "open").string() +
                            "\".  It can be changed by other users.");
}

TEST_F(ConfigPathTest, ProcessTakesTheNameOfItsDescription) {
    std::ofstream(dir / "peer.hvxcfg") << "<HalvexConfig SchemaVersion=\"1\"><Application Name=\"Peer Tool\" "
                                          "StringVersion=\"1\" NumericVersion=\"1\" Architecture=\"x86_64\" "
                                          "ExecutablePath=\""
                                       << HVX_PEER << "\"/></HalvexConfig>";
    // The description is matched to the process by its executable path. Without one, the process
    // goes by the name of its program file.
    for (const auto& [value, name] : {std::pair{(dir / "peer.hvxcfg").string() + ";NO_DEFAULT", "Peer Tool"},
                                      std::pair{std::string("NO_DEFAULT"), "hvxPeer"}}) {
        const ChildResult child = runChild({HVX_PEER, "list"}, {{"HALVEX_CONFIG_PATH", value}});
        // The newline in the searched text makes the whole name match, not just its beginning.
        EXPECT_NE(child.out.find(std::string("local ") + name + "\n"), std::string::npos) << child.out;
    }
}

} // namespace
