#pragma once
// Receives named debug data from the mesh model; the engine that owns a mesh is one.

#include "ormundlib/uvsolve_export.h"
#include "ormundlib/value/CRef.h"

#include <string>

namespace NOMD {

class UVSOLVE_EXPORT IDebugDataSink {
public:
    virtual ~IDebugDataSink();
    virtual void CallDebugCallback(const std::string& name, const CRef& data) = 0;
};

} // namespace NOMD
