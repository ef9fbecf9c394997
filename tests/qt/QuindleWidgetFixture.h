// SPDX-License-Identifier: MIT
// The fixture of QuindleWidget's tests: a fresh widget in a shown window on a fresh Qt backend,
// and a recorder of the widget's signals in the order they were emitted.
#pragma once

#include "tests/qt/QtTestSupport.h"

#include "Quindle/Quindle.h"
#include "QuindleQt/QuindleWidget.h"

#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

class QuindleWidgetTest : public QtBackendTest {
 protected:
  void SetUp() override {
    QtBackendTest::SetUp();
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    widget = new QuindleWidget(window.get());
    layout->addWidget(widget);
    window->resize(700, 300);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Settle();
  }
  void TearDown() override {
    window.reset();
    QtBackendTest::TearDown();
  }

  quindle::TQuindle& hex() { return *widget->control(); }
  void Load(const std::string& bytes) { hex().LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size())); }

  // Lists every signal of the Qt interface with its values, in the order they were emitted.
  void Record() {
    connect(widget, &QuindleWidget::cursorPositionChanged, [this](qint64 p) { signals_.push_back("cursor " + std::to_string(p)); });
    connect(widget, &QuindleWidget::selectionChanged, [this](qint64 start, qint64 length) {
      signals_.push_back("selection " + std::to_string(start) + " " + std::to_string(length));
    });
    connect(widget, &QuindleWidget::dataChanged, [this] { signals_.push_back("data"); });
    connect(widget, &QuindleWidget::overwriteModeChanged, [this](bool o) { signals_.push_back(o ? "overwrite" : "insert"); });
    connect(widget, &QuindleWidget::bookmarksChanged, [this] { signals_.push_back("bookmarks"); });
    connect(widget, &QuindleWidget::modificationChanged, [this](bool m) { signals_.push_back(m ? "modified" : "unmodified"); });
    connect(widget, &QuindleWidget::canUndoChanged, [this](bool a) { signals_.push_back(a ? "can undo" : "cannot undo"); });
    connect(widget, &QuindleWidget::canRedoChanged, [this](bool a) { signals_.push_back(a ? "can redo" : "cannot redo"); });
    connect(widget, &QuindleWidget::readOnlyChanged, [this](bool r) { signals_.push_back(r ? "read-only" : "editable"); });
  }
  template <typename F>
  void connect(QuindleWidget* sender, F signal, auto slot) {
    QObject::connect(sender, signal, widget, slot);
  }
  std::vector<std::string> Signals() {
    std::vector<std::string> taken;
    taken.swap(signals_);
    return taken;
  }

  std::vector<std::string> signals_;

  std::unique_ptr<QWidget> window;
  QuindleWidget* widget = nullptr;
};
