// SPDX-License-Identifier: MIT
// PNG chunks with their CRC, and the zlib stream of stored blocks with its Adler-32 checksum.
#include "Png.h"

#include <algorithm>
#include <array>
#include <cstdint>

using namespace quindle::host;

namespace {

uint32_t Crc32(const std::string& bytes, size_t from) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = from; i < bytes.size(); ++i) crc = table[(crc ^ static_cast<uint8_t>(bytes[i])) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

uint32_t Adler32(const std::string& bytes) {
  uint32_t a = 1, b = 0;
  for (char c : bytes) {
    a = (a + static_cast<uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void AppendBE(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void AppendChunk(std::string& out, const char* type, const std::string& data) {
  AppendBE(out, static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out += type;
  out += data;
  AppendBE(out, Crc32(out, typeAt));  // over the type and the data
}

// A zlib stream holding the data in stored (uncompressed) deflate blocks of at most 65535 bytes.
std::string StoredZlib(const std::string& data) {
  std::string out = "\x78\x01";  // deflate with a 32 KiB window, no preset dictionary, fastest
  size_t at = 0;
  do {
    const size_t length = std::min<size_t>(data.size() - at, 65535);
    const bool last = at + length == data.size();
    out += static_cast<char>(last ? 1 : 0);  // BFINAL, BTYPE 00: stored
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(~length & 0xFF);
    out += static_cast<char>((~length >> 8) & 0xFF);
    out.append(data, at, length);
    at += length;
  } while (at < data.size());
  AppendBE(out, Adler32(data));
  return out;
}

}  // namespace

std::string EncodePng4(const TPaletteBitmap& bitmap) {
  if (bitmap.Width <= 0 || bitmap.Height <= 0 || bitmap.Colors.empty() || bitmap.Colors.size() > 16 ||
      bitmap.Pixels.size() != static_cast<size_t>(bitmap.Width) * bitmap.Height)
    throw EInvalidGraphic("Bitmap cannot be written as a 16-colour PNG");

  std::string header;
  AppendBE(header, static_cast<uint32_t>(bitmap.Width));
  AppendBE(header, static_cast<uint32_t>(bitmap.Height));
  header += '\x04';  // bits per pixel
  header += '\x03';  // indexed colour
  header += std::string(3, '\0');  // deflate, adaptive filtering, no interlace

  std::string palette;
  for (uint32_t color : bitmap.Colors) {
    palette += static_cast<char>((color >> 16) & 0xFF);
    palette += static_cast<char>((color >> 8) & 0xFF);
    palette += static_cast<char>(color & 0xFF);
  }

  // Each row: filter type 0 (none), then two pixels per byte, the left one in the high half.
  std::string rows;
  for (int y = 0; y < bitmap.Height; ++y) {
    rows += '\0';
    std::string row(static_cast<size_t>(bitmap.Width + 1) / 2, '\0');
    for (int x = 0; x < bitmap.Width; ++x) {
      const uint8_t index = bitmap.PixelAt(x, y);
      if (index >= bitmap.Colors.size()) throw EInvalidGraphic("Bitmap pixel outside the colour table");
      row[static_cast<size_t>(x / 2)] |= static_cast<char>(x % 2 == 0 ? index << 4 : index);
    }
    rows += row;
  }

  std::string png = "\x89PNG\r\n\x1a\n";
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "PLTE", palette);
  AppendChunk(png, "IDAT", StoredZlib(rows));
  AppendChunk(png, "IEND", "");
  return png;
}
