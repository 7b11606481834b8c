/*
 * Loads small JSON scenes through zarnhost::LoadScene and checks either the text of the refusal or
 * the scene that results. The tables of faulty scenes run through the fixture, which writes each
 * one to the test's own folder, loads it, takes the file name off the message and compares how the
 * rest begins. The other tests load a good scene and read it back through the host: nodes, solids,
 * modifiers, viewports, selections, notices and executed scripts. The scene, the frame rate, the
 * viewports and the script runner belong to the process, so the fixture resets the scene after
 * each test, and a test that installs hooks takes them out itself.
 */
#include "platform/zarnhost/sceneloader.h"

#include "platform/ZARNScrpt/script.h"
#include "platform/solidkit/iw_occt.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/control.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/custattrib.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/node_sanitizer.h"
#include "platform/zkernel/notify.h"
#include "platform/zkernel/viewports.h"
#include "platform/zpolymath/polyobject.h"
#include "platform/zsolidtools/brep_object.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// One faulty input and the refusal it must get. Comparing only the start lets a message go on, for
// instance with a list of allowed names, without the table having to repeat it.
struct ErrorCase {
    // A whole scene file, except in the table of solids, where it is one entry's value and is
    // wrapped into a file before use.
    std::string text;
    std::string error; // the error starts with this
};

// Gives each test an own folder and an empty scene to leave behind. The helpers live here because
// they all write into that folder.
class SceneLoader : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test processes that run at the same time out of
        // each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("zarn_scene_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Also succeeds when the folder is already there, so a leftover from an earlier run does
        // not stop the test.
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // The scene outlives the fixture object, so without this reset the next test in the same
        // process would start with this one's nodes.
        GetCOREInterface()->ResetScene();
        std::filesystem::remove_all(dir_);
    }
    // Returns the path so that a call can stand directly inside LoadScene. A second call with the
    // same name replaces the first file, which is how a table of cases gets by with one
    // scene.json.
    std::filesystem::path Write(const std::string& text, const char* name = "scene.json") const {
        // Binary mode keeps the bytes as given, which the cases that check a column or hold an
        // invalid byte depend on. The unnamed stream is closed at the end of this statement, so
        // the file is complete before its path is handed out.
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return dir_ / name;
    }
    // The error without the file name in front.
    std::string ErrorOf(const std::string& text) {
        // The text goes through a real file because LoadScene takes a path, and file names inside
        // the scene are looked up beside it.
        const auto file = Write(text);
        std::string error;
        // A scene that loads although it should be refused gives a text that no wanted error
        // starts with, so the case fails in the comparison and shows why.
        if (zarnhost::LoadScene(file, error))
            return "<loaded>";
        // With a scene at /tmp/x/scene.json the message "/tmp/x/scene.json: nodes: must be an
        // array" comes back as "nodes: must be an array", so the tables need not know the folder.
        const std::string prefix = file.string() + ": ";
        // rfind with start 0 can match at the very beginning and nowhere else, which makes it a
        // "starts with" test. An ASSERT would not compile here, as it returns from the function
        // without a value.
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
        return error.substr(prefix.size());
    }
    // The expectation is not fatal, so one wrong message does not hide the cases after it. Both
    // texts are printed because the cases carry no names.
    void ExpectErrorsStartingWith(const std::vector<ErrorCase>& cases) {
        for (const auto& c : cases) {
            const std::string error = ErrorOf(c.text);
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nwanted: " << c.error;
        }
    }

    // Files named without a folder in a scene, such as "bad.obj", are found here, since the scene
    // itself is written here.
    std::filesystem::path dir_;
};

// A member of an object, not a document: one triangle under the name "box", without the outer
// braces. It has to be wrapped by With before it parses.
const char* kBox = R"("meshes": {"box": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,2]]}})";

// Puts further members after the box mesh: With("\"nodes\": []") gives {"meshes": {"box": ...},
// "nodes": []}. The body must not be empty, or the comma would be left dangling, and must not
// bring a second "meshes".
std::string With(const std::string& body) {
    return std::string("{") + kBox + ", " + body + "}";
}

// The folder is joined to the name as adjacent string literals, so the build has to define
// ZARN_SOURCE_DIR as a quoted string. The tests read this model where it lies in the source tree.
const std::string kBracket = ZARN_SOURCE_DIR "/examples/models/bracket.step";

// The size of the node's solid body along x, y and z, in the node's object space.
std::array<double, 3> SolidSize(INode* node) {
    // A missing node and a node with another kind of object both end up as a null pointer here, so
    // callers may pass the result of a name lookup unchecked.
    auto* solid = dynamic_cast<BrepObject*>(node ? node->GetObjectRef() : nullptr);
    if (!solid) {
        ADD_FAILURE() << "no solid-body object";
        // Three zeros. The caller goes on with its own comparison, which then fails as well for a
        // positive size.
        return {};
    }
    Bnd_Box box;
    // The two flags turn off the use of a triangulation and the widening by the shape's tolerance.
    // Otherwise the box could be looser than the exact geometry and miss the narrow limits of
    // ExpectSize.
    BRepBndLib::AddOptimal(solid->GetBrep().Shape().shape, box, false, false);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    return {x1 - x0, y1 - y0, z1 - z0};
}

// Sizes are compared in object space, so a node's own scale or mirroring has no influence on them.
void ExpectSize(INode* node, std::array<double, 3> wanted) {
    const auto size = SolidSize(node);
    // The limit is relative: a wanted 1.2 may be off by 0.00012, a wanted 0.08 by 0.000008. A
    // wanted size of 0 would leave no room at all, so the sizes given must be positive.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(size[i], wanted[i], 1e-4 * wanted[i]) << "axis " << i;
}

} // namespace

// Covers the general parts of a scene: syntax, nodes, meshes, materials, maps, animation, units
// and selection sets. Each message must lead with the place, a line and column for broken JSON and
// a path of keys and indices for a wrong value.
TEST_F(SceneLoader, MalformedFilesSayWhereAndWhat) {
    // Nodes nested one level past the limit. The outermost node counts as depth 1, so the 1001st
    // is the first to be refused.
    std::string deep = R"({"nodes": [)";
    for (int i = 0; i < 1001; ++i)
        deep += R"({"name": "n", "children": [)";
    // Each "]}" closes one "children" array and the node that holds it; the one after the loop
    // closes "nodes" and the document. The text has to be valid JSON, or a syntax error would come
    // before the depth check.
    for (int i = 0; i < 1001; ++i)
        deep += "]}";
    deep += "]}";
    // A wrong value twenty levels down.
    std::string twenty = R"({"nodes": [)";
    // Nineteen nodes around the faulty one put it at depth 20. That is well within the limit, so
    // the complaint is about the value, while the path is still shortened in the middle.
    for (int i = 0; i < 19; ++i)
        twenty += R"({"name": "n", "children": [)";
    twenty += R"({"name": "n", "hidden": "yes"})";
    for (int i = 0; i < 19; ++i)
        twenty += "]}";
    twenty += "]}";
    // Columns count from 1. The text {"nodes": [ has 11 characters, so the stray brace after it
    // stands in column 12, and so does the end of the text when the file simply stops there. In
    // the third case ten more characters, {"name": ", put the invalid byte in column 22.
    ExpectErrorsStartingWith({
        {R"({"nodes": [})", "line 1, column 12: syntax error"},
        {R"({"nodes": [)", "line 1, column 12: syntax error"},
        {"{\"nodes\": [{\"name\": \"\xff\"}]}", "line 1, column 22: syntax error"},
        {R"({"meshes": {"m": {"vertices": [[1e999, 0, 0]], "faces": []}}})",
         "line 1, column 33: number overflow"},
        {"[]", "must be an object"},
        {R"({"nodez": []})", "nodez: is not a known key"},
        {R"({"nodes": {}})", "nodes: must be an array"},
        {R"({"nodes": [{}]})", "nodes[0]: a node needs a \"name\""},
        {R"({"nodes": [{"name": 3}]})", "nodes[0].name: must be a string"},
        {R"({"nodes": [{"name": "a", "mesh": "box"}]})",
         "nodes[0].mesh: names the mesh \"box\", which the file"},
        {With(
             R"("nodes": [{"name": "a", "mesh": "box", "matrix": [[1,0,0],[0,1,0],[0,0,1],[0,0,0]], "position": [1,2,3]}])"),
         "nodes[0].matrix: a node has a matrix or position, rotation and scale, not both"},
        {With(R"("nodes": [{"name": "a", "scale": [1, 0, 1]}])"), "nodes[0].scale: no scale may be 0"},
        {With(R"("nodes": [{"name": "a", "rotation": [0, 0, 0, 0]}])"),
         "nodes[0].rotation: a rotation quaternion must"},
        {With(R"("nodes": [{"name": "a", "wireColor": [255, 0, 256]}])"),
         "nodes[0].wireColor[2]: must lie in 0 to 255"},
        {With(R"("nodes": [{"name": "a", "children": [{"name": "b", "hidden": "yes"}]}])"),
         "nodes[0].children[0].hidden: must be true or false"},
        // The place of a refusal a thousand levels down: its first and last steps and the depth.
        {deep, "nodes[0].children[0]...children[0] (depth 1001): nodes nest deeper than 1000 levels"},
        {twenty, "nodes[0].children[0]...children[0].hidden (depth 20): must be true or false"},
        {R"({"meshes": {"box": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,5]]}}})",
         "meshes.box: face 0 uses a vertex the mesh does not have"},
        {R"({"meshes": {"box": {"vertices": [[0,0,0],[1,0]], "faces": []}}})",
         "meshes.box.vertices[1]: must hold 3 numbers"},
        {R"({"meshes": {"box": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1]]}}})",
         "meshes.box: face 0 has fewer than 3 corners"},
        {R"({"meshes": {"box": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,-2]]}}})",
         "meshes.box.faces[0][2]: must lie in 0 to"},
        {R"({"meshes": {"box": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,2]], "materialIds": [1, 2]}}})",
         "meshes.box.materialIds: must hold one value per face"},
        {R"({"meshes": {"box": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,2]], "channels": {"1": {"vertices": [], "faces": []}}}}})",
         "meshes.box: map channel 1 has 0 faces, the mesh 1"},
        {R"({"meshes": {"box": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,2]], "channels": {"x": {"vertices": [], "faces": []}}}}})",
         "meshes.box.channels.x: a channel is named by its number"},
        {R"({"meshes": {"box": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,2]], "channels": {"1": {"vertices": [[0,0]], "faces": [[0,0,3]]}}}}})",
         "meshes.box: map channel 1: face 0 uses a vertex the channel does not have"},
        {R"({"meshes": {"m": {"obj": "missing.obj"}}})", "meshes.m.obj: "},
        {R"({"meshes": {"m": {"obj": "x.obj", "faces": []}}})",
         "meshes.m.faces: a mesh comes either from an OBJ"},
        {R"({"meshes": {"m": {"vertices": [], "faces": [], "kind": "nurbs"}}})",
         "meshes.m.kind: must be mesh, poly or simulation"},
        {R"({"materials": {"M": {"type": "multi", "subs": [{"material": "M"}]}}})",
         "materials.M.subs[0].material: material \"M\" refers to itself"},
        {R"({"materials": {"M": {"type": "multi", "subs": [{"id": 1}, {"id": 1}]}}})",
         "materials.M.subs[1].id: repeats the id 1"},
        {R"({"materials": {"P": {"type": "standard", "params": {"shininess": 1}}}})",
         "materials.P.params.shininess: is not a parameter of this class"},
        {R"({"materials": {"P": {"type": "standard", "params": {"diffuse": "red"}}}})",
         "materials.P.params.diffuse: must be an array"},
        {R"({"materials": {"P": {"type": "standard", "params": {"diffuseMap": "nomap"}}}})",
         "materials.P.params.diffuseMap: names the map \"nomap\""},
        {R"({"materials": {"P": {"type": "marble"}}})",
         "materials.P.type: \"marble\" is not a material type"},
        {R"({"materials": {"G": {"type": "gltf", "params": {"alphaMode": {"keys": [[0, 1]]}}}}})",
         "materials.G.params.alphaMode.keys[0]: cannot be keyed"},
        {R"({"materials": {"P": {"type": "standard", "delegate": {}}}})",
         "materials.P.delegate: only a gltf material"},
        {R"({"maps": {"B": {"type": "bitmap"}}})", "maps.B: a bitmap needs a \"file\""},
        {R"({"maps": {"N": {"type": "normalBump", "params": {"normal_map": "N"}}}})",
         "maps.N.params.normal_map: map \"N\" refers to itself"},
        {R"({"animation": {"start": 10, "end": 5}})", "animation: the end frame lies before the start frame"},
        {R"({"frameRate": 7})", "frameRate: must divide 4800"},
        {R"({"units": "furlongs"})", "units: must be one of"},
        {R"({"nodes": [{"name": "a"}], "selectionSets": {"S": ["nobody"]}})",
         "selectionSets.S[0]: names no node"},
        {R"({"nodes": [{"name": "a"}, {"name": "a"}], "selectionSets": {"S": ["a"]}})",
         "selectionSets.S[0]: \"a\" names more than one node"},
    });
}

// A load is all or nothing: whatever is wrong in the second file, the first scene must still be
// there with its selection, frame rate and time range.
TEST_F(SceneLoader, AFailedLoadLeavesTheSceneAsItWas) {
    std::string error;
    // The first scene differs from the second in frame rate and node names, so that anything taken
    // over from the second shows.
    ASSERT_TRUE(zarnhost::LoadScene(Write(With(R"("frameRate": 25, "animation": {"start": 0, "end": 50},
        "nodes": [{"name": "kept", "mesh": "box", "selected": true}])")),
                                    error))
        << error;
    Interface* core = GetCOREInterface();
    // A second has 4800 ticks, so 25 frames per second make 4800 / 25 = 192 ticks per frame. At
    // the second file's 60 it would be 80.
    EXPECT_EQ(GetTicksPerFrame(), 192);
    ASSERT_NE(core->GetINodeByName(u"kept"), nullptr);

    // The faulty node comes after a good one and after a valid frame rate. A loader that applied
    // parts as it read them would leave the node "new" or the new rate behind.
    EXPECT_FALSE(zarnhost::LoadScene(Write(With(R"("frameRate": 60, "nodes": [{"name": "new", "mesh": "box"},
        {"name": "bad", "mesh": "none"}])")),
                                     error));
    EXPECT_NE(error.find("nodes[1].mesh"), std::string::npos) << error;
    EXPECT_NE(core->GetINodeByName(u"kept"), nullptr);
    EXPECT_EQ(core->GetINodeByName(u"new"), nullptr);
    // Keeping the node is not enough: a loader that cleared the selection before checking the file
    // would fail here.
    EXPECT_EQ(core->GetSelNodeCount(), 1);
    EXPECT_EQ(GetTicksPerFrame(), 192);
    // Ranges are held in ticks, so frame 50 ends at 50 * 192 = 9600. A change of the tick length
    // alone would break this too.
    EXPECT_EQ(core->GetAnimRange(), Interval(0, 50 * 192));

    // Here there is no text to point into, so the message is the path and the reason with no line,
    // column or key.
    EXPECT_FALSE(zarnhost::LoadScene(dir_ / "missing.json", error));
    EXPECT_EQ(error, (dir_ / "missing.json").string() + ": cannot be opened");
    // A folder given in place of a file must be refused as well; its wording is left open.
    EXPECT_FALSE(zarnhost::LoadScene(dir_, error));
    EXPECT_NE(core->GetINodeByName(u"kept"), nullptr);
}

// An error in a file that the scene refers to carries two places: the key in the scene and the
// line in that other file.
TEST_F(SceneLoader, ObjMeshErrorsNameTheObjFileAndLine) {
    // Three vertices and a face that asks for a seventh. The face is the fourth line, hence ":4:"
    // in the message. OBJ counts vertices from 1, so 1 and 2 are valid.
    std::ofstream(dir_ / "bad.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 7\n";
    const std::string error = ErrorOf(R"({"meshes": {"m": {"obj": "bad.obj"}}})");
    EXPECT_EQ(error, "meshes.m.obj: " + (dir_ / "bad.obj").string() + ":4: vertex index 7 is out of range");
}

// The same kind of table for cameras, render settings, shapes, NURBS sets and particles, with
// references between them that can be checked only against other parts of the scene.
TEST_F(SceneLoader, MalformedCamerasShapesNurbsAndParticlesSayWhereAndWhat) {
    // Stops right after "knots": so that each case adds its own array and the closing brackets.
    // With 2 control vertices and order 2 the curve needs 2 + 2 = 4 knots: [0,1] is too short,
    // while [0,1,0.5,1] has the right length and falls at index 2.
    const std::string curve = R"({"type": "curve", "order": 2, "cvs": [[0,0,0],[1,0,0]], "knots": )";
    ExpectErrorsStartingWith({
        {R"({"cameras": {"c": {"fov": 200}}})", "cameras.c.fov: a field of view lies from 0 up to 180 degrees"},
        {R"({"cameras": {"c": {"fovType": "wide"}}})", "cameras.c.fovType: must be horizontal, vertical or diagonal"},
        {R"({"cameras": {"c": {"lens": 1}}})", "cameras.c.lens: is not a known key"},
        {R"({"cameras": {"c": {"fStop": {"keys": [[0, "f"]]}}}})", "cameras.c.fStop"},
        {R"({"render": {"imageAspect": 0}})", "render.imageAspect: must be above 0"},
        {R"({"shapes": {"s": {"type": "star"}}})", "shapes.s.type: must be spline, circle or rectangle"},
        {R"({"shapes": {"s": {"type": "circle", "radius": -1}}})", "shapes.s.radius: must not be below 0"},
        {R"({"shapes": {"s": {"splines": [{"knots": [{"point": [0,0]}]}]}}})", "shapes.s.splines[0].knots[0].point"},
        {R"({"nurbs": {"n": {"objects": [{"type": "curve", "order": 4, "cvs": [[0,0,0],[1,0,0]], "knots": [0,0,1,1]}]}}})",
         "nurbs.n.objects[0].cvs: a curve needs at least as many control vertices as its order"},
        {R"({"nurbs": {"n": {"objects": [)" + curve + R"([0,1]}]}}})",
         "nurbs.n.objects[0].knots: must hold 4 knots: the control vertices and the order"},
        {R"({"nurbs": {"n": {"objects": [)" + curve + R"([0,1,0.5,1]}]}}})",
         "nurbs.n.objects[0].knots[2]: knots never decrease"},
        {R"({"nurbs": {"n": {"objects": [{"type": "curve", "order": 2, "cvs": [[0,0,0,0],[1,0,0]], "knots": [0,0,1,1]}]}}})",
         "nurbs.n.objects[0].cvs[0]: a weight must be above 0"},
        {R"({"nurbs": {"n": {"objects": [{"type": "surface", "order": [2, 2], "cvs": [[[0,0,0],[0,1,0]], [[1,0,0]]],
             "uKnots": [0,0,1,1], "vKnots": [0,0,1,1]}]}}})",
         "nurbs.n.objects[0].cvs[1]: every row along u holds as many control vertices as the first"},
        {R"({"nurbs": {"n": {"objects": [{"type": "trim", "surface": "X"}]}}})",
         "nurbs.n.objects[0].surface: names no surface of the set: \"X\""},
        {R"({"nurbs": {"n": {"objects": [{"type": "blob"}]}}})",
         "nurbs.n.objects[0].type: must be point, curve, surface or trim"},
        {R"({"particles": {"p": {"kind": "swarm"}}})", "particles.p.kind: must be simple, flow or group"},
        {R"({"particles": {"p": {"kind": "simple", "particles": [{"position": [0,0,0], "born": 5, "dies": 2}]}}})",
         "particles.p.particles[0]: a particle dies after it is born"},
        {R"({"particles": {"p": {"kind": "simple", "particles": [{"born": 1}]}}})",
         "particles.p.particles[0]: a particle has a \"position\" or \"keys\""},
        {R"({"particles": {"f": {"kind": "flow", "groups": ["G"]}}})", "particles.f.groups: names no node: \"G\""},
        {With(R"("particles": {"f": {"kind": "flow", "groups": ["a"]}}, "nodes": [{"name": "a", "mesh": "box"}])"),
         "particles.f.groups: the node \"a\" shows no particle group"},
        {With(R"("nodes": [{"name": "a", "mesh": "box", "vertexColorType": "rainbow"}])"),
         "nodes[0].vertexColorType: must be color, illumination or alpha"},
        {With(R"("nodes": [{"name": "a", "camera": "nothing"}])"),
         "nodes[0].camera: names the camera \"nothing\", which the file does not define"},
        {R"({"meshes": {"m": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]], "velocities": [[0,0,0]]}}})",
         "meshes.m.velocities: must hold one velocity per vertex"},
    });
}

// Every solid type with missing, mistyped and impossible values. Where a single key is wrong the
// path ends in that key; where the solid as a whole cannot be built it stops at the solid's name.
TEST_F(SceneLoader, MalformedSolidsSayWhereAndWhat) {
    // Starts as a STEP file does but holds no model, so it can be opened and must fail in the
    // reader. That keeps "cannot be read" apart from "cannot be opened".
    std::ofstream(dir_ / "junk.step") << "ISO-10303-21;\nHEADER;\nnot a model\n";
    // A file that exists but is of a kind solids are not read from.
    std::ofstream(dir_ / "part.obj") << "v 0 0 0\n";
    // A folder with a model's extension: the name alone must not get it as far as the reader.
    std::filesystem::create_directory(dir_ / "folder.step");
    // Messages about a model file name it with its full path, although the scene gives just the
    // file name.
    const std::string dir = dir_.string() + "/";
    // Entries of solids.S.
    const ErrorCase entries[] = {
        {"{}", "solids.S: needs a \"type\""},
        {R"("box")", "solids.S: needs a \"type\""},
        {R"({"type": 3})", "solids.S.type: must be a string"},
        {R"({"type": "torus"})", "solids.S.type: \"torus\" is not a solid type (box, cylinder"},
        {R"({"type": "box"})", "solids.S.size: is missing"},
        {R"({"type": "box", "size": [1, 1]})", "solids.S.size: must hold 3 numbers"},
        {R"({"type": "box", "size": ["1", 1, 1]})", "solids.S.size[0]: must be a number"},
        {R"({"type": "box", "size": [1, 1, 1], "radius": 1})", "solids.S.radius: is not a known key"},
        {R"({"type": "box", "size": [0, 1, 1]})", "solids.S: the width must be a positive number"},
        {R"({"type": "cylinder", "radius": "wide", "height": 1})", "solids.S.radius: must be a number"},
        {R"({"type": "cylinder", "radius": 1})", "solids.S.height: is missing"},
        {R"({"type": "cylinder", "radius": 1, "height": -2})", "solids.S: the height must be a positive"},
        {R"({"type": "sphere", "radius": null})", "solids.S.radius: must be a number"},
        {R"({"type": "cone", "baseRadius": 1, "topRadius": 1, "height": 1})",
         "solids.S: the two radii must differ"},
        {R"({"type": "revolved", "profile": [[0, 0], [0, 1]]})", "solids.S: the profile lies on the axis"},
        {R"({"type": "revolved", "profile": [[1, 0], [1, 1, 0]]})",
         "solids.S.profile[1]: must hold 2 numbers"},
        {R"({"type": "revolved", "profile": [[1, 0], [1, 1]], "angle": 400})",
         "solids.S: the angle must lie"},
        {R"({"type": "revolved", "profile": [[1, 0], [1, 1]], "smooth": "yes"})",
         "solids.S.smooth: must be true or false"},
        {R"({"type": "revolved"})", "solids.S.profile: is missing"},
        {R"({"type": "extruded", "profile": [[0, 0], [1, 0]], "height": 1})",
         "solids.S: a profile needs at least 3 points"},
        {R"({"type": "extruded", "profile": {"x": 1}, "height": 1})", "solids.S.profile: must be an array"},
        {R"({"type": "nurbs", "degree": [2], "points": []})", "solids.S.degree: must hold 2 numbers"},
        {R"({"type": "nurbs", "degree": [1.5, 1], "points": []})", "solids.S.degree[0]: must be an integer"},
        {R"({"type": "nurbs", "degree": [1, 10], "points": []})", "solids.S.degree[1]: must lie in 1 to 9"},
        {R"({"type": "nurbs", "degree": [1, 1], "points": [[[0,0,0],[0,1]]]})",
         "solids.S.points[0][1]: must hold 3 numbers"},
        {R"({"type": "nurbs", "degree": [1, 1], "points": [[[0,0,0],[0,1,0]],[[1,0,0]]]})",
         "solids.S: every row of points must be as long as the first"},
        {R"({"type": "nurbs", "degree": [1, 1], "points": [[[0,0,0],[0,1,0]],[[1,0,0],[1,1,0]]], "weights": [[1,1],[1,0]]})",
         "solids.S: a weight must be a positive number"},
        {R"({"type": "nurbs", "degree": [1, 1], "points": [[[0,0,0],[0,1,0]],[[1,0,0],[1,1,0]]], "weights": [[1,1],1]})",
         "solids.S.weights[1]: must be an array"},
        {R"({"type": "nurbs", "degree": [1, 1], "points": [[[0,0,0],[0,1,0]],[[1,0,0],[1,1,0]]], "weights": [[1,1]]})",
         "solids.S: the weights need one row per row of points"},
        {R"({"type": "file"})", "solids.S.file: is missing"},
        {R"({"type": "file", "file": ""})", "solids.S.file: must not be empty"},
        {R"({"type": "file", "file": "missing.step"})",
         "solids.S.file: " + dir + "missing.step: cannot be opened"},
        {R"({"type": "file", "file": "folder.step"})",
         "solids.S.file: " + dir + "folder.step: cannot be opened"},
        {R"({"type": "file", "file": "junk.step"})",
         "solids.S.file: " + dir + "junk.step: cannot be read as a STEP file"},
        {R"({"type": "file", "file": "part.obj"})", "solids.S.file: " + dir + "part.obj: is neither a STEP"},
    };
    // All cases end in one list, so that the wrapped entries and the whole files go through the
    // same check.
    std::vector<ErrorCase> files;
    // The entry {"type": 3} becomes {"solids": {"S": {"type": 3}}}, which is why the wanted errors
    // begin with "solids.S".
    for (const auto& c : entries)
        files.push_back({R"({"solids": {"S": )" + c.text + "}}", c.error});
    // These cannot be written as an entry of solids.S: they concern the "solids" object itself or
    // a node that refers to a solid, so they are whole files already.
    files.insert(
        files.end(),
        {
            {R"({"solids": []})", "solids: must be an object of named entries"},
            {R"({"nodes": [{"name": "a", "solid": "nothing"}]})",
             "nodes[0].solid: names the solid \"nothing\", which the file does not define"},
            {R"({"solids": {"S": {"type": "sphere", "radius": 1}}, "nodes": [{"name": "a", "solid": 1}]})",
             "nodes[0].solid: must be a string"},
            {With(
                 R"("solids": {"S": {"type": "sphere", "radius": 1}}, "nodes": [{"name": "a", "mesh": "box", "solid": "S"}])"),
             "nodes[0].solid: a node shows one object: a \"mesh\" or a \"solid\", not both"},
        });
    ExpectErrorsStartingWith(files);
}

// Loads the example scene from the source tree, so a change to that example has to be carried over
// to the counts, names and sizes here.
TEST_F(SceneLoader, SolidsAreBuiltOnceAndSharedByTheNodesThatShowThem) {
    zarnhost::SceneSummary summary;
    std::string error;
    ASSERT_TRUE(zarnhost::LoadScene(ZARN_SOURCE_DIR "/examples/solids.json", error, &summary)) << error;
    // Eight nodes show seven solids, as two bracket nodes use the same one. That second use is the
    // 1 counted as instanced.
    EXPECT_EQ(summary.nodes, 8);
    EXPECT_EQ(summary.solids, 7);
    EXPECT_EQ(summary.meshes, 0);
    EXPECT_EQ(summary.instanced, 1);
    Interface* core = GetCOREInterface();
    // A name that is not in the scene gives a null node, which SolidSize reports as a failure.
    const auto node = [&](const char16_t* name) { return core->GetINodeByName(name); };
    ExpectSize(node(u"Plinth"), {1.2, 0.8, 0.1});
    ExpectSize(node(u"Post"), {0.08, 0.08, 0.9});
    ExpectSize(node(u"Ball"), {0.24, 0.24, 0.24});
    ExpectSize(node(u"Spike"), {0.1, 0.1, 0.2});
    // Only the height is checked for this one. The index 2 picks z, and the limit is absolute
    // here.
    EXPECT_NEAR(SolidSize(node(u"Vase"))[2], 0.35, 1e-6);
    // The rational arch's top, at u = 0.5: (0.25 * 1.2 + 0.5 * 0.7 * 1.5 + 0.25 * 1.2) / 0.85.
    ExpectSize(node(u"Canopy"), {1.0, 0.8, 1.125 / 0.85 - 1.2});
    // The bracket's file is in millimetres, the scene in metres.
    ExpectSize(node(u"Bracket_Tall"), {0.06, 0.03, 0.04});

    INode* tall = node(u"Bracket_Tall");
    INode* mirrored = node(u"Bracket_Mirrored");
    ASSERT_TRUE(tall && mirrored);
    // Comparing pointers, not sizes: two equal copies would pass a test of dimensions but would
    // not be shared.
    EXPECT_EQ(tall->GetObjectRef(), mirrored->GetObjectRef());
    // Guards against the opposite mistake, one object handed to nodes that show different solids.
    EXPECT_NE(tall->GetObjectRef(), node(u"Post")->GetObjectRef());
    // The solid must also come out of the evaluated pipeline as a solid body, not just sit in the
    // node's reference.
    EXPECT_TRUE(BrepObject::IsBrepObjectSubclass(tall->EvalWorldState(0).obj, BREP_OBJECT_CLASS_ID));
    // The mirroring belongs to the node's transform. Were it applied to the shared solid, the
    // other bracket would be mirrored with it.
    EXPECT_TRUE(mirrored->GetObjectTM(0).Parity());
    EXPECT_FALSE(tall->GetObjectTM(0).Parity());
    // The node is stretched to twice its height, yet its solid measured 0.04 along z above. Scale,
    // like mirroring, stays in the transform.
    EXPECT_NEAR(tall->GetObjectTM(0).GetRow(2).Length(), 2.0f, 1e-6f);
}

// The model is stored in millimetres and measures 60 by 30 by 40, so its numbers in the scene
// depend on the scene's unit.
TEST_F(SceneLoader, StepFilesAreReadInTheSceneUnit) {
    struct Case {
        const char* units;
        // How many scene units make a metre. The bracket's 0.06 m are 6 in centimetres and 0.06 /
        // 0.0254, about 2.36, in inches.
        double perMetre;
    };
    // The three scenes are loaded one after the other in one process, so a unit that stuck from
    // the load before would give wrong sizes in the next round.
    for (const Case& c : {Case{"meters", 1}, Case{"centimeters", 100}, Case{"inches", 1 / 0.0254}}) {
        SCOPED_TRACE(c.units);
        std::string error;
        ASSERT_TRUE(zarnhost::LoadScene(Write(std::string(R"({"units": ")") + c.units + R"(",
            "solids": {"B": {"type": "file", "file": ")" +
                                              kBracket + R"("}, "Box": {"type": "box", "size": [1, 2, 3]}},
            "nodes": [{"name": "b", "solid": "B"}, {"name": "box", "solid": "Box"}]})"),
                                        error))
            << error;
        ExpectSize(GetCOREInterface()->GetINodeByName(u"b"),
                   {0.06 * c.perMetre, 0.03 * c.perMetre, 0.04 * c.perMetre});
        // Numbers written in the scene are in its own unit already and must not be converted. Only
        // the model file brings a unit of its own.
        ExpectSize(GetCOREInterface()->GetINodeByName(u"box"), {1, 2, 3});
    }
}

namespace {

// Notices and script runs go into one list, as the order between the two is what the test checks.
// It is a global because the callback is a plain function.
std::vector<int> g_notices;
// Records the bare code, or code * 100 plus the number when a parameter is attached: code 9 with a
// 0 becomes 900. It may be registered only for notices whose parameter is null or points to an
// int, since the cast is not checked.
void RecordNotice(void*, NotifyInfo* info) {
    const int* kind = static_cast<const int*>(info->callParam);
    g_notices.push_back(kind ? info->intcode * 100 + *kind : info->intcode);
}

} // namespace

// Scripts must run after the nodes exist and before the notice that the file is open, and the host
// must know them as embedded in a scene.
TEST_F(SceneLoader, ScriptsRunAsEmbeddedSourceBetweenTheOpeningNotices) {
    // These loads come before the callback is registered; otherwise their notices would stand at
    // the front of the recorded list.
    ExpectErrorsStartingWith({
        {R"({"scripts": {}})", "scripts: must be an array"},
        {R"({"scripts": [{"kind": "NOT_A_KIND", "text": "1"}]})",
         "scripts[0].kind: names the script kind \"NOT_A_KIND\", which is not one of ZRS_SCRIPTED_CA_DEF, "},
        {R"({"scripts": [{"kind": "CROWD", "language": "Lua", "text": "1"}]})",
         "scripts[0].language: must be ZarnScript or Python"},
        {R"({"scripts": [{"kind": "CROWD"}]})", "scripts[0].text: is missing"},
        {R"({"scripts": [{"kind": "CROWD", "text": 5}]})", "scripts[0].text: must be a string"},
        {R"({"scripts": [{"kind": "CROWD", "text": "1", "when": "now"}]})",
         "scripts[0].when: is not a known key"},
    });
    for (int code : {NOTIFY_SYSTEM_POST_NEW, NOTIFY_SCENE_CLOSED, NOTIFY_FILE_PRE_OPEN, NOTIFY_FILE_POST_OPEN,
                     NOTIFY_FILE_OPEN_FAILED})
        RegisterNotification(RecordNotice, nullptr, code);
    std::vector<std::string> ran;
    // The runner notes each script and passes it on to RunSceneScript, so the scripts still
    // execute and show up in the history read below. Kinds are stored negated to tell them from
    // notice codes.
    zarnhost::SetSceneScriptRunner([&](const zarnhost::SceneScript& s) {
        g_notices.push_back(-s.kind);
        ran.push_back(s.text.ToUTF8());
        zarnhost::RunSceneScript(s);
    });
    // 2^20 characters, 1,048,576, to show that the size of a script does not matter. In the scene
    // below, the bracket after the two dashes ends the raw string literal and is not part of the
    // script.
    const std::string huge(1 << 20, 'x');
    std::string error;
    // The first two scripts also show that the case of a kind or language is ignored: "crowd" and
    // "python" are accepted.
    ASSERT_TRUE(zarnhost::LoadScene(Write(With(R"("nodes": [{"name": "a", "mesh": "box"}], "scripts": [
        {"kind": "crowd", "text": "sceneScriptSaw = $a.name"},
        {"kind": "FLOATWIRE", "language": "python", "text": "x = '<b>&'"},
        {"kind": "OTHER", "text": "-- )" + huge +
                                               R"("}])")),
                                    error))
        << error;
    // Two notices without a parameter, then 900 as the file starts to open, the three scripts in
    // the order of the file, and 1000 once it is open. A script that ran too early or too late
    // would change places with a notice.
    EXPECT_EQ(g_notices, (std::vector<int>{6, 8, 900, -4, -13, -14, 1000}));
    EXPECT_EQ(ran.size(), 3u);
    // Quotes and markup characters reach the runner as written, neither escaped nor stripped.
    EXPECT_EQ(ran[1], "x = '<b>&'");
    const auto& executed = ZarnScript::ExecutedScripts();
    // The history covers the whole process and may hold scripts of earlier tests, so the entries
    // are counted from its end. The check must be fatal, as size() - 3 would wrap around on a
    // shorter list.
    ASSERT_GE(executed.size(), 3u);
    EXPECT_EQ(executed[executed.size() - 3].text, WStr(u"sceneScriptSaw = $a.name"));
    EXPECT_EQ(executed[executed.size() - 3].source, ZarnScript::ScriptSource::Embedded);
    EXPECT_TRUE(executed[executed.size() - 3].succeeded); // the nodes were there
    // Python is run through a ZarnScript command, so the history holds the call with the text as
    // its string argument, not the bare Python.
    EXPECT_EQ(executed[executed.size() - 2].text, WStr(u"python.Execute \"x = '<b>&'\""));

    // Without this the second load's notices would be added to those of the first.
    g_notices.clear();
    EXPECT_FALSE(zarnhost::LoadScene(Write(R"({"scripts": [{"kind": "x"}]})"), error));
    // A refused file gets the same opening notices, then 1500 in place of the scripts and the
    // 1000. Listeners that prepared for an opening thus hear that it ended.
    EXPECT_EQ(g_notices, (std::vector<int>{6, 8, 900, 1500}));
    // The runner refers to the local list `ran`, so it must be gone before this test returns.
    zarnhost::SetSceneScriptRunner(nullptr);
    // Takes the same function and pointer as the registration. Left registered, the callback would
    // go on collecting notices from the tests that follow.
    UnRegisterNotification(RecordNotice, nullptr);
}

// Some of these rules concern how parts fit together, not single values: custom attributes need an
// object to sit on, and two nodes showing the same mesh share them, so the second node may not
// bring its own.
TEST_F(SceneLoader, LayersAttributesCustomAttributesAndModifiersAreChecked) {
    ExpectErrorsStartingWith({
        {With(R"("nodes": [{"name": "a", "layer": "L"}])"), "nodes[0].layer: names the layer \"L\""},
        {R"({"layers": {"L": {"properties": {"glow": true}}}})",
         "layers.L.properties.glow: is not a known key"},
        {R"({"layers": {"L": {"properties": {"motionBlurType": "fast"}}}})",
         "layers.L.properties.motionBlurType: must be none, object or image"},
        {With(R"("nodes": [{"name": "a", "attributes": {"objectId": -1}}])"),
         "nodes[0].attributes.objectId: must lie in 0 to 65535"},
        {With(R"("nodes": [{"name": "a", "attributes": {"motionBlur": {"keys": []}}}])"),
         "nodes[0].attributes.motionBlur.keys: must hold at least one key"},
        {With(R"("nodes": [{"name": "a", "customAttributes": []}])"),
         "nodes[0].customAttributes: custom attributes sit on the object"},
        {With(
             R"("nodes": [{"name": "a", "mesh": "box", "customAttributes": [{"name": "c", "params": [{"name": "p", "type": "fuzzy"}]}]}])"),
         "nodes[0].customAttributes[0].params[0].type: \"fuzzy\" is not a parameter type"},
        {With(
             R"("nodes": [{"name": "a", "mesh": "box", "customAttributes": [{"name": "c", "params": [{"name": "p", "type": "float", "value": "x"}]}]}])"),
         "nodes[0].customAttributes[0].params[0].value: must be a number"},
        {With(
             R"("nodes": [{"name": "a", "mesh": "box", "customAttributes": [{"name": "c", "params": [{"name": "p", "type": "node", "value": "nobody"}]}]}])"),
         "nodes[0].customAttributes[0].params[0].value: names no node"},
        {With(
             R"("nodes": [{"name": "a", "mesh": "box", "customAttributes": [{"name": "c", "controllers": [{"name": "k", "type": "float"}]}]}])"),
         "nodes[0].customAttributes[0].controllers[0]: a controller has a \"value\" or \"keys\""},
        {With(
             R"("nodes": [{"name": "a", "mesh": "box", "customAttributes": [{"name": "c"}]}, {"name": "b", "mesh": "box", "customAttributes": [{"name": "d"}]}])"),
         "nodes[1].customAttributes: instances share their object's custom attributes"},
        {With(R"("nodes": [{"name": "a", "mesh": "box", "modifiers": [{"class": "Bend"}]}])"),
         "nodes[0].modifiers[0].class: \"Bend\" is not a modifier class the host knows"},
        {With(
             R"("nodes": [{"name": "a", "mesh": "box", "modifiers": [{"class": "Carrier", "params": {"x": 1}}]}])"),
         "nodes[0].modifiers[0].params.x: is not a parameter of this class"},
        {With(R"("nodes": [{"name": "a", "worldSpaceModifier": 1}])"),
         "nodes[0].worldSpaceModifier: must be true or false"},
    });
}

// The node, its layer, its modifier and its base object each carry something here, and the test
// checks that every piece landed at its own level.
TEST_F(SceneLoader, NodesGetTheirLayersPropertiesAttributesAndModifiers) {
    std::string error;
    ASSERT_TRUE(zarnhost::LoadScene(
        Write(With(R"("layers": {"L": {"hidden": true, "properties": {"castShadows": false}}},
          "nodes": [{"name": "a", "mesh": "box", "layer": "L", "worldSpaceModifier": true,
                     "attributes": {"renderByLayer": true, "boxMode": true, "objectId": 3},
                     "modifiers": [{"class": "Carrier", "enabled": false,
                                    "customAttributes": [{"name": "m", "controllers": [{"name": "k", "type": "point3", "value": [1, 2, 3]}]}]}],
                     "customAttributes": [{"name": "c", "block": "blk", "params": [{"name": "t", "type": "int", "table": 3, "value": [1, 2]}]}]}])")),
        error))
        << error;
    INode* a = GetCOREInterface()->GetINodeByName(u"a");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsHidden()) << "hidden by its layer";
    // The node's own flag stays clear, so it would appear again once its layer is shown.
    EXPECT_FALSE(a->IsNodeHidden());
    EXPECT_FALSE(a->CastShadows()) << "rendering follows the layer";
    // Taking the render settings from the layer leaves the node's own box mode in force.
    EXPECT_TRUE(a->GetBoxMode());
    EXPECT_EQ(a->GetGBufID(), 3u);
    // The layer is also reachable as the node's reference number 6, for code that walks references
    // instead of asking for the layer.
    EXPECT_EQ(a->GetReference(6), a->GetLayer());
    // The world-space modifier is a level of its own above the object, which has the modifier.
    EXPECT_NE(a->GetObjOrWSMRef(), a->GetObjectRef());
    EXPECT_TRUE(a->GetObjTMAfterWSM(0).IsIdentity());
    // A modified object is a derived object: it holds the modifiers and refers to the base object
    // below. A null here would mean the modifier was not applied.
    auto* derived = dynamic_cast<IDerivedObject*>(a->GetObjectRef());
    ASSERT_TRUE(derived);
    ASSERT_EQ(derived->NumModifiers(), 1);
    EXPECT_FALSE(derived->GetModifier(0)->IsEnabled());
    // These attributes were given inside the modifier, so they hang on it and not on the node's
    // object.
    CustAttrib* m = derived->GetModifier(0)->GetCustAttribContainer()->GetCustAttrib(0);
    ASSERT_EQ(m->NumSubs(), 1);
    EXPECT_EQ(m->SubAnimName(0).ToUTF8(), "k");
    auto* k = static_cast<Control*>(m->SubAnim(0)->GetInterface(I_CONTROLLER));
    ASSERT_TRUE(k);
    Point3 p;
    // GetValue narrows the interval it is handed to the time its answer holds for, so it has to
    // start as wide as possible.
    Interval valid = FOREVER;
    k->GetValue(0, &p, valid);
    EXPECT_EQ(p, Point3(1, 2, 3));
    // One level down, past the modifier: attributes given for the node belong to the base object,
    // which is what instances share.
    CustAttrib* c = derived->GetObjRef()->GetCustAttribContainer()->GetCustAttrib(0);
    auto* block = static_cast<IParamBlock2*>(c->SubAnim(0));
    EXPECT_EQ(c->SubAnimName(0).ToUTF8(), "blk");
    // The table is declared with 3 places and given 2 values, and it keeps its declared length.
    EXPECT_EQ(block->Count(0), 3);
    // Parameter 0 at time 0, table index 1: the second of the values [1, 2].
    EXPECT_EQ(block->GetInt(0, 0, 1), 2);
    // Table places are indexed from 0 but named from 1, so index 1 is called "t 2".
    EXPECT_EQ(block->GetLocalName(0, 1).ToUTF8(), "t 2");
}

// The names are chosen to collide: equal siblings, names that become equal once the separator is
// replaced, and one that already looks like a numbered name.
TEST_F(SceneLoader, TheNodeSanitizerScansAndNamesUniquely) {
    std::string error;
    ASSERT_TRUE(zarnhost::LoadScene(Write(R"({"nodes": [
        {"name": "Box", "children": [{"name": "a/b"}, {"name": "a/b"}, {"name": "a_b_1"}, {"name": "tab\tname", "selected": true}]},
        {"name": "Box"}, {"name": "Other"}]})"),
                                    error))
        << error;
    // One instance serves the whole process, so what it scanned stays until the next Initialize or
    // Clear.
    auto& s = ZarnSDK::Util::NodeSanitizer::GetInstance();
    INode* root = GetCOREInterface()->GetRootNode();
    s.Initialize({root}, WStr(u"/"), false, false, true);
    // The two boxes, the first one's four children and "Other" make 7. The root given as the
    // starting point is not counted.
    EXPECT_EQ(s.GetNodeCount(), 7);
    EXPECT_FALSE(s.IsScannedNode(root));
    INode* box = root->GetChildNode(0);
    // The first "Box" keeps its name; its sibling of the same name gets the number.
    EXPECT_EQ(s.GetUniqueName(root->GetChildNode(1), false).ToUTF8(), "Box_1");
    // The slash is the separator of paths, so inside a name it becomes an underscore.
    EXPECT_EQ(s.GetUniqueName(box->GetChildNode(0), false).ToUTF8(), "a_b");
    EXPECT_EQ(s.GetUniqueName(box->GetChildNode(1), false).ToUTF8(), "a_b_2")
        << "a_b_1 is a sibling's own name";
    EXPECT_EQ(s.GetUniqueName(box->GetChildNode(2), false).ToUTF8(), "a_b_1");
    // With true the answer is the path from the top, joined with the separator. The tab in the
    // name has become an underscore as well.
    EXPECT_EQ(s.GetUniqueName(box->GetChildNode(3), true).ToUTF8(), "Box/tab_name");
    // Selected only: the selected node and its ancestors.
    s.Initialize({root}, WStr(u"/"), false, true, true);
    // The selected child and "Box" above it. The other children stay out, although their parent is
    // in.
    EXPECT_EQ(s.GetNodeCount(), 2);
    EXPECT_TRUE(s.IsScannedNode(box));
    EXPECT_FALSE(s.IsScannedNode(box->GetChildNode(0)));
    s.Clear();
    EXPECT_EQ(s.GetNodeCount(), 0);
}

// First the refusals, then a scene with two viewports and picking in it, and last a scene that
// names none.
TEST_F(SceneLoader, ViewportsAreCheckedAndPickTheNodeUnderAPixel) {
    // Complete but for "fov" or "orthoWidth", of which a viewport needs exactly one. The line of
    // sight runs along y, which is why an "up" of [0, 5, 0] is refused.
    const std::string view = R"("size": [400, 300], "eye": [0, -100, 0], "target": [0, 0, 0])";
    ExpectErrorsStartingWith({
        {R"({"viewports": {}})", "viewports: must be an array"},
        {R"({"viewports": []})", "viewports: must hold 1 to 64 viewports"},
        {R"({"viewports": [3]})", "viewports[0]: must be an object"},
        {R"({"viewports": [{"size": [400, 300], "eye": [0, 1, 0], "target": [0, 0, 0], "fov": 45, "zoom": 2}]})",
         "viewports[0].zoom: is not a known key"},
        {R"({"viewports": [{"eye": [0, 1, 0], "target": [0, 0, 0], "fov": 45}]})", "viewports[0].size: is missing"},
        {R"({"viewports": [{"size": [0, 300], "eye": [0, 1, 0], "target": [0, 0, 0], "fov": 45}]})",
         "viewports[0].size[0]: must lie in 1 to 16384"},
        {"{\"viewports\": [{" + view + "}]}", "viewports[0]: needs either \"fov\""},
        {"{\"viewports\": [{" + view + R"(, "fov": 45, "orthoWidth": 3}]})", "viewports[0]: needs either"},
        {"{\"viewports\": [{" + view + R"(, "fov": 180}]})", "viewports[0].fov: must lie between 0 and 180"},
        {"{\"viewports\": [{" + view + R"(, "orthoWidth": -1}]})", "viewports[0].orthoWidth: must be above 0"},
        {"{\"viewports\": [{" + view + R"(, "fov": "wide"}]})", "viewports[0].fov: must be a number"},
        {R"({"viewports": [{"size": [4, 3], "eye": [1, 1, 1], "target": [1, 1, 1], "fov": 45}]})",
         "viewports[0]: the eye and the target must lie apart"},
        {"{\"viewports\": [{" + view + R"(, "up": [0, 5, 0], "fov": 45}]})",
         "viewports[0].up: must not be zero nor point along the line of sight"},
    });

    // A unit-sized poly square facing the eye at the target, and a triangle mesh behind it.
    const auto file = Write(R"({"meshes": {
        "quad": {"kind": "poly", "vertices": [[-10,0,-10],[10,0,-10],[10,0,10],[-10,0,10]], "faces": [[0,1,2,3]]},
        "far": {"vertices": [[-40,0,-40],[40,0,-40],[0,0,40]], "faces": [[0,1,2]]}},
      "nodes": [{"name": "Far", "mesh": "far", "position": [0, 50, 0]}, {"name": "Near", "mesh": "quad"}],
      "viewports": [{)" + view + R"(, "fov": 90}, {"size": [100, 100], "eye": [0, 0, 50], "target": [0, 0, 0], "up": [0, 1, 0], "orthoWidth": 10}]})");
    std::string error;
    ASSERT_TRUE(zarnhost::LoadScene(file, error)) << error;
    auto& viewports = ZarnSDK::Viewports::Get();
    ASSERT_EQ(viewports.Count(), 2);
    EXPECT_EQ(viewports.Camera(0).width, 400);
    // The second viewport is given by "orthoWidth", so it has no perspective. The first one in the
    // file is the active one.
    EXPECT_FALSE(viewports.Camera(1).IsPerspective());
    EXPECT_EQ(viewports.ActiveIndex(), 0);
    Interface* core = GetCOREInterface();
    // At 90 degrees and a distance of 100, half the width is 100 units over 200 pixels, or 2
    // pixels a unit, so the quad's 10 units reach 20 pixels from the centre. The triangle lies 150
    // away, at 4/3 pixels a unit: pixel (225, 165) is x 18.75, z -11.25 there, within its half
    // width of about 25.6 at that height.
    struct Pick {
        IPoint2 at;
        const char* node; // null: nothing
    };
    // The quad covers pixels 180 to 220 across; the far triangle shows around it; the window ends at 400.
    for (const Pick& p : std::vector<Pick>{{{200, 150}, "Near"},
                                           {{219, 131}, "Near"},
                                           {{225, 165}, "Far"},
                                           {{5, 5}, nullptr},
                                           {{-1, 150}, nullptr},
                                           {{400, 150}, nullptr}}) {
        // At the centre both meshes lie under the pixel. "Far" comes first in the scene, so
        // getting "Near" shows that distance decides and not order. The pixels -1 and 400 lie just
        // outside the columns 0 to 399.
        INode* node = core->PickNode(nullptr, p.at);
        EXPECT_EQ(node ? WStr(node->GetName()).ToUTF8() : std::string("none"), p.node ? p.node : "none")
            << p.at.x << "," << p.at.y;
    }
    // A scene without viewports has the host's default one again.
    const auto bare = Write(R"({"nodes": []})", "bare.json");
    // Loading has to replace the two viewports, not keep them because the new file is silent about
    // them.
    ASSERT_TRUE(zarnhost::LoadScene(bare, error)) << error;
    EXPECT_EQ(viewports.Count(), 1);
    EXPECT_TRUE(viewports.Active().IsPerspective());
}

// Selections are given by vertex and face numbers, and edges by their two ends, since a scene file
// has no numbers for edges.
TEST_F(SceneLoader, APolyKeepsItsSubObjectSelection) {
    // One face with four corners. Its sides are the edges, so 0 and 2 are joined by a diagonal and
    // not by an edge, and 4 and 1 are the first vertex and face numbers out of range.
    const std::string quad = R"("kind": "poly", "vertices": [[0,0,0],[1,0,0],[1,1,0],[0,1,0]], "faces": [[0,1,2,3]])";
    ExpectErrorsStartingWith({
        {R"({"meshes": {"m": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,2]], "selection": {}}}})",
         "meshes.m.selection: only a poly mesh keeps a sub-object selection"},
        {"{\"meshes\": {\"m\": {" + quad + R"(, "selection": {"level": "element"}}}})",
         "meshes.m.selection.level: must be object, vertex, edge or face"},
        {"{\"meshes\": {\"m\": {" + quad + R"(, "selection": {"vertices": [4]}}}})",
         "meshes.m.selection.vertices[0]: names vertex 4 of a mesh of 4"},
        {"{\"meshes\": {\"m\": {" + quad + R"(, "selection": {"edges": [[0, 2]]}}}})",
         "meshes.m.selection.edges[0]: no edge of the mesh joins vertices 0 and 2"},
        {"{\"meshes\": {\"m\": {" + quad + R"(, "selection": {"edges": [[0]]}}}})",
         "meshes.m.selection.edges[0]: an edge is named by its two vertices"},
        {"{\"meshes\": {\"m\": {" + quad + R"(, "selection": {"faces": [1]}}}})",
         "meshes.m.selection.faces[0]: names face 1 of a mesh of 1"},
    });
    // The edge is written as [2, 1], against the direction in which the face runs through it, to
    // show that the order of the ends does not matter.
    const auto file = Write("{\"meshes\": {\"m\": {" + quad +
                            R"(, "selection": {"level": "edge", "vertices": [3], "edges": [[2, 1]], "faces": [0]}}},
        "nodes": [{"name": "Q", "mesh": "m"}]})");
    std::string error;
    ASSERT_TRUE(zarnhost::LoadScene(file, error)) << error;
    auto* poly = dynamic_cast<PolyObject*>(GetCOREInterface()->GetINodeByName(u"Q")->GetObjectRef());
    ASSERT_NE(poly, nullptr);
    const MNMesh& m = poly->GetMesh();
    // The level says which kind of selection is active. Those of the other kinds must be kept
    // beside it, as the checks below show.
    EXPECT_EQ(m.selLevel, MNM_SL_EDGE);
    BitArray sel;
    m.getEdgeSel(sel);
    // Exactly one edge, so the search that follows cannot pass by finding nothing.
    ASSERT_EQ(sel.NumberSet(), 1);
    // The test does not know which number the mesh gave the edge, so it looks for the selected
    // one.
    for (int e = 0; e < sel.GetSize(); ++e) {
        if (sel[e]) {
            // A sum of 3 and a product of 2 fit just the ends 1 and 2, in either order; the ends 0
            // and 3 have the same sum but the product 0.
            EXPECT_TRUE(m.e[size_t(e)].v1 + m.e[size_t(e)].v2 == 3 && m.e[size_t(e)].v1 * m.e[size_t(e)].v2 == 2);
        }
    }
    // The same array is used again for each kind of selection and then holds vertices instead of
    // edges.
    m.getVertexSel(sel);
    EXPECT_TRUE(sel[3]);
    EXPECT_EQ(sel.NumberSet(), 1);
    m.getFaceSel(sel);
    EXPECT_TRUE(sel[0]);
}
