// Script calls of published functions with keyword defaults and by-reference parameters.

#include "platform/ZARNScrpt/mesh_value.h"
#include "platform/ZARNScrpt/tests/script_fixture.h"
#include "platform/zkernel/fpinterface.h"

#include <gtest/gtest.h>

namespace {

using zrs_test::Shown;
using zrs_test::StartsWith;

// These ids tie the declaration to Dispatch, which switches on them.
enum { fnGrow, fnMakeMesh, fnMeasure, fnClassify };

// Puts the parts most often given first and fills in the rest, so that the declaration below stays
// readable.
FPParamDef P(const char16_t* name, ParamType2 type, int flags = 0, FPValue def = {}, int enumID = -1) {
    return FPParamDef{name, 0, type, enumID, flags, std::move(def)};
}

// Outputs into the caller's variables: a counter, a mesh, and a classification of points.
class Refs : public FPStaticInterface {
public:
    // Parameters flagged as outputs must be passed as &name. Those declared with a default, `by`
    // and `size`, are given by keyword or left out. The last parameter of classify refers to
    // enumeration 5, declared at the end, which is why the script sees its 0 and 1 as #near and
    // #far.
    Refs()
        : FPStaticInterface(FPInterfaceDeclaration{
              Interface_ID(0x61, 0x62),
              u"TestRefs",
              0,
              nullptr,
              0,
              {{fnGrow,
                u"grow",
                0,
                TYPE_bool,
                -1,
                0,
                {P(u"count", TYPE_INT | TYPE_BR, FPP_IN_OUT_PARAM), P(u"by", TYPE_INT, 0, FPValue::Int(1))}},
               {fnMakeMesh,
                u"makeMesh",
                0,
                TYPE_bool,
                -1,
                0,
                {P(u"meshOut", TYPE_MESH | TYPE_BR, FPP_OUT_PARAM),
                 P(u"size", TYPE_FLOAT, 0, FPValue::Float(1))}},
               {fnMeasure,
                u"measure",
                0,
                TYPE_bool,
                -1,
                0,
                {P(u"meshIn", TYPE_MESH | TYPE_BR, FPP_IN_PARAM),
                 P(u"verts", TYPE_INT | TYPE_BR, FPP_OUT_PARAM)}},
               {fnClassify,
                u"classify",
                0,
                TYPE_bool,
                -1,
                0,
                {P(u"points", TYPE_POINT3 | TYPE_TAB | TYPE_BR, FPP_IN_PARAM),
                 P(u"radii", TYPE_FLOAT | TYPE_TAB | TYPE_BR, FPP_IN_PARAM),
                 P(u"inside", TYPE_BITARRAY | TYPE_BR, FPP_OUT_PARAM),
                 P(u"kinds", TYPE_ENUM | TYPE_TAB | TYPE_BR, FPP_OUT_PARAM, {}, 5)}}},
              {},
              {{5, {{u"near", 0}, {u"far", 1}}}}}) {}

protected:
    // Reads the parameters by position, in the order of the declaration, and writes outputs
    // through the references. The functions that finish give true. An unknown id returns its own
    // status and leaves the result untouched.
    FPStatus Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams* p) override {
        auto& v = p->params;
        switch (fid) {
        case fnGrow:
            *v[0].IntRef() += v[1].AsInt();
            break;
        case fnMakeMesh: {
            Mesh& m = *v[0].MeshRef();
            const float s = v[1].AsFloat();
            // Builds one right triangle with legs of length s, which is where the tests' 1 face
            // and 3 vertices come from.
            m.setNumVerts(3);
            m.verts = {Point3(0, 0, 0), Point3(s, 0, 0), Point3(0, s, 0)};
            m.setNumFaces(1);
            m.faces[0].setVerts(0, 1, 2);
            break;
        }
        case fnMeasure:
            *v[1].IntRef() = v[0].MeshRef()->getNumVerts();
            break;
        case fnClassify: {
            const Tab<Point3*>& points = *v[0].Point3TabRef();
            const Tab<float>& radii = *v[1].FloatTabRef();
            BitArray& inside = *v[2].BitArrayRef();
            Tab<int>& kinds = *v[3].IntTabRef();
            // Sized to the points before bits are set by index.
            inside.SetSize(points.Count());
            for (int i = 0; i < points.Count(); ++i) {
                // The radii are read in step with the points, so a shorter table fails in Tab's
                // own index check, which the script sees as an error. With radius 2, the point [1,
                // 0, 0] has length 1 and is near, and [5, 0, 0] is far.
                const bool near = points[i]->Length() < radii[i];
                // The index counts from zero here, but the script prints from one, so bit 0 shows
                // as #{1}.
                inside.Set(i, near);
                // Appending relies on the table being empty on entry. The last row of the first
                // test depends on this: k still holds two items from the row before, yet comes
                // back as #().
                kinds.AppendItem(near ? 0 : 1);
            }
            break;
        }
        default:
            return FPS_NO_SUCH_FUNCTION;
        }
        result = FPValue::Bool(true);
        return FPS_OK;
    }
};

class InterfaceCalls : public ::testing::Test {
protected:
    // Scripts reach this object under its published name TestRefs, so it has to exist while they
    // run.
    Refs refs;
};

} // namespace

// Leaving out `by` adds the default 1 to c, giving 6, and by:10 gives 15. The script variables m,
// n, b and k need no value beforehand, since the call creates them.
TEST_F(InterfaceCalls, ReferencesWriteIntoTheCallersVariablesAndKeywordsTakeDefaults) {
    const struct {
        const char16_t* script;
        const char* shown;
    } cases[] = {
        {u"c = 5; TestRefs.grow &c; c", "6"},
        {u"c = 5; TestRefs.grow &c by:10; c", "15"},
        {u"TestRefs.makeMesh &m size:2; m.numFaces", "1"},
        {u"TestRefs.makeMesh &m; TestRefs.measure m &n; n", "3"},
        {u"TestRefs.classify #([1, 0, 0], [5, 0, 0]) #(2.0, 2.0) &b &k; b", "#{1}"},
        {u"TestRefs.classify #([1, 0, 0], [5, 0, 0]) #(2.0, 2.0) &b &k; k", "#(#near, #far)"},
        {u"TestRefs.classify #() #() &b &k; k", "#()"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shown(c.script), c.shown) << Shown(c.script);
}

// Covers an output given without &, a positional argument where a keyword is needed, an unknown
// keyword and values of the wrong type. Inputs passed by reference take a plain value, so `measure
// 3 &n` complains about the type and not about a missing &.
TEST_F(InterfaceCalls, WrongArgumentsAreScriptErrors) {
    const struct {
        const char16_t* script;
        const char* error;
    } cases[] = {
        {u"TestRefs.grow()", "Argument index out of bounds"}, // the interface's own check
        {u"c = 5; TestRefs.grow c", "count is an output: pass a variable as &name"},
        {u"c = 1; TestRefs.grow &c 2", "Argument count error"},
        {u"c = 1; TestRefs.grow &c step:2", "has no keyword argument step"},
        {u"m = 1; TestRefs.makeMesh m", "meshOut is an output: pass a variable as &name"},
        {u"TestRefs.measure 3 &n", "needs a TriMesh"},
        {u"TestRefs.classify 3 #() &b &k", "needs an array"},
        // A shorter table of radii: the interface's own range check.
        {u"TestRefs.classify #([1, 0, 0]) #() &b &k", "Tab::operator[]"},
    };
    for (const auto& c : cases) {
        const std::string shown = Shown(c.script);
        EXPECT_TRUE(StartsWith(shown, "error: ")) << shown;
        // The expected words are searched for anywhere in the text, because the engine puts its
        // own prefix before them.
        EXPECT_NE(shown.find(c.error), std::string::npos) << shown;
    }
}
