#pragma once
// The published script interface "AlembicExport": the options file key by key, its defaults, and
// what the exporter would write for a node (custom attributes by location, object attributes).

#include "cachewrite/object_attributes.h"
#include "platform/zkernel/fpinterface.h"

namespace cachewrite {

class AlembicExportInterface : public FPStaticInterface {
public:
    AlembicExportInterface();

protected:
    FPStatus Dispatch(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;

private:
    ObjectAttributeList attributes_; // the node of the last OA_SetNode
};

// The interface, made when the module loads.
AlembicExportInterface& ExportInterface();

} // namespace cachewrite
