#pragma once
// The controls of the switcher's rollout (dialog template 121) and where its template puts them: 30 rows
// of a swatch, a number label, a name field and a material button over the slot list, 27.5 pixels apart.

#include "platform/win/wintypes.h"

#include <array>
#include <cstddef>

inline constexpr int kSwitcherDialog = 121;
inline constexpr int kSwitcherRows = 30;
inline constexpr double kSwitcherRowPitch = 27.5;

// Row by row, top to bottom.
inline constexpr std::array<int, kSwitcherRows> kRowSwatches = {
    1879, 1880, 1889, 1881, 1882, 1883, 1884, 1885, 1886, 1887, 1890, 1891, 1892, 1893, 1894,
    1895, 1896, 1897, 1898, 1899, 1900, 1901, 1902, 1903, 1904, 1905, 1906, 1907, 1908, 1909};
inline constexpr std::array<int, kSwitcherRows> kRowButtons = {
    1600, 1601, 1602, 1603, 1604, 1605, 1606, 1607, 1608, 1609, 1611, 1614, 1617, 1620, 1623,
    1626, 1628, 1631, 1634, 1637, 1640, 1643, 1646, 1649, 1652, 1655, 1657, 1660, 1663, 1666};
inline constexpr std::array<int, kSwitcherRows> kRowNames = {
    1580, 1581, 1582, 1583, 1584, 1585, 1186, 1587, 1588, 1589, 1610, 1613, 1616, 1619, 1622,
    1625, 1187, 1630, 1633, 1636, 1639, 1642, 1645, 1648, 1651, 1654, 1188, 1659, 1662, 1665};
inline constexpr std::array<int, kSwitcherRows> kRowNumbers = {
    1586, 1590, 1591, 1592, 1593, 1594, 1595, 1596, 1597, 1598, 1599, 1612, 1615, 1618, 1621,
    1624, 1627, 1629, 1632, 1635, 1638, 1641, 1644, 1647, 1650, 1653, 1656, 1658, 1661, 1664};

enum SwitcherControl : int {
    kActiveSwatch = 1888,
    kActiveName = 1039,
    kListFrame = 1043,
    kScrollBar = 1229,
    kSelectionEdit = 1044,
    kSelectionSpinner = 1045,
    kCountEdit = 1046,
    kCountSpinner = 1047,
    kLockButton = 1048,
    kHiddenAtStart = 1049,
    kDeleteButton = 1092,
    kInsertButton = 1096,
    kSortNumberButton = 1093,
    kSortNameButton = 1095,
    kSortMaterialButton = 1094,
};

// The row whose control of the table has that id, or -1.
inline int RowOfControl(const std::array<int, kSwitcherRows>& table, int id) {
    for (int r = 0; r < kSwitcherRows; ++r) {
        if (table[static_cast<std::size_t>(r)] == id)
            return r;
    }
    return -1;
}

// Registers template 121 with the module's resources.
void RegisterSwitcherTemplate(HINSTANCE module);
