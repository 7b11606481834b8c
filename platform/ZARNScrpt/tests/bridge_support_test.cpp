// What the engine offers the Python bridge: node values and handles, names, structures, hash values,
// dictionary removal, renamed terms, the thread's time and level, node moves as undo records.

#include "platform/ZARNScrpt/scene_names.h"
#include "platform/ZARNScrpt/structs.h"
#include "platform/ZARNScrpt/term_replacement.h"
#include "platform/ZARNScrpt/tests/script_fixture.h"
#include "platform/ZARNScrpt/time_context.h"
#include "platform/ZARNScrpt/value.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hold.h"
#include "platform/zkernel/inode.h"

#include <gtest/gtest.h>

using zrs_test::Shown;
using zrs_test::StartsWith;

namespace {

// A scene of Box (with a child Lid) and Ball.
class SceneTest : public ::testing::Test {
protected:
    // The scene belongs to the host's shared core interface, so whatever an earlier test left
    // there is cleared first. Box is created before Ball, and the wildcard lookup further down
    // counts on that order.
    void SetUp() override {
        core_ = GetCOREInterface();
        core_->ResetScene();
        box_ = Node(u"Box");
        lid_ = Node(u"Lid");
        box_->AttachChild(lid_);
        ball_ = Node(u"Ball");
    }
    void TearDown() override { core_->ResetScene(); }
    // Makes a node without an object, which is enough for tests of names, parents and positions.
    INode* Node(const MCHAR* name) {
        INode* n = core_->CreateObjectNode(nullptr);
        n->SetName(name);
        return n;
    }
    Interface* core_ = nullptr;
    INode *box_ = nullptr, *lid_ = nullptr, *ball_ = nullptr;
};

} // namespace

TEST_F(SceneTest, NodeValuesAreOnePerNodeAndOutliveTheirNode) {
    // The context stays open for the whole test, because `box` is a plain pointer to a collected
    // value and is still read after its node is gone.
    ScopedZarnScriptEvaluationContext context;
    ZarnNode* box = ZarnNode::intern(box_);
    EXPECT_EQ(ZarnNode::intern(box_), box);
    EXPECT_EQ(Shown(u"$Box == (getNodeByName \"box\")"), "true");
    // A handle is nonzero and stays the same for one node, and 0 stands for no node.
    const AnimHandle handle = Animatable::GetHandleByAnim(box_);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(Animatable::GetHandleByAnim(box_), handle);
    EXPECT_NE(Animatable::GetHandleByAnim(ball_), handle);
    EXPECT_EQ(Animatable::GetAnimByHandle(handle), box_);
    EXPECT_EQ(Animatable::GetHandleByAnim(nullptr), 0u);
    // Deleting the node must clear what points at it: the script value turns into a deleted node,
    // and the old handle resolves to null instead of a dangling pointer.
    core_->DeleteNode(box_);
    EXPECT_EQ(box->node(), nullptr);
    EXPECT_EQ(box->Format().ToUTF8(), "<Deleted scene node>");
    EXPECT_EQ(Animatable::GetAnimByHandle(handle), nullptr);
    INode* again = Node(u"Box");
    EXPECT_NE(ZarnNode::intern(again), box); // a new node, perhaps at the same address
    EXPECT_NE(Animatable::GetHandleByAnim(again), handle);
}

// A pattern must cover the whole name, so "B?x" fails on "Box01". A star may stand for nothing,
// while a question mark takes exactly one character, which is why "*" matches the empty name and
// "?" does not. For "a*b" against "aXbYb" the star has to run past the first b to reach the last
// one.
TEST(NodeNames, MatchPatterns) {
    const struct {
        const char16_t *name, *pattern;
        bool caseSensitive, matches;
    } cases[] = {
        {u"Box01", u"Box01", false, true},   {u"Box01", u"box01", false, true},
        {u"Box01", u"box01", true, false},   {u"Box01", u"Box*", false, true},
        {u"Box01", u"*01", false, true},     {u"Box01", u"B?x0?", false, true},
        {u"Box01", u"B?x", false, false},    {u"Box01", u"*", false, true},
        {u"", u"*", false, true},            {u"", u"?", false, false},
        {u"a*b", u"a*b", true, true},        {u"aXbYb", u"a*b", true, true},
        {u"Box01", u"Bo**1", false, true},   {u"Box01", u"Box012", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zarn_node_name_match(c.name, c.pattern, c.caseSensitive), c.matches)
            << WStr(c.name).ToUTF8() << " ~ " << WStr(c.pattern).ToUTF8();
    // A null name matches nothing, not even "*".
    EXPECT_FALSE(zarn_node_name_match(nullptr, u"*", false));
}

TEST_F(SceneTest, TheNodeByNameCacheFollowsRenamesAndDeletions) {
    auto& cache = SceneNodeByNameCache::GetInst();
    // The first flag asks for a case-sensitive match, the second treats the name as a pattern.
    EXPECT_EQ(cache.GetSceneNodeByName(u"lid", false, false), lid_);
    EXPECT_EQ(cache.GetSceneNodeByName(u"lid", true, false), nullptr);
    EXPECT_EQ(cache.GetSceneNodeByName(u"B*", false, true), box_); // tree order: Box before Ball
    // The rename does not go through the cache, so the cache has to notice it: the old name must
    // miss at once and the new one must hit.
    lid_->SetName(u"Cover");
    EXPECT_EQ(cache.GetSceneNodeByName(u"lid", false, false), nullptr);
    EXPECT_EQ(cache.GetSceneNodeByName(u"cover", false, false), lid_);
    core_->DeleteNode(lid_);
    EXPECT_EQ(cache.GetSceneNodeByName(u"cover", false, false), nullptr);
    EXPECT_EQ(Shown(u"getNodeByName \"ball\""), "$Ball");
    EXPECT_EQ(Shown(u"getNodeByName \"nothing\""), "undefined");
}

TEST_F(SceneTest, DollarNamesLookBelowTheThreadsLevel) {
    ZarnScript_TLS* tls = init_thread_locals();
    {
        ScopedZarnScriptEvaluationContext context;
        // The context ends with this block, so its frame no longer keeps the box's value alive
        // when the collection below runs.
        tls->currentLevel = ZarnNode::intern(box_);
    }
    gc(); // the level is a root
    // With Box as the level, its child Lid is found. Ball lies outside it, and Box itself is not
    // below its own level, so both give undefined.
    EXPECT_EQ(Shown(u"#($Lid, $Ball, $Box)"), "#($Lid, undefined, undefined)");
    tls->currentLevel = nullptr;
    EXPECT_EQ(Shown(u"#($Lid, $Ball, $Box)"), "#($Lid, $Ball, $Box)");
}

TEST_F(SceneTest, AtTimeSetsTheThreadsTimeForAnExpression) {
    // Two keys, the origin at frame 0 and x = 1600 at frame 10, make x grow by 160 a frame, so
    // frame 5 reads 800.
    PRS key;
    box_->SetLocalKey(0, key);
    key.pos = Point3(1600, 0, 0);
    box_->SetLocalKey(10 * GetTicksPerFrame(), key);
    EXPECT_EQ(Shown(u"at time 5 $Box.pos"), "[800.0,0.0,0.0]");
    // The time is cut to whole ticks: at 160 ticks a frame, 0.33 frames is 52.8 ticks, which
    // becomes 52, and x grows by one a tick.
    EXPECT_EQ(Shown(u"at time 0.33 $Box.pos.x"), "52.0");
    // The inner time must give way to the outer one when its expression ends: 160 at frame 1 plus
    // 320 at frame 2 is 480.
    EXPECT_EQ(Shown(u"x = at time 2 (at time 1 $Box.pos.x) + $Box.pos.x; x"), "480.0");
    EXPECT_EQ(Shown(u"$Box.pos.x"), "0.0"); // the host's time again
    EXPECT_EQ(init_thread_locals()->useTimeContext, 0);
    // A time that is not a number, is far too large or is a string is refused, and the check after
    // the loop makes sure that the failure leaves no time context set on the thread.
    for (const char16_t* bad : {u"at time (0.0 / 0.0) 1", u"at time 1e30 1", u"at time \"5\" 1"})
        EXPECT_TRUE(StartsWith(Shown(bad), "error: -- ")) << WStr(bad).ToUTF8();
    EXPECT_EQ(init_thread_locals()->useTimeContext, 0);
    EXPECT_EQ(Shown(u"at time 5 ($Box.pos = [1, 2, 3]); at time 5 $Box.pos"), "[1.0,2.0,3.0]");
}

TEST_F(SceneTest, NodeMovesAreUndoRecordsWhileTheHostRecords) {
    // Starts from an empty undo list, so that the count below covers this test's moves alone.
    theHold.Reset();
    Shown(u"$Ball.pos = [1, 0, 0]"); // nothing recording
    theHold.Begin();
    // Both moves fall into one Begin and Accept pair, so they form a single undo step: undo goes
    // back to 1, the position before the first, not to 2, and redo goes to 3.
    Shown(u"$Ball.pos = [2, 0, 0]; $Ball.pos = [3, 0, 0]");
    theHold.Accept(u"Moves");
    EXPECT_EQ(theHold.UndoCount(), 1);
    EXPECT_EQ(theHold.UndoName().ToUTF8(), "Moves");
    EXPECT_EQ(Shown(u"zarn undo; $Ball.pos"), "[1.0,0.0,0.0]");
    EXPECT_EQ(Shown(u"zarn redo; $Ball.pos"), "[3.0,0.0,0.0]");
    theHold.Begin();
    Shown(u"$Ball.pos = [9, 9, 9]");
    core_->DeleteNode(ball_); // undoing a move of a deleted node does nothing
    theHold.Cancel();
    theHold.Reset();
}

// The rows run in order and share their globals: the first defines Pt, and later rows use it. A
// member left out takes its default, here 2 * 3 = 6 for y, or undefined without one. Member names
// ignore case, so p.Y reads the 9 stored in p.y, and a structure with members a and A is refused.
TEST(Structures, DefineMakeAndPrint) {
    const struct {
        const char16_t* text;
        const char* shown;
    } cases[] = {
        {u"struct Pt (x, y = 2 * 3, label = \"p\"); Pt 1", "(Pt x:1 y:6 label:\"p\")"},
        {u"Pt y:0 x:5", "(Pt x:5 y:0 label:\"p\")"},
        {u"Pt()", "(Pt x:undefined y:6 label:\"p\")"},
        {u"p = Pt 1; p.y = 9; p.Y + p.x", "10"},
        {u"#(classOf (Pt()), isKindOf (Pt()) Pt, Pt)", "#(#Struct:Pt(x, y, label), true, #Struct:Pt(x, y, label))"},
        {u"getPropNames (Pt())", "#(#x, #y, #label)"},
        {u"struct Multi (\n  a,\n  b = 1\n); (Multi 0).b", "1"},
        {u"Pt 1 2 3 4", "error: -- Argument count error: Pt wanted 3, got 4"},
        {u"Pt z:1", "error: -- Pt has no member z"},
        {u"(Pt()).z", "error: -- Unknown property"},
        {u"struct Twice (a, A)", "error: -- Syntax error"},
        {u"struct Open (a", "error: -- Syntax error"},
    };
    for (const auto& c : cases) {
        const std::string got = Shown(c.text);
        // Errors are compared by their beginning, values by their whole text.
        if (StartsWith(c.shown, "error: "))
            EXPECT_TRUE(StartsWith(got, c.shown)) << WStr(c.text).ToUTF8() << " gave " << got;
        else
            EXPECT_EQ(got, c.shown) << WStr(c.text).ToUTF8();
    }
    ScopedZarnScriptEvaluationContext context;
    EXPECT_EQ(GetGlobalValue(u"Pt")->tag, internal_class_tag(STRUCT_DEF_TAG));
}

// Values that the script treats as the same key must hash alike: names in either case, and one
// number in different widths or with either sign of zero. Strings keep their case and arrays their
// order.
TEST(HashValues, EqualValuesHashEqualAndOthersHaveNone) {
    const struct {
        const char16_t *a, *b;
        bool equal;
    } pairs[] = {
        {u"\"text\"", u"\"text\"", true},   {u"\"text\"", u"\"Text\"", false},
        {u"#name", u"#NAME", true},         {u"1", u"1L", true},
        {u"1", u"1.0", true},               {u"1.5", u"1.5d0", true},
        {u"[1, 2, 3]", u"[1, 2, 3]", true}, {u"[1, 2, 3]", u"[1, 2, 4]", false},
        {u"#(1, \"a\")", u"#(1, \"a\")", true}, {u"#(1, 2)", u"#(2, 1)", false},
        {u"0.0", u"-0.0", true},
    };
    for (const auto& p : pairs) {
        const std::string a = Shown(u"getHashValue " + std::u16string(p.a) + u" 0");
        const std::string b = Shown(u"getHashValue " + std::u16string(p.b) + u" 0");
        EXPECT_EQ(a == b, p.equal) << WStr(p.a).ToUTF8() << " / " << WStr(p.b).ToUTF8();
        // Without this, a pair marked equal would also pass if both sides had no hash and printed
        // undefined.
        EXPECT_NE(a, "undefined");
    }
    // The second argument goes into the hash, so the same text gives different results for 0 and
    // 1.
    EXPECT_NE(Shown(u"getHashValue \"text\" 0"), Shown(u"getHashValue \"text\" 1"));
    // A dictionary, an array that holds one, an array that holds itself and a built-in function
    // give undefined, not an error. The array that holds itself also shows that hashing ends on a
    // cycle.
    for (const char16_t* none : {u"Dictionary()", u"#(1, Dictionary())", u"a = #(1); a[2] = a; a", u"print"})
        EXPECT_EQ(Shown(u"getHashValue (" + std::u16string(none) + u") 0"), "undefined") << WStr(none).ToUTF8();
    EXPECT_TRUE(StartsWith(Shown(u"getHashValue 1"), "error: -- Argument count error"));
}

TEST(Dictionaries, HasAndRemoveValues) {
    // The dictionary stays in the global d for the next lines. Name keys ignore case, so #B finds
    // what was stored under #b.
    EXPECT_EQ(Shown(u"d = Dictionary(); d[\"a\"] = 1; d[#b] = 2; #(HasDictValue d \"a\", HasDictValue d #B, "
                    u"HasDictValue d \"c\")"),
              "#(true, true, false)");
    // Items are evaluated from left to right: the first removal finds "a", the second has nothing
    // left to remove, and the count then sees one entry.
    EXPECT_EQ(Shown(u"#(RemoveDictValue d \"a\", RemoveDictValue d \"a\", d.count)"), "#(true, false, 1)");
    EXPECT_TRUE(StartsWith(Shown(u"HasDictValue #(1) 1"), "error: -- Type error: HasDictValue needs a Dictionary"));
}

TEST(Arrays, DeleteItemMovesTheRestDown) {
    // Items count from one. The array is two long after this, so the next line's item 3 is past
    // its end, while 0 is turned down by the general index check with another message.
    EXPECT_EQ(Shown(u"a = #(1, 2, 3); deleteItem a 2; a"), "#(1, 3)");
    EXPECT_TRUE(StartsWith(Shown(u"deleteItem a 3"), "error: -- Runtime error: deleteItem: the array has no item 3"));
    EXPECT_TRUE(StartsWith(Shown(u"deleteItem a 0"), "error: -- Runtime error: Array index must be >= 1"));
}

// The replacement takes the table's spelling and leaves the rest of the name alone, so
// "WhiteListNames" becomes "allowlistNames". Going forward, "allowlist" gives an empty result,
// because it is already the term in use.
TEST(Terms, RenamedTermsAreFoundBothWays) {
    const struct {
        const char16_t* name;
        bool reverse;
        const char* replaced;
    } cases[] = {
        {u"whitelist", false, "allowlist"}, {u"WhiteListNames", false, "allowlistNames"},
        {u"masterLayer", false, "mainLayer"}, {u"allowlist", true, "whitelist"},
        {u"allowlist", false, ""}, {u"plain", false, ""}, {u"", false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindInsensitiveTermReplacement(c.name, c.reverse).ToUTF8(), c.replaced) << WStr(c.name).ToUTF8();
    EXPECT_TRUE(FindInsensitiveTermReplacement(nullptr, false).isNull());
}

TEST_F(SceneTest, ExecuteAndDelete) {
    EXPECT_EQ(Shown(u"execute \"y = 2; y * 3\""), "6");
    EXPECT_TRUE(StartsWith(Shown(u"execute \"1 +\""), "error: -- Syntax error"));
    EXPECT_TRUE(StartsWith(Shown(u"execute 5"), "error: -- Type error: execute needs script text"));
    // The result counts the deleted nodes: Box, Lid and Ball make 3, and the 5 in the array is
    // passed over. The same 5 given alone is an error.
    EXPECT_EQ(Shown(u"n = $Lid; delete #($Box, n, $Ball, 5)"), "3"); // the child went first: its parent's children move up
    EXPECT_EQ(Shown(u"#(n, objects.count)"), "#(<Deleted scene node>, 0)");
    EXPECT_TRUE(StartsWith(Shown(u"delete 5"), "error: -- Type error: delete needs a node"));
}
