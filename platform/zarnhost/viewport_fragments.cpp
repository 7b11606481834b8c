/*
 * Paints a viewport's background and draws the scene's meshes into half-float targets that later
 * fragments can read. The background is filled on the CPU once, in the constructor, and evaluating
 * it just hands out that target again. The scene is gathered anew at each evaluation: visible
 * nodes become world-space triangle pieces, their depths set the clip planes, and one render stage
 * then runs once to clear and once per node that has a mesh. A node's place in the list ties its
 * pieces, its visibility group and its material together. Failures come back as text, through the
 * constructor's error argument or Problem().
 */
#include "platform/zarnhost/viewport_fragments.h"

#include "platform/zarnutil/image_file.h"
#include "platform/zgpudriver/display_manager.h"
#include "platform/zgpudriver/render_stage.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/mtl.h"
#include "platform/zreducer/simple_render_geometry.h"
#include "platform/zresources/module_resources.h"
#include "platform/ztrimesh/triobject.h"

#include <algorithm>
#include <cmath>

namespace zarnhost {

using namespace ZarnSDK::Graphics;

namespace {

// The resource set is given the address of this constant; its value plays no part.
const int kAnchor = 0;
constexpr UINT kSceneEffect = 1;

// DoEvaluate sets gEye, gDiffuse and gEmission by name, so a rename here must be made there too.
// Culling is off and abs() lights a face from either side, so triangle winding does not matter.
// The alpha of 0 marks a drawn pixel against the cleared 1.
const char* kSceneEffectText =
    R"(// A mesh under a head light: diffuse times the light's incidence plus self-illumination.
effect hostscene
parameter float4x4 matWorldViewProj semantic WorldViewProjection
parameter float3 gEye 0 0 0
parameter float3 gDiffuse 0.5 0.5 0.5
parameter float3 gEmission 0 0 0
rasterizer fill solid cull none depthclip on scissor off multisample off lineaa off depthbias 0
depthstencil depthtest on depthwrite on stencil off
technique Lit vertex vs pixel ps
glsl vs
in vec3 inPosition;
in vec3 inNormal;
out vec3 world;
out vec3 normal;
void main() {
    gl_Position = matWorldViewProj * vec4(inPosition, 1.0);
    world = inPosition;
    normal = inNormal;
}
end
glsl ps
in vec3 world;
in vec3 normal;
out vec4 colour;
void main() {
    float light = abs(dot(normalize(normal), normalize(gEye - world)));
    // The viewport shows what a display shows: 0 to 1.
    colour = vec4(clamp(gDiffuse * light + gEmission, 0.0, 1.0), 0.0);
}
end
)";

const ZarnSDK::ModuleResourceSet& HostEffects() {
    static const ZarnSDK::ModuleResourceSet effects(&kAnchor, u"SHADER", {{kSceneEffect, kSceneEffectText}});
    return effects;
}

// One mesh's triangles in world space, flat normals, cut into pieces of 16-bit indices.
struct MeshPiece {
    // The two lists run in step, three floats per vertex. Triangles share no vertices, so each one
    // adds nine floats to both lists.
    std::vector<float> positions, normals;
};

// Appends the node's triangles at time t to pieces, and adds nothing when its object cannot become
// a triangle mesh.
void CollectMesh(INode* node, TimeValue t, std::vector<MeshPiece>& pieces) {
    const ObjectState os = node->EvalWorldState(t);
    if (!os.obj || !os.obj->CanConvertToType(triObjectClassID))
        return;
    Object* converted = os.obj->ConvertToType(t, triObjectClassID);
    auto* tri = dynamic_cast<TriObject*>(converted);
    if (!tri) {
        // Conversion may hand back the node's own object or a new one. Just a new one belongs to
        // this function and is deleted, here and at the end.
        if (converted && converted != os.obj)
            converted->DeleteMe();
        return;
    }
    const Matrix3 tm = node->GetObjectTM(t);
    Mesh& mesh = tri->GetMesh();
    // 21845 triangles make 65535 vertices, so the highest index in a piece is 65534 and fits in 16
    // bits.
    constexpr int kTrianglesPerPiece = 65535 / 3;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        // Pieces are counted by face number, skipped faces included: 21846 faces give two pieces,
        // and a piece may stay empty if its faces are all skipped.
        if (f % kTrianglesPerPiece == 0)
            pieces.emplace_back();
        Point3 p[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            const int v = static_cast<int>(mesh.faces[static_cast<size_t>(f)].v[k]);
            // Once one index is out of range, inside stays false for the rest of the face, so no
            // vertex is read through a bad index and the face is dropped.
            inside = inside && v >= 0 && v < mesh.getNumVerts();
            p[k] = inside ? mesh.getVert(v) * tm : Point3();
        }
        if (!inside)
            continue;
        // The normal is taken from corners already in world space, so a scaled or skewed node
        // needs no separate normal transform. A triangle without area gets (0, 0, 1) instead of a
        // division by zero.
        Point3 n = (p[1] - p[0]) ^ (p[2] - p[0]);
        n = n.Length() > 0 ? n / n.Length() : Point3(0, 0, 1);
        for (const Point3& q : p) {
            pieces.back().positions.insert(pieces.back().positions.end(), {q.x, q.y, q.z});
            pieces.back().normals.insert(pieces.back().normals.end(), {n.x, n.y, n.z});
        }
    }
    if (converted != os.obj)
        converted->DeleteMe();
}

// Lists the visible nodes below the given one, parents before children. A hidden node is left out,
// but its children are still visited, so hiding a parent does not hide them.
void CollectNodes(INode* node, std::vector<INode*>& nodes) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        INode* child = node->GetChildNode(i);
        if (!child->IsHidden())
            nodes.push_back(child);
        CollectNodes(child, nodes);
    }
}

Matrix44 ViewMatrix(const ZarnSDK::ViewportCamera& camera) {
    const Matrix3 tm = camera.WorldToCamera();
    Matrix44 view;
    for (int row = 0; row < 4; ++row) {
        const Point3 r = tm.GetRow(row);
        // Matrix3 multiplies row vectors and the shader column vectors, so rows become columns:
        // row 3, the translation, lands in column 3. The bottom row is not written and relies on a
        // new Matrix44 being the identity.
        for (int i = 0; i < 3; ++i)
            view.at(i, row) = r[i];
    }
    return view;
}

// Maps the near plane to -1 and the far plane to 1, the OpenGL depth range. Width and height must
// not be zero, and nearZ must differ from farZ.
Matrix44 Projection(const ZarnSDK::ViewportCamera& camera, float nearZ, float farZ) {
    Matrix44 p;
    const float aspect = static_cast<float>(camera.width) / static_cast<float>(camera.height);
    if (camera.IsPerspective()) {
        // fov is the full horizontal angle in degrees, so dividing by 360 gives half of it in
        // radians. At 90 degrees f is 1; a view of 1600 by 800 then scales y by 2.
        const float f = 1.0f / std::tan(camera.fov * 3.14159265f / 360.0f);
        p.at(0, 0) = f;
        p.at(1, 1) = f * aspect;
        p.at(2, 2) = (farZ + nearZ) / (nearZ - farZ);
        p.at(2, 3) = 2.0f * farZ * nearZ / (nearZ - farZ);
        p.at(3, 2) = -1.0f;
        // Clears the identity's 1, so that w is exactly the distance in front of the camera.
        p.at(3, 3) = 0.0f;
    } else {
        // orthoWidth is the full width of the view: a point half that far to the side lands on the
        // edge, at 1.
        p.at(0, 0) = 2.0f / camera.orthoWidth;
        p.at(1, 1) = 2.0f * aspect / camera.orthoWidth;
        p.at(2, 2) = -2.0f / (farZ - nearZ);
        p.at(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
    }
    return p;
}

// A node without a material is drawn in grey 0.6 with no glow. Without a self-illumination colour,
// the amount scales the diffuse: 0.8 at an amount of 0.5 emits 0.4.
void MaterialColours(Mtl* mtl, float diffuse[3], float emission[3]) {
    Color d(0.6f, 0.6f, 0.6f);
    Color e(0, 0, 0);
    if (mtl) {
        d = mtl->GetDiffuse();
        if (mtl->GetSelfIllumColorOn())
            e = mtl->GetSelfIllumColor();
        else
            e = Color(d.r * mtl->GetSelfIllum(), d.g * mtl->GetSelfIllum(), d.b * mtl->GetSelfIllum());
    }
    diffuse[0] = d.r, diffuse[1] = d.g, diffuse[2] = d.b;
    emission[0] = e.r, emission[1] = e.g, emission[2] = e.b;
}

} // namespace

// A caller has to check error before using the fragment: after an unreadable image the target
// exists but has not been painted, and DoEvaluate would still hand it out.
BackgroundFragment::BackgroundFragment(int width, int height, const ViewportLook& look, std::string& error) {
    InitializeOutputs({TargetHandle::ClassID()});
    if (!target_.Initialize(width, height, kViewportFormat)) {
        error =
            "the device cannot make a target of " + std::to_string(width) + " by " + std::to_string(height);
        return;
    }
    // Starting from 1 sets the alpha for good, as both branches below write just the three colour
    // channels.
    std::vector<float> pixels(static_cast<size_t>(width) * height * 4, 1.0f);
    if (look.backgroundImage.empty()) {
        for (size_t i = 0; i < pixels.size(); i += 4)
            std::copy_n(look.background, 3, &pixels[i]);
    } else {
        // The header is read first: a declared size is outside input (image_file.h).
        ZarnSDK::Util::ImageHeader header;
        std::vector<std::uint8_t> image;
        std::string why;
        if (!ZarnSDK::Util::DecodeImageRGBA(look.backgroundImage, header, image, why)) {
            error = look.backgroundImage + ": not a readable image of at most " +
                    std::to_string(ZarnSDK::Util::kMaxImageSide) + " pixels a side (" + why + ")";
            return;
        }
        const int w = header.width, h = header.height;
        // Stretched over the view, nearest pixel.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Integer division keeps the source inside the image: with 4 image columns over a
                // view of 8, x = 7 reads column 3.
                const size_t from =
                    (static_cast<size_t>(y * h / height) * w + static_cast<size_t>(x * w / width)) * 4;
                float* to = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                for (int c = 0; c < 3; ++c)
                    to[c] = image[from + static_cast<size_t>(c)] / 255.0f;
            }
    }
    WriteRasterPixels(target_, pixels);
    SetOutputVariable(0, Variable(target_));
}

bool BackgroundFragment::DoEvaluate(EvaluationContext*) {
    return target_.IsValid() && SetOutputVariable(0, Variable(target_));
}

SceneFragment::SceneFragment(const ZarnSDK::ViewportCamera& camera, TimeValue t) : camera_(camera), time_(t) {
    InitializeOutputs({TargetHandle::ClassID()});
}

// Returns false with the reason in problem_ when the target, the effect or a draw fails; the
// output is then not set by this call.
bool SceneFragment::DoEvaluate(EvaluationContext*) {
    TargetHandle target;
    if (!target.Initialize(camera_.width, camera_.height, kViewportFormat)) {
        problem_ = "the device cannot make the viewport's colour target";
        return false;
    }
    HLSLMaterialHandle material;
    if (!material.InitializeWithResource(kSceneEffect, HostEffects().Module(), u"SHADER")) {
        problem_ = material.LoadProblem();
        return false;
    }
    std::vector<INode*> nodes;
    CollectNodes(GetCOREInterface()->GetRootNode(), nodes);

    // Depth range from what there is to see.
    const Matrix3 toCamera = camera_.WorldToCamera();
    float nearest = INFINITY, farthest = 0.0f;
    // Runs parallel to nodes, with an empty entry for a node that gave no mesh, so index i means
    // the same node throughout.
    std::vector<std::vector<MeshPiece>> meshes(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        CollectMesh(nodes[i], time_, meshes[i]);
        for (const MeshPiece& piece : meshes[i])
            for (size_t k = 0; k < piece.positions.size(); k += 3) {
                // The camera looks along its negative z axis, so the sign is turned to make depth
                // grow away from it.
                const float depth =
                    -(Point3(piece.positions[k], piece.positions[k + 1], piece.positions[k + 2]) * toCamera)
                         .z;
                nearest = std::min(nearest, depth);
                farthest = std::max(farthest, depth);
            }
    }
    // The margins keep the farthest vertex off the clip plane: a depth of 100 gives 102. With
    // everything behind the camera, farthest stays 0 and the result is 1.
    const float farZ = std::max(farthest * 1.01f + 1.0f, 1.0f);
    // A perspective near plane must stay above zero even when a mesh reaches behind the eye, hence
    // the floor: 0.00102 for a far plane of 102. A parallel view may start behind the eye, so a
    // nearest depth of -5 gives -6.
    const float nearZ =
        camera_.IsPerspective() ? std::max(nearest * 0.99f, farZ * 1e-5f) : std::min(nearest, 0.0f) - 1.0f;

    auto viewCamera = ICamera::Create();
    viewCamera->SetViewMatrix(ViewMatrix(camera_));
    viewCamera->SetProjectionMatrix(Projection(camera_, nearZ, farZ));
    RenderWorldHandle world;
    world.Initialize();
    for (size_t i = 0; i < meshes.size(); ++i) {
        RenderNodeHandle node;
        node.Initialize();
        for (const MeshPiece& piece : meshes[i]) {
            const int vertices = static_cast<int>(piece.positions.size() / 3);
            if (vertices == 0)
                continue;
            auto geometry = std::make_shared<SimpleRenderGeometry>();
            geometry->SetPrimitiveCount(vertices / 3);
            VertexBufferHandle positions, normals;
            // 12 is the size of one vertex in bytes, three floats.
            positions.Initialize(12, vertices, piece.positions.data());
            normals.Initialize(12, vertices, piece.normals.data());
            geometry->AddVertexBuffer(0, VertexStreamCode(kVertexFieldPosition, kVertexFieldFloat3),
                                      positions);
            geometry->AddVertexBuffer(1, VertexStreamCode(kVertexFieldNormal, kVertexFieldFloat3), normals);
            std::vector<unsigned short> indices(static_cast<size_t>(vertices));
            for (size_t k = 0; k < indices.size(); ++k)
                indices[k] = static_cast<unsigned short>(k);
            IndexBufferHandle indexBuffer;
            indexBuffer.Initialize(vertices, indices.data());
            geometry->SetIndexBuffer(indexBuffer);
            GeometryRenderItemHandle item;
            item.Initialize(geometry);
            // Groups start at 1, which leaves group 0 without items for the clearing run below.
            item.SetVisibilityGroup(static_cast<int>(i) + 1);
            node.AddRenderItem(item);
        }
        world.AddNode(node);
    }
    world.UpdateNodes();

    CustomRenderStageHandle stage;
    stage.Initialize();
    stage.SetCamera(viewCamera);
    stage.SetRenderWorld(world);
    stage.SetRenderTarget(target);
    stage.SetViewport(0, 0, camera_.width, camera_.height);
    stage.SetOverrideMaterial(material);
    material.SetFloat3Parameter(u"gEye", camera_.eye.x, camera_.eye.y, camera_.eye.z);
    // The empty view: alpha 1.
    stage.SetBackgroundColor(0, 0, 0, 1);
    stage.SetClearColorBuffer(true);
    stage.SetClearDepth(true);
    // No item carries group 0, so this run is there to clear colour and depth. Clearing is then
    // switched off, or each node's run would wipe out the ones before it.
    stage.SetVisibilityGroup(0);
    bool drawn = stage.Run();
    stage.SetClearColorBuffer(false);
    stage.SetClearDepth(false);
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (meshes[i].empty())
            continue;
        float diffuse[3], emission[3];
        MaterialColours(nodes[i]->GetMtl(), diffuse, emission);
        material.SetFloat3Parameter(u"gDiffuse", diffuse[0], diffuse[1], diffuse[2]);
        material.SetFloat3Parameter(u"gEmission", emission[0], emission[1], emission[2]);
        stage.SetVisibilityGroup(static_cast<int>(i) + 1);
        // Run stands first in the condition, so the remaining nodes are still drawn after one has
        // failed.
        drawn = stage.Run() && drawn;
    }
    if (!drawn)
        problem_ = "the device could not draw the scene";
    return drawn && SetOutputVariable(0, Variable(target));
}

} // namespace zarnhost
