// SPDX-License-Identifier: MIT
// The same program on Qt: a QuindleWidget, whose control lives on the Qt backend, in an
// application on Qt's offscreen platform.
#include "Rows.h"

#include "host/Backend.h"
#include "QuindleQt/QuindleWidget.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

using namespace quindle;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QuindleWidget widget;
  widget.resize(640, 200);
  widget.show();
  QApplication::processEvents();
  if (std::strcmp(Backend().Name(), "qt") != 0) {
    std::fprintf(stderr, "the backend in force is %s, not the Qt one\n", Backend().Name());
    return 1;
  }
  LoadAndPrintRows(*widget.control());
  QApplication::processEvents();
  return 0;
}
