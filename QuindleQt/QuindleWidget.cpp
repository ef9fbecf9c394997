// QuindleWidget: the TQuindle's window placed inside a Qt widget through the Qt backend, the
// control's notifications re-emitted as signals, its stored properties as Qt properties, and the
// process's Qt backend made on demand.
#include "QuindleQt/QuindleWidget.h"

#include "host/qt/QtBackend.h"

#include <QApplication>
#include <QChildEvent>
#include <QVBoxLayout>

#include <cmath>

using namespace quindle;

namespace {

// Owns a backend made on demand; goes with the application object, uninstalling it first.
class TBackendHolder : public QObject {
 public:
  explicit TBackendHolder(QObject* parent) : QObject(parent), Backend(std::make_unique<TQtBackend>()) {
    SetBackend(Backend.get());
  }
  ~TBackendHolder() override {
    if (&host::Backend() == Backend.get()) SetBackend(nullptr);
  }
  std::unique_ptr<TQtBackend> Backend;
};

QColor QColorOf(TColor color) {
  const auto c = static_cast<uint32_t>(ColorToRGB(color));
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

TColor TColorOf(const QColor& color) {
  const QColor rgb = color.toRgb();
  return static_cast<TColor>(static_cast<uint32_t>(rgb.red()) | (static_cast<uint32_t>(rgb.green()) << 8) |
                             (static_cast<uint32_t>(rgb.blue()) << 16));
}

// The pairs of the colour set: index 0 is a pair's back colour, 1 its fore colour.
constexpr int32_t Back = 0, Fore = 1;

}  // namespace

TQtBackend& QuindleQtBackend() {
  if (auto* installed = dynamic_cast<TQtBackend*>(&Backend())) return *installed;
  auto* holder = new TBackendHolder(QCoreApplication::instance());
  return *holder->Backend;
}

QuindleWidget::QuindleWidget(QWidget* parent) : QWidget(parent) {
  TQtBackend& backend = QuindleQtBackend();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setFocusPolicy(Qt::StrongFocus);

  FControl = std::make_unique<TQuindle>(nullptr);
  backend.SetHostWidget(*FControl, this);
  // A control made in code gets the default font and cell the way one read from a form does.
  static_cast<TComponent&>(*FControl).Loaded();
  FControl->SetOnChange([this](TObject*) { emit changed(); });
  FControl->SetOnSelectionChange([this](TObject*) { emit selectionChanged(); });
  FControl->SetOnCaretMove([this](TObject*) { emit caretMoved(); });
  FControl->HandleNeeded();
}

QuindleWidget::~QuindleWidget() {
  // The window goes with the control, before Qt deletes the children.
  if (auto* backend = dynamic_cast<TQtBackend*>(&Backend())) backend->SetHostWidget(*FControl, nullptr);
  FControl.reset();
}

// The control's window, also a recreated one, takes the focus given to this widget.
void QuindleWidget::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  if (event->type() != QEvent::ChildAdded || !event->child()->isWidgetType()) return;
  auto* child = static_cast<QWidget*>(event->child());
  setFocusProxy(child);
}

// The widget's enabled state is the control's: a disabled control takes no input.
void QuindleWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange && FControl) FControl->SetEnabled(isEnabled());
}

QSize QuindleWidget::sizeHint() const {
  const int cellHeight = FControl->Canvas()->TextHeight("H");
  const int frame = 2 * 2;
  return QSize(FControl->GetRowTotalWidth() + frame + ScrollBarSize, 16 * cellHeight + frame + ScrollBarSize);
}

QSize QuindleWidget::minimumSizeHint() const {
  const int cellHeight = FControl->Canvas()->TextHeight("H");
  return QSize(20 * FControl->Canvas()->TextWidth("H"), 3 * cellHeight);
}

// ---- properties ------------------------------------------------------------------------------

QuindleWidget::BorderStyle QuindleWidget::borderStyle() const { return static_cast<BorderStyle>(FControl->GetBorderStyle()); }
void QuindleWidget::setBorderStyle(BorderStyle style) { FControl->SetBorderStyle(static_cast<TBorderStyle>(style)); }

QuindleWidget::ScrollBarStyle QuindleWidget::scrollBars() const { return static_cast<ScrollBarStyle>(FControl->GetScrollBars()); }
void QuindleWidget::setScrollBars(ScrollBarStyle bars) { FControl->SetScrollBars(static_cast<TScrollStyle>(bars)); }

bool QuindleWidget::tabStop() const { return FControl->TabStop(); }
void QuindleWidget::setTabStop(bool tabStop) {
  FControl->SetTabStop(tabStop);
  // Without a tab stop the focus comes by click alone.
  setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

QColor QuindleWidget::color() const { return QColorOf(FControl->Color()); }
void QuindleWidget::setColor(const QColor& color) { FControl->SetColor(TColorOf(color)); }
void QuindleWidget::resetColor() { FControl->SetColor(clWindow); }

bool QuindleWidget::ctl3D() const { return FControl->Ctl3D; }
void QuindleWidget::setCtl3D(bool ctl3D) {
  if (FControl->Ctl3D == ctl3D) return;
  FControl->Ctl3D = ctl3D;
  // The edge is a window style: it takes a new window.
  FControl->RecreateWnd();
}

QFont QuindleWidget::controlFont() const {
  const TFont& font = *FControl->GetFont();
  QFont result(QString::fromStdString(font.Name()));
  result.setPixelSize(std::max(1, std::abs(font.Height())));
  result.setBold((font.Style() & (1u << fsBold)) != 0);
  result.setItalic((font.Style() & (1u << fsItalic)) != 0);
  result.setUnderline((font.Style() & (1u << fsUnderline)) != 0);
  result.setStrikeOut((font.Style() & (1u << fsStrikeOut)) != 0);
  return result;
}

bool QuindleWidget::setControlFont(const QFont& font) {
  TFont next;
  next.Assign(*FControl->GetFont());
  next.SetName(font.family().toStdString());
  const int pixels = font.pixelSize() > 0 ? font.pixelSize()
                                          : static_cast<int>(std::lround(font.pointSizeF() * ScreenPixelsPerInch / 72.0));
  next.SetHeight(-std::max(1, pixels));
  TFontStyles style = 0;
  if (font.bold()) style |= 1u << fsBold;
  if (font.italic()) style |= 1u << fsItalic;
  if (font.underline()) style |= 1u << fsUnderline;
  if (font.strikeOut()) style |= 1u << fsStrikeOut;
  next.SetStyle(style);
  try {
    FControl->SetFont(&next);
  } catch (const EQuindle&) {
    return false;
  }
  updateGeometry();
  return true;
}

void QuindleWidget::resetControlFont() {
  FControl->InitFont();
  updateGeometry();
}

QuindleWidget::CharStyle QuindleWidget::drawCharStyle() const { return static_cast<CharStyle>(FControl->GetDrawCharStyle()); }
void QuindleWidget::setDrawCharStyle(CharStyle style) { FControl->SetDrawCharStyle(static_cast<TDrawCharStyle>(style)); }

int QuindleWidget::undoLimit() const { return FControl->GetUndoLimit(); }
void QuindleWidget::setUndoLimit(int limit) { FControl->SetUndoLimit(limit); }

QuindleWidget::Options QuindleWidget::options() const { return Options(FControl->GetOptions()); }
void QuindleWidget::setOptions(Options options) {
  FControl->SetOptions(static_cast<TQuindleOptions>(options.toInt() & AllQuindleOptions));
}

// Each colour of the set: its reader, its writer and its reset to the control's default.
#define QUINDLE_COLOR_PROPERTY(name, Name, pair, index, defaultColor)                                         \
  QColor QuindleWidget::name() const { return QColorOf(FControl->GetColors()->Get##pair##Color(index)); }    \
  void QuindleWidget::set##Name(const QColor& color) { FControl->GetColors()->Set##pair##Color(index, TColorOf(color)); } \
  void QuindleWidget::reset##Name() { FControl->GetColors()->Set##pair##Color(index, defaultColor); }

QUINDLE_COLOR_PROPERTY(addressBackColor, AddressBackColor, Address, Back, clWhite)
QUINDLE_COLOR_PROPERTY(addressForeColor, AddressForeColor, Address, Fore, clBlue)
QUINDLE_COLOR_PROPERTY(hexBackColor, HexBackColor, Hex, Back, clWhite)
QUINDLE_COLOR_PROPERTY(hexForeColor, HexForeColor, Hex, Fore, clBlack)
QUINDLE_COLOR_PROPERTY(charBackColor, CharBackColor, Char, Back, clWhite)
QUINDLE_COLOR_PROPERTY(charForeColor, CharForeColor, Char, Fore, clBlack)
QUINDLE_COLOR_PROPERTY(caretBackColor, CaretBackColor, Caret, Back, clBlue)
QUINDLE_COLOR_PROPERTY(caretForeColor, CaretForeColor, Caret, Fore, clWhite)
QUINDLE_COLOR_PROPERTY(selectionBackColor, SelectionBackColor, Selection, Back, clNavy)
QUINDLE_COLOR_PROPERTY(selectionForeColor, SelectionForeColor, Selection, Fore, clWhite)

#undef QUINDLE_COLOR_PROPERTY
