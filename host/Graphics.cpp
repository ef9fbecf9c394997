// SPDX-License-Identifier: MIT
// Colours resolved through the backend, fonts with their change notification and published
// properties, and the canvas that draws on a control's window.
#include "host/Graphics.h"

#include "host/Backend.h"
#include "host/Controls.h"
#include "host/TypInfo.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace quindle::host {

namespace {

// a * b / c rounded half away from zero, as the system's MulDiv, before it is cut to an int.
int64_t MulDiv(int a, int b, int c) {
  // The product of two 32-bit ints always fits in 64 bits, so nothing overflows before the
  // division. c must not be 0.
  const int64_t product = static_cast<int64_t>(a) * b;
  const int64_t half = std::llabs(c) / 2;
  // Integer division cuts towards zero, so half the divisor is added to the magnitudes and the
  // sign is put back afterwards. For -11 * 72 / 96: (792 + 48) / 96 gives 8, hence -8.
  const int64_t q = (product >= 0) == (c >= 0) ? (std::llabs(product) + half) / std::llabs(c)
                                                : -((std::llabs(product) + half) / std::llabs(c));
  return q;
}

// The nearest int that can also be negated.
int ToNegatableInt(int64_t value) {
  // The lowest int is left out because its negation does not fit in an int.
  return static_cast<int>(std::clamp<int64_t>(value, -std::numeric_limits<int>::max(), std::numeric_limits<int>::max()));
}

// The cast is unchecked: the accessors below may only be called with a TFont.
TFont& FontOf(TPersistent& o) { return static_cast<TFont&>(o); }

// Built on the first call and kept for the life of the process, so the returned pointer stays
// valid. The setters in the list go through the public ones of TFont, so a change made through a
// property notifies like any other.
const std::vector<TPropInfo>* FontProperties() {
  static const std::vector<TPropInfo> properties = [] {
    std::vector<TPropInfo> list;
    // The bounds are those of the 8-bit type; beyond them the cast in the setter would wrap,
    // turning 256 into 0.
    list.push_back(IntegerRange(
        OrdinalProperty(
            "Charset", "TFontCharset", TPropKind::Integer, {}, true, DEFAULT_CHARSET,
            [](TPersistent& o) -> int64_t { return FontOf(o).Charset(); },
            [](TPersistent& o, int64_t v) { FontOf(o).SetCharset(static_cast<TFontCharset>(v)); }),
        0, std::numeric_limits<TFontCharset>::max()));
    list.push_back(OrdinalProperty(
        "Color", "TColor", TPropKind::Integer, {}, true, clWindowText,
        [](TPersistent& o) -> int64_t { return FontOf(o).Color(); },
        [](TPersistent& o, int64_t v) { FontOf(o).SetColor(static_cast<TColor>(v)); }));
    list.push_back(IntegerRange(OrdinalProperty(
                                    "Height", "Integer", TPropKind::Integer, {}, false, 0,
                                    [](TPersistent& o) -> int64_t { return FontOf(o).Height(); },
                                    [](TPersistent& o, int64_t v) { FontOf(o).SetHeight(static_cast<int>(v)); }),
                                -MaxFontHeight, MaxFontHeight));
    TPropInfo name;
    name.Name = "Name";
    name.TypeName = "TFontName";
    name.Kind = TPropKind::String;
    name.GetString = [](TPersistent& o) { return FontOf(o).Name(); };
    name.SetString = [](TPersistent& o, const std::string& v) { FontOf(o).SetName(v); };
    list.push_back(std::move(name));
    // The names stand in the order of the TFontPitch values, since the number is the index: 2 is
    // fpFixed. Reordering either list alone would break the match.
    list.push_back(OrdinalProperty(
        "Pitch", "TFontPitch", TPropKind::Enum, {"fpDefault", "fpVariable", "fpFixed"}, true, fpDefault,
        [](TPersistent& o) -> int64_t { return FontOf(o).Pitch(); },
        [](TPersistent& o, int64_t v) { FontOf(o).SetPitch(static_cast<TFontPitch>(v)); }));
    TPropInfo size = IntegerRange(
        OrdinalProperty(
            "Size", "Integer", TPropKind::Integer, {}, false, 0, [](TPersistent& o) -> int64_t { return FontOf(o).Size(); },
            [](TPersistent& o, int64_t v) { FontOf(o).SetSize(static_cast<int>(v)); }),
        -MaxFontSize, MaxFontSize);
    // Size is computed from Height, which is in this list itself, so it is marked as not stored;
    // the pixel value is the one that counts.
    size.Stored = false;
    list.push_back(std::move(size));
    // The names follow the bit numbers of TFontStyle: bold with underline is 1 + 4 = 5.
    list.push_back(OrdinalProperty(
        "Style", "TFontStyles", TPropKind::Set, {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, true, 0,
        [](TPersistent& o) -> int64_t { return FontOf(o).Style(); },
        [](TPersistent& o, int64_t v) { FontOf(o).SetStyle(static_cast<TFontStyles>(v)); }));
    return list;
  }();
  return &properties;
}

}  // namespace

// The test is done unsigned because system colours are negative as a TColor. clWindowText,
// 0xFF000008, asks the backend for index 8; the two middle bytes are ignored.
TColor ColorToRGB(TColor color) {
  if ((static_cast<uint32_t>(color) & 0xFF000000u) != 0xFF000000u) return color;
  return Backend().SystemColor(static_cast<int>(static_cast<uint32_t>(color) & 0xFF));
}

// ---- TFont -------------------------------------------------------------------------------------

const TClassInfo& TFont::StaticClass() {
  static const TClassInfo info{"TFont", &TPersistent::StaticClass(), nullptr, &FontProperties};
  return info;
}

TFont::TFont() = default;

void TFont::Changed() {
  if (OnChange) OnChange();
}

// An empty name is ignored and the font keeps the name it had, without a notification.
void TFont::SetName(const std::string& name) {
  if (name.empty() || name == FName) return;
  FName = name;
  Changed();
}

// Not an exact inverse of SetSize, since a point is larger than a pixel: heights -10 and -11 both
// read as size 8, while setting size 8 gives -11. Writing back the size just read can therefore
// change the height.
int TFont::Size() const { return ToNegatableInt(-MulDiv(FHeight, 72, ScreenPixelsPerInch)); }

// A positive size becomes a negative height: 8 points give (768 + 36) / 72 = 11, stored as -11.
// SetHeight does the comparison and the notification, so an unchanged result stays silent.
void TFont::SetSize(int points) { SetHeight(ToNegatableInt(-MulDiv(points, ScreenPixelsPerInch, 72))); }

void TFont::SetHeight(int height) {
  if (height == FHeight) return;
  FHeight = height;
  Changed();
}

void TFont::SetPitch(TFontPitch pitch) {
  if (pitch == FPitch) return;
  FPitch = pitch;
  Changed();
}

void TFont::SetStyle(TFontStyles style) {
  if (style == FStyle) return;
  FStyle = style;
  Changed();
}

void TFont::SetCharset(TFontCharset charset) {
  if (charset == FCharset) return;
  FCharset = charset;
  Changed();
}

void TFont::SetColor(TColor color) {
  if (color == FColor) return;
  FColor = color;
  Changed();
}

// Compares the six described values and leaves OnChange out. Assign relies on this to decide
// whether to copy, so a value added to the font belongs in both.
bool TFont::SameAs(const TFont& other) const {
  return FName == other.FName && FHeight == other.FHeight && FPitch == other.FPitch && FStyle == other.FStyle &&
         FCharset == other.FCharset && FColor == other.FColor;
}

void TFont::Assign(const TPersistent& source) {
  const TFont* font = source.InheritsFrom(&TFont::StaticClass()) ? static_cast<const TFont*>(&source) : nullptr;
  if (font == nullptr) {
    // A source that is not a TFont is left to the base class to deal with.
    TPersistent::Assign(source);
    return;
  }
  if (font == this || SameAs(*font)) return;
  // The fields are set directly instead of through the setters, which would notify once per value
  // and show listeners a half-copied font. OnChange is not copied: it belongs to the owner of this
  // font.
  FName = font->FName;
  FHeight = font->FHeight;
  FPitch = font->FPitch;
  FStyle = font->FStyle;
  FCharset = font->FCharset;
  FColor = font->FColor;
  Changed();
}

// ---- TCanvas -----------------------------------------------------------------------------------

TCanvas::TCanvas(TWinControl* control) : FControl(control), FFont(std::make_unique<TFont>()) {}

TCanvas::~TCanvas() = default;

void TCanvas::TextOut(int x, int y, const AnsiString& text) {
  if (FControl == nullptr || !FControl->HandleAllocated() || text.empty()) return;
  // Font and brush keep their colours unresolved, and system colours are looked up at each draw,
  // so drawing uses what the backend answers at that moment.
  Backend().TextOut(FControl->Handle(), x, y, text, FontSpecOf(*FFont), ColorToRGB(FFont->Color()),
                    ColorToRGB(FBrush.Color));
}

// Keeps the same conditions as TextOut: without a control, a window or any characters, the backend
// is not called.
void TCanvas::TextOutChars(int x, int y, const std::u32string& chars) {
  if (FControl == nullptr || !FControl->HandleAllocated() || chars.empty()) return;
  Backend().TextOutChars(FControl->Handle(), x, y, chars, FontSpecOf(*FFont), ColorToRGB(FFont->Color()),
                         ColorToRGB(FBrush.Color));
}

void TCanvas::FillRect(const TRect& rect) {
  if (FControl == nullptr || !FControl->HandleAllocated()) return;
  // Since the right and bottom edges are excluded, equal edges already mean an empty area;
  // reversed ones are dropped too rather than swapped.
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
  Backend().FillRect(FControl->Handle(), rect, ColorToRGB(FBrush.Color));
}

// Measuring takes only the font, so neither a control nor a window is needed. Nothing is cached;
// each call asks the backend again.
int TCanvas::TextWidth(const AnsiString& text) { return Backend().TextExtent(FontSpecOf(*FFont), text).cx; }

int TCanvas::TextHeight(const AnsiString& text) { return Backend().TextExtent(FontSpecOf(*FFont), text).cy; }

}  // namespace quindle::host
