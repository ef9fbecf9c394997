// SPDX-License-Identifier: MIT
// Zooming the bytes through the control's font height.
#include "Zoom.h"

#include "EditorFeatures.h"
#include "EditorWindow.h"
#include "WindowLayout.h"

#include <QMenu>
#include <QStatusBar>

#include <algorithm>
#include <cstdlib>

using namespace quindle;

// Changes the height of the control's font from the View menu and from Ctrl with the wheel. Each
// way reads the present height here, adds or takes a step and passes it to ZoomTo, which clamps
// it, sets the font and re-fits the scroll bars. The sign of the stored height is dropped, since
// ZoomTo stores it negative.
int ZoomHeight(const TEditorWindow& window) { return std::abs(window.Control().GetFont()->Height()); }

bool ZoomTo(TEditorWindow& window, int pixelHeight) {
  TCustomQuindle& c = window.Control();
  const int height = std::clamp(pixelHeight, ZoomSmallest, ZoomLargest);
  // Also reached at the ends of the range: from 64 a step in asks for 66, is clamped to 64 and
  // counts as done.
  if (height == ZoomHeight(window)) return true;
  TFont font;
  font.Assign(*c.GetFont());
  font.SetHeight(-height);
  try {
    c.SetFont(&font);
  } catch (const std::exception& e) {
    window.statusBar()->showMessage(QString::fromLocal8Bit(e.what()), 5000);
    return false;
  }
  FitScrollBars(window);
  // The view moves no further than it must to show the caret again.
  if (!c.IsEmpty()) c.MoveCaret(0, true);
  window.statusBar()->showMessage(QObject::tr("Zoom: %1 pixels").arg(height), 2000);
  return true;
}

void InstallZoom(TEditorWindow& window) {
  // Reset returns to the height found at this moment, not to a fixed one.
  const int initial = ZoomHeight(window);
  QMenu* view = MenuTitled(window, QObject::tr("View"));
  view->addSeparator();
  QAction* in = view->addAction(QObject::tr("Zoom &In"), &window, [&window] { ZoomTo(window, ZoomHeight(window) + ZoomStep); });
  // On many keyboards plus is Shift with the equals key, so Ctrl+= zooms in without Shift.
  in->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  QAction* out = view->addAction(QObject::tr("Zoom &Out"), &window, [&window] { ZoomTo(window, ZoomHeight(window) - ZoomStep); });
  out->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
  // Ctrl+0 goes to bookmark 0.
  view->addAction(QObject::tr("&Reset Zoom"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_0), &window,
                  [&window, initial] { ZoomTo(window, initial); });
  // Ctrl+wheel zooms instead of scrolling; any other wheel turn scrolls as before.
  window.Control().OnMouseWheel = [&window](TObject*, TShiftState shift, int delta, TPoint, bool& handled) {
    if ((shift & ssCtrl) == 0 || delta == 0) return;
    handled = true;
    ZoomTo(window, ZoomHeight(window) + (delta > 0 ? ZoomStep : -ZoomStep));
  };
}
