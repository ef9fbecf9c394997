// SPDX-License-Identifier: MIT
// A small PNG writer for palette images: 4 bits per pixel, the pixels kept uncompressed in stored
// deflate blocks, so no compression library is needed.
#pragma once

#include "host/Resources.h"

#include <string>

// The PNG file of a bitmap with at most 16 colours.
std::string EncodePng4(const quindle::host::TPaletteBitmap& bitmap);
