/*
 * Answers the body data interfaces for a box from two corner points and bit arithmetic, with no
 * stored topology. A reader starts at BoxBody::Lump and goes down through shell, face, loop and
 * co-edge to edge, vertex and curve, and each step builds a fresh small object that the caller
 * owns. Apart from lines and planes, those objects hold a reference to the BoxBody, so the box
 * must outlive them. Corners are numbered 0 to 7 with one bit per axis, and edge and vertex ids
 * are computed from these numbers, so two objects for the same edge answer the same id.
 */
#include "platform/qvx/testing/box_body.h"

#include <vector>

namespace QVX::Testing {

namespace {

using Point = std::array<double, 3>;

DataReturnCodeEnum Write(const Point& p, double& x, double& y, double& z) {
    x = p[0];
    y = p[1];
    z = p[2];
    return kDataSuccess;
}

class Vertex : public IVertexData {
public:
    Vertex(const BoxBody& box, int index) : m_box(box), m_index(index) {}
    DataReturnCodeEnum Point(double& x, double& y, double& z) const override {
        return Write(m_box.Corner(m_index), x, y, z);
    }
    // Ids run from 1 to 8 and edge ids start at 100, so the two ranges do not overlap.
    unsigned long VertexId() const override { return 1 + static_cast<unsigned long>(m_index); }

private:
    const BoxBody& m_box;
    int m_index;
};

class Line : public IStraightData {
public:
    Line(Point origin, Point direction) : m_origin(origin), m_direction(direction) {}
    DataReturnCodeEnum Origin(double& x, double& y, double& z) const override {
        return Write(m_origin, x, y, z);
    }
    DataReturnCodeEnum Direction(double& x, double& y, double& z) const override {
        return Write(m_direction, x, y, z);
    }

private:
    Point m_origin, m_direction;
};

// The edge from vertex `low` along `axis` to the vertex with that bit set.
class Edge : public IEdgeData {
public:
    Edge(const BoxBody& box, int low, int axis) : m_box(box), m_low(low), m_axis(axis) {}
    DataReturnCodeEnum StartVertex(std::unique_ptr<IVertexData>& v) const override {
        v = std::make_unique<Vertex>(m_box, m_low);
        return kDataSuccess;
    }
    DataReturnCodeEnum EndVertex(std::unique_ptr<IVertexData>& v) const override {
        // Setting the axis bit gives the far corner: low 5 on axis 1 ends at 5 | 2 = 7.
        v = std::make_unique<Vertex>(m_box, m_low | (1 << m_axis));
        return kDataSuccess;
    }
    // The line's origin has 0 on the edge's own axis, so with the unit direction the parameter of
    // a point is its coordinate on that axis. An x edge from 2 to 5 therefore covers parameters 2
    // to 5. The low corner lacks the axis bit, so it is never corner 7 and vertexOffset does not
    // move the line.
    DataReturnCodeEnum Curve(std::unique_ptr<ICurveData>& curve) const override {
        Point direction{0, 0, 0};
        direction[m_axis] = 1;
        Point origin = m_box.Corner(m_low);
        origin[m_axis] = 0;
        curve = std::make_unique<Line>(origin, direction);
        return kDataSuccess;
    }
    // Low corners stay below 10, so each axis has its own block of ids: the edge from 5 along y is
    // 100 + 10 + 5 = 115.
    unsigned long EdgeId() const override { return 100 + 10 * static_cast<unsigned long>(m_axis) + m_low; }

private:
    const BoxBody& m_box;
    int m_low, m_axis;
};

// One step of a loop between two corners. They must differ in a single bit, for that bit names the
// axis.
class CoEdge : public ICoEdgeData {
public:
    CoEdge(const BoxBody& box, int from, int to) : m_box(box), m_from(from), m_to(to) {}
    DataReturnCodeEnum Edge(std::unique_ptr<IEdgeData>& edge) const override {
        // From 7 to 5 the xor is 2, so the axis is 1. The smaller number is the corner without the
        // bit, which gives edge 115, run backwards. The neighbouring face that goes from 5 to 7
        // gets the same edge forwards.
        const int axis = (m_from ^ m_to) == 1 ? 0 : (m_from ^ m_to) == 2 ? 1 : 2;
        // The qualified name is needed because the method called Edge hides the class here.
        edge = std::make_unique<Testing::Edge>(m_box, std::min(m_from, m_to), axis);
        return kDataSuccess;
    }
    bool IsReversed() const override { return m_from > m_to; }

private:
    const BoxBody& m_box;
    int m_from, m_to;
};

class Loop : public ILoopData {
public:
    Loop(const BoxBody& box, std::vector<int> ring) : m_box(box), m_ring(std::move(ring)) {}
    DataReturnCodeEnum NumCoEdges(int& count) const override {
        count = static_cast<int>(m_ring.size());
        return kDataSuccess;
    }
    DataReturnCodeEnum CoEdge(int index, std::unique_ptr<ICoEdgeData>& coedge) const override {
        if (index < 0 || index >= static_cast<int>(m_ring.size()))
            return kDataNotExist;
        // The modulo closes the ring: with four corners, the co-edge at index 3 runs from ring[3]
        // back to ring[0].
        coedge = std::make_unique<Testing::CoEdge>(m_box, m_ring[index], m_ring[(index + 1) % m_ring.size()]);
        return kDataSuccess;
    }

private:
    const BoxBody& m_box;
    std::vector<int> m_ring;
};

class Plane : public IPlaneData {
public:
    Plane(Point origin, Point normal) : m_origin(origin), m_normal(normal) {}
    DataReturnCodeEnum Origin(double& x, double& y, double& z) const override {
        return Write(m_origin, x, y, z);
    }
    DataReturnCodeEnum UnitNormal(double& x, double& y, double& z) const override {
        return Write(m_normal, x, y, z);
    }

private:
    Point m_origin, m_normal;
};

// The side of the box facing +axis (side 1) or -axis (side 0).
class Face : public IFaceData {
public:
    Face(const BoxBody& box, int axis, int side) : m_box(box), m_axis(axis), m_side(side) {}
    DataReturnCodeEnum Loop(int index, std::unique_ptr<ILoopData>& loop) const override {
        if (index != 0)
            return kDataNotExist;
        // Counter-clockwise about the outward normal.
        const int b = 1 << ((m_axis + 1) % 3), c = 1 << ((m_axis + 2) % 3), a = m_side << m_axis;
        // For axis 2 and side 1, a is 4, b is 1 and c is 2, which gives 4, 5, 7, 6. The low side
        // of that axis walks the other way round, 0, 2, 3, 1, because its outward normal points
        // down the axis.
        std::vector<int> ring = {a, a | b, a | b | c, a | c};
        if (m_side == 0)
            ring = {a, a | c, a | b | c, a | b};
        loop = std::make_unique<Testing::Loop>(m_box, ring);
        return kDataSuccess;
    }
    DataReturnCodeEnum Surface(std::unique_ptr<ISurfaceData>& surface) const override {
        Point normal{0, 0, 0};
        normal[m_axis] = m_side ? 1 : -1;
        // Corner 0, 1, 2 or 4 lies on the wanted side and is never corner 7, so the planes stay in
        // place when vertexOffset is set.
        surface = std::make_unique<Plane>(m_box.Corner(m_side << m_axis), normal);
        return kDataSuccess;
    }
    DataReturnCodeEnum NumLoops(int& count) const override {
        count = 1;
        return kDataSuccess;
    }
    DataReturnCodeEnum IsFirstLoopOuter(bool& outer) const override {
        outer = true;
        return kDataSuccess;
    }
    // The ring is already ordered about the normal that Surface reports, so it needs no reversal.
    DataReturnCodeEnum IsLoopReversed(int, bool& reversed) const override {
        reversed = false;
        return kDataSuccess;
    }

private:
    const BoxBody& m_box;
    int m_axis, m_side;
};

class Shell : public IShellData {
public:
    explicit Shell(const BoxBody& box) : m_box(box) {}
    DataReturnCodeEnum NumWires(int& count) const override {
        count = 0;
        return kDataSuccess;
    }
    DataReturnCodeEnum Wire(int, std::unique_ptr<IWireData>&) const override { return kDataNotExist; }
    DataReturnCodeEnum NumFaces(int& count) const override {
        count = 6;
        return kDataSuccess;
    }
    DataReturnCodeEnum Face(int index, std::unique_ptr<IFaceData>& face) const override {
        if (index < 0 || index >= 6)
            return kDataNotExist;
        // Faces come in pairs per axis, low side first: index 5 is axis 2, side 1.
        face = std::make_unique<Testing::Face>(m_box, index / 2, index % 2);
        return kDataSuccess;
    }

private:
    const BoxBody& m_box;
};

class Lump : public ILumpData {
public:
    explicit Lump(const BoxBody& box) : m_box(box) {}
    DataReturnCodeEnum NumShells(int& count) const override {
        count = 1;
        return kDataSuccess;
    }
    DataReturnCodeEnum Shell(int index, std::unique_ptr<IShellData>& shell) const override {
        if (index != 0)
            return kDataNotExist;
        shell = std::make_unique<Testing::Shell>(m_box);
        return kDataSuccess;
    }

private:
    const BoxBody& m_box;
};

} // namespace

BoxBody::BoxBody(UTF8String id, std::array<double, 3> low, std::array<double, 3> high, UnitTypeEnum unit)
    : m_id(std::move(id)), m_low(low), m_high(high), m_unit(unit) {}

// Leaves `unit` untouched when the box was made with kUnitUnknown.
IsValueSpecifiedEnum BoxBody::LengthUnit(UnitTypeEnum& unit) const {
    if (m_unit == kUnitUnknown)
        return kValueNotSpecified;
    unit = m_unit;
    return kValueSpecified;
}

DataReturnCodeEnum BoxBody::NumLumps(int& count) const {
    count = 1;
    return kDataSuccess;
}

DataReturnCodeEnum BoxBody::Lump(int index, std::unique_ptr<ILumpData>& lump) const {
    if (index != 0)
        return kDataNotExist;
    lump = std::make_unique<Testing::Lump>(*this);
    return kDataSuccess;
}

std::array<double, 3> BoxBody::Corner(int i) const {
    std::array<double, 3> p{};
    // Corner 5 is binary 101: high x, low y, high z. Only corner 7 takes the offset, so its vertex
    // leaves the lines and planes, which are built from other corners.
    for (int axis = 0; axis < 3; ++axis)
        p[axis] = (i >> axis & 1 ? m_high[axis] : m_low[axis]) + (i == 7 ? vertexOffset[axis] : 0.0);
    return p;
}

} // namespace QVX::Testing
