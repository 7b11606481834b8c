#pragma once
// The specular strength image: glTF reads specular strength from the alpha channel.

#include <QString>

#include <cstdint>

namespace sceneship {

// Alpha made from an 8-bit colour: (11 R + 16 G + 5 B) / 32.
inline std::uint8_t SpecularAlpha(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint8_t>((11u * r + 16u * g + 5u * b) >> 5);
}

// Writes the image at source again as a PNG in folder whose alpha is SpecularAlpha of each pixel, under a
// file name not taken there yet (the source's base name with ".png", else the next candidate name).
// Returns that file name, or an empty text when the image cannot be read or written.
QString WriteSpecularAlphaImage(const QString& source, const QString& folder);

} // namespace sceneship
