/*
 * Draws a mesh from a cutting plane, packs the inside answers of up to 32 planes into the bits of
 * one texture, and spreads those bits over a grid of votes. The order is initShaders,
 * setupTargets, clearCurrent, then renderSlice up to 32 times and flush, which also clears for the
 * next batch. Two accumulation textures take turns as source and target, with current_ naming the
 * one that holds the sum so far. GpuMesh owns its buffers, but the caller binds them and sets the
 * vertex pointer before drawing.
 */
#include "meshtools/weightkit/voxelizer/slice_voxelizer.h"

#include "meshtools/weightkit/binding/weight_lists.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <mutex>

namespace ZarnSDK::shapecoreBind {

namespace {

const char* kSlicerVertex = R"(
uniform mat4 uView;
uniform mat4 uProjection;
void main() { gl_Position = uProjection * uView * gl_Vertex; }
)";

// 1 where the nearest surface seen from the slice plane turns its back: the plane lies inside there.
const char* kSlicerFragment = R"(
void main() { gl_FragColor = gl_FrontFacing ? vec4(0.0) : vec4(1.0); }
)";

// The quad's corners are given in clip space already, so no matrix is applied.
const char* kAccumulatorVertex = R"(
void main() {
    gl_Position = gl_Vertex;
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
)";

// Adding acts as setting a bit, because each slice of a batch adds a different power of two to its
// channel. All eight together make 255 / 255, so a channel does not overflow.
const char* kAccumulatorFragment = R"(
uniform sampler2D uTexAccum;
uniform sampler2D uTexSlice;
uniform float uBitValue;
uniform int uComponent;
void main() {
    vec4 sum = texture2D(uTexAccum, gl_TexCoord[0].st);
    float bit = texture2D(uTexSlice, gl_TexCoord[0].st).r * uBitValue;
    if (uComponent == 0) sum.r += bit;
    else if (uComponent == 1) sum.g += bit;
    else if (uComponent == 2) sum.b += bit;
    else sum.a += bit;
    gl_FragColor = sum;
}
)";

// A zero vector comes back unchanged instead of being divided by zero.
std::array<float, 3> Normalized(std::array<float, 3> v) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0.0f) {
        for (float& c : v)
            c /= l;
    }
    return v;
}

std::array<float, 3> Cross(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float Dot(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

// Builds a view that looks along -z. The target must differ from the eye and up must not be
// parallel to the line between them, or the cross product is zero and the matrix flattens space.
Matrix4f lookAt(const std::array<float, 3>& eye, const std::array<float, 3>& target,
                const std::array<float, 3>& up) {
    const auto f = Normalized({target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]});
    const auto s = Normalized(Cross(f, Normalized(up)));
    // Needs no normalizing, as s and f are perpendicular unit vectors.
    const auto u = Cross(s, f);
    Matrix4f m{};
    for (int c = 0; c < 3; ++c) {
        m[size_t(4 * c + 0)] = s[size_t(c)];
        m[size_t(4 * c + 1)] = u[size_t(c)];
        m[size_t(4 * c + 2)] = -f[size_t(c)];
    }
    m[12] = -Dot(s, eye);
    m[13] = -Dot(u, eye);
    // Makes depth count from the eye: with the eye at z = 2 looking down z this is -2, and a point
    // at z = -1 gets view z = -3, three units ahead.
    m[14] = Dot(f, eye);
    m[15] = 1.0f;
    return m;
}

// Maps the box to -1..1 on each axis; opposite bounds must differ. With left = -3 and right = 1,
// m[0] and m[12] are both 0.5, so -3 goes to -1 and 1 to 1. Slice passes zNear = 0, which puts the
// near plane on the slice plane and clips away the surface behind it.
Matrix4f ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4f m{};
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (top - bottom);
    m[10] = -2.0f / (zFar - zNear);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(zFar + zNear) / (zFar - zNear);
    m[15] = 1.0f;
    return m;
}

GpuMesh::GpuMesh(const BindMesh& mesh, const Point3& centre) {
    std::vector<float> positions;
    positions.reserve(mesh.vertices.size() * 3);
    for (const auto& v : mesh.vertices) {
        const Point3 p = v.position - centre;
        positions.insert(positions.end(), {p.x, p.y, p.z});
        // The box is in centred coordinates, like the positions, so Slice can compare it with the
        // eye directly.
        box.extend(widen(p));
    }
    std::vector<GLuint> indices;
    indices.reserve(mesh.triangles.size() * 3);
    for (const auto& t : mesh.triangles)
        indices.insert(indices.end(), {t.a, t.b, t.c});
    // Counts indices, three per triangle, as glDrawElements expects.
    indexCount = static_cast<GLuint>(indices.size());
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positions.size() * sizeof(float)), positions.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                 indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The context the buffers were made in must still be current here.
GpuMesh::~GpuMesh() {
    glDeleteBuffers(1, &vertexBuffer);
    glDeleteBuffers(1, &indexBuffer);
}

// Each call stands before "&& ok", so a failure does not stop the later ones and their messages
// appear too. renderSlice uses both programs without a check, so it needs a true result from here.
bool SliceVoxelizer::initShaders() {
    bool ok = shaders_.addShader("VSSlicer", GL_VERTEX_SHADER, kSlicerVertex);
    ok = shaders_.addShader("VSAccumulator", GL_VERTEX_SHADER, kAccumulatorVertex) && ok;
    ok = shaders_.addShader("FSSlicer", GL_FRAGMENT_SHADER, kSlicerFragment) && ok;
    ok = shaders_.addShader("FSAccumulator", GL_FRAGMENT_SHADER, kAccumulatorFragment) && ok;
    ok = shaders_.addProgram("slicer", {"VSSlicer", "FSSlicer"}) && ok;
    ok = shaders_.addProgram("accumulator", {"VSAccumulator", "FSAccumulator"}) && ok;
    return ok;
}

void SliceVoxelizer::setupTargets(GLsizei width, GLsizei height) {
    // Targets of the right size are kept together with their contents. A change of size replaces
    // the textures, so pending slices must be flushed first.
    if (frameBuffer_.id() != 0 && frameBuffer_.width() == width && frameBuffer_.height() == height)
        return;
    frameBuffer_.create(width, height);
    // The order fixes the attachment numbers used elsewhere: 0 and 1 accumulate, 2 takes the
    // single slice.
    GL::Texture2D* colours[3] = {&accumulation_[0], &accumulation_[1], &slice_};
    for (int i = 0; i < 3; ++i) {
        colours[i]->create(i < 2 ? GL_RGBA8 : GL_R8, width, height, nullptr);
        // Linear filtering could mix the bits of neighbouring texels, and the default minifying
        // filter expects mipmaps that are not made here.
        colours[i]->setParameter(GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        colours[i]->setParameter(GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        frameBuffer_.attachColour(static_cast<GLuint>(i), *colours[i]);
    }
    depth_.create(GL_DEPTH_COMPONENT, width, height);
    frameBuffer_.attachDepth(depth_);
    readBack_.assign(size_t(width) * size_t(height) * 4, 0);
}

std::string SliceVoxelizer::targetProblem() {
    for (GLuint i = 0; i < 3; ++i) {
        if (!frameBuffer_.complete(i))
            return "the render target with colour attachment " + std::to_string(i) + " is incomplete";
    }
    return {};
}

// Runs in two passes: the mesh into the slice texture, then that texture plus the old sum into the
// other accumulation texture. Fewer than 32 slices may be pending on entry.
void SliceVoxelizer::renderSlice(int slice, const GpuMesh& mesh, const Matrix4f& view,
                                 const Matrix4f& projection) {
    const GLuint slicer = shaders_.program("slicer")->id();
    glUseProgram(slicer);
    glUniformMatrix4fv(glGetUniformLocation(slicer, "uView"), 1, GL_FALSE, view.data());
    glUniformMatrix4fv(glGetUniformLocation(slicer, "uProjection"), 1, GL_FALSE, projection.data());
    frameBuffer_.bind(2);
    // Texels where no surface lies ahead keep the cleared value, which has to be zero to mean
    // outside.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // Back and front faces in one draw, the nearest winning: the same texels as a draw of each side
    // with the other culled, at half the vertex work.
    glDisable(GL_CULL_FACE);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.indexCount), GL_UNSIGNED_INT, nullptr);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    frameBuffer_.unbind();
    // The depth buffer still holds this slice's surfaces and would reject parts of the quad drawn
    // next.
    glDisable(GL_DEPTH_TEST);

    const GLuint accumulator = shaders_.program("accumulator")->id();
    glUseProgram(accumulator);
    glUniform1i(glGetUniformLocation(accumulator, "uTexAccum"), 0);
    glUniform1i(glGetUniformLocation(accumulator, "uTexSlice"), 1);
    // Slice 13 of a batch gets bit 13 % 8 = 5, so 32 / 255, in component 13 / 8 = 1, which is
    // green.
    glUniform1f(glGetUniformLocation(accumulator, "uBitValue"), float(1 << (pending_ % 8)) / 255.0f);
    glUniform1i(glGetUniformLocation(accumulator, "uComponent"), (pending_ % 32) / 8);
    // Reading a texture while drawing into it is undefined, so the sum is copied across with the
    // new bit added.
    const int other = 1 - current_;
    frameBuffer_.bind(static_cast<GLuint>(other));
    accumulation_[current_].bind(0);
    slice_.bind(1);
    // The corners run counter-clockwise, so the quad faces front and survives the culling of back
    // faces.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    slice_.unbind(1);
    accumulation_[current_].unbind(0);
    frameBuffer_.unbind();
    glUseProgram(0);

    current_ = other;
    glEnable(GL_DEPTH_TEST);
    // Skipped planes leave gaps, so the bit's position alone does not tell which slice it belongs
    // to.
    sliceNumbers_[pending_] = slice;
    ++pending_;
}

// Relies on a clear colour of zero, and drops slices not yet flushed.
void SliceVoxelizer::clearCurrent() {
    frameBuffer_.bind(static_cast<GLuint>(current_));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    frameBuffer_.unbind();
    pending_ = 0;
}

void SliceVoxelizer::flush(VoxelGrid& votes, CellStep origin, CellStep column, CellStep row, CellStep slice,
                           std::uint8_t voteBit) {
    if (pending_ == 0)
        return;
    accumulation_[current_].bind(0);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, readBack_.data());
    accumulation_[current_].unbind(0);
    const int width = frameBuffer_.width(), height = frameBuffer_.height();
    const int pending = pending_;
    const int* numbers = sliceNumbers_;
    // The rows can be shared among threads because column, row and slice step along three
    // different axes, so no two texel bits reach the same cell.
    const auto inside = [&](long v, std::uint32_t dim) { return v >= 0 && v < long(dim); };
#pragma omp parallel for schedule(static) num_threads(bindThreads())
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const std::uint8_t* texel = &readBack_[(size_t(r) * size_t(width) + size_t(c)) * 4];
            // Red is the lowest byte, matching the component choice in renderSlice: a green byte
            // of 32 is 32 << 8, bit 13.
            const std::uint32_t v = std::uint32_t(texel[0]) | std::uint32_t(texel[1]) << 8 |
                                    std::uint32_t(texel[2]) << 16 | std::uint32_t(texel[3]) << 24;
            for (int n = 0; n < pending; ++n) {
                if (!((v >> n) & 1u))
                    continue;
                const long x = origin.x + long(c) * column.x + long(r) * row.x + long(numbers[n]) * slice.x;
                const long y = origin.y + long(c) * column.y + long(r) * row.y + long(numbers[n]) * slice.y;
                const long z = origin.z + long(c) * column.z + long(r) * row.z + long(numbers[n]) * slice.z;
                // Tested while still signed, since a negative coordinate would turn into a huge
                // index.
                if (inside(x, votes.dimX) && inside(y, votes.dimY) && inside(z, votes.dimZ))
                    votes.cells[votes.index(std::uint32_t(x), std::uint32_t(y), std::uint32_t(z))] |= voteBit;
            }
        }
    }
    // A bit left over would be added to again and carry into the next slice's bit: 1 + 1 = 2.
    clearCurrent();
}

} // namespace ZarnSDK::shapecoreBind
