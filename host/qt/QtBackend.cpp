// The Qt 6 backend: window widgets with frame, scroll bars and a client area over a backing
// image; glyph images cached per font and colours so that the many small texts of a repaint
// cost little; the caret blinking over the image; input turned into the layer's virtual keys,
// characters, mouse, wheel, focus and scroll actions; the system clipboard and the double-byte
// code pages through QStringConverter.
#include "host/qt/QtBackend.h"

#include "host/CodePage.h"
#include "host/Dialogs.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLayout>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <QStringConverter>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <thread>
#include <unordered_map>

namespace quindle::host {

namespace {

constexpr const char* FixedsysName = "Fixedsys";
// Bounds the glyph images one font keeps; a full set of colours and characters stays far below.
constexpr size_t GlyphCacheLimit = 16384;

bool SameName(const std::string& a, const char* b);

// Fixed-pitch families of Windows that stand for the system's fixed-pitch font where fontconfig
// has no font of that name (it would otherwise pick a proportional one).
bool IsWindowsFixedFamily(const std::string& name) {
  for (const char* family : {"Terminal", "Courier", "Courier New", "Lucida Console", "Consolas"})
    if (SameName(name, family)) return true;
  return false;
}

bool SameName(const std::string& a, const char* b) { return QString::fromStdString(a).compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

QRgb RgbOf(TColor color) {
  const auto c = static_cast<uint32_t>(color);
  return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

TColor ColorOfQColor(const QColor& color) {
  return static_cast<TColor>(static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
                             (static_cast<uint32_t>(color.blue()) << 16));
}

QString QStringOfUtf16(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string Utf16OfQString(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

// The converter names of the Windows code pages the layer leaves to the backend.
std::vector<const char*> CodecNames(int codePage) {
  switch (codePage) {
    case 932: return {"windows-31j", "Shift_JIS"};
    case 936: return {"GBK", "windows-936"};
    case 949: return {"windows-949", "EUC-KR"};
    case 950: return {"Big5", "windows-950"};
    case 874: return {"windows-874"};
    case 866: return {"IBM866"};
    case 437: return {"IBM437"};
    case 850: return {"IBM850"};
    case 20866: return {"KOI8-R"};
    case 21866: return {"KOI8-U"};
    case 51932: return {"EUC-JP"};
    case 54936: return {"GB18030"};
    default: break;
  }
  static const char* const Windows125x[] = {"windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254",
                                            "windows-1255", "windows-1256", "windows-1257", "windows-1258"};
  if (codePage >= 1250 && codePage <= 1258) return {Windows125x[codePage - 1250]};
  static const std::map<int, const char*> Iso8859 = {
      {28592, "ISO-8859-2"}, {28593, "ISO-8859-3"}, {28594, "ISO-8859-4"},   {28595, "ISO-8859-5"},
      {28596, "ISO-8859-6"}, {28597, "ISO-8859-7"}, {28598, "ISO-8859-8"},   {28599, "ISO-8859-9"},
      {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"}};
  if (auto it = Iso8859.find(codePage); it != Iso8859.end()) return {it->second};
  return {};
}

// The cached converter (a QStringDecoder or QStringEncoder) of a code page, made from the first of
// its names Qt knows; nullptr when Qt knows none, which is remembered as an invalid entry.
template <class Converter>
Converter* CachedConverter(std::map<int, Converter>& cache, int codePage) {
  if (auto it = cache.find(codePage); it != cache.end()) return it->second.isValid() ? &it->second : nullptr;
  for (const char* name : CodecNames(codePage)) {
    Converter converter(name, QStringConverter::Flag::Stateless);
    if (converter.isValid()) return &cache.emplace(codePage, std::move(converter)).first->second;
  }
  cache.emplace(codePage, Converter());
  return nullptr;
}

// The Qt palette entry that stands for a Windows system colour.
TColor PaletteColor(const QPalette& p, int index) {
  using R = QPalette::ColorRole;
  auto c = [&](R role) { return ColorOfQColor(p.color(QPalette::Active, role)); };
  switch (index) {
    case 0: return c(R::Button);
    case 1: return c(R::Dark);
    case 2: case 13: case 27: case 29: return c(R::Highlight);
    case 3: case 28: return ColorOfQColor(p.color(QPalette::Inactive, R::Highlight));
    case 4: case 10: case 11: case 30: return c(R::Window);
    case 5: return c(R::Base);
    case 6: case 21: return c(R::Shadow);
    case 7: return c(R::WindowText);
    case 8: return c(R::Text);
    case 9: case 14: return c(R::HighlightedText);
    case 12: return c(R::Mid);
    case 15: return c(R::Button);
    case 16: return c(R::Dark);
    case 17: return ColorOfQColor(p.color(QPalette::Disabled, R::Text));
    case 18: return c(R::ButtonText);
    case 19: return ColorOfQColor(p.color(QPalette::Inactive, R::HighlightedText));
    case 20: return c(R::Light);
    case 22: return c(R::Midlight);
    case 23: return c(R::ToolTipText);
    case 24: return c(R::ToolTipBase);
    case 26: return c(R::Link);
    default: return 0;
  }
}

struct TGlyphKey {
  QRgb Fore;
  QRgb Back;
  char32_t Char;
  uint8_t Cells;
  bool operator==(const TGlyphKey&) const = default;
};

struct TGlyphKeyHash {
  size_t operator()(const TGlyphKey& k) const noexcept {
    uint64_t h = (static_cast<uint64_t>(k.Fore) << 32) ^ k.Back;
    h ^= (static_cast<uint64_t>(k.Char) << 8 | k.Cells) * 0x9E3779B97F4A7C15ull;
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
};

// Byte to character tables of one code page; pairs of a double-byte code page on demand.
struct TCodePageTable {
  int CodePage = 0;
  bool DoubleByte = false;
  char32_t Single[256] = {};
  bool Lead[256] = {};
  std::unordered_map<uint16_t, char32_t> Pairs;
};

char32_t FirstCodePoint(const std::u16string& s) {
  if (s.empty()) return U'?';
  const char16_t a = s[0];
  if (a >= 0xD800 && a <= 0xDBFF && s.size() >= 2) return 0x10000 + ((a - 0xD800) << 10) + (s[1] - 0xDC00);
  return a;
}

size_t CodePointCount(const std::u16string& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i, ++n)
    if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size()) ++i;
  return n;
}

bool IsLeadByte(int codePage, uint8_t b) {
  switch (codePage) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936: case 949: case 950: return b >= 0x81 && b <= 0xFE;
    default: return false;
  }
}

}  // namespace

class TQtWindow;
class TQtClient;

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

  std::vector<std::unique_ptr<TFontEntry>> Fonts;
  TFontEntry* LastFont = nullptr;
  std::map<int, std::unique_ptr<TCodePageTable>> CodePages;
  TCodePageTable* LastCodePage = nullptr;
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

  Window* Find(HWND window) {
    auto it = Windows.find(window);
    return it == Windows.end() ? nullptr : it->second.get();
  }
  const Window* Find(HWND window) const {
    auto it = Windows.find(window);
    return it == Windows.end() ? nullptr : it->second.get();
  }
  TQtWindow* WidgetOf(HWND window) const {
    const Window* w = Find(window);
    return w ? w->Widget.data() : nullptr;
  }
  TQtClient* ClientOf(HWND window) const;
  QImage* ImageOf(HWND window) const;

  // Runs one delivery to the layer, keeping exceptions away from Qt's dispatch; what arrived while
  // a Sleep held the thread is delivered after the delivery that slept has returned.
  void Run(const std::function<void()>& action) {
    ++DeliveryDepth;
    try {
      action();
    } catch (const std::exception& e) {
      ReportException(e);
    }
    --DeliveryDepth;
    if (DeliveryDepth == 0) FlushPending();
  }
  void Post(HWND window, bool move, std::function<void()> action) {
    if (SleepDepth == 0) {
      Run(action);
      return;
    }
    // Moves that pile up while the thread sleeps stand for the last one alone.
    if (move && !Pending.empty() && Pending.back().Move && Pending.back().Window == window)
      Pending.back().Action = std::move(action);
    else
      Pending.push_back({window, move, std::move(action)});
  }
  void FlushPending() {
    if (Flushing) return;
    Flushing = true;
    while (!Pending.empty() && SleepDepth == 0 && DeliveryDepth == 0) {
      Deferred d = std::move(Pending.front());
      Pending.pop_front();
      Run(d.Action);
    }
    Flushing = false;
  }
  void ReportException(const std::exception& e) {
    if (Owner.OnException) {
      try {
        Owner.OnException(e);
        return;
      } catch (...) {
      }
    }
    qWarning("quindle: %s", e.what());
  }

  void RunPaintCycle(Window& w) {
    w.PaintDue = false;
    ++w.Cycles;
    const HWND handle = w.Handle;
    Run([handle] {
      if (TWinControl* c = FindControl(handle)) c->PaintCycle();
    });
  }

  void MarkDirty(Window& w, const QRect& rect);
  void Flush(HWND window);

  TColor ResolveSystem(TColor color) {
    const auto c = static_cast<uint32_t>(color);
    if ((c >> 24) != 0xFF) return color;
    const int index = static_cast<int>(c & 0xFF);
    if (index >= 32) return 0;
    if (!SystemColorsValid) {
      const QPalette palette = QGuiApplication::palette();
      for (int i = 0; i < 32; ++i) SystemColors[i] = PaletteColor(palette, i);
      SystemColorsValid = true;
    }
    return SystemColors[index];
  }
  QRgb Rgb(TColor color) { return RgbOf(ResolveSystem(color)); }

  TFontEntry& FontFor(const TFontSpec& wanted);
  const QImage& Glyph(TFontEntry& font, QRgb fore, QRgb back, char32_t ch, uint8_t cells);
  TCodePageTable& CodePageTable(int codePage);
  void CellsOf(std::string_view text, std::vector<TCellChar>& cells);

  QStringDecoder* DecoderFor(int codePage) { return CachedConverter(Decoders, codePage); }
  QStringEncoder* EncoderFor(int codePage) { return CachedConverter(Encoders, codePage); }

  void UpdateCaretArea() {
    if (TQtWindow* w = WidgetOf(Caret.Window)) UpdateCaretOn(w);
  }
  void UpdateCaretOn(TQtWindow* w);
  void RestartBlink() {
    BlinkPhase = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (Blinking && Caret.Visible() && flash > 0)
      Blink.start(flash / 2);
    else
      Blink.stop();
  }

  const QMimeData* ClipboardView() const {
    if (ClipboardDraft) return ClipboardDraft.get();
    return QGuiApplication::clipboard()->mimeData();
  }
  void CommitClipboard() {
    if (!ClipboardDraft) return;
    QGuiApplication::clipboard()->setMimeData(ClipboardDraft.release());
  }
};

// ---- widgets ------------------------------------------------------------------------------

// The client area: shows the backing image and the caret, takes mouse and wheel input.
class TQtClient : public QWidget {
 public:
  TQtClient(TQtBackend::Impl& impl, HWND handle, QWidget* parent) : QWidget(parent), FImpl(impl), FHandle(handle) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
  }

  QImage Image;

  // Gives the image the client's size, keeping what was drawn and filling the rest with the
  // window's colour until the paint cycle that the growth makes due.
  void EnsureImage(const QSize& size) {
    if (Image.size() == size) return;
    QImage next(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    TQtBackend::Impl::Window* w = FImpl.Find(FHandle);
    next.fill(w && w->Control ? FImpl.Rgb(w->Control->Color()) : qRgb(255, 255, 255));
    if (!Image.isNull()) {
      const int rows = std::min(Image.height(), next.height());
      const int bytes = std::min(Image.width(), next.width()) * 4;
      for (int y = 0; y < rows; ++y) std::memcpy(next.scanLine(y), Image.constScanLine(y), static_cast<size_t>(bytes));
    }
    const bool grew = size.width() > Image.width() || size.height() > Image.height();
    Image = std::move(next);
    if (w && grew) {
      w->PaintDue = true;
      update();
    }
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    TQtBackend::Impl::Window* w = FImpl.Find(FHandle);
    // The paint cycle runs here when one is due, but never inside a delivery that slept: the
    // control is in the middle of its own work then and has drawn what it wants shown.
    if (w && w->PaintDue && FImpl.SleepDepth == 0 && FImpl.DeliveryDepth == 0) FImpl.RunPaintCycle(*w);
    QPainter p(this);
    const QRect r = event->rect();
    p.drawImage(r.topLeft(), Image, r);
    const TCaretState& caret = FImpl.Caret;
    if (caret.Window == FHandle && caret.Visible() && (FImpl.BlinkPhase || !FImpl.Blinking)) {
      const QRect cell = QRect(caret.X, caret.Y, caret.Width, caret.Height).intersected(Image.rect());
      if (!cell.isEmpty()) {
        QImage inverted = Image.copy(cell);
        inverted.invertPixels();
        p.drawImage(cell.topLeft(), inverted);
      }
    }
  }

  void resizeEvent(QResizeEvent*) override { EnsureImage(size()); }

  void mousePressEvent(QMouseEvent* e) override { Press(e, false); }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    TQtBackend::Impl::Window* w = FImpl.Find(FHandle);
    Press(e, w && (w->Params.WindowClassStyle & CS_DBLCLKS) != 0);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    TMouseButton button;
    if (!ButtonOf(e->button(), button)) return;
    const TShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
    const QPoint p = e->position().toPoint();
    const HWND h = FHandle;
    FImpl.Post(h, false, [h, button, shift, p] {
      if (TWinControl* c = FindControl(h)) DeliverMouseUp(*c, button, shift, p.x(), p.y());
    });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const TShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
    const QPoint p = e->position().toPoint();
    const HWND h = FHandle;
    FImpl.Post(h, true, [h, shift, p] {
      if (TWinControl* c = FindControl(h)) DeliverMouseMove(*c, shift, p.x(), p.y());
    });
  }
  void wheelEvent(QWheelEvent* e) override { Wheel(FImpl, FHandle, e); }

 public:
  static void Wheel(TQtBackend::Impl& impl, HWND h, QWheelEvent* e) {
    const int delta = e->angleDelta().y();
    if (delta == 0) return;
    const TShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
    const QPoint g = e->globalPosition().toPoint();
    impl.Post(h, false, [h, shift, delta, g] {
      if (TWinControl* c = FindControl(h)) DeliverMouseWheel(*c, shift, delta, TPoint{g.x(), g.y()});
    });
    e->accept();
  }

 private:
  static bool ButtonOf(Qt::MouseButton b, TMouseButton& out) {
    switch (b) {
      case Qt::LeftButton: out = mbLeft; return true;
      case Qt::RightButton: out = mbRight; return true;
      case Qt::MiddleButton: out = mbMiddle; return true;
      default: return false;
    }
  }
  void Press(QMouseEvent* e, bool doubleClick) {
    TMouseButton button;
    if (!ButtonOf(e->button(), button)) return;
    TShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
    if (doubleClick) shift |= ssDouble;
    const QPoint p = e->position().toPoint();
    const HWND h = FHandle;
    FImpl.Post(h, false, [h, button, shift, p, doubleClick] {
      if (TWinControl* c = FindControl(h)) DeliverMouseDown(*c, button, shift, p.x(), p.y(), doubleClick);
    });
  }

  TQtBackend::Impl& FImpl;
  HWND FHandle;
};

// The whole window: its border, its scroll bars and the client area; takes the keyboard focus.
class TQtWindow : public QWidget {
 public:
  TQtWindow(TQtBackend::Impl& impl, HWND handle, const TCreateParams& params, QWidget* parent)
      : QWidget(parent), FImpl(impl), FHandle(handle), FStyle(params.Style), FExStyle(params.ExStyle) {
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    Client = new TQtClient(impl, handle, this);
    for (int bar = 0; bar < 2; ++bar) {
      Bars[bar] = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, this);
      Bars[bar]->setFocusPolicy(Qt::NoFocus);
      Bars[bar]->setRange(0, 0);
      Bars[bar]->installEventFilter(this);
      QObject::connect(Bars[bar], &QAbstractSlider::actionTriggered, this, [this, bar](int action) { BarAction(bar, action); });
      QObject::connect(Bars[bar], &QAbstractSlider::sliderReleased, this, [this, bar] { ThumbReleased(bar); });
    }
    Corner = new QWidget(this);
    Corner->setAutoFillBackground(true);
    Corner->setBackgroundRole(QPalette::Button);
    BarShown[SB_HORZ] = (params.Style & WS_HSCROLL) != 0;
    BarShown[SB_VERT] = (params.Style & WS_VSCROLL) != 0;
  }

  TQtClient* Client = nullptr;
  QScrollBar* Bars[2] = {nullptr, nullptr};
  QWidget* Corner = nullptr;
  bool BarShown[2] = {false, false};

  // The layer's geometry rule: a border takes 1 pixel a side, a client edge 2, a bar ScrollBarSize.
  int FrameWidth() const { return ((FStyle & WS_BORDER) ? 1 : 0) + ((FExStyle & WS_EX_CLIENTEDGE) ? 2 : 0); }

  // Places the client area and the bars inside the border, synchronously, so that the client
  // size is right at once, also while the window is hidden.
  void Relayout() {
    const int f = FrameWidth();
    const QRect inner = rect().adjusted(f, f, -f, -f);
    const int ext = ScrollBarSize;
    const bool v = BarShown[SB_VERT], h = BarShown[SB_HORZ];
    const int cw = std::max(0, inner.width() - (v ? ext : 0));
    const int ch = std::max(0, inner.height() - (h ? ext : 0));
    Client->setGeometry(inner.x(), inner.y(), cw, ch);
    Bars[SB_VERT]->setGeometry(inner.x() + cw, inner.y(), ext, ch);
    Bars[SB_VERT]->setVisible(v);
    Bars[SB_HORZ]->setGeometry(inner.x(), inner.y() + ch, cw, ext);
    Bars[SB_HORZ]->setVisible(h);
    Corner->setGeometry(inner.x() + cw, inner.y() + ch, ext, ext);
    Corner->setVisible(v && h);
    Client->EnsureImage(QSize(cw, ch));
  }

  void SetBarShown(int bar, bool shown) {
    if (BarShown[bar] == shown) return;
    BarShown[bar] = shown;
    const QSize before = Client->size();
    Relayout();
    // A bar that comes or goes changes the client size as a resize of the window would.
    if (Client->size() != before) DeliverResizeOfWindow();
  }

  void DeliverResizeOfWindow() {
    const HWND h = FHandle;
    FImpl.Post(h, false, [h] {
      if (TWinControl* c = FindControl(h)) DeliverResize(*c);
    });
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ApplicationPaletteChange) FImpl.SystemColorsValid = false;
    // Tab and Shift+Tab reach the control instead of moving the focus when it asks for them.
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
          WantsTab()) {
        keyPressEvent(k);
        return true;
      }
    }
    return QWidget::event(e);
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    for (int bar = 0; bar < 2; ++bar) {
      if (watched != Bars[bar]) continue;
      if (e->type() == QEvent::Wheel) {
        TQtClient::Wheel(FImpl, FHandle, static_cast<QWheelEvent*>(e));
        return true;
      }
      // The end of a click on an arrow or the trough; a thumb drag ends through sliderReleased.
      if (e->type() == QEvent::MouseButtonRelease && !Bars[bar]->isSliderDown()) DeliverBar(bar, SB_ENDSCROLL, 0);
    }
    return QWidget::eventFilter(watched, e);
  }

  void keyPressEvent(QKeyEvent* e) override {
    const WORD vk = VirtualKeyOfQtKey(e->key(), e->modifiers(), e->nativeScanCode());
    const TShiftState shift = ShiftStateOf(e->modifiers(), QGuiApplication::mouseButtons());
    const std::string chars = CharactersOfKeyEvent(*e);
    const HWND h = FHandle;
    if (vk != 0)
      FImpl.Post(h, false, [h, vk, shift] {
        if (TWinControl* c = FindControl(h)) DeliverKeyDown(*c, vk, shift);
      });
    for (char ch : chars)
      FImpl.Post(h, false, [h, ch] {
        if (TWinControl* c = FindControl(h)) DeliverChar(*c, ch);
      });
    e->accept();
  }

  void keyReleaseEvent(QKeyEvent* e) override {
    if (e->isAutoRepeat()) return;
    const WORD vk = VirtualKeyOfQtKey(e->key(), e->modifiers(), e->nativeScanCode());
    if (vk == 0) return;
    const TShiftState shift = ShiftStateOf(e->modifiers(), QGuiApplication::mouseButtons());
    const HWND h = FHandle;
    FImpl.Post(h, false, [h, vk, shift] {
      if (TWinControl* c = FindControl(h)) DeliverKeyUp(*c, vk, shift);
    });
  }

  // Focus changes the layer did not make itself (Tab, another widget, the window's activation)
  // reach the controls; a popup menu takes no focus from the window, as a system menu would not.
  void focusInEvent(QFocusEvent* e) override {
    if (e->reason() == Qt::PopupFocusReason || FImpl.Focus == FHandle || !FImpl.Find(FHandle)) return;
    const HWND old = FImpl.Focus;
    FImpl.Focus = FHandle;
    const HWND h = FHandle;
    FImpl.Post(h, false, [h, old] { DeliverFocus(h, old); });
  }

  void focusOutEvent(QFocusEvent* e) override {
    if (e->reason() == Qt::PopupFocusReason || FImpl.Focus != FHandle || !FImpl.Find(FHandle)) return;
    FImpl.Focus = 0;
    const HWND h = FHandle;
    FImpl.Post(h, false, [h] { DeliverFocus(0, h); });
  }

  void resizeEvent(QResizeEvent*) override {
    const QSize before = Client->size();
    Relayout();
    if (FImpl.ApplyingBounds) return;
    // A size the layer did not set itself (a layout, the user) becomes the control's bounds,
    // which tells the control of the resize.
    const HWND h = FHandle;
    const QRect g = geometry();
    const bool clientChanged = Client->size() != before;
    FImpl.Post(h, false, [h, g, clientChanged] {
      TWinControl* c = FindControl(h);
      if (!c) return;
      if (c->Left() != g.x() || c->Top() != g.y() || c->Width() != g.width() || c->Height() != g.height())
        c->SetBounds(g.x(), g.y(), g.width(), g.height());
      else if (clientChanged)
        DeliverResize(*c);
    });
  }

  void paintEvent(QPaintEvent*) override {
    if (FrameWidth() == 0) return;
    QPainter p(this);
    QRect r = rect();
    if (FStyle & WS_BORDER) {
      p.setPen(palette().color(QPalette::WindowText));
      p.drawRect(r.adjusted(0, 0, -1, -1));
      r.adjust(1, 1, -1, -1);
    }
    if (!(FExStyle & WS_EX_CLIENTEDGE)) return;
    // A sunken edge: shadow above and left, light below and right, two lines deep.
    const QColor shadow = palette().color(QPalette::Mid), dark = palette().color(QPalette::Shadow);
    const QColor light = palette().color(QPalette::Light), mid = palette().color(QPalette::Midlight);
    auto edge = [&](const QRect& e, const QColor& tl, const QColor& br) {
      p.setPen(tl);
      p.drawLine(e.topLeft(), e.topRight());
      p.drawLine(e.topLeft(), e.bottomLeft());
      p.setPen(br);
      p.drawLine(e.bottomLeft(), e.bottomRight());
      p.drawLine(e.topRight(), e.bottomRight());
    };
    edge(r.adjusted(0, 0, -1, -1), shadow, light);
    edge(r.adjusted(1, 1, -2, -2), dark, mid);
  }

 private:
  bool WantsTab() {
    TWinControl* c = FindControl(FHandle);
    if (!c) return false;
    try {
      return (c->Perform(WM_GETDLGCODE) & DLGC_WANTTAB) != 0;
    } catch (const std::exception& e) {
      FImpl.ReportException(e);
      return false;
    }
  }

  void DeliverBar(int bar, int code, int track) {
    const HWND h = FHandle;
    FImpl.Post(h, false, [h, bar, code, track] {
      if (TWinControl* c = FindControl(h)) DeliverScroll(*c, bar, code, track);
    });
  }

  // A user action on a bar becomes the scroll code of the Windows model; the bar then shows the
  // position the control chose, not the one Qt would have stepped to.
  void BarAction(int bar, int action) {
    QScrollBar* sb = Bars[bar];
    int code = -1, track = 0;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
      case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
      case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
      case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
      case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
      case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
      case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        track = sb->sliderPosition();
        if (TQtBackend::Impl::Window* w = FImpl.Find(FHandle)) w->LastTrack[bar] = track;
        break;
      default: return;
    }
    DeliverBar(bar, code, track);
    sb->setSliderPosition(ScrollBarState(FHandle, bar).Pos);
  }

  void ThumbReleased(int bar) {
    TQtBackend::Impl::Window* w = FImpl.Find(FHandle);
    const int track = w ? w->LastTrack[bar] : Bars[bar]->sliderPosition();
    DeliverBar(bar, SB_THUMBPOSITION, track);
    DeliverBar(bar, SB_ENDSCROLL, 0);
    const QSignalBlocker block(Bars[bar]);
    Bars[bar]->setValue(ScrollBarState(FHandle, bar).Pos);
  }

  TQtBackend::Impl& FImpl;
  HWND FHandle;
  uint32_t FStyle;
  uint32_t FExStyle;
};

TQtClient* TQtBackend::Impl::ClientOf(HWND window) const {
  TQtWindow* w = WidgetOf(window);
  return w ? w->Client : nullptr;
}

QImage* TQtBackend::Impl::ImageOf(HWND window) const {
  TQtClient* c = ClientOf(window);
  return c ? &c->Image : nullptr;
}

void TQtBackend::Impl::MarkDirty(Window& w, const QRect& rect) {
  w.Dirty |= rect;
  if (w.FlushPosted) return;
  TQtClient* client = ClientOf(w.Handle);
  if (!client) return;
  w.FlushPosted = true;
  const HWND h = w.Handle;
  // One update for everything drawn before the event loop runs again.
  QMetaObject::invokeMethod(client, [this, h] { Flush(h); }, Qt::QueuedConnection);
}

void TQtBackend::Impl::Flush(HWND window) {
  Window* w = Find(window);
  if (!w) return;
  w->FlushPosted = false;
  if (TQtClient* client = ClientOf(window); client && !w->Dirty.isEmpty()) client->update(w->Dirty);
  w->Dirty = QRect();
}

void TQtBackend::Impl::UpdateCaretOn(TQtWindow* w) {
  w->Client->update(QRect(Caret.X, Caret.Y, Caret.Width, Caret.Height));
}

TFontEntry& TQtBackend::Impl::FontFor(const TFontSpec& wanted) {
  if (LastFont && LastFont->Requested == wanted) return *LastFont;
  for (auto& f : Fonts)
    if (f->Requested == wanted) return *(LastFont = f.get());

  auto entry = std::make_unique<TFontEntry>();
  entry->Requested = wanted;
  QFont font;
  if (wanted.Name.empty())
    font = QGuiApplication::font();
  else if (SameName(wanted.Name, FixedsysName) || (IsWindowsFixedFamily(wanted.Name) && !QFontDatabase::hasFamily(QString::fromStdString(wanted.Name))))
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  else
    font = QFont(QString::fromStdString(wanted.Name));
  if (wanted.Pitch == fpFixed) font.setStyleHint(QFont::TypeWriter);
  font.setBold((wanted.Style & (1u << fsBold)) != 0);
  font.setItalic((wanted.Style & (1u << fsItalic)) != 0);
  font.setUnderline((wanted.Style & (1u << fsUnderline)) != 0);
  font.setStrikeOut((wanted.Style & (1u << fsStrikeOut)) != 0);
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferFullHinting);
  if (wanted.Height < 0) {
    font.setPixelSize(-wanted.Height);
  } else if (wanted.Height > 0) {
    // A positive height is the cell height: the largest character size whose cell fits.
    int pixels = wanted.Height;
    font.setPixelSize(pixels);
    while (pixels > 1 && QFontMetrics(font).height() > wanted.Height) font.setPixelSize(--pixels);
  } else {
    font.setPixelSize(16);
  }
  const QFontMetrics fm(font);
  const QFontInfo info(font);
  entry->Font = font;
  entry->CellWidth = fm.horizontalAdvance(QLatin1Char('H'));
  entry->Height = fm.height();
  entry->Ascent = fm.ascent();
  entry->MaxWidth = fm.maxWidth();
  entry->AveWidth = fm.averageCharWidth();
  entry->Face = info.family().toStdString();
  // The advances decide: fontconfig marks some monospaced fonts (Noto Sans Mono) as of dual
  // spacing, so that QFontInfo::fixedPitch answers false for them.
  bool equal = entry->CellWidth > 0;
  for (char16_t c = 0x20; c < 0x7F && equal; ++c)
    if (fm.horizontalAdvance(QChar(c)) != entry->CellWidth) equal = false;
  entry->Fixed = equal;
  if (entry->Fixed) entry->AveWidth = entry->CellWidth;
  Fonts.push_back(std::move(entry));
  return *(LastFont = Fonts.back().get());
}

const QImage& TQtBackend::Impl::Glyph(TFontEntry& font, QRgb fore, QRgb back, char32_t ch, uint8_t cells) {
  const TGlyphKey key{fore, back, ch, cells};
  if (auto it = font.Glyphs.find(key); it != font.Glyphs.end()) return it->second;
  if (font.Glyphs.size() >= GlyphCacheLimit) font.Glyphs.clear();
  QImage image(font.CellWidth * cells, font.Height, QImage::Format_RGB32);
  image.fill(back);
  // Control characters have no glyph of their own: their cells show the background.
  if (ch > 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0)) {
    QPainter p(&image);
    p.setFont(font.Font);
    p.setPen(QColor(fore));
    p.drawText(QPointF(0, font.Ascent), QString::fromUcs4(&ch, 1));
  }
  return font.Glyphs.emplace(key, std::move(image)).first->second;
}

TCodePageTable& TQtBackend::Impl::CodePageTable(int codePage) {
  if (LastCodePage && LastCodePage->CodePage == codePage) return *LastCodePage;
  auto& slot = CodePages[codePage];
  if (!slot) {
    slot = std::make_unique<TCodePageTable>();
    slot->CodePage = codePage;
    slot->DoubleByte = IsDoubleByteCodePage(codePage);
    for (int b = 0; b < 256; ++b) {
      const std::string one(1, static_cast<char>(b));
      slot->Lead[b] = slot->DoubleByte && IsLeadByte(codePage, static_cast<uint8_t>(b));
      slot->Single[b] = slot->Lead[b] ? U'?' : FirstCodePoint(AnsiToUnicode(one, codePage));
    }
  }
  return *(LastCodePage = slot.get());
}

void TQtBackend::Impl::CellsOf(std::string_view text, std::vector<TCellChar>& cells) {
  cells.clear();
  TCodePageTable& table = CodePageTable(SystemCodePage());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (table.Lead[b] && i + 1 < text.size()) {
      const auto t = static_cast<uint8_t>(text[i + 1]);
      const auto key = static_cast<uint16_t>(b << 8 | t);
      auto it = table.Pairs.find(key);
      if (it == table.Pairs.end()) {
        const std::u16string u = AnsiToUnicode(text.substr(i, 2), table.CodePage);
        // A pair that does not make one character is drawn as its two bytes.
        const char32_t ch = CodePointCount(u) == 1 ? FirstCodePoint(u) : char32_t(0);
        it = table.Pairs.emplace(key, ch).first;
      }
      if (it->second != 0) {
        cells.push_back({it->second, 2});
        ++i;
        continue;
      }
    }
    cells.push_back({table.Single[b], 1});
  }
}

// ---- key and shift mapping ------------------------------------------------------------------

WORD VirtualKeyOfQtKey(int key, Qt::KeyboardModifiers modifiers, quint32 scanCode) {
  if (modifiers & Qt::KeypadModifier) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<WORD>(VK_NUMPAD0 + (key - Qt::Key_0));
    switch (key) {
      case Qt::Key_Asterisk: return 106;
      case Qt::Key_Plus: return 107;
      case Qt::Key_Minus: return 109;
      case Qt::Key_Period: case Qt::Key_Comma: return 110;
      case Qt::Key_Slash: return 111;
      default: break;
    }
  }
  // The digit row by its X keycode: Windows names these keys by their digit on every layout.
  if (scanCode >= 10 && scanCode <= 19) return static_cast<WORD>(scanCode == 19 ? '0' : '1' + (scanCode - 10));
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<WORD>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<WORD>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<WORD>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    // The shifted digit row of a US layout, where the keycode is unknown.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Meta: return 91;
    case Qt::Key_Menu: return 93;
    case Qt::Key_Semicolon: case Qt::Key_Colon: return 186;
    case Qt::Key_Equal: case Qt::Key_Plus: return 187;
    case Qt::Key_Comma: case Qt::Key_Less: return 188;
    case Qt::Key_Minus: case Qt::Key_Underscore: return 189;
    case Qt::Key_Period: case Qt::Key_Greater: return 190;
    case Qt::Key_Slash: case Qt::Key_Question: return 191;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash: case Qt::Key_Bar: return 220;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 222;
    default: return 0;
  }
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

std::string CharactersOfKeyEvent(const QKeyEvent& event) {
  const int key = event.key();
  const bool ctrl = (event.modifiers() & Qt::ControlModifier) != 0;
  const bool alt = (event.modifiers() & Qt::AltModifier) != 0;
  if (alt && !ctrl) return {};
  if (ctrl && !alt) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::string(1, static_cast<char>(key - Qt::Key_A + 1));
    switch (key) {
      case Qt::Key_BracketLeft: return "\x1b";
      case Qt::Key_Backslash: return "\x1c";
      case Qt::Key_BracketRight: return "\x1d";
      case Qt::Key_Return: case Qt::Key_Enter: return "\n";
      case Qt::Key_Backspace: return "\x7f";
      default: return {};
    }
  }
  switch (key) {
    case Qt::Key_Delete: return {};
    case Qt::Key_Tab: case Qt::Key_Backtab: return "\t";
    case Qt::Key_Return: case Qt::Key_Enter: return "\r";
    case Qt::Key_Backspace: return "\b";
    case Qt::Key_Escape: return "\x1b";
    default: break;
  }
  const QString text = event.text();
  if (text.isEmpty()) return {};
  // Keys without a printable character (arrows, functions) may report private-use text.
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_PrivateUse) return {};
  return UnicodeToAnsi(Utf16OfQString(text));
}

std::string ClipboardMimeType(const std::string& formatName) {
  return "application/x-qt-windows-mime;value=\"" + formatName + "\"";
}

// ---- the backend ------------------------------------------------------------------------------

namespace {

// The font dialogs of the layer as Qt's font dialog; a dialog that asks for fixed-pitch fonts
// lists those alone.
bool RunQtFontDialog(TQtBackend& backend, const TFontDialog& dialog, TFont& chosen) {
  QFontDialog::FontDialogOptions options;
  if (dialog.Options() & FontDialogOptionBit(fdFixedPitchOnly)) options |= QFontDialog::MonospacedFonts;
  if (dialog.Options() & FontDialogOptionBit(fdScalableOnly)) options |= QFontDialog::ScalableFonts;
  bool ok = false;
  const QFont initial = backend.QtFont(FontSpecOf(*dialog.Font()));
  const QFont font = QFontDialog::getFont(&ok, initial, QApplication::activeWindow(), QString(), options);
  if (!ok) return false;
  const QFontInfo info(font);
  chosen.SetName(info.family().toStdString());
  chosen.SetHeight(-std::max(1, info.pixelSize()));
  TFontStyles style = 0;
  if (info.bold()) style |= 1u << fsBold;
  if (info.italic()) style |= 1u << fsItalic;
  if (font.underline()) style |= 1u << fsUnderline;
  if (font.strikeOut()) style |= 1u << fsStrikeOut;
  chosen.SetStyle(style);
  return true;
}

}  // namespace

TQtBackend::TQtBackend() : FImpl(std::make_unique<Impl>(*this)) {
  FImpl->PreviousFontDialog = SetFontDialogRunner(
      [this](const TFontDialog& dialog, TFont& chosen) { return RunQtFontDialog(*this, dialog, chosen); });
  QObject::connect(&FImpl->Blink, &QTimer::timeout, [impl = FImpl.get()] {
    impl->BlinkPhase = !impl->BlinkPhase;
    impl->UpdateCaretArea();
  });
}

TQtBackend::~TQtBackend() {
  SetFontDialogRunner(std::move(FImpl->PreviousFontDialog));
  for (auto& [handle, w] : FImpl->Windows)
    if (w->Widget) delete w->Widget.data();
  // Their events reach this backend: none may outlive it.
  for (const QPointer<TQtWindow>& widget : FImpl->Dying)
    if (widget) delete widget.data();
}

HWND TQtBackend::CreateWindow(TWinControl& control, const TCreateParams& params) {
  const HWND handle = FImpl->NextHandle++;
  QWidget* parent = nullptr;
  if (params.WndParent) parent = FImpl->ClientOf(params.WndParent);
  QWidget* host = nullptr;
  if (!parent)
    if (auto it = FImpl->Hosts.find(&control); it != FImpl->Hosts.end() && it->second) parent = host = it->second.data();

  auto record = std::make_unique<Impl::Window>();
  record->Handle = handle;
  record->Control = &control;
  record->Params = params;
  Impl::Window& w = *record;
  FImpl->Windows.emplace(handle, std::move(record));

  auto* widget = new TQtWindow(*FImpl, handle, params, parent);
  w.Widget = widget;
  if (!parent) widget->setWindowTitle(QString::fromStdString(control.Name().empty() ? control.ClassName() : control.Name()));
  FImpl->ApplyingBounds = true;
  widget->setGeometry(params.X, params.Y, std::max(0, params.Width), std::max(0, params.Height));
  FImpl->ApplyingBounds = false;
  widget->Relayout();
  if (host && host->layout()) host->layout()->addWidget(widget);
  return handle;
}

void TQtBackend::DestroyWindow(HWND window) {
  auto it = FImpl->Windows.find(window);
  if (it == FImpl->Windows.end()) return;
  QPointer<TQtWindow> widget = it->second->Widget;
  // Forgotten first, so that the focus and hide events of its going reach no control.
  FImpl->Windows.erase(it);
  if (FImpl->Focus == window) FImpl->Focus = 0;
  if (FImpl->Capture == window) FImpl->Capture = 0;
  if (FImpl->Caret.Window == window) FImpl->Blink.stop();
  if (!widget) return;
  widget->hide();
  // Its own event handler may be what destroys it.
  widget->deleteLater();
  std::erase_if(FImpl->Dying, [](const QPointer<TQtWindow>& p) { return p.isNull(); });
  FImpl->Dying.push_back(widget);
}

void TQtBackend::SetWindowBounds(HWND window, int x, int y, int width, int height) {
  TQtWindow* w = FImpl->WidgetOf(window);
  if (!w) return;
  FImpl->ApplyingBounds = true;
  w->setGeometry(x, y, std::max(0, width), std::max(0, height));
  FImpl->ApplyingBounds = false;
  w->Relayout();
}

void TQtBackend::SetWindowVisible(HWND window, bool visible) {
  if (TQtWindow* w = FImpl->WidgetOf(window)) w->setVisible(visible);
}

TSize TQtBackend::ClientSize(HWND window) {
  TQtWindow* w = FImpl->WidgetOf(window);
  if (!w) return {};
  return TSize{w->Client->width(), w->Client->height()};
}

TPoint TQtBackend::ClientOrigin(HWND window) {
  TQtWindow* w = FImpl->WidgetOf(window);
  if (!w) return {};
  const QPoint p = w->Client->mapToGlobal(QPoint(0, 0));
  return TPoint{p.x(), p.y()};
}

void TQtBackend::InvalidateWindow(HWND window) {
  Impl::Window* w = FImpl->Find(window);
  if (!w) return;
  w->PaintDue = true;
  if (TQtClient* c = FImpl->ClientOf(window)) c->update();
}

void TQtBackend::UpdateWindow(HWND window) {
  Impl::Window* w = FImpl->Find(window);
  if (!w || !w->PaintDue) return;
  FImpl->RunPaintCycle(*w);
}

void TQtBackend::TextOut(HWND window, int x, int y, std::string_view text, const TFontSpec& font, TColor fore, TColor back) {
  Impl::Window* w = FImpl->Find(window);
  QImage* image = FImpl->ImageOf(window);
  if (!w || !image || text.empty() || image->isNull()) return;
  TFontEntry& f = FImpl->FontFor(font);
  const QRgb fg = FImpl->Rgb(fore), bg = FImpl->Rgb(back);

  if (!f.Fixed) {
    const QString s = QStringOfUtf16(AnsiToUnicode(text));
    const QFontMetrics fm(f.Font);
    const QRect box(x, y, fm.horizontalAdvance(s), f.Height);
    QPainter p(image);
    p.fillRect(box, QColor(bg));
    p.setFont(f.Font);
    p.setPen(QColor(fg));
    p.drawText(QPointF(x, y + f.Ascent), s);
    FImpl->MarkDirty(*w, box.intersected(image->rect()));
    return;
  }

  // Fixed pitch: every character sits in its own cell, a double-byte character in two, each
  // copied from its cached glyph image.
  static thread_local std::vector<TCellChar> cells;
  FImpl->CellsOf(text, cells);
  const int imageW = image->width(), imageH = image->height();
  const int stride = static_cast<int>(image->bytesPerLine() / 4);
  auto* bits = reinterpret_cast<uint32_t*>(image->bits());
  int cx = x;
  for (const TCellChar& cell : cells) {
    const int width = f.CellWidth * cell.Cells;
    const int x0 = std::max(cx, 0), x1 = std::min(cx + width, imageW);
    const int y0 = std::max(y, 0), y1 = std::min(y + f.Height, imageH);
    if (x0 < x1 && y0 < y1) {
      const QImage& glyph = FImpl->Glyph(f, fg, bg, cell.Char, cell.Cells);
      const size_t bytes = static_cast<size_t>(x1 - x0) * 4;
      for (int row = y0; row < y1; ++row)
        std::memcpy(bits + static_cast<ptrdiff_t>(row) * stride + x0,
                    reinterpret_cast<const uint32_t*>(glyph.constScanLine(row - y)) + (x0 - cx), bytes);
    }
    cx += width;
  }
  FImpl->MarkDirty(*w, QRect(x, y, cx - x, f.Height).intersected(image->rect()));
}

void TQtBackend::FillRect(HWND window, const TRect& rect, TColor color) {
  Impl::Window* w = FImpl->Find(window);
  QImage* image = FImpl->ImageOf(window);
  if (!w || !image || image->isNull()) return;
  const QRect r = QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1)).intersected(image->rect());
  if (r.isEmpty()) return;
  const QRgb c = FImpl->Rgb(color);
  const int stride = static_cast<int>(image->bytesPerLine() / 4);
  auto* bits = reinterpret_cast<uint32_t*>(image->bits());
  for (int row = r.top(); row <= r.bottom(); ++row)
    std::fill_n(bits + static_cast<ptrdiff_t>(row) * stride + r.left(), r.width(), c);
  FImpl->MarkDirty(*w, r);
}

TFontInfo TQtBackend::FontInfo(const TFontSpec& font) {
  const TFontEntry& f = FImpl->FontFor(font);
  TFontInfo info;
  info.FaceName = f.Face;
  info.AveCharWidth = f.AveWidth;
  info.MaxCharWidth = f.MaxWidth;
  info.Height = f.Height;
  info.Ascent = f.Ascent;
  info.FixedPitch = f.Fixed;
  return info;
}

TSize TQtBackend::TextExtent(const TFontSpec& font, std::string_view text) {
  const TFontEntry& f = FImpl->FontFor(font);
  if (f.Fixed) return TSize{static_cast<int32_t>(text.size()) * f.CellWidth, f.Height};
  const QFontMetrics fm(f.Font);
  return TSize{fm.horizontalAdvance(QStringOfUtf16(AnsiToUnicode(text))), f.Height};
}

TColor TQtBackend::SystemColor(int index) { return FImpl->ResolveSystem(host::SystemColor(index & 0xFF)); }

void TQtBackend::CaretChanged(const TCaretState& caret) {
  FImpl->UpdateCaretArea();
  FImpl->Caret = caret;
  FImpl->RestartBlink();
  FImpl->UpdateCaretArea();
}

void TQtBackend::ScrollBarChanged(HWND window, int bar, const TScrollBarState& state) {
  TQtWindow* w = FImpl->WidgetOf(window);
  if (!w || bar < 0 || bar > 1) return;
  QScrollBar* sb = w->Bars[bar];
  {
    const QSignalBlocker block(sb);
    sb->setRange(state.Min, std::max(state.Min, state.LastReachable()));
    sb->setPageStep(std::max(state.Page, 0));
    sb->setSingleStep(1);
    sb->setValue(state.Pos);
    sb->setEnabled(state.Enabled);
  }
  w->SetBarShown(bar, state.Shown);
}

// The layer delivers the focus messages of its own SetFocus; the focus events Qt sends for this
// change find the focus already moved and deliver nothing more.
void TQtBackend::SetFocus(HWND window) {
  const HWND old = FImpl->Focus;
  FImpl->Focus = window;
  if (window == 0) {
    if (TQtWindow* w = FImpl->WidgetOf(old); w && w->hasFocus()) w->clearFocus();
    return;
  }
  TQtWindow* w = FImpl->WidgetOf(window);
  if (!w) return;
  // Qt keeps the focus of a window that is not active until it becomes active; activating it
  // here would echo back later as a focus change nobody made.
  w->setFocus(Qt::OtherFocusReason);
}

HWND TQtBackend::GetFocus() { return FImpl->Focus; }
void TQtBackend::SetCapture(HWND window) { FImpl->Capture = window; }
void TQtBackend::ReleaseCapture() { FImpl->Capture = 0; }
HWND TQtBackend::GetCapture() { return FImpl->Capture; }

TPoint TQtBackend::CursorPos() {
  const QPoint p = QCursor::pos();
  return TPoint{p.x(), p.y()};
}

bool TQtBackend::ButtonDown(int vkButton) {
  const Qt::MouseButtons b = QGuiApplication::mouseButtons();
  switch (vkButton) {
    case VK_LBUTTON: return (b & Qt::LeftButton) != 0;
    case VK_RBUTTON: return (b & Qt::RightButton) != 0;
    case VK_MBUTTON: return (b & Qt::MiddleButton) != 0;
    default: return false;
  }
}

void TQtBackend::Sleep(uint32_t milliseconds) {
  if (!QCoreApplication::instance()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  // The window stays alive while the thread waits: paint, expose, blinking and the input that
  // tells the sleeper when to stop (the button state) are handled; input for controls waits.
  ++FImpl->SleepDepth;
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < static_cast<qint64>(milliseconds)) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(milliseconds - elapsed.elapsed()), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
  }
  --FImpl->SleepDepth;
  if (FImpl->SleepDepth == 0 && FImpl->DeliveryDepth == 0 && !FImpl->Pending.empty())
    QMetaObject::invokeMethod(&FImpl->Blink, [impl = FImpl.get()] { impl->FlushPending(); }, Qt::QueuedConnection);
}

uint32_t TQtBackend::TickCount() { return static_cast<uint32_t>(FImpl->Clock.elapsed()); }

bool TQtBackend::ClipboardOpen() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  ++FImpl->ClipboardOpens;
  return true;
}

void TQtBackend::ClipboardClose() {
  if (FImpl->ClipboardOpens == 0) return;
  if (--FImpl->ClipboardOpens == 0) FImpl->CommitClipboard();
}

void TQtBackend::ClipboardEmpty() { FImpl->ClipboardDraft = std::make_unique<QMimeData>(); }

bool TQtBackend::ClipboardSet(UINT format, const std::string& name, const std::string& bytes) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  if (!FImpl->ClipboardDraft) {
    // A write without emptying adds to what is there.
    FImpl->ClipboardDraft = std::make_unique<QMimeData>();
    if (const QMimeData* current = QGuiApplication::clipboard()->mimeData())
      for (const QString& f : current->formats()) FImpl->ClipboardDraft->setData(f, current->data(f));
  }
  QMimeData& draft = *FImpl->ClipboardDraft;
  // Text formats end at their first zero, as the system's text formats do; other programs get
  // the text as text/plain. The 8-bit form travels as Unicode text; a Unicode form written
  // beside it takes precedence.
  if (format == CF_UNICODETEXT) {
    QString text(reinterpret_cast<const QChar*>(bytes.data()), static_cast<qsizetype>(bytes.size() / 2));
    if (const qsizetype end = text.indexOf(QChar(0)); end >= 0) text.truncate(end);
    draft.setText(text);
  } else if (format == CF_TEXT) {
    if (!draft.hasText()) draft.setText(QStringOfUtf16(AnsiToUnicode(std::string_view(bytes).substr(0, bytes.find('\0')))));
  } else {
    const std::string formatName = name.empty() ? GetClipboardFormatName(format) : name;
    if (formatName.empty()) return false;
    draft.setData(QString::fromStdString(ClipboardMimeType(formatName)), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  }
  if (FImpl->ClipboardOpens == 0) FImpl->CommitClipboard();
  return true;
}

bool TQtBackend::ClipboardHas(UINT format, const std::string& name) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  const QMimeData* m = FImpl->ClipboardView();
  if (!m) return false;
  if (format == CF_TEXT || format == CF_UNICODETEXT) return m->hasText();
  const std::string formatName = name.empty() ? GetClipboardFormatName(format) : name;
  return !formatName.empty() && m->hasFormat(QString::fromStdString(ClipboardMimeType(formatName)));
}

std::optional<std::string> TQtBackend::ClipboardGet(UINT format, const std::string& name) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
  const QMimeData* m = FImpl->ClipboardView();
  if (!m) return std::nullopt;
  if (format == CF_TEXT || format == CF_UNICODETEXT) {
    if (!m->hasText()) return std::nullopt;
    QString text = m->text();
    if (const qsizetype end = text.indexOf(QChar(0)); end >= 0) text.truncate(end);
    // With the terminating zero, as the system hands text formats out.
    if (format == CF_TEXT) return UnicodeToAnsi(Utf16OfQString(text)) + '\0';
    return std::string(reinterpret_cast<const char*>(text.utf16()), static_cast<size_t>(text.size()) * 2) + std::string(2, '\0');
  }
  const std::string formatName = name.empty() ? GetClipboardFormatName(format) : name;
  const QString mime = QString::fromStdString(ClipboardMimeType(formatName));
  if (formatName.empty() || !m->hasFormat(mime)) return std::nullopt;
  const QByteArray data = m->data(mime);
  return std::string(data.constData(), static_cast<size_t>(data.size()));
}

bool TQtBackend::ToUnicode(int codePage, std::string_view bytes, std::u16string& out) {
  QStringDecoder* decoder = FImpl->DecoderFor(codePage);
  if (!decoder) return false;
  QString text = (*decoder)(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  text.replace(QChar(QChar::ReplacementCharacter), QLatin1Char('?'));
  out = Utf16OfQString(text);
  return true;
}

bool TQtBackend::FromUnicode(int codePage, std::u16string_view text, std::string& out) {
  QStringEncoder* encoder = FImpl->EncoderFor(codePage);
  QStringDecoder* decoder = FImpl->DecoderFor(codePage);
  if (!encoder || !decoder) return false;
  const QString source = QStringOfUtf16(text);
  auto encode = [&](const QString& s) {
    QByteArray b = (*encoder)(s);
    return b;
  };
  QByteArray all = encode(source);
  if (QString((*decoder)(all)) == source) {
    out.assign(all.constData(), static_cast<size_t>(all.size()));
    return true;
  }
  // Something did not map: character by character, '?' for each that does not come back.
  out.clear();
  for (qsizetype i = 0; i < source.size(); ++i) {
    qsizetype n = (source.at(i).isHighSurrogate() && i + 1 < source.size()) ? 2 : 1;
    const QString one = source.mid(i, n);
    const QByteArray b = encode(one);
    if (!b.isEmpty() && QString((*decoder)(b)) == one)
      out.append(b.constData(), static_cast<size_t>(b.size()));
    else
      out.push_back('?');
    i += n - 1;
  }
  return true;
}

QWidget* TQtBackend::Widget(HWND window) const { return FImpl->WidgetOf(window); }
QWidget* TQtBackend::ClientWidget(HWND window) const { return FImpl->ClientOf(window); }
const QImage* TQtBackend::Surface(HWND window) const { return FImpl->ImageOf(window); }

QScrollBar* TQtBackend::ScrollBar(HWND window, int bar) const {
  TQtWindow* w = FImpl->WidgetOf(window);
  return w && bar >= 0 && bar <= 1 ? w->Bars[bar] : nullptr;
}

HWND TQtBackend::WindowOfWidget(const QWidget* widget) const {
  for (const QWidget* p = widget; p; p = p->parentWidget())
    for (const auto& [handle, w] : FImpl->Windows)
      if (w->Widget.data() == p) return handle;
  return 0;
}

void TQtBackend::SetHostWidget(TWinControl& control, QWidget* host) {
  if (host)
    FImpl->Hosts[&control] = host;
  else
    FImpl->Hosts.erase(&control);
}

QFont TQtBackend::QtFont(const TFontSpec& font) { return FImpl->FontFor(font).Font; }

std::vector<std::string> TQtBackend::FixedPitchFamilies() {
  std::vector<std::string> families;
  for (const QString& family : QFontDatabase::families())
    if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family)) families.push_back(family.toStdString());
  return families;
}

void TQtBackend::SetCaretBlinking(bool blinking) {
  FImpl->Blinking = blinking;
  FImpl->RestartBlink();
  FImpl->UpdateCaretArea();
}

bool TQtBackend::CaretShownNow() const { return FImpl->Caret.Visible() && (FImpl->BlinkPhase || !FImpl->Blinking); }

int TQtBackend::CaretBlinkInterval() const { return FImpl->Blink.isActive() ? FImpl->Blink.interval() : 0; }

bool TQtBackend::Delivering() const { return FImpl->DeliveryDepth > 0 || FImpl->SleepDepth > 0; }

int TQtBackend::PaintCycles(HWND window) const {
  const Impl::Window* w = FImpl->Find(window);
  return w ? w->Cycles : 0;
}

}  // namespace quindle::host
