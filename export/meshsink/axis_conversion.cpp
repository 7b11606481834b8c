/*
 * Rotates the top nodes of a Z-up scene so that children follow through the node hierarchy and no
 * vertex is touched. The up direction decides whether anything is needed, the front direction
 * picks one of three fixed rotations, and that rotation is combined with each top node's matrix.
 * Both warning exits come before the first node is changed.
 */
#include "export/meshsink/axis_conversion.h"

#include "export/meshsink/consumer_events.h"

#include <array>
#include <optional>

namespace QVX {

namespace {

// One component is enough to recognise an axis: in a unit vector with x at 1, y and z must be
// about 0.
bool Is(double value, double expected) {
    return MathUtil::IsEqual(value, expected, MathUtil::kZEROTOLERANCE);
}

// Where source X, Y and Z go for a Z-up source with this front direction.
std::optional<std::array<Vector, 3>> RotationRows(const Vector& front) {
    // Source X goes to +Z, Y to +X and Z to +Y. Like the other two cases this has determinant 1,
    // so triangles keep their winding.
    if (Is(front.x, 1))
        return std::array{Vector(0, 0, 1), Vector(1, 0, 0), Vector(0, 1, 0)};
    if (Is(front.x, -1))
        return std::array{Vector(0, 0, -1), Vector(-1, 0, 0), Vector(0, 1, 0)};
    if (Is(front.y, -1))
        return std::array{Vector(1, 0, 0), Vector(0, 0, -1), Vector(0, 1, 0)};
    return std::nullopt;
}

} // namespace

void ConvertUpAxis(tinygltf::Model& model, const std::vector<int>& topNodes, const UnitVector& up,
                   const UnitVector& front, const EventManager* events) {
    if (up.IsNullUnitvec() || Is(up.Y(), 1))
        return;
    if (!Is(up.Z(), 1)) {
        PostConsumerWarning(events, kNotYOrZUpWarning);
        return;
    }
    const Vector frontDirection = front.IsNullUnitvec() ? up.AsVector().Orthogonal() : front.AsVector();
    const auto rows = RotationRows(frontDirection);
    if (!rows) {
        PostConsumerWarning(events, kZUpFrontWarning);
        return;
    }
    Matrix rotation;
    rotation.SetRows((*rows)[0], (*rows)[1], (*rows)[2]);
    const Matrix3d conversion = Transf(rotation, Vector(0, 0, 0), 1.0, true, false, false).ToMatrix3d();

    for (int index : topNodes) {
        tinygltf::Node& node = model.nodes.at(std::size_t(index));
        // A node without a 16-element matrix gets the rotation alone.
        Matrix3d result = conversion;
        if (node.matrix.size() == 16) {
            Matrix3d own;
            // glTF stores matrices by column: row 0, column 3, the x translation, is element 12.
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r)
                    own.SetElement(r, c, node.matrix[std::size_t(c * 4 + r)]);
            // The node's own transform comes first; the other way round its translation would stay
            // in Z-up axes.
            result = own.Transform(conversion);
        }
        node.matrix.assign(16, 0.0);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                node.matrix[std::size_t(c * 4 + r)] = result.Element(r, c);
    }
}

} // namespace QVX
