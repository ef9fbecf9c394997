// SPDX-License-Identifier: MIT
// View > Theme: the system's look, or Fusion with a light or a dark palette, kept in the settings.
#include "Theme.h"

#include "EditorFeatures.h"
#include "EditorSettings.h"
#include "EditorWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

// Switches the whole application between the look it started with and Fusion in two palettes.
// InstallTheme records the starting look, builds the menu and applies the theme stored under this
// key; a menu choice goes through ApplyTheme and is then stored by its ThemeName, which ThemeNamed
// reads back at the next start. The starting look must be recorded before any style is set, or
// there would be nothing to return to.
constexpr const char* SettingsKey = "view/theme";

// The look the application started with, taken before the first theme of the editor's own.
struct TSystemLook {
  QString Style;
  QPalette Palette;
};
const TSystemLook& SystemLook() {
  // A function's static is initialised on the first call only, so later calls return that first
  // look even after the style and palette have been replaced.
  static const TSystemLook look{QApplication::style()->name(), QApplication::palette()};
  return look;
}

QPalette DarkPalette() {
  const QColor window(0x2b, 0x2b, 0x2b), base(0x1e, 0x1e, 0x1e), text(0xe6, 0xe6, 0xe6), disabled(0x80, 0x80, 0x80);
  QPalette p;
  // Without a group, setColor sets the role for the active, inactive and disabled states alike.
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  // The bevels of frames and the edge around the bytes.
  p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
  p.setColor(QPalette::Midlight, QColor(0x3e, 0x3e, 0x3e));
  p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
  p.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1a));
  p.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::ToolTipBase, window);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, disabled);
  p.setColor(QPalette::Highlight, QColor(0x2f, 0x65, 0xca));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(0x7a, 0xb4, 0xff));
  p.setColor(QPalette::LinkVisited, QColor(0xb4, 0x9a, 0xff));
  // Must follow the calls above, which would otherwise overwrite the grey of the disabled texts
  // with the normal colour.
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, disabled);
  return p;
}

}  // namespace

// The comparison is exact, so "Dark" or the empty string of a setting never stored gives System.
TTheme ThemeNamed(const QString& name) {
  if (name == QLatin1String("light")) return TTheme::Light;
  if (name == QLatin1String("dark")) return TTheme::Dark;
  return TTheme::System;
}

// The names must stay the ones ThemeNamed knows, or a stored choice would come back as System.
QString ThemeName(TTheme theme) {
  switch (theme) {
    case TTheme::Light: return QStringLiteral("light");
    case TTheme::Dark: return QStringLiteral("dark");
    case TTheme::System: break;
  }
  return QStringLiteral("system");
}

void ApplyTheme(TTheme theme) {
  // Taken before setStyle below; if this were the first use of SystemLook, taking it later would
  // record Fusion as the system's style.
  const TSystemLook& system = SystemLook();
  if (theme == TTheme::System) {
    QApplication::setStyle(system.Style);
    QApplication::setPalette(system.Palette);
    return;
  }
  // Fusion draws every colour of the palette; the platform's style may keep its own.
  QStyle* fusion = QApplication::setStyle(QStringLiteral("Fusion"));
  // The palette is set for both themes, so going from dark to light replaces the dark colours too.
  // The application owns the style that setStyle returned.
  QApplication::setPalette(theme == TTheme::Dark ? DarkPalette() : fusion->standardPalette());
}

void InstallTheme(TEditorWindow& window) {
  SystemLook();
  QMenu* menu = MenuTitled(window, QObject::tr("View"))->addMenu(QObject::tr("&Theme"));
  menu->setObjectName("themeMenu");
  // An action group is exclusive by default, so checking one theme unchecks the one before.
  auto* group = new QActionGroup(menu);
  const TTheme current = ThemeNamed(EditorSettings().value(SettingsKey).toString());
  for (const auto& [theme, title] : {std::pair{TTheme::System, QObject::tr("&System")}, std::pair{TTheme::Light, QObject::tr("&Light")},
                                     std::pair{TTheme::Dark, QObject::tr("&Dark")}}) {
    QAction* action = menu->addAction(title);
    action->setCheckable(true);
    // setChecked does not emit triggered, so marking the current theme neither applies nor stores
    // it.
    action->setChecked(theme == current);
    group->addAction(action);
    QObject::connect(action, &QAction::triggered, &window, [theme] {
      ApplyTheme(theme);
      EditorSettings().setValue(SettingsKey, ThemeName(theme));
    });
  }
  // For System there is nothing to do, as the application still has the look it started with.
  if (current != TTheme::System) ApplyTheme(current);
}
