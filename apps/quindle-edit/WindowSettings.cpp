// SPDX-License-Identifier: MIT
// Restores the window's settings on its first show and stores them whenever it is closed.
#include "WindowSettings.h"

#include "EditorSettings.h"
#include "EditorWindow.h"
#include "WindowLayout.h"
#include "Zoom.h"
#include "host/CodePage.h"

#include <QEvent>

using namespace quindle;

namespace {

class TSettingsKeeper : public QObject {
 public:
  explicit TSettingsKeeper(TEditorWindow& window) : QObject(&window), FWindow(window) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show && !FRestored) {
      FRestored = true;
      Restore();
    } else if (event->type() == QEvent::Close && FRestored) {
      // Stored also when the close is then cancelled; a window being destroyed gets no event.
      SaveWindowSettings(FWindow);
    }
    return false;
  }

 private:
  void Restore() {
    QSettings settings = EditorSettings();
    const int zoom = settings.value("view/zoom", 0).toInt();
    if (zoom > 0) ZoomTo(FWindow, zoom);
    const int style = settings.value("view/charStyle", -1).toInt();
    if (style >= dcGeneral && style <= dcUtf8) FWindow.Control().SetDrawCharStyle(static_cast<TDrawCharStyle>(style));
    const int codePage = settings.value("view/codePage", 0).toInt();
    if (codePage > 0) {
      // A code page this build cannot convert is left as it is.
      try {
        SetSystemCodePage(codePage);
      } catch (const std::exception&) {
      }
      FWindow.Control().DoPaint();
    }
    FWindow.restoreState(settings.value("window/state").toByteArray());
    if (!FWindow.restoreGeometry(settings.value("window/geometry").toByteArray())) ApplyDefaultSize(FWindow);
    FitScrollBars(FWindow);
  }

  TEditorWindow& FWindow;
  bool FRestored = false;
};

}  // namespace

void SaveWindowSettings(const TEditorWindow& window) {
  QSettings settings = EditorSettings();
  settings.setValue("window/geometry", window.saveGeometry());
  settings.setValue("window/state", window.saveState());
  settings.setValue("view/zoom", ZoomHeight(window));
  settings.setValue("view/charStyle", static_cast<int>(window.Control().GetDrawCharStyle()));
  settings.setValue("view/codePage", SystemCodePage());
}

void InstallWindowSettings(TEditorWindow& window) { window.installEventFilter(new TSettingsKeeper(window)); }
