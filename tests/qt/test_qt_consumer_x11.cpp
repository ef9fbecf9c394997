// SPDX-License-Identifier: MIT
// A program as an application writes it: its own Exception, HWND and WORD at global scope, and
// Xlib's macros (KeyPress, None, Bool, Status, ...) in force before the widget's header. Qt's
// own headers must precede Xlib's (qmetatype.h, qdatastream.h and qtextstream.h refuse to follow
// a Bool or Status macro), so QApplication comes first, as in any Qt program that uses Xlib; the
// widget's header, which needs Qt alone, then compiles with the macros defined. GoogleTest, which
// has a None of its own, comes before Xlib too. This file's compiling and linking is the test;
// the widget it makes shows that the facade works from it.
#include <QApplication>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "QuindleQt/QuindleWidget.h"

class Exception {
 public:
  explicit Exception(const char* what) : What(what) {}
  const char* What;
};
using HWND = unsigned long;
using WORD = unsigned short;

namespace {

TEST(ConsumerWithXlib, OwnNamesAndXlibMacrosLiveBesideTheWidget) {
  // Xlib's names mean what Xlib says.
  const Bool yes = True;
  const Status status = 0;
  EXPECT_EQ(KeyPress, 2);
  EXPECT_EQ(None, 0L);
  EXPECT_TRUE(yes);
  EXPECT_EQ(status, 0);
  const HWND window = 7;
  const WORD key = KeyPress;
  const Exception own("own");
  EXPECT_EQ(window, 7u);
  EXPECT_EQ(key, 2);
  EXPECT_STREQ(own.What, "own");

  QuindleWidget widget;
  ASSERT_TRUE(widget.setData(QByteArray("\x01\x02\x03", 3)));
  EXPECT_EQ(widget.dataSize(), 3);
  EXPECT_EQ(widget.indexOf(QByteArray("\x02", 1)), 1);
  EXPECT_NE(widget.control(), nullptr);
}

}  // namespace
