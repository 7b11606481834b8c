// The host's menu manager: GUID texts, menus files good and bad, and the menus they make.

#include "platform/ZarnQtBridge/cui_menus.h"
#include "platform/ZarnQtBridge/qthost.h"
#include "platform/ZarnQtBridge/tests/qt_test_app.h"
#include "platform/zkernel/core.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using ZarnSDK::CuiMenuManager;
using ZarnSDK::ZarnGuid;

// The constructor reports no error, so IsNull() is the only verdict on a text. Each accepted
// writing must also come back from ToString() in the one canonical form, upper case and in braces.
TEST(ZarnGuid, ReadsTheFourWritingsAndNothingElse) {
    const QString canonical = QStringLiteral("{5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A6B}");
    struct Case {
        // UTF-16 rather than char, so that the last case can hold a lone surrogate: 35 good
        // characters and \xD800 make the right length of 36 and fail only at the last digit. The
        // doubled braces are as deliberate: 38 characters with a brace at either end pass the
        // length and brace checks, and the inner brace then fails as a digit.
        const char16_t* text;
        bool valid;
    } cases[] = {
        {u"{5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A6B}", true},
        {u"{5a0c7e21-3b4d-4f6a-9e8b-1c2d3e4f5a6b}", true},
        {u"5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A6B", true},
        {u"5a0c7E21-3b4D-4f6A-9e8B-1c2D3e4F5a6B", true},
        {u"{5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A6B", false},
        {u"5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A6B}", false},
        {u"(5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A6B)", false},
        {u" 5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A6B", false},
        {u"5A0C7E213B4D4F6A9E8B1C2D3E4F5A6B", false},
        {u"5A0C7E21-3B4D-4F6A-9E8B1-C2D3E4F5A6B", false},
        {u"5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A6G", false},
        {u"{{5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A}}", false},
        {u"", false},
        {u"{}", false},
        {u"{00000000-0000-0000-0000-000000000000}", false}, // the null GUID
        {u"5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A6\xD800", false},
    };
    for (const auto& c : cases) {
        const ZarnGuid guid(QString::fromUtf16(c.text));
        EXPECT_EQ(!guid.IsNull(), c.valid) << QString::fromUtf16(c.text).toStdString();
        if (c.valid) {
            EXPECT_EQ(guid.ToString(), canonical);
        }
    }
    // A default-made GUID is null as well, the same value that a refused text gives.
    EXPECT_TRUE(ZarnGuid().IsNull());
}

// A menu as text: entries by text, "*" after one with an icon, "---" for a separator, sub-menus in
// brackets after their title.
std::string Describe(const QList<QAction*>& actions) {
    std::string text;
    for (QAction* a : actions) {
        // The separator goes before every entry but the first, so the text has no trailing comma.
        if (!text.empty())
            text += ", ";
        // Separators are actions too, so they are told apart before the text and icon are read.
        if (a->isSeparator()) {
            text += "---";
            continue;
        }
        text += a->text().toStdString() + (a->icon().isNull() ? "" : "*");
        // Only an action that carries a real QMenu gets brackets. A sub-menu that was not built
        // shows its title alone, "Align" instead of "Align[...]", which is how the tests tell the
        // two apart.
        if (auto* sub = a->menu<QMenu*>())
            text += "[" + Describe(sub->actions()) + "]";
    }
    return text;
}

// GoogleTest makes a new fixture for each test, so every test starts with an empty directory and
// its own manager, while the application behind them is shared by the whole process.
class MenuManager : public ::testing::Test {
protected:
    // The members are constructed before this runs, so in the first test manager_ may exist before
    // the application does.
    void SetUp() override { zarnqt_test::EnsureHost(); }

    // Loads the text as a menus file; the error, or "" when it loaded.
    std::string Load(const QByteArray& text) {
        // Every call writes the same file name. Truncate keeps the tail of a longer earlier text
        // from staying behind a shorter one.
        QFile file(dir_.filePath(QStringLiteral("menus.json")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        // Closing flushes the buffered text to disk; the manager opens the file by name and would
        // otherwise read too little.
        file.close();
        QString error;
        if (manager_.LoadMenuFile(file.fileName(), error))
            return "";
        // Errors start with the file's path, which differs on each run because the directory is
        // temporary. It is checked and cut off here, so the tests compare only what follows.
        const QString prefix = file.fileName() + QStringLiteral(": ");
        EXPECT_TRUE(error.startsWith(prefix)) << error.toStdString();
        return error.mid(prefix.size()).toStdString();
    }

    // Deletes the directory and the files in it when the test ends.
    QTemporaryDir dir_;
    CuiMenuManager manager_;
};

// The two GUIDs are written differently on purpose, one in braces and upper case, the other bare
// and lower case: lookup has to go by value, not by text.
const QString kTools = QStringLiteral("{5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A6B}");
const QString kBar = QStringLiteral("c1d2e3f4-a5b6-4789-9abc-def012345678");

TEST_F(MenuManager, TheExampleFileMakesMenusAndBarsByGuid) {
    QString error;
    // ASSERT rather than EXPECT, since nothing below can be checked without the loaded menus.
    ASSERT_TRUE(manager_.LoadMenuFile(QStringLiteral(ZARN_SOURCE_DIR "/examples/menus.json"), error))
        << error.toStdString();
    EXPECT_EQ(manager_.MenuCount(), 5);
    // Lower case here must find the same menu as the upper-case text.
    ZarnSDK::ICuiMenu* tools = manager_.FindMenu(ZarnGuid(kTools.toLower()));
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->GetTitle(), QStringLiteral("&Tools"));

    // The caller owns the new menu: it has no parent that would delete it, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(tools->CreateQtMenu(true));
    EXPECT_EQ(menu->parent(), nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("&Tools"));
    EXPECT_EQ(Describe(menu->actions()),
              "Snap Pivot*, Conform, ---, Align[Align to X*, Align to Y*, More[Align to Z*]], Repair Mesh*");
    // With false the sub-menu "Align" stays as an entry but its content is not built.
    std::unique_ptr<QMenu> flat(tools->CreateQtMenu(false));
    EXPECT_EQ(Describe(flat->actions()), "Snap Pivot*, Conform, ---, Align, Repair Mesh*");
    EXPECT_NE(flat.get(), menu.get());

    // A bar expands like a menu, with each menu's title followed by its entries through all
    // levels.
    std::unique_ptr<QMenuBar> bar(manager_.FindMenu(ZarnGuid(kBar))->CreateQtMenuBar(true));
    EXPECT_EQ(Describe(bar->actions()),
              "&Tools[Snap Pivot*, Conform, ---, Align[Align to X*, Align to Y*, More[Align to Z*]], "
              "Repair Mesh*], ---, Help");
    // A menu without entries is still found and built; the result is an empty QMenu, not null.
    std::unique_ptr<QMenu> empty(
        manager_.FindMenu(ZarnGuid(QStringLiteral("{E0E0E0E0-0000-4000-8000-000000000001}")))
            ->CreateQtMenu(true));
    EXPECT_TRUE(empty->actions().isEmpty());

    // Neither the null GUID nor one that differs in its last digit finds a menu.
    EXPECT_EQ(manager_.FindMenu(ZarnGuid()), nullptr);
    EXPECT_EQ(manager_.FindMenu(ZarnGuid(QStringLiteral("{5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A6C}"))), nullptr);
}

TEST_F(MenuManager, RefusesFilesThatAreNotSoundAndKeepsItsMenus) {
    // This menu is the witness for the whole test: every refused file below goes to the same
    // manager and must leave it in place.
    ASSERT_EQ(Load(R"({"menus": [{"guid": "{5A0C7E21-3B4D-4F6A-9E8B-1C2D3E4F5A6B}", "title": "Kept"}]})"),
              "");
    // Both texts carry their JSON quotes, so they can be pasted in as values.
    const char* a = "\"{AAAAAAAA-0000-4000-8000-000000000001}\"";
    const char* b = "\"{BBBBBBBB-0000-4000-8000-000000000002}\"";
    // Makes the JSON of one menu, with items as the bare content of its array; file() below wraps
    // menus the same way.
    auto menu = [](const char* guid, const std::string& items) {
        return std::string("{\"guid\": ") + guid + ", \"title\": \"t\", \"items\": [" + items + "]}";
    };
    auto file = [](const std::string& menus) { return "{\"menus\": [" + menus + "]}"; };
    struct Case {
        std::string text;
        // The error after the path prefix. It names the place as a path into the JSON, or a byte
        // offset: "{\"menus\": [" is 11 bytes long, so its unterminated array is reported at byte
        // 11. A cycle is reported at the entry that closes it: a holds b and b holds a gives
        // menus[1].items[0], followed by the whole chain a -> b -> a.
        std::string error;
    } cases[] = {
        {"", "is not JSON: illegal value at byte 0"},
        {"{\"menus\": [", "is not JSON: unterminated array at byte 11"},
        {"[]", "holds no JSON object"},
        {"{}", "menus: wants an array of menus"},
        {"{\"menus\": {}}", "menus: wants an array of menus"},
        {"{\"menus\": [], \"extra\": 1}", "extra: is not a key of this part of a menus file"},
        {file("5"), "menus[0]: wants an object"},
        {file("{\"title\": \"t\"}"), "menus[0].guid: wants a GUID text"},
        {file("{\"guid\": \"{nope}\", \"title\": \"t\"}"),
         "menus[0].guid: \"{nope}\" is not a GUID, or the null one"},
        {file("{\"guid\": \"\", \"title\": \"t\"}"), "menus[0].guid: \"\" is not a GUID, or the null one"},
        {file(std::string("{\"guid\": ") + a + "}"), "menus[0].title: wants a text"},
        {file(std::string("{\"guid\": ") + a + ", \"title\": 3}"), "menus[0].title: wants a text"},
        {file(std::string("{\"guid\": ") + a + ", \"title\": \"t\", \"items\": {}}"),
         "menus[0].items: wants an array"},
        {file(std::string("{\"guid\": ") + a + ", \"title\": \"t\", \"colour\": 1}"),
         "menus[0].colour: is not a key of this part of a menus file"},
        {file(menu(a, "1")), "menus[0].items[0]: wants an object"},
        {file(menu(a, "{}")), "menus[0].items[0]: wants one of \"action\", \"separator\" and \"menu\""},
        {file(menu(a, "{\"action\": \"x\", \"separator\": true}")),
         "menus[0].items[0]: wants one of \"action\", \"separator\" and \"menu\""},
        {file(menu(a, "{\"action\": 1}")), "menus[0].items[0].action: wants a text"},
        {file(menu(a, "{\"action\": \"x\", \"icon\": 2}")), "menus[0].items[0].icon: wants an icon name"},
        {file(menu(a, "{\"separator\": true, \"icon\": \"x\"}")),
         "menus[0].items[0].icon: belongs to an action"},
        {file(menu(a, "{\"separator\": false}")), "menus[0].items[0].separator: wants true"},
        {file(menu(a, "{\"menu\": 7}")), "menus[0].items[0].menu: wants a GUID text"},
        {file(menu(a, std::string("{\"menu\": ") + b + "}")),
         "menus[0].items[0].menu: names the menu {BBBBBBBB-0000-4000-8000-000000000002}, which the file does "
         "not define"},
        {file(menu(a, "") + ", " + menu("\"aaaaaaaa-0000-4000-8000-000000000001\"", "")),
         "menus[1].guid: {AAAAAAAA-0000-4000-8000-000000000001} is the GUID of menus[0] too"},
        {file(menu(a, std::string("{\"menu\": ") + a + "}")),
         "menus[0].items[0].menu: makes a cycle: {AAAAAAAA-0000-4000-8000-000000000001} -> "
         "{AAAAAAAA-0000-4000-8000-000000000001}"},
        {file(menu(a, std::string("{\"action\": \"x\"}, {\"menu\": ") + b + "}") + ", " +
              menu(b, std::string("{\"menu\": ") + a + "}")),
         "menus[1].items[0].menu: makes a cycle: {AAAAAAAA-0000-4000-8000-000000000001} -> "
         "{BBBBBBBB-0000-4000-8000-000000000002} -> {AAAAAAAA-0000-4000-8000-000000000001}"},
        {"{\"menus\": [], \"comment\": \"\xff\"}", "is not JSON: invalid UTF8 string at byte 26"},
    };
    for (const auto& c : cases) {
        // The conversion keeps the bytes as they are, so the invalid \xff reaches the parser.
        EXPECT_EQ(Load(QByteArray::fromStdString(c.text)), c.error) << c.text;
        // Checked after each case, so that a failure names the file that lost the menu.
        ASSERT_NE(manager_.FindMenu(ZarnGuid(kTools)), nullptr) << c.text;
    }
    QString error;
    // Calls the manager directly, because Load() would create the file.
    EXPECT_FALSE(manager_.LoadMenuFile(dir_.filePath(QStringLiteral("missing.json")), error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.json: cannot be read"))) << error.toStdString();
    // The title shows that it is still the menu loaded first, not just some menu under that GUID.
    EXPECT_EQ(manager_.FindMenu(ZarnGuid(kTools))->GetTitle(), QStringLiteral("Kept"));
}

TEST_F(MenuManager, RefusesHugeFilesAndMenusThatWouldGrowHuge) {
    // Each menu holds the next twice: 20 of them would build two million entries.
    std::string menus;
    for (int i = 0; i < 20; ++i) {
        // The last digit of the first group and the last two of the final group carry the number:
        // 7 gives {AAAAAAA7-0000-4000-8000-000000000007} and 17 gives
        // {AAAAAAA7-0000-4000-8000-000000000017}. The tens digit keeps the two apart.
        const std::string guid = "\"{" + std::string(7, 'A') + std::to_string(i % 10) + "-0000-4000-8000-" +
                                 std::string(10, '0') + (i < 10 ? "0" : "1") + std::to_string(i % 10) + "}\"";
        // The GUID that the next round will define, built by the same rule. The last menu has no
        // next one, so the chain ends and is no cycle.
        const std::string next = i == 19
                                     ? ""
                                     : "\"{" + std::string(7, 'A') + std::to_string((i + 1) % 10) +
                                           "-0000-4000-8000-" + std::string(10, '0') +
                                           (i + 1 < 10 ? "0" : "1") + std::to_string((i + 1) % 10) + "}\"";
        // Two references to the next menu double the count at each level: the leaves alone come to
        // 2^19 = 524288, well over the limit of 100000, from a file of only 20 short menus.
        const std::string items =
            next.empty() ? "{\"action\": \"leaf\"}" : "{\"menu\": " + next + "}, {\"menu\": " + next + "}";
        menus += (i ? ", " : "") + std::string("{\"guid\": ") + guid + ", \"title\": \"m\", \"items\": [" +
                 items + "]}";
    }
    // The error names the menu at the top of the chain, and it comes while loading, before any
    // QMenu is made.
    EXPECT_EQ(Load(QByteArray::fromStdString("{\"menus\": [" + menus + "]}")),
              "menus[0]: would build more than 100000 entries");

    QByteArray big = "{\"comment\": \"";
    // The filler alone is as long as the limit, so the JSON around it takes the file over. The
    // text is well-formed, which leaves its size as the reason for refusal.
    big.append(QByteArray(CuiMenuManager::kMaxFileBytes, 'x'));
    big.append("\", \"menus\": []}");
    EXPECT_EQ(Load(big), "is larger than 16 MiB");
}

TEST_F(MenuManager, TheHostHasOneFromTheStart) {
    // The fixture's own manager_ plays no part here. SetUp has started the host, and the core
    // interface must hand out that same manager, not a second one.
    EXPECT_NE(ZarnSDK::QtHost::MenuManager(), nullptr);
    EXPECT_EQ(GetCOREInterface()->GetICuiMenuManager(), ZarnSDK::QtHost::MenuManager());
}

} // namespace
