// SPDX-License-Identifier: MIT
// The Qt backend's own state, shared by its source files and never installed: the window
// records, the font and code-page caches, the caret, the delivery queue of input and the
// clipboard being written, with the small conversions between the layer's and Qt's types.
#pragma once

#include "host/qt/QtBackend.h"

#include "host/CodePage.h"
#include "host/Dialogs.h"

#include <QColor>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringConverter>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QPalette;

namespace quindle::host {

class TQtWindow;
class TQtClient;

namespace qtbackend {

inline QRgb RgbOf(TColor color) {
  const auto c = static_cast<uint32_t>(color);
  return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

inline TColor ColorOfQColor(const QColor& color) {
  return static_cast<TColor>(static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
                             (static_cast<uint32_t>(color.blue()) << 16));
}

inline QString QStringOfUtf16(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline std::u16string Utf16OfQString(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

// The Qt palette entry that stands for a Windows system colour (QtColors.cpp).
TColor PaletteColor(const QPalette& p, int index);

// The font dialogs of the layer as Qt's font dialog (QtFontDialog.cpp).
bool RunQtFontDialog(TQtBackend& backend, const TFontDialog& dialog, TFont& chosen);

struct TGlyphKey {
  QRgb Fore;
  QRgb Back;
  char32_t Char;
  uint8_t Cells;
  bool Fit;
  bool operator==(const TGlyphKey&) const = default;
};

struct TGlyphKeyHash {
  size_t operator()(const TGlyphKey& k) const noexcept {
    uint64_t h = (static_cast<uint64_t>(k.Fore) << 32) ^ k.Back;
    h ^= (static_cast<uint64_t>(k.Char) << 9 | static_cast<uint64_t>(k.Fit) << 8 | k.Cells) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// A font as asked for, what Qt made of it, and its glyph images.
struct TFontEntry {
  TFontSpec Requested;
  QFont Font;
  int CellWidth = 0;
  int Height = 0;
  int Ascent = 0;
  int MaxWidth = 0;
  int AveWidth = 0;
  bool Fixed = false;
  std::string Face;
  std::unordered_map<TGlyphKey, QImage, TGlyphKeyHash> Glyphs;
};

// One character cell run of a text: the character and how many cells it covers.
struct TCellChar {
  char32_t Char;
  uint8_t Cells;
  bool Fit = false;  // a glyph wider than its cells is narrowed to them instead of cut off
};

// Byte to character tables of one code page; pairs of a double-byte code page on demand.
struct TCodePageTable {
  int CodePage = 0;
  bool DoubleByte = false;
  char32_t Single[256] = {};
  bool Lead[256] = {};
  std::unordered_map<uint16_t, char32_t> Pairs;
};

}  // namespace qtbackend

struct TQtBackend::Impl {
  struct Window {
    HWND Handle = 0;
    TWinControl* Control = nullptr;
    TCreateParams Params;
    QPointer<TQtWindow> Widget;
    bool PaintDue = true;
    int Cycles = 0;
    QRect Dirty;
    bool FlushPosted = false;
    int LastTrack[2] = {0, 0};
  };

  explicit Impl(TQtBackend& owner) : Owner(owner) { Clock.start(); }

  TQtBackend& Owner;
  std::map<HWND, std::unique_ptr<Window>> Windows;
  HWND NextHandle = 1;
  HWND Focus = 0;
  HWND Capture = 0;
  std::map<TWinControl*, QPointer<QWidget>> Hosts;
  // Widgets of destroyed windows whose deferred deletion has not run yet.
  std::vector<QPointer<TQtWindow>> Dying;
  bool ApplyingBounds = false;

  std::vector<std::unique_ptr<qtbackend::TFontEntry>> Fonts;
  qtbackend::TFontEntry* LastFont = nullptr;
  std::map<int, std::unique_ptr<qtbackend::TCodePageTable>> CodePages;
  qtbackend::TCodePageTable* LastCodePage = nullptr;
  std::map<int, QStringDecoder> Decoders;
  std::map<int, QStringEncoder> Encoders;
  TColor SystemColors[32] = {};
  bool SystemColorsValid = false;

  TCaretState Caret;
  QTimer Blink;
  bool BlinkPhase = true;
  bool Blinking = true;

  QElapsedTimer Clock;
  int DeliveryDepth = 0;
  int SleepDepth = 0;
  bool Flushing = false;
  struct Deferred {
    HWND Window;
    bool Move;
    std::function<void()> Action;
  };
  std::deque<Deferred> Pending;

  std::function<bool(const TFontDialog&, TFont&)> PreviousFontDialog;
  int ClipboardOpens = 0;
  std::unique_ptr<QMimeData> ClipboardDraft;

  // ---- windows (QtBackend.cpp)
  Window* Find(HWND window) {
    auto it = Windows.find(window);
    return it == Windows.end() ? nullptr : it->second.get();
  }
  const Window* Find(HWND window) const {
    auto it = Windows.find(window);
    return it == Windows.end() ? nullptr : it->second.get();
  }
  TQtWindow* WidgetOf(HWND window) const;
  TQtClient* ClientOf(HWND window) const;
  QImage* ImageOf(HWND window) const;

  // ---- delivery of input to the layer (QtDelivery.cpp)
  // Runs one delivery to the layer, keeping exceptions away from Qt's dispatch; what arrived while
  // a Sleep held the thread is delivered after the delivery that slept has returned.
  void Run(const std::function<void()>& action);
  void Post(HWND window, bool move, std::function<void()> action);
  void FlushPending();
  void ReportException(const std::exception& e);
  void RunPaintCycle(Window& w);

  // ---- drawing into the backing image (QtDrawing.cpp)
  void MarkDirty(Window& w, const QRect& rect);
  void Flush(HWND window);

  // ---- system colours (QtColors.cpp)
  TColor ResolveSystem(TColor color);
  QRgb Rgb(TColor color) { return qtbackend::RgbOf(ResolveSystem(color)); }

  // ---- fonts and their glyph images (QtFonts.cpp)
  qtbackend::TFontEntry& FontFor(const TFontSpec& wanted);
  const QImage& Glyph(qtbackend::TFontEntry& font, QRgb fore, QRgb back, char32_t ch, uint8_t cells, bool fit);

  // ---- drawing (QtDrawing.cpp): characters in cells of a window's image, or as a proportional run
  void DrawCells(HWND window, int x, int y, const std::vector<qtbackend::TCellChar>& cells, const TFontSpec& font,
                 TColor fore, TColor back);
  void DrawRun(HWND window, int x, int y, const QString& text, const TFontSpec& font, TColor fore, TColor back);

  // ---- code pages (QtCodePages.cpp)
  qtbackend::TCodePageTable& CodePageTable(int codePage);
  void CellsOf(std::string_view text, std::vector<qtbackend::TCellChar>& cells);
  QStringDecoder* DecoderFor(int codePage);
  QStringEncoder* EncoderFor(int codePage);

  // ---- the caret (QtCaret.cpp)
  void UpdateCaretArea();
  void UpdateCaretOn(TQtWindow* w);
  void RestartBlink();

  // ---- the clipboard (QtClipboard.cpp)
  const QMimeData* ClipboardView() const;
  void CommitClipboard();
  QMimeData& ClipboardDraftForWrite();
};

}  // namespace quindle::host
