/*
 * Builds the meshes, cameras and clean host state that the tests run on, and checks the resulting
 * frames. Scene resets the host's singletons and the module's own long-lived state before each
 * test, then empties the host again afterwards. Tests usually make a mesh with CubeMesh or
 * ReadOff, put it in the scene with AddPoly and pass the resulting matrices to IsRigid or Near.
 */
#include "meshtools/anchorset/tests/anchorset_fixture.h"

#include "meshtools/anchorset/anchorset_settings.h"
#include "meshtools/anchorset/pivot_modes.h"
#include "meshtools/anchorset/selection_pivot.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hold.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/transform_tools.h"
#include "platform/zkernel/viewport_display.h"
#include "platform/zpolymath/polyobject.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace anchorset::testing {

ZarnSDK::ViewportCamera FrontCamera() {
    ZarnSDK::ViewportCamera c;
    c.width = 400;
    c.height = 300;
    c.eye = Point3(0.0f, -100.0f, 10.0f);
    c.target = Point3(0.0f, 0.0f, 10.0f);
    c.up = Point3(0.0f, 0.0f, 1.0f);
    c.fov = 90.0f;
    return c;
}

// The up vector stays +z from FrontCamera, so a view straight up or down would have up parallel to
// its line of sight.
void LookFrom(const Point3& eye, const Point3& target, float fov) {
    ZarnSDK::ViewportCamera camera = FrontCamera();
    camera.eye = eye;
    camera.target = target;
    camera.fov = fov;
    ZarnSDK::Viewports::Get().Set({camera});
}

MNMesh CubeMesh() {
    MNMesh m;
    const float p[8][3] = {{-10, -10, 0},  {10, -10, 0},  {10, 10, 0},  {-10, 10, 0},
                           {-10, -10, 20}, {10, -10, 20}, {10, 10, 20}, {-10, 10, 20}};
    for (const auto& v : p)
        m.NewVert(Point3(v[0], v[1], v[2]));
    // Each face winds counter-clockwise seen from outside, so normals point outward: 0, 1, 5, 4
    // gives -y for the front. Tests refer to faces by their place in this list, so its order
    // matters.
    for (const std::vector<int>& f : std::vector<std::vector<int>>{
             {0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}})
        m.NewFace(f);
    m.FillInMesh();
    return m;
}

MNMesh ReadOff(const std::string& path) {
    MNMesh m;
    std::ifstream in(path);
    std::string magic;
    int nv = 0, nf = 0, ne = 0;
    // The first token must be exactly OFF, followed by three counts. The edge count is read only
    // to get past it.
    if (!(in >> magic >> nv >> nf >> ne) || magic != "OFF")
        return m;
    for (int i = 0; i < nv; ++i) {
        float x, y, z;
        in >> x >> y >> z;
        m.NewVert(Point3(x, y, z));
    }
    for (int i = 0; i < nf; ++i) {
        int deg = 0;
        in >> deg;
        std::vector<int> f(static_cast<size_t>(deg));
        for (int& c : f)
            in >> c;
        m.NewFace(f);
    }
    m.FillInMesh();
    return m;
}

void Scene::SetUp() {
    GetCOREInterface()->ResetScene();
    ZarnSDK::Viewports::Get().Set({FrontCamera()});
    ZarnSDK::TransformTools::Get().Reset();
    IWorkingPivot::GetInstance()->Reset();
    theHold.Reset();
    // Settings and the selection pivot's state outlive a test, so a press count or saved level
    // left behind would turn the next test's first press into a toggle.
    TheSettings() = Settings();
    TheSelectionPivotState() = SelectionPivotState();
    // The modes live as long as the module: each test starts them afresh.
    for (PivotMode* mode : {&MainMode(), &AlignMode()}) {
        mode->data = PivotData();
        mode->active = false;
        mode->dragging = 0;
    }
}

void Scene::TearDown() {
    // The command modes go first, while the nodes they may work on still exist.
    GetCOREInterface()->GetCommandModeStack().Reset();
    GetCOREInterface()->ResetScene();
    ZarnSDK::ViewportDisplay::Get().Reset();
    ZarnSDK::Viewports::Get().Reset();
}

INode* Scene::AddPoly(const MNMesh& mesh, const char* name, Point3 position) {
    PolyObject* obj = CreateEditablePolyObject();
    // The object gets its own copy of the mesh, so a test can add one mesh several times. Its
    // coordinates stay local; the position goes only into the node's matrix.
    obj->GetMesh() = mesh;
    Interface* ip = GetCOREInterface();
    INode* node = ip->CreateObjectNode(obj);
    node->SetName(WStr::FromUTF8(name).data());
    Matrix3 tm;
    tm.SetTrans(position);
    node->SetNodeTM(0, tm);
    ip->SelectNode(node);
    return node;
}

::testing::AssertionResult IsRigid(const Matrix3& m) {
    const Point3 x = m.GetRow(0), y = m.GetRow(1), z = m.GetRow(2);
    // Each entry is zero for a proper frame. A mirrored one has a triple product of -1, so its
    // last entry is -2 and fails.
    const float checks[] = {x.Length() - 1, y.Length() - 1, z.Length() - 1, x % y,
                            y % z,          z % x,          (x ^ y) % z - 1};
    for (float c : checks) {
        // Written as a negated less-than so that a NaN entry fails too.
        if (!(std::fabs(c) < 1e-4f)) {
            std::ostringstream s;
            s << "rows (" << x.x << "," << x.y << "," << x.z << ") (" << y.x << "," << y.y << "," << y.z
              << ") (" << z.x << "," << z.y << "," << z.z << ") are not a right-handed orthonormal frame";
            return ::testing::AssertionFailure() << s.str();
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Near(const Point3& a, const Point3& b, float tol) {
    if ((a - b).Length() <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not near ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

} // namespace anchorset::testing
