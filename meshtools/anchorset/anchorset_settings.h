#pragma once
// The module-wide settings the "Anchorset" script interface reads and sets. They live as long as the
// module and are not saved.

namespace anchorset {

struct Settings {
    int hitSize = 8;         // radius in pixels of every point hit region
    float gizmoSize = 60.0f; // length factor of the gizmo's axes
    int cornerMarker = 22;
    int edgeMarker = 6;
    int faceMarker = 4;
};

Settings& TheSettings();

} // namespace anchorset
