// SPDX-License-Identifier: MIT
// Helpers of the Qt tests: a fresh Qt backend installed for one test, the event loop turned, and
// the colours of a backing image read in the layer's 0x00BBGGRR form.
#pragma once

#include "host/CodePage.h"
#include "host/qt/QtBackend.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

using namespace quindle::host;

inline TColor LayerColorOf(QRgb rgb) {
  return static_cast<TColor>(static_cast<uint32_t>(qRed(rgb)) | (static_cast<uint32_t>(qGreen(rgb)) << 8) |
                             (static_cast<uint32_t>(qBlue(rgb)) << 16));
}

inline TColor PixelOf(const QImage& image, int x, int y) { return LayerColorOf(image.pixel(x, y)); }

// Runs what the event loop has queued: posted updates, deferred deletes, queued deliveries.
inline void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Each test gets its own Qt backend, installed for its length.
class QtBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = std::make_unique<TQtBackend>();
    SetBackend(backend.get());
    SetSystemCodePage(CP_WINDOWS_1252);
  }
  void TearDown() override {
    Settle();
    SetBackend(nullptr);
    backend.reset();
  }

  std::unique_ptr<TQtBackend> backend;
};
