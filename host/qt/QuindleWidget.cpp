// QuindleWidget: the TQuindle's window placed inside a Qt widget through the Qt backend, the
// control's notifications re-emitted as signals, and the process's Qt backend made on demand.
#include "host/qt/QuindleWidget.h"

#include "host/qt/QtBackend.h"

#include <QApplication>
#include <QChildEvent>
#include <QVBoxLayout>

namespace {

// Owns a backend made on demand; goes with the application object, uninstalling it first.
class TBackendHolder : public QObject {
 public:
  explicit TBackendHolder(QObject* parent) : QObject(parent), Backend(std::make_unique<TQtBackend>()) {
    SetBackend(Backend.get());
  }
  ~TBackendHolder() override {
    if (&::Backend() == Backend.get()) SetBackend(nullptr);
  }
  std::unique_ptr<TQtBackend> Backend;
};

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

QSize QuindleWidget::sizeHint() const {
  const int cellHeight = FControl->Canvas()->TextHeight("H");
  const int frame = 2 * 2;
  return QSize(FControl->GetRowTotalWidth() + frame + ScrollBarSize, 16 * cellHeight + frame + ScrollBarSize);
}

QSize QuindleWidget::minimumSizeHint() const {
  const int cellHeight = FControl->Canvas()->TextHeight("H");
  return QSize(20 * FControl->Canvas()->TextWidth("H"), 3 * cellHeight);
}
