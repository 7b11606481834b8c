/*
 * Decodes payloads into new records through ReadFields, which follows the same field list as the
 * encoder. A constructor either reads the whole payload or throws, so no partly filled record
 * reaches the caller.
 */
#include "export/records/shipped_records.h"

#include "export/records/record_fields.h"

namespace FRW {

ZarnNodeData::ZarnNodeData(Payload payload) {
    ReadFields(payload, *this);
}

ZarnMeshData::ZarnMeshData(Payload payload) {
    ReadFields(payload, *this);
}

ZarnMaterialData::ZarnMaterialData(Payload payload) {
    ReadFields(payload, *this);
}

QVXTextureMapData::QVXTextureMapData(Payload payload) {
    ReadFields(payload, *this);
}

ZarnFileInfoData::ZarnFileInfoData(Payload payload) {
    ReadFields(payload, *this);
}

std::shared_ptr<ZarnMeshData> MakeZarnMeshData() {
    return std::make_shared<ZarnMeshData>();
}
std::shared_ptr<ZarnNodeData> MakeZarnNodeData() {
    return std::make_shared<ZarnNodeData>();
}

} // namespace FRW
