#pragma once
// The host's ray: an origin and a direction.

#include "geometry/point3.h"

class Ray {
public:
    Point3 p;
    Point3 dir;
};
