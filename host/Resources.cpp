// SPDX-License-Identifier: MIT
// The named-resource registry and the palette bitmap reader and writer.
#include "host/Resources.h"

#include <algorithm>
#include <map>

namespace quindle::host {

namespace {

// Folds only a to z, independent of the locale; other bytes pass unchanged, so names that differ
// in the case of an accented letter remain different keys.
std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Keyed by the upper-case name. Never destroyed: packages unregister from their unload code,
// which may run at process exit after ordinary statics are gone.
std::map<std::string, TResource>& Resources() {
  static auto* resources = new std::map<std::string, TResource>;
  return *resources;
}

// Goes from the last byte to the first, so the bytes 36 01 (hex) become 0x136. The cast to uint8_t
// keeps bytes from 0x80 up from being sign-extended. The range is not checked here: callers first
// make sure that at + size lies within bytes.
uint32_t ReadLE(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

// Writes the low byte first; with a size below 4 the higher bytes of value are dropped.
void WriteLE(std::string& out, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Together 54 bytes. DecodePaletteBitmap demands that many before reading a field, which covers
// its fixed offsets, the last of them ending at 50.
constexpr size_t FileHeaderSize = 14;
constexpr size_t InfoHeaderSize = 40;

}  // namespace

void RegisterResource(const std::string& name, TResourceType type, std::string bytes) {
  if (name.empty()) throw EArgumentError("Resource name is empty");
  // A name already registered, in whatever ASCII case, is replaced, and the spelling given last is
  // the one ResourceNames reports.
  Resources()[UpperAscii(name)] = TResource{name, type, std::move(bytes)};
}

// Removing a name that is not registered does nothing.
void UnregisterResource(const std::string& name) { Resources().erase(UpperAscii(name)); }

// The pointer leads into the map, whose entries do not move when others are added or removed. It
// holds until this resource is unregistered; registering the name again changes the content behind
// it.
const TResource* FindResource(const std::string& name) {
  auto it = Resources().find(UpperAscii(name));
  return it == Resources().end() ? nullptr : &it->second;
}

std::vector<std::string> ResourceNames() {
  std::vector<std::string> names;
  for (const auto& [key, resource] : Resources()) names.push_back(resource.Name);
  // The map is ordered by upper-case key, the result by the names as spelled: "apple" comes before
  // "Banana" in the map but after it here.
  std::sort(names.begin(), names.end());
  return names;
}

// Checks the header, then that colour table and rows lie within bytes, and only then unpacks the
// pixels into one index per byte, top row first. Any refusal raises EInvalidGraphic, so no partly
// filled bitmap is returned.
TPaletteBitmap DecodePaletteBitmap(const std::string& bytes) {
  if (bytes.size() < FileHeaderSize + InfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
    throw EInvalidGraphic("Bitmap has no BMP header");
  const size_t pixelOffset = ReadLE(bytes, 10, 4);
  const size_t infoSize = ReadLE(bytes, 14, 4);
  const int32_t width = static_cast<int32_t>(ReadLE(bytes, 18, 4));
  const int32_t rawHeight = static_cast<int32_t>(ReadLE(bytes, 22, 4));
  const int bits = static_cast<int>(ReadLE(bytes, 28, 2));
  const uint32_t compression = ReadLE(bytes, 30, 4);
  uint32_t colorCount = ReadLE(bytes, 46, 4);

  if (infoSize < InfoHeaderSize) throw EInvalidGraphic("Bitmap header is too short");
  if (bits != 1 && bits != 4 && bits != 8) throw EInvalidGraphic("Bitmap is not 1, 4 or 8 bits per pixel");
  if (compression != 0) throw EInvalidGraphic("Bitmap is compressed");
  // Widened before the sign is turned, because the lowest 32-bit value has no positive counterpart
  // in 32 bits.
  const int64_t height64 = rawHeight < 0 ? -int64_t{rawHeight} : int64_t{rawHeight};
  if (width <= 0 || height64 <= 0 || width > 65535 || height64 > 65535) throw EInvalidGraphic("Bitmap size is invalid");
  const auto height = static_cast<int32_t>(height64);
  // A count of 0 stands for the full table of the depth, 16 colours at 4 bits.
  if (colorCount == 0) colorCount = 1u << bits;
  if (colorCount > (1u << bits)) throw EInvalidGraphic("Bitmap colour table is too long");

  // The table follows the header at the length it states, so headers longer than 40 bytes are
  // accepted and their extra fields skipped.
  const size_t tableAt = FileHeaderSize + infoSize;
  if (tableAt + 4 * size_t{colorCount} > bytes.size()) throw EInvalidGraphic("Bitmap colour table is truncated");
  // Rows are padded to whole 32-bit units: 10 pixels of 4 bits are 40 bits, which take two units,
  // so 8 bytes.
  const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  // The order matters: the offset is known not to exceed the size before it is subtracted, since
  // an unsigned difference would wrap. Dividing by the stride avoids a product that could
  // overflow. The pixel loop reads without further range checks because of this test.
  if (pixelOffset < tableAt + 4 * size_t{colorCount} || pixelOffset > bytes.size() ||
      (bytes.size() - pixelOffset) / stride < static_cast<size_t>(height))
    throw EInvalidGraphic("Bitmap pixels are truncated");

  TPaletteBitmap bitmap;
  bitmap.Width = width;
  bitmap.Height = height;
  bitmap.BitsPerPixel = bits;
  // Only three of the four bytes of an entry are read. Blue comes first and lands in the low byte,
  // giving 0x00RRGGBB.
  for (uint32_t i = 0; i < colorCount; ++i) bitmap.Colors.push_back(ReadLE(bytes, tableAt + 4 * size_t{i}, 3));
  bitmap.Pixels.resize(static_cast<size_t>(width) * height);
  const int perByte = 8 / bits;
  const unsigned mask = (1u << bits) - 1;
  for (int32_t y = 0; y < height; ++y) {
    const int32_t storedRow = rawHeight < 0 ? y : height - 1 - y;  // bottom-up unless the height is negative
    const size_t rowAt = pixelOffset + static_cast<size_t>(storedRow) * stride;
    for (int32_t x = 0; x < width; ++x) {
      const auto byte = static_cast<uint8_t>(bytes[rowAt + static_cast<size_t>(x / perByte)]);
      // At 4 bits, pixel 2 is in byte 1 with shift 4 and pixel 3 in the same byte with shift 0.
      const int shift = 8 - bits * (x % perByte + 1);  // the leftmost pixel sits in the high bits
      const auto index = static_cast<uint8_t>((byte >> shift) & mask);
      // The mask alone does not ensure this: a 4-bit pixel can hold 15 while the table has only 10
      // colours.
      if (index >= colorCount) throw EInvalidGraphic("Bitmap pixel outside the colour table");
      bitmap.Pixels[static_cast<size_t>(y) * width + x] = index;
    }
  }
  return bitmap;
}

std::string EncodePaletteBitmap4(const TPaletteBitmap& bitmap) {
  if (bitmap.Width <= 0 || bitmap.Height <= 0 || bitmap.Colors.empty() || bitmap.Colors.size() > 16 ||
      bitmap.Pixels.size() != static_cast<size_t>(bitmap.Width) * bitmap.Height)
    throw EInvalidGraphic("Bitmap cannot be written with 4 bits per pixel");
  // With at most 16 colours, this check also ensures that an index fits the four bits it gets
  // below and cannot spill into its neighbour.
  for (uint8_t index : bitmap.Pixels)
    if (index >= bitmap.Colors.size()) throw EInvalidGraphic("Bitmap pixel outside the colour table");

  const size_t stride = ((static_cast<size_t>(bitmap.Width) * 4 + 31) / 32) * 4;
  const size_t tableSize = 4 * bitmap.Colors.size();
  // With 16 colours the pixels start at 14 + 40 + 64 = 118.
  const size_t pixelOffset = FileHeaderSize + InfoHeaderSize + tableSize;
  const size_t imageSize = stride * static_cast<size_t>(bitmap.Height);

  std::string out;
  // The fields up to the colour table must add up to the 54 bytes counted in pixelOffset; adding
  // or resizing one shifts the pixels away from the stated offset.
  out += "BM";
  WriteLE(out, static_cast<uint32_t>(pixelOffset + imageSize), 4);
  WriteLE(out, 0, 4);  // reserved
  WriteLE(out, static_cast<uint32_t>(pixelOffset), 4);
  WriteLE(out, InfoHeaderSize, 4);
  WriteLE(out, static_cast<uint32_t>(bitmap.Width), 4);
  WriteLE(out, static_cast<uint32_t>(bitmap.Height), 4);  // positive: bottom row first
  WriteLE(out, 1, 2);                                     // planes
  WriteLE(out, 4, 2);                                     // bits per pixel
  WriteLE(out, 0, 4);                                     // uncompressed
  WriteLE(out, static_cast<uint32_t>(imageSize), 4);
  WriteLE(out, 3780, 4);  // 96 dots per inch, as pixels per metre
  WriteLE(out, 3780, 4);
  WriteLE(out, static_cast<uint32_t>(bitmap.Colors.size()), 4);  // colours used
  WriteLE(out, 0, 4);                                            // all of them important
  for (uint32_t color : bitmap.Colors) WriteLE(out, color & 0x00FFFFFF, 4);  // blue, green, red, 0
  for (int y = bitmap.Height - 1; y >= 0; --y) {
    // Starts as zeros because the pixels are combined into it with OR, and the padding stays zero.
    // Indices 1, 2, 3 make a row of 12 30 00 00 (hex).
    std::string row(stride, '\0');
    for (int x = 0; x < bitmap.Width; ++x) {
      const uint8_t index = bitmap.PixelAt(x, y);
      row[static_cast<size_t>(x / 2)] |= static_cast<char>(x % 2 == 0 ? index << 4 : index);
    }
    out += row;
  }
  return out;
}

}  // namespace quindle::host
