// SPDX-License-Identifier: MIT
// The headless backend: windows with a per-pixel screen model and draw log, the font catalogue,
// system colours, focus and capture, the scripted pointer, buttons and clock, and the clipboard
// store of the process.
#include "host/headless/Headless.h"

#include "host/CodePage.h"
#include "host/Internal.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace quindle::host {

// Simulates a window system in memory: each handle leads to a record holding a pixel grid, a draw
// log and a pending-paint mark, and drawing calls change the grid and extend the log.
// InvalidateWindow sets the mark; UpdateWindow, called directly or through ProcessPaints, clears
// it and runs the control's PaintCycle. Methods that look a window up through Find ignore an
// unknown handle or answer with a default value. Time stands still until AdvanceClock moves it,
// which is also where scheduled actions run. Clipboard entries live in one map beside the windows,
// and Reset returns nearly all of this state to its start.
struct THeadlessBackend::Window {
  TWinControl* Control = nullptr;
  TCreateParams Params;
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool Visible = false;
  TSize Surface;
  std::vector<THeadlessPixel> Pixels;
  std::vector<THeadlessDrawOp> Log;
  int PaintCycles = 0;
  bool PaintPending = false;
  TScrollBarState Bars[2];

  // Worked out afresh from the outer size and the styles on each call, so Surface lags behind
  // after a bounds change until FitSurface runs.
  TSize Client() const { return ClientSizeForStyle(Width, Height, Params.Style, Params.ExStyle); }

  // The surface follows the client size; what lies inside both sizes stays.
  void FitSurface() {
    // Rows are stored one after another with the width as stride, so a new width moves the pixels:
    // going from 2x2 to 3x2, pixel (1,1) moves from index 3 to index 4. Resizing the vector in
    // place would shear the picture.
    const TSize size = Client();
    if (size == Surface) return;
    std::vector<THeadlessPixel> pixels(static_cast<size_t>(size.cx) * size.cy);
    for (int y = 0; y < std::min(size.cy, Surface.cy); ++y)
      for (int x = 0; x < std::min(size.cx, Surface.cx); ++x)
        pixels[static_cast<size_t>(y) * size.cx + x] = Pixels[static_cast<size_t>(y) * Surface.cx + x];
    // Pixels and Surface must change together, since Paint and Pixel compute their indexes from
    // Surface.cx and rely on the vector holding cx * cy entries.
    Pixels.swap(pixels);
    Surface = size;
  }

  // Sets every pixel of the rectangle that lies on the surface.
  void Paint(const TRect& rect, const THeadlessPixel& pixel) {
    // Right and bottom are exclusive. On a surface 10 wide, a rectangle from -2 to 3 fills columns
    // 0, 1 and 2.
    const int left = std::max(rect.Left, 0), top = std::max(rect.Top, 0);
    const int right = std::min(rect.Right, Surface.cx), bottom = std::min(rect.Bottom, Surface.cy);
    // Nothing of the rectangle lies on the surface, which may have no pixel at all.
    if (left >= right || top >= bottom) return;
    for (int y = top; y < bottom; ++y)
      std::fill_n(Pixels.begin() + static_cast<ptrdiff_t>(y) * Surface.cx + left, right - left, pixel);
  }
};

namespace {

std::string Upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 0x7F may have.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The number is the average character width as a share of the cell height: Courier New at height
// 20 gives 0.6 * 20 = 12 pixels.
std::vector<THeadlessFont> DefaultCatalogue() {
  return {
      {"Fixedsys", true, 0.5},        {"Courier New", true, 0.6},     {"Arial", false, 0.55},
      {"Times New Roman", false, 0.45}, {"MS Sans Serif", false, 0.5},
  };
}

// FontInfo compares this with catalogue names exactly, case included, so it has to be spelled as
// in DefaultCatalogue.
constexpr const char* kFallbackFace = "MS Sans Serif";

// The sign of the height makes no difference here, so -13 and 13 both give a cell of 13, and 0
// selects the default of 16.
int CellHeight(const TFontSpec& wanted) { return wanted.Height == 0 ? 16 : std::abs(wanted.Height); }

// Rounds to the nearest pixel but never below 1, so that every character advances the pen: 0.6 at
// height 16 is 9.6 and gives 10, while 0.25 at height 1 still gives 1.
int Scaled(double ratio, int height) { return std::max(1, static_cast<int>(std::lround(ratio * height))); }

// A font added without a usable ratio is measured with 0.5.
double RatioOf(const THeadlessFont& font) { return font.WidthRatio > 0 ? font.WidthRatio : 0.5; }

// Width of one character of a proportional font: narrow and wide letters differ from the rest.
int ProportionalWidth(double ratio, int height, uint8_t c) {
  // With ratio 0.55 and height 16, 'i' is 4 pixels wide (4.4), 'a' is 9 (8.8) and 'W' is 14
  // (14.08). Each width is rounded by itself, so a text's width is the sum of rounded widths.
  static const std::string kNarrow = "iljI!|.,:;'`";
  static const std::string kWide = "WMmw@";
  if (kNarrow.find(static_cast<char>(c)) != std::string::npos) return Scaled(ratio * 0.5, height);
  if (kWide.find(static_cast<char>(c)) != std::string::npos) return Scaled(ratio * 1.6, height);
  return Scaled(ratio, height);
}

// The system colours of the classic scheme, 0x00BBGGRR.
constexpr TColor kSystemColors[] = {
    0xC8C8C8, 0x808000, 0x800000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000, 0x000000,
    0x000000, 0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0x808080, 0x800000, 0xFFFFFF, 0xC0C0C0,
    0x808080, 0x808080, 0x000000, 0xC0C0C0, 0xFFFFFF, 0x000000, 0xDFDFDF, 0x000000,
    0xE1FFFF, 0xB5B5B5, 0xFF0000, 0xD1B499, 0xDBCDBF, 0xFF9933, 0xF0F0F0};

// A named format is stored under its name alone and its number plays no part in the lookup; an
// unnamed one is stored under its decimal number, so CF_UNICODETEXT becomes "13".
std::string ClipKey(UINT format, const std::string& name) { return name.empty() ? std::to_string(format) : name; }

// Turns the key codes 1, 2 and 4 into the dense indexes 0, 1 and 2 of FButtons. Callers must check
// for -1 before indexing.
int ButtonIndex(int vkButton) {
  if (vkButton == VK_LBUTTON) return 0;
  if (vkButton == VK_RBUTTON) return 1;
  if (vkButton == VK_MBUTTON) return 2;
  return -1;
}

// Low byte first, whatever the byte order of the machine: U+20AC becomes AC 20. Two zero bytes end
// the text, so even an empty string yields two bytes.
std::string Utf16Bytes(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  bytes.append(2, '\0');
  return bytes;
}

}  // namespace

THeadlessBackend& Headless() {
  // Built on the first call, so code that runs during static initialisation can use it as well.
  static THeadlessBackend backend;
  return backend;
}

THeadlessBackend::THeadlessBackend() : FFonts(DefaultCatalogue()) {}

// Defined here because destroying the owned windows needs the complete Window type, which only
// this source file has.
THeadlessBackend::~THeadlessBackend() = default;

// The map owns each record through a pointer, so the result stays valid while other windows come
// and go, until this one is destroyed or Reset runs.
THeadlessBackend::Window* THeadlessBackend::Find(HWND window) {
  auto it = FWindows.find(window);
  return it == FWindows.end() ? nullptr : it->second.get();
}

const THeadlessBackend::Window* THeadlessBackend::Find(HWND window) const {
  auto it = FWindows.find(window);
  return it == FWindows.end() ? nullptr : it->second.get();
}

// ---- windows -------------------------------------------------------------------------------------

HWND THeadlessBackend::CreateWindow(TWinControl& control, const TCreateParams& params) {
  auto window = std::make_unique<Window>();
  // Only the address is kept: the control must outlive its window, because UpdateWindow calls
  // through this pointer.
  window->Control = &control;
  window->Params = params;
  window->X = params.X;
  window->Y = params.Y;
  window->Width = params.Width;
  window->Height = params.Height;
  window->Visible = (params.Style & WS_VISIBLE) != 0;
  // Needs the size and both style words in place, since the client area is derived from them.
  window->FitSurface();
  // A new window owes a first paint; if it is hidden, the mark waits until the window is shown and
  // updated.
  window->PaintPending = true;
  // Numbers are not reused after DestroyWindow or Reset, so an old handle finds nothing instead of
  // a newer window.
  const HWND handle = FNextHandle++;
  FWindows[handle] = std::move(window);
  return handle;
}

void THeadlessBackend::DestroyWindow(HWND window) {
  FWindows.erase(window);
  // Focus and capture must not go on naming a window that is gone.
  if (FFocus == window) FFocus = 0;
  if (FCapture == window) FCapture = 0;
}

void THeadlessBackend::SetWindowBounds(HWND window, int x, int y, int width, int height) {
  Window* w = Find(window);
  if (w == nullptr) return;
  w->X = x;
  w->Y = y;
  w->Width = width;
  w->Height = height;
  // Keeps the overlapping pixels but does not mark a paint; newly uncovered pixels hold default
  // values until something draws there.
  w->FitSurface();
}

void THeadlessBackend::SetWindowVisible(HWND window, bool visible) {
  // Showing a window does not paint it. A mark set while it was hidden is served by the next
  // UpdateWindow or ProcessPaints.
  if (Window* w = Find(window)) w->Visible = visible;
}

TSize THeadlessBackend::ClientSize(HWND window) {
  const Window* w = Find(window);
  return w ? w->Client() : TSize{};
}

// A child's client origin lies inside its parent's client area; a top-level window's bounds are
// screen coordinates. The frame (border, client edge) comes before the client area.
TPoint THeadlessBackend::ClientOrigin(HWND window) {
  const Window* w = Find(window);
  if (w == nullptr) return TPoint{};
  // Both frame styles together give 3. A child at X 10 with a client edge, inside a top-level
  // window at X 100 with a border, starts at 10 + 2 + 101 = 113.
  int frame = 0;
  if (w->Params.Style & WS_BORDER) frame += 1;
  if (w->Params.ExStyle & WS_EX_CLIENTEDGE) frame += 2;
  TPoint origin{w->X + frame, w->Y + frame};
  // The recursion ends at a window without a parent; a parent handle that is not found is treated
  // the same way.
  if (w->Params.WndParent != 0 && Find(w->Params.WndParent)) {
    const TPoint parent = ClientOrigin(w->Params.WndParent);
    origin.X += parent.X;
    origin.Y += parent.Y;
  }
  return origin;
}

void THeadlessBackend::InvalidateWindow(HWND window) {
  if (Window* w = Find(window)) w->PaintPending = true;
}

void THeadlessBackend::UpdateWindow(HWND window) {
  Window* w = Find(window);
  if (w == nullptr || !w->PaintPending || !w->Visible) return;
  // Cleared before the control paints, so that an invalidation made during PaintCycle sets it
  // again and is not lost.
  w->PaintPending = false;
  ++w->PaintCycles;
  w->Control->PaintCycle();
}

void THeadlessBackend::ProcessPaints() {
  // A paint that asks for another one is run again, a bounded number of times.
  for (int round = 0; round < 8; ++round) {
    // Handles are collected first because a paint may create or destroy windows, which must not
    // happen while the map is being walked. One destroyed meanwhile is skipped by UpdateWindow.
    // Marks still set after the last round stay for the next call.
    std::vector<HWND> due;
    for (const auto& [handle, window] : FWindows)
      if (window->PaintPending && window->Visible) due.push_back(handle);
    if (due.empty()) return;
    for (HWND handle : due) UpdateWindow(handle);
  }
}

// ---- drawing -------------------------------------------------------------------------------------

void THeadlessBackend::TextOut(HWND window, int x, int y, std::string_view text, const TFontSpec& font, TColor fore,
                               TColor back) {
  Window* w = Find(window);
  if (w == nullptr) return;
  const TFontInfo info = FontInfo(font);
  THeadlessDrawOp op;
  op.Op = THeadlessDrawOp::TextOut;
  op.X = x;
  op.Y = y;
  op.Text = std::string(text);
  op.Fore = fore;
  op.Back = back;
  op.Font = font;
  int cx = x;
  // Works byte by byte, so CharIndex is a byte offset into the text.
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    // A fixed-pitch face has one width; asking per character would look the face up each time.
    const int width = info.FixedPitch ? info.AveCharWidth : TextExtent(font, text.substr(i, 1)).cx;
    THeadlessPixel pixel;
    pixel.Char = c;
    pixel.HasChar = true;
    pixel.CharIndex = static_cast<int>(i);
    pixel.Fore = fore;
    pixel.Back = back;
    w->Paint(Rect(cx, y, cx + width, y + info.Height), pixel);
    cx += width;
  }
  // The log records the whole text and its unclipped rectangle, even where Paint dropped parts off
  // the surface.
  op.Rect = Rect(x, y, cx, y + info.Height);
  w->Log.push_back(std::move(op));
}

// Every character takes the cell width of the font ('M' for a proportional one): the model keeps
// which character a cell shows, not its shape.
void THeadlessBackend::TextOutChars(HWND window, int x, int y, std::u32string_view chars, const TFontSpec& font,
                                    TColor fore, TColor back) {
  Window* w = Find(window);
  if (w == nullptr) return;
  const TFontInfo info = FontInfo(font);
  const int width = info.FixedPitch ? info.AveCharWidth : TextExtent(font, "M").cx;
  THeadlessDrawOp op;
  op.Op = THeadlessDrawOp::TextOut;
  op.X = x;
  op.Y = y;
  // This method fills Chars and TextOut fills Text, although both log the same operation kind.
  op.Chars = std::u32string(chars);
  op.Fore = fore;
  op.Back = back;
  op.Font = font;
  int cx = x;
  for (size_t i = 0; i < chars.size(); ++i) {
    THeadlessPixel pixel;
    // Char holds only ASCII; anything from 0x80 up reads as '?' there and keeps its real code in
    // Unicode.
    pixel.Char = chars[i] < 0x80 ? static_cast<uint8_t>(chars[i]) : '?';
    pixel.Unicode = chars[i];
    pixel.HasChar = true;
    pixel.CharIndex = static_cast<int>(i);
    pixel.Fore = fore;
    pixel.Back = back;
    w->Paint(Rect(cx, y, cx + width, y + info.Height), pixel);
    cx += width;
  }
  op.Rect = Rect(x, y, cx, y + info.Height);
  w->Log.push_back(std::move(op));
}

void THeadlessBackend::FillRect(HWND window, const TRect& rect, TColor color) {
  Window* w = Find(window);
  if (w == nullptr) return;
  THeadlessPixel pixel;
  pixel.Fore = color;
  pixel.Back = color;
  // Replaces whole pixel records, so characters drawn earlier under the rectangle disappear from
  // the model too.
  w->Paint(rect, pixel);
  THeadlessDrawOp op;
  op.Op = THeadlessDrawOp::FillRect;
  op.X = rect.Left;
  op.Y = rect.Top;
  op.Rect = rect;
  op.Fore = color;
  op.Back = color;
  w->Log.push_back(std::move(op));
}

// ---- fonts and colours ---------------------------------------------------------------------------

// Names compare without case; an unknown name gets the proportional default face.
TFontInfo THeadlessBackend::FontInfo(const TFontSpec& font) {
  const std::string wanted = Upper(font.Name);
  const THeadlessFont* found = nullptr;
  const THeadlessFont* fallback = nullptr;
  for (const THeadlessFont& f : FFonts) {
    if (Upper(f.Name) == wanted) found = &f;
    if (f.Name == kFallbackFace) fallback = &f;
  }
  // Needed when no catalogue entry has the exact fallback spelling, for instance after AddFont
  // replaced it with a name in another case.
  static const THeadlessFont kBuiltInFallback{kFallbackFace, false, 0.5};
  const THeadlessFont& face = found ? *found : fallback ? *fallback : kBuiltInFallback;
  const int height = CellHeight(font);
  const double ratio = RatioOf(face);
  TFontInfo info;
  info.FaceName = face.Name;
  info.FixedPitch = face.FixedPitch;
  info.Height = height;
  // For Arial at height 20 this gives ascent 16, average width 11 and maximum width 18 (17.6
  // rounded).
  info.Ascent = static_cast<int>(std::lround(height * 0.8));
  info.AveCharWidth = Scaled(ratio, height);
  info.MaxCharWidth = face.FixedPitch ? info.AveCharWidth : Scaled(ratio * 1.6, height);
  return info;
}

TSize THeadlessBackend::TextExtent(const TFontSpec& font, std::string_view text) {
  const TFontInfo info = FontInfo(font);
  if (info.FixedPitch) return TSize{static_cast<int32_t>(text.size()) * info.AveCharWidth, info.Height};
  // Looks the face up again for its unrounded ratio, as AveCharWidth has already been rounded.
  // FaceName carries the catalogue's own spelling, so an exact comparison is enough; the built-in
  // fallback matches nothing and uses the same 0.5. Empty text has width 0 but the full height.
  const THeadlessFont* face = nullptr;
  for (const THeadlessFont& f : FFonts)
    if (f.Name == info.FaceName) face = &f;
  const double ratio = face ? RatioOf(*face) : 0.5;
  int width = 0;
  for (char c : text) width += ProportionalWidth(ratio, info.Height, static_cast<uint8_t>(c));
  return TSize{width, info.Height};
}

TColor THeadlessBackend::SystemColor(int index) {
  constexpr int count = static_cast<int>(sizeof(kSystemColors) / sizeof(kSystemColors[0]));
  // The table covers indexes 0 to 30; anything else gives black.
  return index >= 0 && index < count ? kSystemColors[index] : clBlack;
}

void THeadlessBackend::AddFont(const THeadlessFont& font) {
  // Replacing a face whose name differs only in case keeps names unique, so FontInfo has at most
  // one match.
  for (THeadlessFont& f : FFonts)
    if (Upper(f.Name) == Upper(font.Name)) {
      f = font;
      return;
    }
  FFonts.push_back(font);
}

std::vector<THeadlessFont> THeadlessBackend::Fonts() const { return FFonts; }

// ---- caret, scroll bars, focus ---------------------------------------------------------------------

void THeadlessBackend::CaretChanged(const TCaretState& caret) { FCaret = caret; }

void THeadlessBackend::ScrollBarChanged(HWND window, int bar, const TScrollBarState& state) {
  Window* w = Find(window);
  // The bar number indexes Bars directly, so anything other than 0 or 1 has to be turned away
  // first.
  if (w == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return;
  w->Bars[bar] = state;
}

TScrollBarState THeadlessBackend::ShownScrollBar(HWND window, int bar) const {
  const Window* w = Find(window);
  if (w == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return TScrollBarState{};
  return w->Bars[bar];
}

void THeadlessBackend::SetFocus(HWND window) {
  // 0 clears the focus, while an unknown handle leaves it where it was.
  if (window != 0 && Find(window) == nullptr) return;
  FFocus = window;
}

// ---- pointer, buttons, clock ------------------------------------------------------------------------

bool THeadlessBackend::ButtonDown(int vkButton) {
  const int index = ButtonIndex(vkButton);
  return index >= 0 && FButtons[index];
}

void THeadlessBackend::SetButton(int vkButton, bool down) {
  const int index = ButtonIndex(vkButton);
  if (index >= 0) FButtons[index] = down;
}

void THeadlessBackend::Schedule(uint32_t atMillisecond, std::function<void()> action) {
  // The time is absolute, not a delay. An action whose time has already passed runs at the next
  // AdvanceClock, even one of 0 milliseconds.
  FSchedule.emplace(atMillisecond, std::move(action));
}

// Actions due up to the new time run in time order (in the order scheduled for equal times),
// each seeing the clock at its own time.
void THeadlessBackend::AdvanceClock(uint32_t milliseconds) {
  const uint32_t target = FClock + milliseconds;
  while (!FSchedule.empty() && FSchedule.begin()->first <= target) {
    // Taken out of the schedule before it runs, so the action may schedule others or sleep without
    // disturbing this loop. A new action due by the target still runs in this same call.
    auto node = FSchedule.extract(FSchedule.begin());
    // An overdue action must not turn the clock back: with the clock at 100, one scheduled for 40
    // runs at 100.
    FClock = std::max(FClock, node.key());
    node.mapped()();
  }
  // An action may itself have slept past the target. Advancing from 0 by 10 with an action at 5
  // that sleeps 20 leaves the clock at 25, not 10.
  FClock = std::max(FClock, target);
}

void THeadlessBackend::Sleep(uint32_t milliseconds) {
  ++FSleepCalls;
  AdvanceClock(milliseconds);
}

// ---- clipboard --------------------------------------------------------------------------------------

bool THeadlessBackend::ClipboardOpen() {
  // Opening does not nest: a second open fails until ClipboardClose. Only successful opens are
  // counted.
  if (FClipboardOpen || FClipboardLocked) return false;
  FClipboardOpen = true;
  ++FClipboardOpens;
  return true;
}

void THeadlessBackend::ClipboardClose() { FClipboardOpen = false; }

void THeadlessBackend::ClipboardEmpty() { FClipboard.clear(); }

bool THeadlessBackend::ClipboardSet(UINT format, const std::string& name, const std::string& bytes) {
  if (format == 0 && name.empty()) return false;
  FClipboard[ClipKey(format, name)] = ClipEntry{format, name, bytes};
  return true;
}

// Text in one of the two text formats is offered in the other as well, converted through the
// system code page, as the system does.
bool THeadlessBackend::ClipboardHas(UINT format, const std::string& name) {
  if (FClipboard.count(ClipKey(format, name))) return true;
  if (format == CF_TEXT && name.empty()) return FClipboard.count(ClipKey(CF_UNICODETEXT, "")) > 0;
  if (format == CF_UNICODETEXT && name.empty()) return FClipboard.count(ClipKey(CF_TEXT, "")) > 0;
  return false;
}

std::optional<std::string> THeadlessBackend::ClipboardGet(UINT format, const std::string& name) {
  auto it = FClipboard.find(ClipKey(format, name));
  if (it != FClipboard.end()) return it->second.Bytes;
  // Conversion applies to the two unnamed text formats only; a named format is either stored or
  // absent.
  if (!name.empty()) return std::nullopt;
  if (format == CF_TEXT) {
    auto unicode = FClipboard.find(ClipKey(CF_UNICODETEXT, ""));
    if (unicode == FClipboard.end()) return std::nullopt;
    std::u16string text;
    const std::string& bytes = unicode->second.Bytes;
    // Stops at the first zero unit and ignores an odd last byte.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      // Without the uint8_t casts a byte such as E9 could be sign-extended and turn U+00E9 into
      // U+FFE9.
      const char16_t c = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
      if (c == 0) break;
      text.push_back(c);
    }
    return UnicodeToAnsi(text) + '\0';
  }
  if (format == CF_UNICODETEXT) {
    auto ansi = FClipboard.find(ClipKey(CF_TEXT, ""));
    if (ansi == FClipboard.end()) return std::nullopt;
    const std::string& bytes = ansi->second.Bytes;
    // Without a zero byte find returns npos, the largest size_t, so min falls back to the full
    // size. Utf16Bytes adds the terminator again.
    return Utf16Bytes(AnsiToUnicode(std::string_view(bytes.data(), std::min(bytes.size(), bytes.find('\0')))));
  }
  return std::nullopt;
}

void THeadlessBackend::ClipboardReset() {
  FClipboard.clear();
  FClipboardOpen = false;
  FClipboardOpens = 0;
  FClipboardLocked = false;
}

std::map<UINT, std::string> THeadlessBackend::ClipboardContents() const {
  std::map<UINT, std::string> contents;
  for (const auto& [key, entry] : FClipboard) {
    // A named entry gets its identifier from the registry, not from the stored number, which the
    // lookup ignores and which may be 0.
    const UINT id = entry.Name.empty() ? entry.Format : RegisterClipboardFormatA(entry.Name.c_str());
    contents[id] = entry.Bytes;
  }
  return contents;
}

void THeadlessBackend::PutForeignText(const std::u16string& text) {
  PutForeignData(CF_UNICODETEXT, std::string(), Utf16Bytes(text));
}

void THeadlessBackend::PutForeignData(UINT format, const std::string& name, const std::string& bytes) {
  // Replaces the whole contents without looking at the open or locked state.
  FClipboard.clear();
  FClipboard[ClipKey(format, name)] = ClipEntry{format, name, bytes};
}

// ---- user input -------------------------------------------------------------------------------------

void THeadlessBackend::TypeKey(TWinControl& control, WORD key, TShiftState shift) {
  DeliverKeyDown(control, key, shift);
  // Keys that produce no character yield 0 and skip the middle step; otherwise the character comes
  // between key down and key up.
  if (const char c = CharacterOfKey(key, shift)) DeliverChar(control, c);
  DeliverKeyUp(control, key, shift);
}

void THeadlessBackend::TypeText(TWinControl& control, std::string_view text) {
  // Sends characters only, so handlers of key down and key up see nothing of this text.
  for (char c : text) DeliverChar(control, c);
}

void THeadlessBackend::Click(TWinControl& control, int x, int y, TShiftState shift, TMouseButton button) {
  DeliverMouseDown(control, button, shift, x, y, false);
  DeliverMouseUp(control, button, shift, x, y);
}

void THeadlessBackend::DoubleClick(TWinControl& control, int x, int y, TShiftState shift) {
  // The control sees a complete click first, then a second press flagged as double and its
  // release.
  Click(control, x, y, shift);
  DeliverMouseDown(control, mbLeft, shift, x, y, true);
  DeliverMouseUp(control, mbLeft, shift, x, y);
}

// ---- screen model -----------------------------------------------------------------------------------

THeadlessPixel THeadlessBackend::Pixel(HWND window, int x, int y) const {
  const Window* w = Find(window);
  // Tests against Surface, the size Pixels was built for; a point outside gives a default pixel.
  if (w == nullptr || x < 0 || y < 0 || x >= w->Surface.cx || y >= w->Surface.cy) return THeadlessPixel{};
  return w->Pixels[static_cast<size_t>(y) * w->Surface.cx + x];
}

THeadlessPixel THeadlessBackend::Cell(HWND window, int originX, int column, int row, int cellWidth,
                                      int cellHeight) const {
  // Samples the middle of the cell, away from its edges: with cells of 10x16 and origin 0, column
  // 2 of row 1 reads pixel (25, 24). Row 0 starts at the top of the client area.
  return Pixel(window, originX + column * cellWidth + cellWidth / 2, row * cellHeight + cellHeight / 2);
}

TSize THeadlessBackend::SurfaceSize(HWND window) const {
  const Window* w = Find(window);
  return w ? w->Surface : TSize{};
}

const std::vector<THeadlessDrawOp>& THeadlessBackend::DrawLog(HWND window) const {
  // Gives unknown windows a valid empty log to refer to. For a real window the reference is to the
  // live log, which grows with further drawing and dangles once the window is destroyed.
  static const std::vector<THeadlessDrawOp> none;
  const Window* w = Find(window);
  return w ? w->Log : none;
}

void THeadlessBackend::ClearDrawLog(HWND window) {
  if (Window* w = Find(window)) w->Log.clear();
}

int THeadlessBackend::PaintCycles(HWND window) const {
  const Window* w = Find(window);
  // Counts since the window was created; ClearDrawLog does not restart it.
  return w ? w->PaintCycles : 0;
}

bool THeadlessBackend::PaintPending(HWND window) const {
  const Window* w = Find(window);
  return w && w->PaintPending;
}

void THeadlessBackend::Reset() {
  FWindows.clear();
  host_internal::ForgetWindows();
  FFocus = 0;
  FCapture = 0;
  FPointer = TPoint{};
  for (bool& b : FButtons) b = false;
  FClock = 0;
  FSleepCalls = 0;
  // Actions still waiting are dropped without being run.
  FSchedule.clear();
  FFonts = DefaultCatalogue();
  FCaret = TCaretState{};
  ClipboardReset();
}

}  // namespace quindle::host
