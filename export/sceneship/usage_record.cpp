/*
 * Collects usage figures while nodes are visited and turns them into analytics payloads at the
 * end. AddNodeUsage passes a node's material to AddMaterialUsage, which passes its maps to
 * AddTextureMapUsage; the seen sets in the record make shared objects count once per export.
 * Creating the record starts the total time, and MarkConverterStart has to run before SendUsage,
 * or the converter time is measured from the clock's own zero point. The node, mesh and face
 * counts are sent as the caller left them.
 */
#include "export/sceneship/usage_record.h"

#include "platform/zattrblocks/paramblock.h"
#include "platform/zbitmaps/bitmap.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/mtl.h"
#include "platform/zusage/analytics.h"

#include <QUuid>

#include <chrono>
#include <string>

namespace sceneship {

namespace {

using ZarnSDK::Analytics;

WStr ClassNameOf(Animatable* object) {
    WStr name;
    object->GetClassName(name, false);
    return name;
}

WStr Decimal(std::int64_t value) {
    return WStr::FromUTF8(std::to_string(value));
}

// Whole milliseconds, with the fraction dropped: 1999999 ns gives 1.
WStr Milliseconds(std::int64_t nanoseconds) {
    return Decimal(nanoseconds / 1000000);
}

// One payload per distinct entry, in ascending order, with how often it occurs.
void SendTally(const ExportUsageRecord& record, const std::multiset<WStr>& tally, const MCHAR* category,
               const MCHAR* key) {
    // Equal entries are adjacent in a multiset, so upper_bound moves straight on to the next
    // distinct one.
    for (auto it = tally.begin(); it != tally.end(); it = tally.upper_bound(*it)) {
        Analytics::SendPayload(
            {u"GLTF", u"EXPORT", category},
            {{u"EXPORT_ID", record.exportId}, {key, *it}, {u"COUNT", UsageCountText(tally.count(*it))}});
    }
}

// A shell material is tallied as its first sub-material, whatever the export ships.
Mtl* UnwrapShell(Mtl* material) {
    // A shell without sub-materials becomes null, which AddMaterialUsage ignores.
    if (material && material->ClassID() == BAKE_SHELL_CLASS_ID)
        return material->NumSubMtls() > 0 ? material->GetSubMtl(0) : nullptr;
    return material;
}

} // namespace

// The steady clock never runs backwards, so differences between two readings stay valid when the
// system time is changed.
std::int64_t UsageClock() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ExportUsageRecord::ExportUsageRecord()
    : exportId(WStr::FromUTF8(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString())),
      startTime(UsageClock()) {}

void AddNodeUsage(ExportUsageRecord& record, INode* node) {
    if (!node)
        return;
    AddMaterialUsage(record, node->GetMtl());
    if (!record.hasAnimation && node->IsAnimated())
        record.hasAnimation = true;
    Object* object = node->GetObjectRef();
    // Modifiers sit in a chain of derived objects above the base object; the walk ends at the
    // first object of another kind, or as soon as both modifiers have been found.
    while (!(record.hasSkinModifier && record.hasMorpherModifier) && object &&
           object->SuperClassID() == GEN_DERIVOB_CLASS_ID) {
        auto* derived = static_cast<IDerivedObject*>(object);
        for (int i = 0; i < derived->NumModifiers() && !(record.hasSkinModifier && record.hasMorpherModifier);
             ++i) {
            Modifier* modifier = derived->GetModifier(i);
            const Class_ID id = modifier ? modifier->ClassID() : Class_ID();
            // Or-ing keeps a flag raised by an earlier modifier or node.
            record.hasSkinModifier |= id == kSkinModifierClassId;
            record.hasMorpherModifier |= id == kMorpherModifierClassId;
        }
        object = derived->GetObjRef();
    }
}

void AddMaterialUsage(ExportUsageRecord& record, Mtl* material) {
    material = UnwrapShell(material);
    // Marking the material before descending keeps one that is reachable by several paths from
    // being tallied or walked again.
    if (!material || !record.seenMaterials.insert(material).second)
        return;
    record.materialClassNames.insert(ClassNameOf(material));
    // A multi-material counts itself and then its sub-materials, which pass through the same shell
    // and duplicate checks; its own map slots are not visited.
    if (material->ClassID() == MULTI_MATERIAL_CLASS_ID) {
        for (int i = 0; i < material->NumSubMtls(); ++i)
            AddMaterialUsage(record, material->GetSubMtl(i));
        return;
    }
    for (int i = 0; i < material->NumSubTexmaps(); ++i)
        AddTextureMapUsage(record, material->GetSubTexmap(i));
}

void AddTextureMapUsage(ExportUsageRecord& record, Texmap* map) {
    // Unwrapping comes before the duplicate check, so a map used both directly and through a
    // wrapper counts once. A wrapper whose parameter is empty or unreadable is ignored, while one
    // without a parameter block is tallied as itself.
    if (map && map->ClassID() == kWrappingMapClassId) {
        if (IParamBlock2* block = map->GetParamBlock(0)) {
            Texmap* wrapped = nullptr;
            Interval valid;
            if (!block->GetValue(ParamID(0), 0, wrapped, valid, 0))
                wrapped = nullptr;
            map = wrapped;
        }
    }
    if (!map || !record.seenTextureMaps.insert(map).second)
        return;
    record.textureClassNames.insert(ClassNameOf(map));
    if (map->ClassID() != BMTEX_CLASS_ID)
        return;
    if (auto* bitmapMap = dynamic_cast<BitmapTex*>(map)) {
        // A map that yields no bitmap keeps its class entry but adds no size.
        if (Bitmap* bitmap = bitmapMap->GetBitmap(GetCOREInterface()->GetTime()))
            record.textureSizes.insert(WStr::Format(u"%dx%d", bitmap->Width(), bitmap->Height()));
    }
}

void MarkConverterStart(ExportUsageRecord& record) {
    record.converterStartTime = UsageClock();
}

void SendUsage(const ExportUsageRecord& record) {
    // One reading serves both durations, so they end at the same instant and differ only by their
    // start times.
    const std::int64_t now = UsageClock();
    Analytics::SendPayload({u"GLTF", u"EXPORT"},
                           {
                               {u"EXPORT_ID", record.exportId},
                               {u"HAS_ANIMATION", UsageBoolText(record.hasAnimation)},
                               {u"TOTAL_TIME", Milliseconds(now - record.startTime)},
                               {u"QVX_PROCESS_TIME", Milliseconds(now - record.converterStartTime)},
                               {u"NODE_COUNT", UsageIntText(record.nodeCount)},
                               {u"MESH_COUNT", UsageIntText(record.meshCount)},
                               {u"TOTAL_FACE_COUNT", UsageIntText(record.totalFaceCount)},
                               {u"HAS_SKIN_MODIFIER", UsageBoolText(record.hasSkinModifier)},
                               {u"HAS_MORPHER_MODIFIER", UsageBoolText(record.hasMorpherModifier)},
                           });
    SendTally(record, record.materialClassNames, u"MATERIAL", u"NAME");
    SendTally(record, record.textureClassNames, u"TEXTURE", u"NAME");
    SendTally(record, record.textureSizes, u"TEXTURE_SIZES", u"SIZE");
}

WStr UsageBoolText(bool value) {
    return value ? u"True" : u"False";
}

WStr UsageIntText(std::int32_t value) {
    return Decimal(value);
}

// Takes the unsigned value directly, as Decimal() would convert it to a signed one.
WStr UsageCountText(std::uint64_t value) {
    return WStr::FromUTF8(std::to_string(value));
}

} // namespace sceneship
