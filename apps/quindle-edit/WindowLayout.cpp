// SPDX-License-Identifier: MIT
// Sizing the editor's window to its rows and dropping the horizontal bar while it has nothing
// to scroll.
#include "WindowLayout.h"

#include "EditorWindow.h"
#include "QuindleQt/QuindleWidget.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

using namespace quindle;

namespace {

// Resizes of the editor widget re-fit the bars; the window's first show sizes it.
// It belongs to the editor widget, so that it goes with it; a window being destroyed is no longer
// asked anything.
class TLayoutWatcher : public QObject {
 public:
  explicit TLayoutWatcher(TEditorWindow& window) : QObject(window.Editor()), FWindow(window) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) QTimer::singleShot(0, this, [w = &FWindow] { FitScrollBars(*w); });
    return false;
  }

 private:
  TEditorWindow& FWindow;
};

}  // namespace

void FitScrollBars(TEditorWindow& window) {
  TCustomQuindle& c = window.Control();
  const bool fits = c.ClientWidth() >= c.GetRowTotalWidth();
  const TScrollStyle wanted = fits ? ssVertical : ssBoth;
  if (c.GetScrollBars() != wanted) c.SetScrollBars(wanted);
}

void ApplyDefaultSize(TEditorWindow& window) {
  QuindleWidget* editor = window.Editor();
  TCustomQuindle& c = window.Control();
  const int cell = c.Canvas()->TextHeight("H");
  // The widget's own hint has every column and the bars; rows beyond its own make up the rest.
  const QSize hint = editor->sizeHint();
  const int wantedHeight = DefaultRows * cell + (editor->height() - c.ClientHeight()) + 2;
  QSize size = window.size() + QSize(std::max(0, hint.width() - editor->width()), wantedHeight - editor->height());
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
    if (const QScreen* screen = window.screen()) size = size.boundedTo(screen->availableGeometry().size());
  }
  window.resize(size);
  FitScrollBars(window);
}

void InstallWindowLayout(TEditorWindow& window) {
  auto* watcher = new TLayoutWatcher(window);
  window.Editor()->installEventFilter(watcher);
}
