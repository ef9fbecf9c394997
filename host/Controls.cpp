// SPDX-License-Identifier: MIT
// Controls: bounds and client size, the font with its change message, the mouse, wheel, key and
// focus messages turned into the virtual event methods, window creation through the creation
// parameters, and the paint cycle.
#include "host/Controls.h"

#include "host/Backend.h"
#include "host/Internal.h"

#include <cstdlib>

namespace quindle::host {

// Drives controls by messages: input and change notices enter through WndProc, which decodes them
// and calls event methods that in turn call the handlers the host has set. A windowed control
// handles keys, focus and painting itself and passes the rest down to the base control. Its window
// is made on the first call of Handle, parents first, and until then sizes are worked out from the
// stored bounds and the creation parameters. Code that changes bounds, visibility or focus updates
// the fields and, when a window exists, the backend too. Derived classes paint by overriding
// PaintWindow or Paint, which run after the background is filled.
bool NewStyleControls = true;

namespace {

TComponent* CreateControl(TComponent* owner) { return new TControl(owner); }
TComponent* CreateWinControl(TComponent* owner) { return new TWinControl(owner); }
TComponent* CreateCustomControl(TComponent* owner) { return new TCustomControl(owner); }

// Relies on the nine button messages being consecutive; mouse moves and the wheel lie outside the
// range.
bool IsMouseButtonMessage(UINT msg) { return msg >= WM_LBUTTONDOWN && msg <= WM_MBUTTONDBLCLK; }

// Meaningful only for messages that passed IsMouseButtonMessage: whatever lies below the right
// button's range is taken as left.
TMouseButton ButtonOf(UINT msg) {
  if (msg >= WM_RBUTTONDOWN && msg <= WM_RBUTTONDBLCLK) return mbRight;
  if (msg >= WM_MBUTTONDOWN) return mbMiddle;
  return mbLeft;
}

// The cast to 16 bits brings the sign back: 0xFFFF becomes -1, a position just left of the client
// area, as a captured mouse can report.
int SignedLow(intptr_t value) { return static_cast<int16_t>(value & 0xFFFF); }
int SignedHigh(intptr_t value) { return static_cast<int16_t>((value >> 16) & 0xFFFF); }

}  // namespace

// ---- TControl --------------------------------------------------------------------------------------

const TClassInfo& TControl::StaticClass() {
  static const TClassInfo info{"TControl", &TComponent::StaticClass(), &CreateControl, nullptr};
  return info;
}

TControl::TControl(TComponent* owner) : TComponent(owner), FFont(std::make_unique<TFont>()) {
  // Whatever changes the font, the control hears of it, as from the class library.
  FFont->OnChange = [this] {
    // A font that was changed directly is the control's own from now on, no longer the parent's.
    // This is set before the message goes out, so its handlers already see it.
    FParentFont = false;
    Perform(CM_FONTCHANGED);
  };
}

// The handler captures this, so it is detached before the members are destroyed.
TControl::~TControl() { FFont->OnChange = nullptr; }

// Only records the pointer; CreateParams and CreateWnd read it when a window is made.
void TControl::SetParent(TWinControl* parent) { FParent = parent; }

void TControl::SetBounds(int left, int top, int width, int height) {
  // Compared before the fields are overwritten. A pure move does not count as a resize, and none
  // is reported while the component is loading.
  const bool resized = width != FWidth || height != FHeight;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  if (resized && (ComponentState() & csLoading) == 0) Resize();
}

void TControl::SetClientSize(int width, int height) {
  // Outer size minus client size is the frame, which is added to the wanted size. With an outer
  // width of 200 and a client width of 184, asking for 300 sets 316.
  SetBounds(FLeft, FTop, width + (FWidth - ClientWidth()), height + (FHeight - ClientHeight()));
}

void TControl::SetColor(TColor color) {
  if (color == FColor) return;
  FColor = color;
  FParentColor = false;
  // WndProc answers this message with Invalidate, so the new colour leads to a repaint.
  Perform(CM_COLORCHANGED);
}

void TControl::SetVisible(bool value) { FVisible = value; }

void TControl::Invalidate() {}

namespace {

// The screen position of a control's client origin: its window's, or its bounds within its parent.
TPoint ClientOriginOf(const TControl& control) {
  if (control.InheritsFrom(&TWinControl::StaticClass())) {
    const auto& win = static_cast<const TWinControl&>(control);
    // Checks HandleAllocated first, because Handle would create the window merely to answer a
    // position query.
    if (win.HandleAllocated()) return Backend().ClientOrigin(const_cast<TWinControl&>(win).Handle());
  }
  // Without a window the offsets add up through the parents until one has a window or the chain
  // ends: a control at (10, 20) in a parent whose origin is (100, 50) starts at (110, 70).
  TPoint origin{control.Left(), control.Top()};
  if (control.Parent()) {
    const TPoint parent = ClientOriginOf(*control.Parent());
    origin.X += parent.X;
    origin.Y += parent.Y;
  }
  return origin;
}

}  // namespace

TPoint TControl::ScreenToClient(TPoint screen) const {
  const TPoint origin = ClientOriginOf(*this);
  return TPoint{screen.X - origin.X, screen.Y - origin.Y};
}

TPoint TControl::ClientToScreen(TPoint client) const {
  const TPoint origin = ClientOriginOf(*this);
  return TPoint{client.X + origin.X, client.Y + origin.Y};
}

// Calls WndProc directly, so the message has been handled in full when this returns.
intptr_t TControl::Perform(UINT msg, uintptr_t wparam, intptr_t lparam) {
  TMessage message;
  message.Msg = msg;
  message.WParam = wparam;
  message.LParam = lparam;
  WndProc(message);
  return message.Result;
}

// Mouse messages carry the shift state in WParam and the client position in LParam (x in the
// low, y in the high 16 bits, both signed); the wheel carries its delta in the high 16 bits of
// WParam and the screen position in LParam.
void TControl::WndProc(TMessage& message) {
  const UINT msg = message.Msg;
  if (IsMouseButtonMessage(msg)) {
    const TMouseButton button = ButtonOf(msg);
    const auto shift = static_cast<TShiftState>(message.WParam & 0xFFFF);
    const int x = SignedLow(message.LParam);
    const int y = SignedHigh(message.LParam);
    // The messages of each button follow one another as press, release, double click, so the
    // distance from the press message is 0, 1 or 2.
    const UINT step = msg - (button == mbLeft ? WM_LBUTTONDOWN : button == mbRight ? WM_RBUTTONDOWN : WM_MBUTTONDOWN);
    const bool captures = (FControlStyle & csCaptureMouse) != 0;
    // Capture belongs to a window; a control without one leaves this null and skips the capture
    // calls.
    auto* win = InheritsFrom(&TWinControl::StaticClass()) ? static_cast<TWinControl*>(this) : nullptr;
    if (step == 0 || step == 2) {  // press or double click
      // With the capture held, the release still arrives here when the mouse has left the window.
      if (captures && win) Backend().SetCapture(win->Handle());
      if (step == 2) {
        // DblClick comes before MouseDown, and FClickPending is not set here, so the release that
        // follows a double click does not add another click.
        if (button == mbLeft && (FControlStyle & csClickEvents)) DblClick();
        MouseDown(button, shift | ssDouble, x, y);
        return;
      }
      if (button == mbLeft && (FControlStyle & csClickEvents)) FClickPending = true;
      MouseDown(button, shift, x, y);
      return;
    }
    // Release: capture ends, a left click that ends inside the client area clicks, then MouseUp.
    if (captures && win && Backend().GetCapture() == win->Handle()) Backend().ReleaseCapture();
    if (button == mbLeft && FClickPending) {
      // Cleared even when the release turns out to be outside, so one press gives at most one
      // click.
      FClickPending = false;
      // The right and bottom edges are exclusive: a client width of 100 accepts x from 0 to 99.
      if (x >= 0 && y >= 0 && x < ClientWidth() && y < ClientHeight()) Click();
    }
    MouseUp(button, shift, x, y);
    return;
  }
  switch (msg) {
    case WM_MOUSEMOVE:
      MouseMove(static_cast<TShiftState>(message.WParam & 0xFFFF), SignedLow(message.LParam),
                SignedHigh(message.LParam));
      return;
    case WM_MOUSEWHEEL: {
      const TPoint pos{SignedLow(message.LParam), SignedHigh(message.LParam)};
      message.Result = DoMouseWheel(static_cast<TShiftState>(message.WParam & 0xFFFF),
                                    SignedHigh(static_cast<intptr_t>(message.WParam)), pos)
                           ? 1
                           : 0;
      return;
    }
    case WM_SIZE:
      Resize();
      return;
    case CM_FONTCHANGED:
    case CM_COLORCHANGED:
      Invalidate();
      return;
    default:
      DefaultHandler(message);
  }
}

void TControl::DefaultHandler(TMessage& message) { (void)message; }

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

// The host's handler may take the whole movement; otherwise every full WHEEL_DELTA of the
// accumulated movement is one step down (negative) or up (positive), the remainder kept.
bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
  if (handled) return true;
  // With a WHEEL_DELTA of 120, three movements of 50 add up to 150: one step up, and 30 is kept
  // for the next message. A movement the host's handler took is not added.
  FWheelAccumulator += wheelDelta;
  while (std::abs(FWheelAccumulator) >= WHEEL_DELTA) {
    if (FWheelAccumulator < 0) {
      FWheelAccumulator += WHEEL_DELTA;
      handled = DoMouseWheelDown(shift, mousePos);
    } else {
      FWheelAccumulator -= WHEEL_DELTA;
      handled = DoMouseWheelUp(shift, mousePos);
    }
  }
  // Holds the answer of the last step when several were made, and false when the movement did not
  // complete a step.
  return handled;
}

bool TControl::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  bool handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, shift, mousePos, handled);
  return handled;
}

bool TControl::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  bool handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, shift, mousePos, handled);
  return handled;
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::AdjustSize() {}

// ---- TWinControl -------------------------------------------------------------------------------------

const TClassInfo& TWinControl::StaticClass() {
  static const TClassInfo info{"TWinControl", &TControl::StaticClass(), &CreateWinControl, nullptr};
  return info;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() { DestroyHandle(); }

// Creates the window on demand, so merely asking for the handle can run resize handlers or raise
// EInvalidOperation. Use HandleAllocated or FHandle where no window must come into being.
HWND TWinControl::Handle() {
  if (FHandle == 0) CreateWnd();
  return FHandle;
}

// Also runs from ClientWidth and ClientHeight while there is no window, possibly many times, so it
// must do no more than describe the window.
void TWinControl::CreateParams(TCreateParams& params) {
  params = TCreateParams{};
  params.Style = WS_CLIPCHILDREN;
  if (FParent) params.Style |= WS_CHILD;
  if (FTabStop) params.Style |= WS_TABSTOP;
  params.X = FLeft;
  params.Y = FTop;
  params.Width = FWidth;
  params.Height = FHeight;
  params.WindowClassStyle = CS_VREDRAW | CS_HREDRAW;
  if (FControlStyle & csDoubleClicks) params.WindowClassStyle |= CS_DBLCLKS;
}

// The window gets its size at once, which the control hears of as a resize, and a paint cycle.
void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  // Asking the parent for its handle creates its window first, and so on up the chain.
  if (FParent) params.WndParent = FParent->Handle();
  if (FVisible) params.Style |= WS_VISIBLE;
  const HWND window = Backend().CreateWindow(*this, params);
  // Raised before FHandle is set, so the control still counts as having no window and the next
  // call of Handle tries again.
  if (window == 0) throw EInvalidOperation("Error creating window");
  FHandle = window;
  FParams = params;
  host_internal::RegisterWindow(window, *this, params);
  Backend().SetWindowVisible(window, FVisible);
  Backend().InvalidateWindow(window);
  if ((ComponentState() & csLoading) == 0) Resize();
}

// A focused window hears that it loses the focus before it goes, as the system tells it.
void TWinControl::DestroyWnd() {
  const HWND window = FHandle;
  if (Backend().GetFocus() == window) {
    // The backend's focus is cleared before the message is delivered, so an exit handler that asks
    // for the focus no longer finds this window. FHandle is still valid at that point.
    Backend().SetFocus(0);
    DeliverFocus(0, window);
  }
  if (Backend().GetCapture() == window) Backend().ReleaseCapture();
  Backend().DestroyWindow(window);
  host_internal::UnregisterWindow(window);
  // Reset last; from here on Handle would create a new window.
  FHandle = 0;
}

void TWinControl::DestroyHandle() {
  if (FHandle != 0) DestroyWnd();
}

void TWinControl::RecreateWnd() {
  // Nothing to rebuild: the first use of Handle will read the current settings anyway.
  if (FHandle == 0) return;
  // Must be read before the window goes, since destroying it gives up the focus.
  const bool wasFocused = Focused();
  DestroyHandle();
  HandleNeeded();
  // CanFocus is tested because SetFocus raises for a hidden or disabled control.
  if (wasFocused && CanFocus()) SetFocus();
}

// True only when this control and all its parents are visible and have windows.
bool TWinControl::Showing() const {
  if (!FVisible || FHandle == 0) return false;
  return FParent == nullptr || FParent->Showing();
}

bool TWinControl::CanFocus() const {
  // One hidden or disabled parent is enough to refuse. A window is not required, since SetFocus
  // creates it.
  for (const TWinControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  const HWND window = Handle();
  const HWND losing = Backend().GetFocus();
  // Without this return, focusing the focused window would deliver its leave and enter messages
  // again.
  if (losing == window) return;
  Backend().SetFocus(window);
  DeliverFocus(window, losing);
}

bool TWinControl::Focused() const { return FHandle != 0 && Backend().GetFocus() == FHandle; }

int TWinControl::ClientWidth() const {
  // An existing window is asked for its real client size. Otherwise the frame implied by the
  // creation styles is taken off the stored bounds.
  if (FHandle != 0) return Backend().ClientSize(FHandle).cx;
  TCreateParams params;
  const_cast<TWinControl*>(this)->CreateParams(params);
  return ClientSizeForStyle(FWidth, FHeight, params.Style, params.ExStyle).cx;
}

int TWinControl::ClientHeight() const {
  if (FHandle != 0) return Backend().ClientSize(FHandle).cy;
  TCreateParams params;
  const_cast<TWinControl*>(this)->CreateParams(params);
  return ClientSizeForStyle(FWidth, FHeight, params.Style, params.ExStyle).cy;
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  const bool resized = width != FWidth || height != FHeight;
  const bool moved = left != FLeft || top != FTop;
  // Unchanged bounds cause no backend call.
  if (!resized && !moved) return;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  if (FHandle != 0) {
    Backend().SetWindowBounds(FHandle, left, top, width, height);
    if (resized) Backend().InvalidateWindow(FHandle);
  }
  if (resized && (ComponentState() & csLoading) == 0) Resize();
}

void TWinControl::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  if (FHandle == 0) return;
  // The focus is given up before the window is hidden; FVisible is already false when the exit
  // handler runs.
  if (!value && Focused()) {
    Backend().SetFocus(0);
    DeliverFocus(0, FHandle);
  }
  Backend().SetWindowVisible(FHandle, value);
  if (value) Backend().InvalidateWindow(FHandle);
}

void TWinControl::Invalidate() {
  if (FHandle != 0) Backend().InvalidateWindow(FHandle);
}

void TWinControl::Update() {
  if (FHandle != 0) Backend().UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
  // The order matters: the window is marked for painting first, and then Update has something to
  // paint.
  Invalidate();
  Update();
}

// Key messages carry the key (or the character) in WParam and the shift state in LParam.
void TWinControl::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      WORD key = static_cast<WORD>(message.WParam);
      KeyDown(key, static_cast<TShiftState>(message.LParam));
      // KeyDown takes the key by reference. Writing it back lets whoever sent the message see that
      // a handler changed it or set it to zero.
      message.WParam = key;
      return;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      WORD key = static_cast<WORD>(message.WParam);
      KeyUp(key, static_cast<TShiftState>(message.LParam));
      message.WParam = key;
      return;
    }
    case WM_CHAR: {
      char key = static_cast<char>(message.WParam & 0xFF);
      KeyPress(key);
      // The cast through uint8_t prevents sign extension where char is signed: 0xE9 stays 0xE9
      // instead of filling the upper bits of WParam.
      message.WParam = static_cast<uint8_t>(key);
      return;
    }
    case WM_SETFOCUS:
      DoEnter();
      return;
    case WM_KILLFOCUS:
      DoExit();
      return;
    case WM_PAINT:
      PaintCycle();
      return;
    case WM_GETDLGCODE:
      // Zero claims no special keys, so arrows and Tab stay with dialog navigation.
      message.Result = 0;
      return;
    default:
      TControl::WndProc(message);
  }
}

void TWinControl::DefaultHandler(TMessage& message) { TControl::DefaultHandler(message); }

void TWinControl::KeyDown(WORD& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::PaintCycle() {
  if (FHandle == 0) return;
  const TSize client = Backend().ClientSize(FHandle);
  // An empty client area skips the fill, yet PaintWindow is still called. Filling first lets the
  // control draw over its background.
  if (client.cx > 0 && client.cy > 0) Backend().FillRect(FHandle, Rect(0, 0, client.cx, client.cy), ColorToRGB(FColor));
  PaintWindow();
}

void TWinControl::PaintWindow() {}

// ---- TCustomControl ------------------------------------------------------------------------------------

const TClassInfo& TCustomControl::StaticClass() {
  static const TClassInfo info{"TCustomControl", &TWinControl::StaticClass(), &CreateCustomControl, nullptr};
  return info;
}

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner), FCanvas(std::make_unique<TCanvas>(this)) {}

// Destroys the window here, while FCanvas still exists; the base destructor then finds no handle
// and does nothing.
TCustomControl::~TCustomControl() { DestroyHandle(); }

void TCustomControl::Paint() {}

void TCustomControl::PaintWindow() { Paint(); }

}  // namespace quindle::host
