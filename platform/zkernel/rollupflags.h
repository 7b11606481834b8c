#pragma once
// Rollup categories and flags, shared by the host's rollup pages and its Qt rollups.

inline constexpr int ROLLUP_CAT_STANDARD = 4000;
inline constexpr unsigned int APPENDROLL_CLOSED = 0x1; // the rollup starts rolled up
