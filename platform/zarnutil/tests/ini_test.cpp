/*
 * Pins down how ini files are read and rewritten, through the Windows-style profile functions,
 * which take a path on each call, and through IniFile and IniLookup, which work on a loaded
 * document. Most tests follow one path: Write puts exact bytes on disk, a call under test reads or
 * changes them, and Get or Read shows the result as a value or as raw bytes. The fixture gives
 * each test a folder of its own, so a test can also count the entries in it to show that a save
 * leaves no temporary file behind.
 */
#include "platform/zarnutil/ini.h"
#include "platform/zarnutil/testing/file_size_limit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace ZarnSDK::Util;

namespace {

class IniTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("zarn_ini_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run that was killed may have left a folder of the same name, and its files
        // would upset the entry counts.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        file_ = (dir_ / "test.ini").u16string();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void Write(const std::string& bytes) const {
        // The unnamed stream closes at the end of the statement, so the bytes are on disk before
        // the next call reads them. Binary mode keeps line ends as given.
        std::ofstream(dir_ / "test.ini", std::ios::binary) << bytes;
    }
    std::string Read() const {
        std::ifstream in(dir_ / "test.ini", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Reads one value through a 256-unit buffer. The default differs from every value the tests
    // store, so a missing key can be told from an empty one.
    std::u16string Get(const MCHAR* section, const MCHAR* key, const MCHAR* def = u"<default>") const {
        MCHAR buf[256];
        GetPrivateProfileStringW(section, key, def, buf, 256, file_.c_str());
        return buf;
    }

    std::filesystem::path dir_;
    std::u16string file_;
};

} // namespace

TEST_F(IniTest, ReadsWithTheHostsRules) {
    // The first of two equal names wins, for keys (Dup, dup) and for sections ([General],
    // [general]) alike. One matching pair of quotes is stripped and keeps the blanks inside it,
    // while the unmatched pair in Mismatched stays as text. A line without an equals sign, or
    // before any section, gives no value.
    Write("; comment = not a key\n"
          "orphan=before any section\n"
          "[General]\n"
          "  Plain  =  value with blanks  \n"
          "Quoted=\"  kept blanks  \"\n"
          "Single='single'\n"
          "Mismatched=\"open'\n"
          "Inner=a \"b\" c\n"
          "Equals=a=b\n"
          "Empty=\n"
          "Dup=first\n"
          "dup=second\n"
          "noequals\n"
          "[general]\n"
          "Later=second section of the same name\n"
          "[ Spaced ]\n"
          "K=v\n");
    struct Case {
        const MCHAR* section;
        const MCHAR* key;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"General", u"plain", u"value with blanks"},
        {u"GENERAL", u"PLAIN", u"value with blanks"},
        {u"General", u"Quoted", u"  kept blanks  "},
        {u"General", u"Single", u"single"},
        {u"General", u"Mismatched", u"\"open'"},
        {u"General", u"Inner", u"a \"b\" c"},
        {u"General", u"Equals", u"a=b"},
        {u"General", u"Empty", u""},
        {u"General", u"Dup", u"first"},
        {u"General", u"noequals", u"<default>"},
        {u"General", u"comment", u"<default>"},
        {u"General", u"orphan", u"<default>"},
        {u"General", u"Later", u"<default>"}, // the first section of a name is the one read
        {u"Spaced", u"K", u"v"},
        {u"Missing", u"K", u"<default>"},
    };
    // The one-pass lookup answers as the per-call reader does.
    IniFile ini;
    ASSERT_TRUE(ini.Load(dir_ / "test.ini"));
    // The lookup is built from the loaded document, so the load has to come first.
    const IniLookup lookup(ini);
    for (const auto& c : cases) {
        EXPECT_EQ(Get(c.section, c.key), c.expected) << "case " << (&c - cases);
        EXPECT_EQ(std::u16string(lookup.Value(c.section, c.key).value_or(u"<default>")), c.expected)
            << "lookup, case " << (&c - cases);
    }
    // The default loses its trailing blanks too, not just values found in the file.
    EXPECT_EQ(Get(u"Missing", u"K", u"trailing   "), u"trailing");
    EXPECT_EQ(lookup.SectionNames(), ini.SectionNames());
    // A key written twice, in any case, is listed once, as first written.
    EXPECT_EQ(ini.KeyNames(u"general"),
              (std::vector<std::u16string>{u"Plain", u"Quoted", u"Single", u"Mismatched", u"Inner", u"Equals",
                                           u"Empty", u"Dup"}));
}

TEST_F(IniTest, ADocumentWrittenAnewHasExactlyTheLinesAppended) {
    Write("[Old]\nkept=no\n");
    IniFile ini;
    // The document was never loaded, so saving it drops the [Old] section on disk. The blanks
    // around the section name are trimmed on the way.
    ini.AppendSection(u" General ");
    ini.AppendValue(u"Name", u"a=b");
    ini.AppendSection(u"Clip 00");
    ini.AppendValue(u"Start", u"-1");
    ASSERT_TRUE(ini.Save(dir_ / "test.ini"));
    EXPECT_EQ(Read(), "[General]\nName=a=b\n[Clip 00]\nStart=-1\n");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()),
              1);
}

TEST_F(IniTest, SettingManyValuesAtOnceWritesWhatSettingThemInTurnWrites) {
    // " b " has to match the existing B once trimmed, and New and new are one key, so the value
    // set last, 4, has to win in both ways of writing.
    const std::vector<std::pair<std::u16string, std::u16string>> values = {
        {u"A", u"1"}, {u" b ", u"2"}, {u"New", u"3"}, {u"new", u"4"}, {u"Last", u"5"}};
    // The documents cover an empty file, a missing section, bare carriage returns with a byte that
    // is not UTF-8, a key written twice, a section written twice and a last header that is never
    // closed.
    for (const char* document : {"", "[Other]\nx=1\n", "[ale\xf2n]\r\r", "[General]\na=0\nB = 9\na=7\n; note\n\n[Next]\nk=v\n",
                                 "[general]\n; only a comment\n[General]\nlast=0\n", "x=1\n[General"}) {
        const auto path = dir_ / "test.ini";
        Write(document);
        // Both copies load before either is saved, because the saves go to the same path and the
        // second would otherwise start from the first one's result.
        IniFile one, each;
        ASSERT_TRUE(one.Load(path));
        ASSERT_TRUE(each.Load(path));
        one.SetValues(u"General", values);
        for (const auto& [key, value] : values)
            each.SetValue(u"General", key, value);
        ASSERT_TRUE(one.Save(path));
        const std::string once = Read();
        ASSERT_TRUE(each.Save(path));
        EXPECT_EQ(once, Read()) << document;
        // What was saved loads to itself.
        IniFile again;
        ASSERT_TRUE(again.Load(path));
        ASSERT_TRUE(again.Save(path));
        EXPECT_EQ(once, Read()) << document;
    }
}

TEST_F(IniTest, IntegersFollowTheHostsReader) {
    Write("[S]\nA=12\nB=-3\nC=0x10\nD=12abc\nE=abc\nF=\nG=  7\nH=0b101\nI=+5\n");
    struct Case {
        const MCHAR* key;
        int expected;
    };
    // Digits are read up to the first character that does not fit, so 12abc gives 12 and abc gives
    // 0. The default of 99 comes back just for an empty value or a missing key. The function
    // returns an unsigned number, hence the cast that turns B back into -3.
    const Case cases[] = {{u"A", 12}, {u"B", -3}, {u"C", 16}, {u"D", 12}, {u"E", 0},
                          {u"F", 99}, {u"G", 7},  {u"H", 5},  {u"I", 5},  {u"Missing", 99}};
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(u"S", c.key, 99, file_.c_str())), c.expected);
}

TEST_F(IniTest, BuffersAreTruncatedTheWindowsWay) {
    Write("[One]\nKey=abcdef\n[Two]\n[Three]\n");
    MCHAR buf[16];
    // A single string is cut to the size less one for its terminator: 4 units hold abc, and the
    // count of 3 leaves the terminator out.
    EXPECT_EQ(GetPrivateProfileStringW(u"One", u"Key", u"", buf, 4, file_.c_str()), 3u);
    EXPECT_EQ(std::u16string(buf), u"abc");

    // A list ends each name with a zero and the whole with one more. The names take 4 + 4 + 6 = 14
    // units, which the count includes, and the extra zero sits at index 14.
    const DWORD n = GetPrivateProfileSectionNamesW(buf, 16, file_.c_str());
    EXPECT_EQ(std::u16string(buf, n), std::u16string(u"One\0Two\0Three\0", 14));
    EXPECT_EQ(buf[n], 0);
    // A cut list returns the size less two, 6 - 2 = 4, because two zeros must still close it. One
    // with its zero fills those four units, so nothing of Two fits.
    EXPECT_EQ(GetPrivateProfileSectionNamesW(buf, 6, file_.c_str()), 4u);
    EXPECT_EQ(std::u16string(buf, 6), std::u16string(u"One\0\0\0", 6));

    // A null key asks for the section's key names, in the same list form.
    EXPECT_EQ(GetPrivateProfileStringW(u"One", nullptr, u"", buf, 16, file_.c_str()), 4u);
    EXPECT_EQ(std::u16string(buf, 5), std::u16string(u"Key\0\0", 5));
}

TEST_F(IniTest, WritesKeepEverythingElse) {
    Write("; header comment\r\n[A]\r\nx=1\r\n\r\n; about B\r\n[B]\r\ny=2\r\n");
    // The section is found whatever its case and its header stays as written, but the key's line
    // takes the caller's spelling, so x=1 becomes X=10.
    ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"X", u"10", file_.c_str()));
    // A new key goes after the section's last key, ahead of the blank line and the comment that
    // lead up to [B]. New lines take over the file's CRLF ends.
    ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"z", u"new", file_.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"C", u"w", u"\u00e9t\u00e9", file_.c_str()));
    EXPECT_EQ(Read(), "; header comment\r\n[A]\r\nX=10\r\nz=new\r\n\r\n; about B\r\n[B]\r\ny=2\r\n[C]\r\n"
                      "w=\xC3\xA9t\xC3\xA9\r\n");
    // A null value removes the key, and a null key removes the whole section. The comment about B
    // stays, since it stands above the header and so belongs to [A].
    ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"X", nullptr, file_.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"B", nullptr, nullptr, file_.c_str()));
    EXPECT_EQ(Read(), "; header comment\r\n[A]\r\nz=new\r\n\r\n; about B\r\n[C]\r\nw=\xC3\xA9t\xC3\xA9\r\n");
    EXPECT_EQ(Get(u"C", u"W"), u"\u00e9t\u00e9");
}

TEST_F(IniTest, EncodingsSurviveARewrite) {
    // UTF-16 with its mark stays UTF-16; an 8-bit file keeps its bytes until text needs more.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("[S]\r\nk=v\r\n")) {
        // Each ASCII character becomes a little-endian UTF-16 unit, its own byte followed by a
        // zero.
        utf16.push_back(c);
        utf16.push_back(0);
    }
    Write(utf16);
    EXPECT_EQ(Get(u"S", u"k"), u"v");
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k2", u"w", file_.c_str()));
    IniFile ini;
    ASSERT_TRUE(ini.Load(dir_ / "test.ini"));
    EXPECT_EQ(ini.GetEncoding(), IniFile::Encoding::Utf16Le);
    EXPECT_EQ(ini.Value(u"s", u"K2"), std::u16string(u"w"));

    // A lone E9 is not valid UTF-8, so the file is read as 8-bit text, where that byte is U+00E9.
    Write("[S]\nname=caf\xE9\n");
    EXPECT_EQ(Get(u"S", u"name"), u"caf\u00e9");
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"other", u"1", file_.c_str()));
    EXPECT_EQ(Read(), "[S]\nname=caf\xE9\nother=1\n");
    // U+20AC has no place in the 8-bit file, so the whole file turns into UTF-8 with a mark, and
    // the old E9 becomes C3 A9.
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"other", u"\u20ac", file_.c_str()));
    EXPECT_EQ(Read(), "\xEF\xBB\xBF[S]\nname=caf\xC3\xA9\nother=\xE2\x82\xAC\n");
}

TEST_F(IniTest, MalformedFilesNeverCrashOrLoseData) {
    // A UTF-16 file cut in the middle of a unit, binary noise and an unreadable path.
    Write(std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0v\0\x01", 17));
    EXPECT_EQ(Get(u"S", u"k"), u"v");
    Write(std::string("\0\x01\x02[\xFF\xFE\n=\n[\n]]=x\n", 14));
    EXPECT_EQ(Get(u"S", u"k"), u"<default>");
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", file_.c_str()));
    EXPECT_EQ(Get(u"S", u"k"), u"v");

    const std::u16string folder = dir_.u16string();
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", folder.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(dir_));
    IniFile ini;
    std::string error;
    EXPECT_FALSE(ini.Load(dir_, &error));
    EXPECT_EQ(error, "is a folder");

    const std::u16string noFolder = (dir_ / "missing" / "x.ini").u16string();
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", noFolder.c_str()));
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", 4, noFolder.c_str()), 4u);
}

// A rewrite replaces the file only when it is complete, and the file stays the user's: its mode, its
// link, its read-only state.
TEST_F(IniTest, ARewriteKeepsTheOldFileOnFailureAndTheFilesNature) {
    const auto file = dir_ / "test.ini";
    const std::string before = "[S]\nkeep=1\n";
    Write(before);
    // 6000 characters cannot fit under the 1024-byte limit set below, so the write has to fail
    // partway.
    const std::u16string big(6000, u'x');
    EXPECT_EQ(
        zarn_testing::ExitCodeUnderFileSizeLimit(
            1024,
            [&] { return WritePrivateProfileStringW(u"S", u"big", big.c_str(), file_.c_str()) ? 1 : 0; }),
        0);
    EXPECT_EQ(Read(), before);
    IniFile ini;
    ASSERT_TRUE(ini.Load(file));
    ini.SetValue(u"S", u"big", big);
    std::string error;
    // The callback yields 0 just when the save fails with the expected message, so one exit code
    // covers both conditions.
    EXPECT_EQ(zarn_testing::ExitCodeUnderFileSizeLimit(
                  1024, [&] { return !ini.Save(file, &error) && error == "File too large" ? 0 : 1; }),
              0);
    EXPECT_EQ(Read(), before);

    const auto mode = [&] {
        struct stat st {};
        ::stat(file.c_str(), &st);
        // The mask drops the file type and keeps the permission bits along with the setuid, setgid
        // and sticky bits.
        return st.st_mode & 07777;
    };
    ::chmod(file.c_str(), 0600);
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"1", file_.c_str()));
    EXPECT_EQ(mode(), 0600u);
    const std::string secret = Read();

    ::chmod(file.c_str(), 0444);
    // Replacing a file by rename needs write permission on the folder alone, so this refusal has
    // to come from the file's own mode.
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"2", file_.c_str()));
    EXPECT_FALSE(ini.Save(file, &error));
    EXPECT_EQ(error, "Permission denied");
    EXPECT_EQ(Read(), secret);
    EXPECT_EQ(mode(), 0444u);
    ::chmod(file.c_str(), 0640);

    const auto link = dir_ / "link.ini";
    // Writing through the link must change the file it points to. A rename over the link's own
    // path would leave a plain file there and the old text in test.ini.
    std::filesystem::create_symlink("test.ini", link);
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"3", link.u16string().c_str()));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Get(u"S", u"k"), u"3");
    EXPECT_EQ(mode(), 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2); // no temporary left
}
