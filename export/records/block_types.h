#pragma once
// Block type codes of the export channel and the two payloads too small for a record type.

#include "export/records/block_codec.h"

#include <cstdint>

namespace FRW {

// The first 32 bits of every block.
enum ShippedBlockType : std::uint32_t {
    kFileInfoBlock = 0x12340001,
    kSolidBodyBlock = 0x12340004,
    kExportSettingsBlock = 0x12340009,
    kTextureMapBlock = 0x1234000B,
    kEndBlock = 0x1234000D,
    kMaterialBlock = 0x1234000E,
    kNodeBlock = 0x1234000F,
    kMeshBlock = 0x12340013,
};

// Export format codes.
inline constexpr std::int32_t kFormatGltf = 12;
inline constexpr std::int32_t kFormatIges = 6;

// The export settings payload, 12 bytes as they stand.
struct ShippedExportSettings {
    std::int32_t unitCode = 0;     // the host's system unit 1 to 6, else 0
    std::int32_t formatCode = 0;   // kFormatGltf or kFormatIges
    std::int32_t uvOriginFlag = 0; // 1: texture v already flipped to 1 - v
    bool operator==(const ShippedExportSettings&) const = default;
};
static_assert(sizeof(ShippedExportSettings) == 12);

// The solid-body payload: a temporary body file and the key that nodes show the body by.
struct ShippedSolidBody {
    WString path;
    WString key;
    bool operator==(const ShippedSolidBody&) const = default;
};

inline constexpr std::uint64_t kEndBlockSize = 5;

} // namespace FRW
