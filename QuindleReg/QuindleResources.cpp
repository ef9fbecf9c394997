// SPDX-License-Identifier: MIT
// The package's pictures, drawn here as pixel maps of the 16 standard colours (one hexadecimal
// digit per pixel), and their registration as named resources.
#include "QuindleReg/QuindleReg.h"

#include "host/Resources.h"

#include <array>
#include <string_view>

namespace quindle {

namespace {

// The 16-colour palette in the usual order, 0x00RRGGBB.
constexpr std::array<uint32_t, 16> StandardColors = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
    0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The palette button: "0F" above a few hex-editor cells, one of them the caret (red) and two
// selected (yellow), in a black frame. The silver of the bottom-left pixel is what the palette
// shows as transparent.
constexpr std::array<std::string_view, 24> PaletteArt = {
    "888888888888888888888888",
    "800000000000000000000008",
    "80FFFFFFFFFFFFFFFFFFFF08",
    "80FFFFF444FFF44444FFFF08",
    "80FFFF4FFF4FF4FFFFFFFF08",
    "80FFFF4FF44FF4FFFFFFFF08",
    "80FFFF4F4F4FF4444FFFFF08",
    "80FFFF44FF4FF4FFFFFFFF08",
    "80FFFF4FFF4FF4FFFFFFFF08",
    "80FFFFF444FFF4FFFFFFFF08",
    "80FFFFFFFFFFFFFFFFFFFF08",
    "80FFFFFFFFFFFFFFFFFFFF08",
    "80FF66666666666666666F08",
    "80FF6FFF6BBB6BBB6FFF6F08",
    "80FF6FFF6BBB6BBB6FFF6F08",
    "80FF66666666666666666F08",
    "80FF6FFF6FFF6FFF69996F08",
    "80FF6FFF6FFF6FFF69996F08",
    "80FF66666666666666666F08",
    "80FF6FFF6FFF6FFF6FFF6F08",
    "80FF6FFF6FFF6FFF6FFF6F08",
    "80FF66666666666666666F08",
    "800000000000000000000008",
    "888888888888888888888888",
};

// The package icon: white "0F" on navy over three cells; '.' is transparent.
constexpr std::array<std::string_view, 16> IconArt = {
    "................",
    ".44444444444444.",
    ".44444444444444.",
    ".444FFF44FFF444.",
    ".444F4F44F44444.",
    ".444F4F44FF4444.",
    ".444F4F44F44444.",
    ".444FFF44F44444.",
    ".44444444444444.",
    ".44444444444444.",
    ".44BB44BB449944.",
    ".44BB44BB449944.",
    ".44444444444444.",
    ".44444444444444.",
    ".44444444444444.",
    "................",
};

template <size_t Rows>
consteval bool IsPixelMap(const std::array<std::string_view, Rows>& art, size_t width) {
  for (std::string_view row : art) {
    if (row.size() != width) return false;
    for (char c : row)
      if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '.')) return false;
  }
  return true;
}
static_assert(IsPixelMap(PaletteArt, 24));
static_assert(IsPixelMap(IconArt, 16));

// '.' becomes colour 0 (black), as the colour part of a transparent icon pixel should be.
template <size_t Rows>
TPaletteBitmap BitmapOf(const std::array<std::string_view, Rows>& art) {
  TPaletteBitmap bitmap;
  bitmap.Width = static_cast<int>(art[0].size());
  bitmap.Height = static_cast<int>(Rows);
  bitmap.BitsPerPixel = 4;
  bitmap.Colors.assign(StandardColors.begin(), StandardColors.end());
  for (std::string_view row : art)
    for (char c : row) bitmap.Pixels.push_back(c == '.' ? 0 : static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10));
  return bitmap;
}

void PutLE(std::string& out, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void AppendLE(std::string& out, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string QuindlePaletteBitmap() { return EncodePaletteBitmap4(BitmapOf(PaletteArt)); }

// An .ico file with one 16 x 16, 16-colour image: the bitmap without its file header, its height
// doubled for the transparency mask that follows the colour pixels (1 bit each, rows padded to 4
// bytes, bottom row first, set for transparent).
std::string QuindlePackageIcon() {
  const TPaletteBitmap bitmap = BitmapOf(IconArt);
  std::string image = EncodePaletteBitmap4(bitmap).substr(14);
  const size_t maskStride = ((static_cast<size_t>(bitmap.Width) + 31) / 32) * 4;
  const size_t colorBytes = image.size() - 40 - 4 * bitmap.Colors.size();
  PutLE(image, 8, static_cast<uint32_t>(2 * bitmap.Height), 4);
  PutLE(image, 20, static_cast<uint32_t>(colorBytes + maskStride * bitmap.Height), 4);
  for (int y = bitmap.Height - 1; y >= 0; --y) {
    std::string row(maskStride, '\0');
    for (int x = 0; x < bitmap.Width; ++x)
      if (IconArt[static_cast<size_t>(y)][static_cast<size_t>(x)] == '.')
        row[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    image += row;
  }

  std::string icon;
  AppendLE(icon, 0, 2);  // reserved
  AppendLE(icon, 1, 2);  // icon, not cursor
  AppendLE(icon, 1, 2);  // one image
  icon += static_cast<char>(bitmap.Width);
  icon += static_cast<char>(bitmap.Height);
  icon += static_cast<char>(16);  // colours
  icon += '\0';                   // reserved
  AppendLE(icon, 1, 2);           // planes
  AppendLE(icon, 4, 2);           // bits per pixel
  AppendLE(icon, static_cast<uint32_t>(image.size()), 4);
  AppendLE(icon, static_cast<uint32_t>(icon.size() + 4), 4);  // the image follows this entry
  return icon + image;
}

void RegisterPackageResources() {
  RegisterResource(QuindleBitmapResource, rtBitmap, QuindlePaletteBitmap());
  RegisterResource(QuindleIconResource, rtIcon, QuindlePackageIcon());
}

void UnregisterPackageResources() {
  UnregisterResource(QuindleBitmapResource);
  UnregisterResource(QuindleIconResource);
}

}  // namespace quindle
