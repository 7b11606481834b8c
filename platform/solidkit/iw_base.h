#pragma once
// Values shared by every class of the solid-modelling kit: status codes, type codes, points,
// vectors, placements, parameter ranges and the kit's growable array.

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#define IW_API __attribute__((visibility("default")))

using IwBoolean = int;

enum IwStatus : int {
    IW_SUCCESS = 0,
    IW_ERR_FILE_OPEN = 1,     // the file could not be opened or created
    IW_ERR_FILE_FORMAT = 2,   // the file is not a body file or is damaged
    IW_ERR_NOT_SUPPORTED = 3, // an unknown file type or an operation the body cannot take
    IW_ERR_INVALID_ARGUMENT = 4,
    IW_ERR_OPERATION_FAILED = 5,
};

// Values answered by GetType().
enum IwTypeCode : unsigned long {
    IW_TYPE_CURVE = 14001,
    IW_TYPE_LINE = 14010,
    IW_TYPE_CIRCLE = 14021,
    IW_TYPE_ELLIPSE = 14022,
    IW_TYPE_BSPLINE_CURVE = 14033,
    IW_TYPE_SURFACE = 15001,
    IW_TYPE_BSPLINE_SURFACE = 15002,
    IW_TYPE_PLANE = 15011,
    IW_TYPE_CONE = 15012,
    IW_TYPE_CYLINDER = 15013,
    IW_TYPE_SPHERE = 15014,
    IW_TYPE_SURF_OF_REVOLUTION = 15020,
    IW_TYPE_SURF_OF_EXTRUSION = 15030,
    IW_TYPE_BREP = 16011,
    IW_TYPE_REGION = 16021,
    IW_TYPE_SHELL = 16031,
    IW_TYPE_FACE = 16041,
    IW_TYPE_FACEUSE = 16042,
    IW_TYPE_LOOP = 16051,
    IW_TYPE_LOOPUSE = 16052,
    IW_TYPE_EDGE = 16061,
    IW_TYPE_EDGEUSE = 16062,
    IW_TYPE_VERTEX = 16071,
};

// How a use runs relative to the entity it uses.
enum IwOrTy : int { IW_OT_UNKNOWN = 0, IW_OT_SAME = 1, IW_OT_OPPOSITE = 2 };

enum IwSurfParamType : int { IW_SP_U = 0, IW_SP_V = 1 };

// How control points are read: as plain points, in homogeneous form (coordinates times the
// weight), or as plain points together with their weight.
enum IwControlPointFormType : int { IW_CF_NONRATIONAL = 0, IW_CF_HOMOGENEOUS = 1, IW_CF_RATIONAL = 2 };

class IW_API IwPoint3d {
public:
    IwPoint3d() = default;
    IwPoint3d(double x, double y, double z) : m_x(x), m_y(y), m_z(z) {}
    double x() const { return m_x; }
    double y() const { return m_y; }
    double z() const { return m_z; }
    void Set(double x, double y, double z) {
        m_x = x;
        m_y = y;
        m_z = z;
    }
    double DistanceBetween(const IwPoint3d& other) const {
        return std::sqrt((m_x - other.m_x) * (m_x - other.m_x) + (m_y - other.m_y) * (m_y - other.m_y) +
                         (m_z - other.m_z) * (m_z - other.m_z));
    }
    friend bool operator==(const IwPoint3d&, const IwPoint3d&) = default;

protected:
    double m_x = 0, m_y = 0, m_z = 0;
};

class IW_API IwVector3d : public IwPoint3d {
public:
    using IwPoint3d::IwPoint3d;
    double Length() const { return std::sqrt(m_x * m_x + m_y * m_y + m_z * m_z); }
    // Makes the vector unit length; a zero vector is refused and stays as it is.
    IwStatus Unitize();
    IwVector3d CrossProduct(const IwVector3d& o) const {
        return {m_y * o.m_z - m_z * o.m_y, m_z * o.m_x - m_x * o.m_z, m_x * o.m_y - m_y * o.m_x};
    }
    double Dot(const IwVector3d& o) const { return m_x * o.m_x + m_y * o.m_y + m_z * o.m_z; }
    IwVector3d operator*(double s) const { return {m_x * s, m_y * s, m_z * s}; }
};

struct IW_API IwPoint2d {
    double u = 0, v = 0;
};

// An origin with an X and a Y axis; the Z axis is X x Y.
class IW_API IwAxis2Placement {
public:
    IwAxis2Placement() = default; // the world frame
    IwAxis2Placement(const IwPoint3d& origin, const IwVector3d& xAxis, const IwVector3d& yAxis)
        : m_origin(origin), m_x(xAxis), m_y(yAxis) {}
    // Unit X, and Y made perpendicular to X and unit length; refuses parallel or zero axes.
    IwStatus SetCanonical(const IwPoint3d& origin, const IwVector3d& xAxis, const IwVector3d& yAxis);
    const IwPoint3d& GetOrigin() const { return m_origin; }
    const IwVector3d& GetXAxis() const { return m_x; }
    const IwVector3d& GetYAxis() const { return m_y; }
    IwVector3d GetZAxis() const;

private:
    IwPoint3d m_origin;
    IwVector3d m_x{1, 0, 0}, m_y{0, 1, 0};
};

class IW_API IwExtent1d {
public:
    IwExtent1d() = default;
    IwExtent1d(double min, double max) : m_min(min), m_max(max) {}
    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    double GetLength() const { return m_max - m_min; }

private:
    double m_min = 0, m_max = 0;
};

class IW_API IwExtent2d {
public:
    IwExtent2d() = default;
    IwExtent2d(const IwExtent1d& u, const IwExtent1d& v) : m_u(u), m_v(v) {}
    const IwExtent1d& GetUInterval() const { return m_u; }
    const IwExtent1d& GetVInterval() const { return m_v; }
    const IwExtent1d& GetInterval(IwSurfParamType direction) const {
        return direction == IW_SP_U ? m_u : m_v;
    }

private:
    IwExtent1d m_u, m_v;
};

// The kit's growable array.
template <typename T>
class IwTA {
public:
    unsigned long GetSize() const { return static_cast<unsigned long>(m_items.size()); }
    T& operator[](unsigned long index) { return m_items.at(index); }
    const T& operator[](unsigned long index) const { return m_items.at(index); }
    void Add(T item) { m_items.push_back(std::move(item)); }
    void RemoveAll() { m_items.clear(); }
    bool Contains(const T& item) const {
        for (const auto& i : m_items)
            if (i == item)
                return true;
        return false;
    }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<T> m_items;
};

class IwContext;

class IW_API IwObject {
public:
    virtual ~IwObject();
    virtual unsigned long GetType() const = 0;
};
