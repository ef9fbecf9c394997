// SPDX-License-Identifier: MIT
// The backend contract, kept by the Qt backend: pixels are read from the window's backing image.
#include "tests/contract/BackendContract.h"

#include "tests/qt/QtTestSupport.h"

namespace {

class TQtAdapter : public TBackendTestAdapter {
 public:
  THostBackend& Backend() override { return FBackend; }
  TColor PixelColor(HWND window, int x, int y) override {
    const QImage* surface = FBackend.Surface(window);
    if (!surface || !surface->rect().contains(x, y)) return -1;  // no such pixel: no colour matches it
    return PixelOf(*surface, x, y);
  }
  void Settle() override { ::Settle(); }

 private:
  TQtBackend FBackend;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Qt, BackendContract,
                         ::testing::Values(TBackendContractParam{
                             "Qt", [] { return std::unique_ptr<TBackendTestAdapter>(new TQtAdapter); }}),
                         BackendContractName);
