#pragma once
// The host's display port: draws images of its own layout into a device context, and the host's
// user-interface scale (1 at the standard size), by which plug-ins size what they draw.

#include "platform/win/services/gdi.h"
#include "platform/zkernel/zkernel_export.h"

class ZKERNEL_EXPORT GPort {
public:
    // Draws an image of rows of blue-green-red bytes (ByteWidth of the destination's width each, the
    // last row first), `ymap` rows high, into the destination rectangle, from (xsrc, ysrc) of the image.
    void DisplayMap(HDC hdc, const RECT& dest, int xsrc, int ysrc, const BYTE* map, int ymap);
};

ZKERNEL_EXPORT GPort* GetGPort();

ZKERNEL_EXPORT float GetUIScaleFactor();
// For tests and the host's settings; values of 0 or less, or not finite, read as 1.
ZKERNEL_EXPORT void SetUIScaleFactor(float scale);
