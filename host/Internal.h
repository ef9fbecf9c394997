// SPDX-License-Identifier: MIT
// Layer state shared between the sources of the platform layer: the window registry with the
// scroll bars of each window. Not part of the installed interface.
#pragma once

#include "host/Backend.h"

namespace quindle::host {

namespace host_internal {

// A window the layer created for a control, with the styles it was created with.
void RegisterWindow(HWND window, TWinControl& control, const TCreateParams& params);
void UnregisterWindow(HWND window);
// The bar of a registered window; nullptr for an unknown window or bar.
TScrollBarState* ScrollBar(HWND window, int bar);
// Sets the thumb position a user is dragging to (clamped like a position) and reports the bar.
void SetTrackPosition(HWND window, int bar, int position, bool tracking);
// Forgets every window (the headless backend's Reset).
void ForgetWindows();

}  // namespace host_internal

}  // namespace quindle::host
