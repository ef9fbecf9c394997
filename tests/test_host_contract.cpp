// SPDX-License-Identifier: MIT
// The backend contract, kept by the headless backend.
#include "tests/contract/BackendContract.h"

#include "host/headless/Headless.h"

using namespace quindle::host;

namespace {

class THeadlessAdapter : public TBackendTestAdapter {
 public:
  THeadlessAdapter() { Headless().Reset(); }
  THostBackend& Backend() override { return Headless(); }
  // A character cell is all ink in the screen model, except for spaces.
  TColor PixelColor(HWND window, int x, int y) override {
    const THeadlessPixel pixel = Headless().Pixel(window, x, y);
    return pixel.HasChar && pixel.Char != ' ' ? pixel.Fore : pixel.Back;
  }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Headless, BackendContract,
                         ::testing::Values(TBackendContractParam{
                             "Headless", [] { return std::unique_ptr<TBackendTestAdapter>(new THeadlessAdapter); }}),
                         BackendContractName);
