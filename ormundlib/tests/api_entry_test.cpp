// The entry object as the host sees it through the shared library: task names, the result readers,
// the version texts, the callbacks, copies, and what the library exports.

#include "ImportFixtures.h"
#include "ormundlib/api/COrmundAPI.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>

using namespace NOMD;
using namespace NOMD::test;

namespace {

CRef Table() {
    return CRef(VT_TABLE, none);
}

std::string ThrownText(COrmundAPI& api, const std::string& name) {
    try {
        api.Do(name, CRef());
    } catch (const CEx& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

} // namespace

TEST(COrmundAPI, TaskNamesAreExact) {
    COrmundAPI api;
    EXPECT_EQ(ThrownText(api, "init"), "Task name is not recognized: init");
    EXPECT_EQ(ThrownText(api, ""), "Task name is not recognized: ");
    EXPECT_EQ(ThrownText(api, "Init "), "Task name is not recognized: Init ");
    // Init without parameters answers an empty value.
    const CRef r = api.Do("Init", CRef());
    ASSERT_TRUE(r.IsValid());
    EXPECT_EQ(r->GetType(), VT_NONE);
    // Import without mesh or maps changes nothing and answers an empty table; parameters that are no
    // table are refused.
    EXPECT_EQ(api.Do("Import", CRef())->GetTable().Size(), 0u);
    EXPECT_THROW(api.Do("Init", CRef(5, none)), CEx);
    // Validation fails before anything runs.
    CRef unknown = Table();
    unknown->Add("Foo", CRef(1, none));
    EXPECT_THROW(api.Do("Init", unknown), CVal::CExNotFound);
}

TEST(COrmundAPI, ResultReaders) {
    CRef full = Table();
    full->Add("Error.Code", CRef(3, none));
    full->Add("Error.Msg", CRef(std::string("bad"), none));
    full->Add("Warning.Code", CRef(6, none));
    full->Add("Warning.Msg", CRef(std::string("mended"), none));
    EXPECT_TRUE(COrmundAPI::HasError(full));
    EXPECT_EQ(COrmundAPI::GetErrorCode(full), 3);
    EXPECT_EQ(COrmundAPI::GetErrorString(full), "bad");
    EXPECT_TRUE(COrmundAPI::HasWarning(full));
    EXPECT_EQ(COrmundAPI::GetWarningCode(full), 6);
    EXPECT_EQ(COrmundAPI::GetWarningString(full), "mended");

    // No node, a node that is no table, a table without the entries: nothing to report.
    for (const CRef& quiet : {CRef(), CRef(5, none), Table()}) {
        EXPECT_FALSE(COrmundAPI::HasError(quiet));
        EXPECT_EQ(COrmundAPI::GetErrorCode(quiet), 0);
        EXPECT_EQ(COrmundAPI::GetErrorString(quiet), "");
        EXPECT_FALSE(COrmundAPI::HasWarning(quiet));
        EXPECT_EQ(COrmundAPI::GetWarningCode(quiet), 0);
        EXPECT_EQ(COrmundAPI::GetWarningString(quiet), "");
    }

    CRef noCode = Table();
    noCode->Add("Error.Msg", CRef(std::string("x"), none));
    noCode->Add("Warning", CRef(VT_TABLE, none));
    EXPECT_TRUE(COrmundAPI::HasError(noCode));
    EXPECT_THROW(COrmundAPI::GetErrorCode(noCode), CVal::CExNotFound);
    EXPECT_EQ(COrmundAPI::GetErrorString(noCode), "x");
    EXPECT_THROW(COrmundAPI::GetWarningString(noCode), CVal::CExNotFound);
}

TEST(COrmundAPI, VersionTexts) {
    const std::string v = COrmundAPI::APIVersionString();
    EXPECT_TRUE(std::regex_match(
        v,
        std::regex(
            R"(9\.5\.5\.r\.(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 1-3][0-9] [0-9]{4}\|[0-2][0-9]:[0-5][0-9]:[0-5][0-9])")))
        << v;
    EXPECT_EQ(COrmundAPI::RepositoryRevisionNumberString(), "");
    EXPECT_EQ(COrmundAPI::GetClientInfo(), "NOMD_API_CLIENT_INFO build flag is undefined.");
}

namespace {
std::vector<double> gReports;
void Record(double p) {
    gReports.push_back(p);
}
} // namespace

TEST(COrmundAPI, CallbacksAndInteractiveCalls) {
    COrmundAPI api;
    api.RegisterUpdateProgressCallback(&Record);
    gReports.clear();
    api.Do("Init", CRef());
    ASSERT_FALSE(gReports.empty());
    EXPECT_EQ(gReports.front(), 0.0);
    EXPECT_EQ(gReports.back(), 1.0);
    // A null function removes the callback.
    api.RegisterUpdateProgressCallback(nullptr);
    gReports.clear();
    api.Do("Init", CRef());
    EXPECT_TRUE(gReports.empty());

    // Without a current task there is nothing to close or re-run.
    EXPECT_THROW(api.EndDo(Table()), CVal::CExBadArrayIndex);
    EXPECT_THROW(api.Update(Table()), CVal::CExBadArrayIndex);
}

TEST(COrmundAPI, CopiesHoldTheirOwnEngine) {
    COrmundAPI api;
    ASSERT_FALSE(COrmundAPI::HasError(api.Do("Import", Cube24().Params())));
    const auto counts = [](COrmundAPI& a) {
        CRef p = Table();
        p->Add("IndexTable.PolygonIDsToIslandIDs", CRef(true, none));
        return a.Do("Export", p)->GetInts("IndexTable.PolygonIDsToIslandIDs").size();
    };
    std::unique_ptr<COrmundAPI> copy(api.Clone());
    ASSERT_FALSE(COrmundAPI::HasError(copy->Do("Import", Cube14().Params())));
    COrmundAPI assigned;
    assigned = *copy;
    EXPECT_EQ(counts(api), 6u);
    EXPECT_EQ(counts(*copy), 6u);
    EXPECT_EQ(counts(assigned), 6u);
    // The islands tell the two meshes apart.
    CRef islands = Table();
    islands->Add("IndexTable.VertexIDsToIslandIDs", CRef(true, none));
    EXPECT_EQ(api.Do("Export", islands)->GetInts("IndexTable.VertexIDsToIslandIDs").size(), 24u);
    EXPECT_EQ(assigned.Do("Export", islands)->GetInts("IndexTable.VertexIDsToIslandIDs").size(), 14u);
}

// The host links the entry object and the value types; the engine, the tasks and their base stay
// inside the library.
TEST(COrmundAPI, LibraryExportsTheEntryObjectOnly) {
    const std::string command = std::string("nm -D --defined-only -C ") + UVSOLVE_LIBRARY;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string symbols;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        symbols.append(buffer, n);
    ASSERT_NE(symbols.find("NOMD::COrmundAPI::Do("), std::string::npos);
    ASSERT_NE(symbols.find("NOMD::CTaskPackParams::Definition("), std::string::npos);
    ASSERT_NE(symbols.find("NOMD::CVal::GetOwnerOrmund() const"), std::string::npos);
    for (const char* hidden : {"NOMD::COrmund::", "NOMD::CTask::", "NOMD::CTaskInit::", "NOMD::CTaskImport::",
                               "NOMD::CTaskExport::", "NOMD::CMeshIO::", "NOMD::NTaskRegistry::",
                               "NOMD::NImport::", "typeinfo for NOMD::COrmund\n", "vtable for NOMD::CTask\n"})
        EXPECT_EQ(symbols.find(hidden), std::string::npos) << hidden;
}
