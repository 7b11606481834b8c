#pragma once
// Dense grids over the binding box: one byte per cell (0 outside, 1 inside, 2 on the surface) and one
// bit per cell. Cell (x, y, z) lies at x + dimX * (y + dimY * z).

#include <atomic>
#include <cstdint>
#include <vector>

namespace ZarnSDK::shapecoreBind {

struct VoxelGrid {
    VoxelGrid() = default;
    VoxelGrid(std::uint32_t x, std::uint32_t y, std::uint32_t z)
        : dimX(x), dimY(y), dimZ(z), cells(size_t(x) * y * z, 0) {}
    size_t index(std::uint32_t x, std::uint32_t y, std::uint32_t z) const {
        return x + size_t(dimX) * (y + size_t(dimY) * z);
    }

    std::uint32_t dimX = 0, dimY = 0, dimZ = 0;
    std::vector<std::uint8_t> cells;
};

class VoxelBitGrid {
public:
    VoxelBitGrid() = default;
    VoxelBitGrid(std::uint32_t x, std::uint32_t y, std::uint32_t z)
        : dimX(x), dimY(y), dimZ(z), words_((size_t(x) * y * z + 31) / 32) {}

    size_t size() const { return size_t(dimX) * dimY * dimZ; }
    size_t index(std::uint32_t x, std::uint32_t y, std::uint32_t z) const {
        return x + size_t(dimX) * (y + size_t(dimY) * z);
    }
    bool test(size_t i) const { return (words_[i / 32].load(std::memory_order_relaxed) >> (i % 32)) & 1u; }
    // Safe from many threads at once: no set bit of a shared word is lost.
    void set(size_t i) { words_[i / 32].fetch_or(1u << (i % 32), std::memory_order_relaxed); }
    size_t count() const {
        size_t n = 0;
        for (size_t i = 0; i < size(); ++i)
            n += test(i) ? 1 : 0;
        return n;
    }

    std::uint32_t dimX = 0, dimY = 0, dimZ = 0;

private:
    std::vector<std::atomic<std::uint32_t>> words_;
};

} // namespace ZarnSDK::shapecoreBind
