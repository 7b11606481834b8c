#pragma once
// What one glTF export reports to the host's usage analytics when its converter has finished: counts of
// what was shipped, whether animation, skin or morpher modifiers were met, the material and texture
// kinds and bitmap sizes used, and how long the export and the converter took.

#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/ids.h"

#include <cstdint>
#include <set>
#include <unordered_set>

class INode;
class Mtl;
class Texmap;

namespace sceneship {

inline constexpr Class_ID kSkinModifierClassId(0x0095C723, 0x00015666);
inline constexpr Class_ID kMorpherModifierClassId(0x17BB6854, 0xA5CBA2A3);
// A map that wraps the map its parameter block 0 holds in parameter 0.
inline constexpr Class_ID kWrappingMapClassId(0x896EF2FC, 0x44BD743F);

struct ExportUsageRecord {
    ExportUsageRecord();

    WStr exportId; // a new random UUID, lower-case, without braces
    std::int32_t nodeCount = 0;
    std::int32_t meshCount = 0;
    std::int32_t totalFaceCount = 0;
    bool hasAnimation = false;
    bool hasSkinModifier = false;
    bool hasMorpherModifier = false;
    std::multiset<WStr> materialClassNames; // one per distinct material tallied
    std::unordered_set<const Mtl*> seenMaterials;
    std::multiset<WStr> textureClassNames; // one per distinct texture map tallied
    std::unordered_set<const Texmap*> seenTextureMaps;
    std::multiset<WStr> textureSizes; // "<width>x<height>" per distinct bitmap map with a bitmap
    std::int64_t startTime;           // monotonic nanoseconds
    std::int64_t converterStartTime = 0;
};

// Monotonic clock in nanoseconds.
std::int64_t UsageClock();

// Tallies a shipped node: its material, animation and modifiers.
void AddNodeUsage(ExportUsageRecord& record, INode* node);
// Null objects are ignored.
void AddMaterialUsage(ExportUsageRecord& record, Mtl* material);
void AddTextureMapUsage(ExportUsageRecord& record, Texmap* map);
void MarkConverterStart(ExportUsageRecord& record);
// Sends the summary payload, then one payload per distinct material class, texture class and size.
void SendUsage(const ExportUsageRecord& record);

WStr UsageBoolText(bool value);
WStr UsageIntText(std::int32_t value);
WStr UsageCountText(std::uint64_t value);

} // namespace sceneship
