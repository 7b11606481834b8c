/*
 * Defines the numbers by which the host tells classes, interfaces and object channels apart. A
 * super class id is a plain 32-bit number for a kind of object, while class and interface ids are
 * pairs of such numbers that can be compared, ordered and hashed. Channels have both a number and
 * a mask, and ChannelOf leads from the first to the second.
 */
#pragma once
// Class, interface and super class identifiers.

#include <compare>
#include <cstdint>
#include <functional>

using SClass_ID = std::uint32_t;

class Class_ID {
public:
    // A default id has all bits set in both parts, so it differs from Class_ID(0, 0).
    constexpr Class_ID() = default;
    constexpr Class_ID(std::uint32_t a, std::uint32_t b) : a_(a), b_(b) {}
    constexpr std::uint32_t PartA() const { return a_; }
    constexpr std::uint32_t PartB() const { return b_; }
    // Compares PartA first and PartB only on a tie, and also supplies ==. Two ids are equal only
    // when both parts match, so comparing PartA alone is not enough.
    friend constexpr auto operator<=>(const Class_ID&, const Class_ID&) = default;

private:
    std::uint32_t a_ = 0xFFFFFFFF;
    std::uint32_t b_ = 0xFFFFFFFF;
};

// Has the same layout as Class_ID but is a type of its own, so the compiler rejects one where the
// other is expected.
class Interface_ID {
public:
    constexpr Interface_ID() = default;
    constexpr Interface_ID(std::uint32_t a, std::uint32_t b) : a_(a), b_(b) {}
    constexpr std::uint32_t PartA() const { return a_; }
    constexpr std::uint32_t PartB() const { return b_; }
    friend constexpr auto operator<=>(const Interface_ID&, const Interface_ID&) = default;

private:
    std::uint32_t a_ = 0xFFFFFFFF;
    std::uint32_t b_ = 0xFFFFFFFF;
};

// Lets Class_ID be a key in the unordered standard containers.
template <>
struct std::hash<Class_ID> {
    size_t operator()(const Class_ID& id) const noexcept {
        // PartA fills the upper 32 bits and PartB the lower, so (9, 0) packs to 0x900000000.
        // Multiplying by an odd number modulo 2^64 spreads the bits and maps different ids to
        // different products; with a 64-bit size_t, no two ids share a full hash value.
        return (std::uint64_t{id.PartA()} << 32 | id.PartB()) * 0x9E3779B97F4A7C15ull;
    }
};

template <>
struct std::hash<Interface_ID> {
    size_t operator()(const Interface_ID& id) const noexcept {
        // Must give equal ids equal hashes, so it uses exactly the two parts that == compares.
        return (std::uint64_t{id.PartA()} << 32 | id.PartB()) * 0x9E3779B97F4A7C15ull;
    }
};

// Super class ids of the plug-in kinds and of the host's own objects.
inline constexpr SClass_ID BASENODE_CLASS_ID = 0x1;
inline constexpr SClass_ID GEN_DERIVOB_CLASS_ID = 0x2; // a modifier stack level
inline constexpr SClass_ID GEOMOBJECT_CLASS_ID = 0x10;
inline constexpr SClass_ID CAMERA_CLASS_ID = 0x20;
inline constexpr SClass_ID LIGHT_CLASS_ID = 0x30;
inline constexpr SClass_ID SHAPE_CLASS_ID = 0x40;
inline constexpr SClass_ID HELPER_CLASS_ID = 0x50;
// The super class id of parameter blocks; PARAMBLOCK2_CLASS_ID below repeats the 0x82 as its first
// part but is a Class_ID, and neither converts to the other.
inline constexpr SClass_ID PARAMETER_BLOCK2_CLASS_ID = 0x82;
inline constexpr SClass_ID REF_TARGET_CLASS_ID = 0x200;
inline constexpr SClass_ID REF_MAKER_CLASS_ID = 0x100;
inline constexpr SClass_ID OSM_CLASS_ID = 0x810; // modifier
inline constexpr SClass_ID SCENE_EXPORT_CLASS_ID = 0xA20;
inline constexpr SClass_ID MATERIAL_CLASS_ID = 0xC00;
inline constexpr SClass_ID TEXMAP_CLASS_ID = 0xC10;
inline constexpr SClass_ID UVGEN_CLASS_ID = 0xC20;
inline constexpr SClass_ID UTILITY_CLASS_ID = 0x1020;
inline constexpr SClass_ID GUP_CLASS_ID = 0x10E0; // global utility
inline constexpr SClass_ID VIEW_FRAGMENT_CLASS_ID = 0x11B0;

// Class ids of the host's own classes.
inline constexpr Class_ID triObjectClassID(9, 0);
inline constexpr Class_ID EDITTRIOBJ_CLASS_ID(0xE44F10B3, 0);
inline constexpr Class_ID polyObjectClassID(0x5D21369A, 0);
inline constexpr Class_ID EPOLYOBJ_CLASS_ID(0x1BF8338D, 0x192F6098);
inline constexpr Class_ID DERIVOB_CLASS_ID(0x4, 0x0);
inline constexpr Class_ID DMTL_CLASS_ID(0x2, 0); // the standard material
// The first part has the same value as REF_TARGET_CLASS_ID; the types keep the two number spaces
// apart, so this is no clash.
inline constexpr Class_ID MULTI_MATERIAL_CLASS_ID(0x200, 0);
inline constexpr Class_ID BAKE_SHELL_CLASS_ID(0x255, 0);
inline constexpr Class_ID PHYSICAL_MATERIAL_CLASS_ID(0x3D6B1CEC, 0xDEADC001);
inline constexpr Class_ID GLTF_MATERIAL_CLASS_ID(0x38420192, 0x45FE4E1B);
inline constexpr Class_ID BMTEX_CLASS_ID(0x240, 0);                 // the bitmap texture map
inline constexpr Class_ID GNORMAL_CLASS_ID(0x243E22C6, 0x63F6A014); // the normal-bump map
inline constexpr Class_ID PARAMBLOCK2_CLASS_ID(0x82, 0);
// Any object whose points can be moved (Object::IsDeformable): what point-moving modifiers take.
inline constexpr Class_ID defObjectClassID(0xAF3F5AD1, 0x5BD6C3E2);
// The node transform monitor (INodeTransformMonitor), a reference target.
inline constexpr Class_ID NODETRANSFORMMONITOR_CLASS_ID(0x18F81902, 0x19033FD2);

// The channels of an object, as masks (what a modifier uses or changes) and as numbers (validity).
using ChannelMask = unsigned long;
inline constexpr ChannelMask TOPO_CHANNEL = 0x1;
inline constexpr ChannelMask GEOM_CHANNEL = 0x2;
inline constexpr ChannelMask TEXMAP_CHANNEL = 0x4;
inline constexpr ChannelMask MTL_CHANNEL = 0x8;
inline constexpr ChannelMask SELECT_CHANNEL = 0x10;
inline constexpr ChannelMask SUBSEL_TYPE_CHANNEL = 0x20;
inline constexpr ChannelMask DISP_ATTRIB_CHANNEL = 0x40;
inline constexpr ChannelMask VERTCOLOR_CHANNEL = 0x80;
inline constexpr ChannelMask GFX_DATA_CHANNEL = 0x100;
inline constexpr ChannelMask DISP_APPROX_CHANNEL = 0x200;
// The one mask that does not follow from its number: channel 10 would give 0x400 by shifting.
inline constexpr ChannelMask EXTENSION_CHANNEL = 0x2000;
inline constexpr int TOPO_CHAN_NUM = 0;
inline constexpr int GEOM_CHAN_NUM = 1;
inline constexpr int TEXMAP_CHAN_NUM = 2;
inline constexpr int MTL_CHAN_NUM = 3;
inline constexpr int SELECT_CHAN_NUM = 4;
inline constexpr int SUBSEL_TYPE_CHAN_NUM = 5;
inline constexpr int DISP_ATTRIB_CHAN_NUM = 6;
inline constexpr int VERT_COLOR_CHAN_NUM = 7;
inline constexpr int GFX_DATA_CHAN_NUM = 8;
inline constexpr int DISP_APPROX_CHAN_NUM = 9;
inline constexpr int EXTENSION_CHAN_NUM = 10;
// One more than the highest channel number, so it can size an array indexed by channel number; it
// has to grow with any number added.
inline constexpr int NUM_OBJ_CHANS = 11;
// The mask of a channel number.
constexpr ChannelMask ChannelOf(int number) {
    // Numbers 0 to 9 are shifted, so 9 gives 0x200, while 10 gives 0x2000. The number must be one
    // of the channel numbers: a negative one makes the shift undefined, and 11 would give 0x800,
    // which is no channel's mask.
    return number == EXTENSION_CHAN_NUM ? EXTENSION_CHANNEL : ChannelMask(1) << number;
}
