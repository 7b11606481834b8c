// The converter's entry with the real export channel: a sender thread ships a scene the way the
// export plug-in does, the entry receives and converts it with a hand-built producer over the
// received meshes and a recording consumer.

#include "export/convhost/converter_entry.h"
#include "export/records/block_sender.h"
#include "platform/ferrow/tests/child_process.h"
#include "platform/qvx/testing/recording_consumer.h"
#include "platform/qvx/testing/simple_model.h"
#include "platform/solidkit/iw_occt.h"

#include <gtest/gtest.h>

#include <BRepPrimAPI_MakeBox.hxx>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
using namespace Convhost;
using namespace std::chrono_literals;

namespace {

std::uint32_t Self() {
    return static_cast<std::uint32_t>(getpid());
}

// Each byte of the path becomes one UTF-16 unit with no UTF-8 decoding, so the result names the
// same file only while the path is plain ASCII.
std::u16string Wide(const fs::path& p) {
    const std::string s = p.string();
    return std::u16string(s.begin(), s.end());
}

// A producer that shows every received mesh under one part, in the unit it is told.
class MeshesProducer : public QVX::Testing::SimpleProducer {
public:
    // The whole tree is built here: file F holds part P, and P holds the meshes and the bodies.
    // Ids come from mesh names and body keys, so a test scene needs distinct ones. The reference
    // to the part is used after further Add calls and must stay valid while objects are added.
    MeshesProducer(const FRW::ShippedScene& scene, QVX::UnitTypeEnum unit) {
        auto& file = Add<QVX::Testing::SimpleFile>("F", u"", QVX::kUnitUnknown);
        file.children = {"P"};
        auto& part = Add<QVX::Testing::SimplePart>("P", u"", unit);
        for (const auto& mesh : scene.meshes) {
            const QVX::UTF8String id = QVX::UTF16String(mesh->name).ToUTF8();
            part.children.push_back(id);
            auto& m = Add<QVX::Testing::SimpleMesh>(id, mesh->name, unit);
            for (const auto& v : mesh->vertices)
                m.vertices.emplace_back(v.x, v.y, v.z);
        }
        for (const auto& [key, body] : scene.solidBodies) {
            part.children.push_back(QVX::UTF16String(key).ToUTF8());
            Add<QVX::Testing::SimpleBrep>(QVX::UTF16String(key).ToUTF8(), key, unit);
        }
    }
};

struct Outcome {
    std::vector<QVX::Testing::ConsumedObject> consumed;
    std::size_t bodies = 0;
    bool partsMade = false;
};

// Stands in for the converter's own producer and consumers. It keeps references to the scene and
// the outcome, so both must outlive it.
class TestParts : public ConversionParts {
public:
    TestParts(const FRW::ShippedScene& scene, Outcome& outcome, bool refuseOutput)
        : m_scene(scene), m_outcome(outcome), m_refuseOutput(refuseOutput) {
        // Noted at construction, so a test can tell a run that got as far as building its parts
        // from one that ended earlier, whatever happens afterwards.
        outcome.partsMade = true;
        outcome.bodies = scene.solidBodies.size();
    }
    std::unique_ptr<QVX::IProducer> MakeProducer(const ProducerSettings& settings) override {
        return std::make_unique<MeshesProducer>(m_scene, settings.unit);
    }
    std::unique_ptr<QVX::IConsumer> MakeGltfConsumer(const QVX::UTF16String& path) override {
        if (m_refuseOutput) {
            // The error is raised while the consumer is being made, before any object could be
            // consumed, and it carries the path that was refused.
            QVX::FileException error("unsupported output");
            error.SetFileName(path);
            throw error;
        }
        return std::make_unique<Recorder>(m_outcome);
    }
    std::unique_ptr<QVX::IConsumer> MakeIgesConsumer(const QVX::UTF16String& path) override {
        auto recorder = std::make_unique<Recorder>(m_outcome);
        recorder->fileToWrite = path;
        return recorder;
    }

private:
    struct Recorder : QVX::Testing::RecordingConsumer {
        explicit Recorder(Outcome& outcome) : outcome(outcome) {}
        // The recorded objects reach the outcome only when the consumer is destroyed. The entry
        // therefore has to release its consumer before it returns, or the tests would see an empty
        // list.
        ~Recorder() override { outcome.consumed = consumed; }
        Outcome& outcome;
    };
    const FRW::ShippedScene& m_scene;
    Outcome& m_outcome;
    bool m_refuseOutput;
};

struct Folders {
    // Members are initialised in the order they are declared, so root must stay ahead of the two
    // paths derived from it. The process id keeps test processes running at the same time apart.
    fs::path root = fs::temp_directory_path() / ("convhost_entry_" + std::to_string(getpid()));
    fs::path exportFolder = root / "export";
    fs::path output = root / "out" / "model.gltf";
    Folders() {
        // Leftovers from an earlier process with the same id would upset the checks on which files
        // exist.
        fs::remove_all(root);
        fs::create_directories(exportFolder);
        fs::create_directories(output.parent_path());
    }
    ~Folders() { fs::remove_all(root); }
    // The suffix is appended and the extension kept: model.gltf gives model.gltf.log.
    fs::path Log() const { return output.string() + ".log"; }
};

// A right triangle with legs of 10 units, a length that makes a unit conversion easy to read off
// the second vertex.
FRW::ZarnMeshData Triangle(const char16_t* name) {
    FRW::ZarnMeshData mesh;
    mesh.name = name;
    mesh.vertices = {Point3(0, 0, 0), Point3(10, 0, 0), Point3(0, 10, 0)};
    mesh.faceVertexIndices = {0, 1, 2};
    mesh.faceCount = 1;
    return mesh;
}

fs::path WriteBody(const fs::path& path) {
    IwContext context(IwMemPool::CreateMemPool(0, 0, 0), 3000, 500, 500, 100);
    IwBrep box(context);
    box.Shape().shape = BRepPrimAPI_MakeBox(1, 1, 1).Shape();
    // A non-fatal check, because the fatal ASSERT macros only compile in functions that return
    // void.
    EXPECT_EQ(box.WriteToFile(Wide(path), 0, 0), IW_SUCCESS);
    return path;
}

// Runs the entry on this thread while `send` ships on another, as the plug-in would.
int RunEntry(const std::function<void(FerrowHandle)>& send, std::vector<std::u16string> tail,
             Outcome& outcome, bool refuseOutput = false, bool throwFromParts = false) {
    const std::u16string name = MakeChannelName(Self());
    // The channel is made before the thread starts and before the entry runs, so it exists under
    // its name by the time the entry looks for it.
    const FerrowHandle writer = CreateCommunicationChannel(name, 7, Self(), 5s);
    EXPECT_NE(writer, 0u);
    std::thread sender([&] {
        send(writer);
        // Closing follows whatever was sent, so a sender that leaves out the end block produces a
        // stream that simply stops.
        CloseCommuChannel(writer);
    });
    // The arguments are laid out as on a command line: program name, channel name, then the tail
    // with the output path and, if given, the export folder.
    std::vector<std::u16string> args = {u"convhost", name};
    args.insert(args.end(), tail.begin(), tail.end());
    const int code = ConverterMain(
        args,
        [&](const FRW::ShippedScene& scene) -> std::unique_ptr<ConversionParts> {
            // Thrown before any TestParts exists, so partsMade stays false in the outcome.
            if (throwFromParts)
                throw std::runtime_error("cannot build the producer");
            return std::make_unique<TestParts>(scene, outcome, refuseOutput);
        },
        5s);
    // Destroying a thread that was not joined terminates the process. This line is reached only if
    // ConverterMain returns, so an exception escaping from it would end the whole test program
    // instead of failing one test.
    sender.join();
    return code;
}

} // namespace

TEST(ConverterEntry, ExitCodesFollowTheSceneAndTheFormat) {
    // The exit code and the log are checked separately because they don't always agree: a stream
    // cut off before its end block gives -1 and still leaves a log.
    struct Case {
        const char* name;
        std::function<void(FerrowHandle)> send;
        int exitCode;
        bool logWritten;
    };
    const auto settings = [](std::int32_t format) {
        return [format](FerrowHandle w) { FRW::SendExportSettingsBlock({0, format, 1}, w); };
    };
    // Wraps a first step so that the triangle and, unless told otherwise, the end block follow it.
    // Both values are captured by copy, since the returned function lives on in the table after
    // this call.
    const auto withMesh = [](std::function<void(FerrowHandle)> first, bool end = true) {
        return [first, end](FerrowHandle w) {
            first(w);
            FRW::SendMeshBlock(Triangle(u"Tri"), w);
            if (end)
                FRW::SendEndBlock(w);
        };
    };
    const Case cases[] = {
        {"glTF scene", withMesh(settings(FRW::kFormatGltf)), 0, true},
        {"IGES scene", withMesh(settings(FRW::kFormatIges)), 0, true},
        {"format 14", withMesh(settings(14)), -1, false},
        {"no settings block", withMesh([](FerrowHandle) {}), -1, false},
        {"settings after the mesh",
         [](FerrowHandle w) {
             // The settings come third here, after a node and a mesh, and the scene still
             // converts: they only have to arrive before the end block.
             FRW::SendNodeBlock({}, w);
             FRW::SendMeshBlock(Triangle(u"Tri"), w);
             FRW::SendExportSettingsBlock({0, FRW::kFormatGltf, 1}, w);
             FRW::SendEndBlock(w);
         },
         0, true},
        {"nodes only",
         [](FerrowHandle w) {
             FRW::SendExportSettingsBlock({0, FRW::kFormatGltf, 1}, w);
             FRW::SendNodeBlock({}, w);
             FRW::SendEndBlock(w);
         },
         -1, false},
        {"sender stopped before the end", withMesh(settings(FRW::kFormatGltf), false), -1, true},
        // A mesh that shows nothing is no mesh to export.
        {"only meshes without vertices or faces",
         [](FerrowHandle w) {
             FRW::SendExportSettingsBlock({0, FRW::kFormatGltf, 1}, w);
             FRW::ZarnMeshData hollow;
             hollow.name = u"Hollow";
             FRW::SendMeshBlock(hollow, w);
             // The counterpart of the hollow mesh: three vertices but no face, so each of the two
             // ways to show nothing is covered.
             FRW::ZarnMeshData points = Triangle(u"Points");
             points.faceVertexIndices = {};
             points.faceCount = 0;
             FRW::SendMeshBlock(points, w);
             FRW::SendEndBlock(w);
         },
         -1, false},
        {"a mesh without vertices beside a triangle", withMesh([](FerrowHandle w) {
             // Sends only the settings and the hollow mesh; the wrapper adds the triangle that
             // makes this scene worth exporting.
             FRW::SendExportSettingsBlock({0, FRW::kFormatGltf, 1}, w);
             FRW::ZarnMeshData hollow;
             hollow.name = u"Hollow";
             FRW::SendMeshBlock(hollow, w);
         }),
         0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New folders for each case, so a log found below was written by this run and not by the
        // case before.
        Folders f;
        Outcome outcome;
        EXPECT_EQ(RunEntry(c.send, {Wide(f.output), Wide(f.exportFolder)}, outcome), c.exitCode);
        EXPECT_EQ(fs::exists(f.Log()), c.logWritten);
    }
}

TEST(ConverterEntry, AnInchSceneArrivesInMetresWithTheRootFileLast) {
    Folders f;
    Outcome outcome;
    const int code = RunEntry(
        [](FerrowHandle w) {
            FRW::SendExportSettingsBlock({0, FRW::kFormatGltf, 1}, w);
            FRW::SendMeshBlock(Triangle(u"Tri"), w);
            FRW::SendEndBlock(w);
        },
        {Wide(f.output)}, outcome); // no export folder: the plug-in's third argument may be left out
    ASSERT_EQ(code, 0);
    // Fatal, because front and back below need a list that isn't empty.
    ASSERT_GE(outcome.consumed.size(), 2u);
    // The file is the root of the tree, so its coming last shows that children are consumed before
    // their parents.
    EXPECT_EQ(outcome.consumed.back().kind, "IFile");
    const auto& mesh = outcome.consumed.front();
    EXPECT_EQ(mesh.kind, "IPolygonMesh");
    EXPECT_EQ(mesh.lengthUnit, QVX::kMeter);
    // The second vertex was sent at x = 10, and 10 inches x 0.0254 = 0.254 m.
    EXPECT_DOUBLE_EQ(mesh.vertices[1].x, 0.254);
    EXPECT_GT(fs::file_size(f.Log()), 0u) << "the log holds the translation's events";
}

TEST(ConverterEntry, BodyFilesAreReadAndOnlyTheExportsOwnAreDeleted) {
    Folders f;
    const fs::path own = WriteBody(f.exportFolder / "QVX_interm_0.iwbrep");
    // The name fits the temporary pattern just as well as the first one; only the folder, one
    // level above the export's, sets it apart.
    const fs::path foreign = WriteBody(f.root / "QVX_interm_1.iwbrep");
    const fs::path broken = f.exportFolder / "QVX_interm_2.iwbrep";
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // entry reads the file.
    std::ofstream(broken) << "damaged";
    Outcome outcome;
    const auto send = [&](FerrowHandle w) {
        FRW::SendExportSettingsBlock({5, FRW::kFormatGltf, 1}, w);
        FRW::SendSolidBodyBlock({Wide(own), u"Body_a"}, w);
        FRW::SendSolidBodyBlock({Wide(foreign), u"Body_b"}, w);
        FRW::SendEndBlock(w);
    };
    // No mesh is sent, so success here also shows that solid bodies alone are enough for an
    // export.
    EXPECT_EQ(RunEntry(send, {Wide(f.output), Wide(f.exportFolder)}, outcome), 0);
    EXPECT_EQ(outcome.bodies, 2u);
    EXPECT_FALSE(fs::exists(own));
    EXPECT_TRUE(fs::exists(foreign)) << "a file outside the export's folder is never deleted";

    // A body file that does not read fails the export, though the rest is converted.
    Outcome second;
    const auto sendBroken = [&](FerrowHandle w) {
        FRW::SendExportSettingsBlock({5, FRW::kFormatGltf, 1}, w);
        FRW::SendMeshBlock(Triangle(u"Tri"), w);
        FRW::SendSolidBodyBlock({Wide(broken), u"Body_c"}, w);
        FRW::SendEndBlock(w);
    };
    EXPECT_EQ(RunEntry(sendBroken, {Wide(f.output), Wide(f.exportFolder)}, second), -1);
    // The unreadable body never enters the scene, while the triangle sent before it is still
    // consumed.
    EXPECT_EQ(second.bodies, 0u);
    EXPECT_FALSE(second.consumed.empty());
    // Cleaning up doesn't depend on the read succeeding.
    EXPECT_FALSE(fs::exists(broken));
}

TEST(ConverterEntry, EveryExceptionEndsInMinusOne) {
    const auto send = [](FerrowHandle w) {
        FRW::SendExportSettingsBlock({0, FRW::kFormatGltf, 1}, w);
        FRW::SendMeshBlock(Triangle(u"Tri"), w);
        FRW::SendEndBlock(w);
    };
    Folders f;
    // One outcome for each way to fail: the first run throws when the consumer is made, the second
    // when the parts themselves are built.
    Outcome refused, thrown;
    EXPECT_EQ(RunEntry(send, {Wide(f.output)}, refused, true), -1) << "a consumer refusing its output";
    EXPECT_EQ(RunEntry(send, {Wide(f.output)}, thrown, false, true), -1) << "a standard exception";
    EXPECT_FALSE(thrown.partsMade);
}

TEST(ConverterProgram, TooFewArgumentsPrintTheMessageAndExitMinusOne) {
    // Runs the built program as a child process, unlike the tests above, which call the entry
    // directly; the binary has to be in place first.
    const std::string program = std::string(ZARN_BINARY_DIR) + "/bin/convhost";
    // The first list has no argument at all, the second only the one where the channel name goes,
    // with no output path.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{program}, std::vector<std::string>{program, "1234"}}) {
        ferrow_test::ChildProcess child(args);
        ASSERT_GT(child.pid(), 0);
        EXPECT_EQ(child.Output(), "Invalid argument(s)...exit\n");
        // A process exit status keeps the low eight bits, so -1 becomes 255.
        EXPECT_EQ(child.Wait(), 255) << "-1 as a process exit status";
    }
}
