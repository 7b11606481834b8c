/*
 * Keeps a camera's values in one flat array whose order is also the stored order. A caller fills a
 * CameraSample through its named accessors and passes it to OCameraSchema::set(), which hands the
 * array to a single scalar property; no conversion or range check happens on the way.
 */
#pragma once
// Cameras: the sixteen lens, film-back, shutter and clipping values of ".core".

#include "Alembic/AbcGeom/OGeomBase.h"

namespace Alembic::AbcGeom {

// Each accessor pair is a fixed index into m_core, so getter, setter and default must change
// together. A new sample is complete from the start: a value left alone is stored as its default,
// not as the previous sample's value.
class CameraSample {
public:
    // The defaults of a 35 mm lens on a 36 x 24 mm film back.
    CameraSample() = default;

    double getFocalLength() const { return m_core[0]; }
    void setFocalLength(double iValue) { m_core[0] = iValue; }
    // Apertures are in centimetres while the focal length is in millimetres: the defaults 3.6 and
    // 35 mean 36 mm of film behind a 35 mm lens. A horizontal angle of view is thus 2 * atan(36 /
    // 70), about 54.4 degrees.
    double getHorizontalAperture() const { return m_core[1]; }
    void setHorizontalAperture(double iValue) { m_core[1] = iValue; }
    double getHorizontalFilmOffset() const { return m_core[2]; }
    void setHorizontalFilmOffset(double iValue) { m_core[2] = iValue; }
    double getVerticalAperture() const { return m_core[3]; }
    void setVerticalAperture(double iValue) { m_core[3] = iValue; }
    double getVerticalFilmOffset() const { return m_core[4]; }
    void setVerticalFilmOffset(double iValue) { m_core[4] = iValue; }
    double getLensSqueezeRatio() const { return m_core[5]; }
    void setLensSqueezeRatio(double iValue) { m_core[5] = iValue; }
    double getOverScanLeft() const { return m_core[6]; }
    void setOverScanLeft(double iValue) { m_core[6] = iValue; }
    double getOverScanRight() const { return m_core[7]; }
    void setOverScanRight(double iValue) { m_core[7] = iValue; }
    double getOverScanTop() const { return m_core[8]; }
    void setOverScanTop(double iValue) { m_core[8] = iValue; }
    double getOverScanBottom() const { return m_core[9]; }
    void setOverScanBottom(double iValue) { m_core[9] = iValue; }
    double getFStop() const { return m_core[10]; }
    void setFStop(double iValue) { m_core[10] = iValue; }
    double getFocusDistance() const { return m_core[11]; }
    void setFocusDistance(double iValue) { m_core[11] = iValue; }
    double getShutterOpen() const { return m_core[12]; }
    void setShutterOpen(double iValue) { m_core[12] = iValue; }
    double getShutterClose() const { return m_core[13]; }
    void setShutterClose(double iValue) { m_core[13] = iValue; }
    double getNearClippingPlane() const { return m_core[14]; }
    void setNearClippingPlane(double iValue) { m_core[14] = iValue; }
    double getFarClippingPlane() const { return m_core[15]; }
    void setFarClippingPlane(double iValue) { m_core[15] = iValue; }

    // The stored order of the values.
    const double* getCoreValues() const { return m_core; }
    void reset() { *this = CameraSample(); }

private:
    // Moving an entry changes the meaning of stored data, since the position is all that
    // identifies a value in ".core". Each aperture is followed by its own film offset, and
    // overscan runs left, right, top, bottom.
    double m_core[16] = {35.0, 3.6, 0.0, 2.4, 0.0, 1.0,        0.0, 0.0,
                         0.0,  0.0, 5.6, 5.0, 0.0, 1.0 / 48.0, 0.1, 100000.0};
};

class OCameraSchema : public OSchemaWithParams<CameraSchemaInfo> {
public:
    OCameraSchema() = default;
    OCameraSchema(OCompoundProperty iParent, const std::string& iName, const Arguments& iArgs);

    void set(const CameraSample& iSamp);
    void setFromPrevious();
    size_t getNumSamples() { return m_coreProperty.getNumSamples(); }

    // Lets go of this object's handles by assigning an empty schema; it writes no sample.
    void reset() { *this = OCameraSchema(); }

private:
    OScalarProperty m_coreProperty;
};

using OCamera = OSchemaObject<OCameraSchema>;

} // namespace Alembic::AbcGeom
