// SPDX-License-Identifier: MIT
// The main of the Qt test programs: one QApplication on the offscreen platform for the whole run.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // No display is needed, and none is used even where one exists.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
