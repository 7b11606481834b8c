#pragma once
// Class, interface and super class identifiers.

#include <compare>
#include <cstdint>
#include <functional>

using SClass_ID = std::uint32_t;

class Class_ID {
public:
    constexpr Class_ID() = default;
    constexpr Class_ID(std::uint32_t a, std::uint32_t b) : a_(a), b_(b) {}
    constexpr std::uint32_t PartA() const { return a_; }
    constexpr std::uint32_t PartB() const { return b_; }
    friend constexpr auto operator<=>(const Class_ID&, const Class_ID&) = default;

private:
    std::uint32_t a_ = 0xFFFFFFFF;
    std::uint32_t b_ = 0xFFFFFFFF;
};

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

template <>
struct std::hash<Class_ID> {
    size_t operator()(const Class_ID& id) const noexcept {
        return (std::uint64_t{id.PartA()} << 32 | id.PartB()) * 0x9E3779B97F4A7C15ull;
    }
};

template <>
struct std::hash<Interface_ID> {
    size_t operator()(const Interface_ID& id) const noexcept {
        return (std::uint64_t{id.PartA()} << 32 | id.PartB()) * 0x9E3779B97F4A7C15ull;
    }
};

// Super class ids of the plug-in kinds.
inline constexpr SClass_ID REF_TARGET_CLASS_ID = 0x200;
inline constexpr SClass_ID OSM_CLASS_ID = 0x810; // modifier
inline constexpr SClass_ID SCENE_EXPORT_CLASS_ID = 0xA20;
inline constexpr SClass_ID MATERIAL_CLASS_ID = 0xC00;
inline constexpr SClass_ID TEXMAP_CLASS_ID = 0xC10;
inline constexpr SClass_ID UTILITY_CLASS_ID = 0x1020;
inline constexpr SClass_ID GUP_CLASS_ID = 0x10E0; // global utility
inline constexpr SClass_ID VIEW_FRAGMENT_CLASS_ID = 0x11B0;
