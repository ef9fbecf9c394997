// SPDX-License-Identifier: MIT
// Named resources of the process: packages register their bitmaps and icons by name when they
// are loaded, and the environment finds them by name. Also a reader for the bitmap format the
// resources use (a complete .bmp file with 1, 4 or 8 bits per pixel and a colour table).
#pragma once

#include "host/System.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quindle::host {

enum TResourceType : uint8_t { rtBitmap = 0, rtIcon = 1, rtData = 2 };

struct TResource {
  std::string Name;
  TResourceType Type = rtData;
  std::string Bytes;
};

// Registers a copy of the bytes under the name, replacing a resource of the same name. Raises
// EArgumentError for an empty name.
void RegisterResource(const std::string& name, TResourceType type, std::string bytes);
// Forgets the resource of that name; nothing happens when there is none.
void UnregisterResource(const std::string& name);
// The resource of that name, or nullptr. Names are compared without regard to ASCII case. The
// pointer stays valid until that resource is registered anew or unregistered.
const TResource* FindResource(const std::string& name);
// The names of every resource, sorted.
std::vector<std::string> ResourceNames();

// Raised for bitmap bytes that are not a bitmap this layer reads.
class EInvalidGraphic : public Exception {
  using Exception::Exception;
};

// A palette bitmap, decoded.
struct TPaletteBitmap {
  int Width = 0;
  int Height = 0;
  int BitsPerPixel = 0;
  std::vector<uint32_t> Colors;  // the colour table, 0x00RRGGBB
  std::vector<uint8_t> Pixels;   // colour indexes, Width x Height, top row first
  uint8_t PixelAt(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// Reads a .bmp file of 1, 4 or 8 bits per pixel, uncompressed, bottom-up or top-down. Raises
// EInvalidGraphic naming what is wrong.
TPaletteBitmap DecodePaletteBitmap(const std::string& bytes);
// Writes an uncompressed bottom-up .bmp file of 4 bits per pixel from at most 16 colours.
std::string EncodePaletteBitmap4(const TPaletteBitmap& bitmap);

}  // namespace quindle::host
