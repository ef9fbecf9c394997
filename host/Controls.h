// SPDX-License-Identifier: MIT
// Controls of the platform layer: the control base with its events, windowed controls with
// message dispatch, focus and scroll bars, and the custom control with its own canvas.
#pragma once

#include "host/Graphics.h"
#include "host/System.h"
#include "host/Windows.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace quindle::host {

// Shift state: keys and mouse buttons held.
enum TShiftStateFlag : uint16_t {
  ssShift = 1u << 0,
  ssAlt = 1u << 1,
  ssCtrl = 1u << 2,
  ssLeft = 1u << 3,
  ssRight = 1u << 4,
  ssMiddle = 1u << 5,
  ssDouble = 1u << 6,
};
using TShiftState = uint16_t;

enum TMouseButton : uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

enum TBorderStyle : uint8_t { bsNone = 0, bsSingle = 1 };
enum TScrollStyle : uint8_t { ssNone = 0, ssHorizontal = 1, ssVertical = 2, ssBoth = 3 };
enum TAlign : uint8_t { alNone = 0, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind : uint8_t { akLeft = 0, akTop = 1, akRight = 2, akBottom = 3 };
using TAnchors = uint8_t;  // one bit per TAnchorKind
enum TBiDiMode : uint8_t { bdLeftToRight = 0, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
enum TDragKind : uint8_t { dkDrag = 0, dkDock = 1 };
enum TDragMode : uint8_t { dmManual = 0, dmAutomatic = 1 };
using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crDrag = -12;
using TTabOrder = int16_t;

// Control style flags.
enum TControlStyleFlag : uint32_t {
  csAcceptsControls = 1u << 0,
  csCaptureMouse = 1u << 1,
  csDesignInteractive = 1u << 2,
  csClickEvents = 1u << 3,
  csFramed = 1u << 4,
  csSetCaption = 1u << 5,
  csOpaque = 1u << 6,
  csDoubleClicks = 1u << 7,
  csFixedWidth = 1u << 8,
  csFixedHeight = 1u << 9,
};
using TControlStyle = uint32_t;

// Whether the platform provides the newer window look (client edges).
extern bool NewStyleControls;

struct TMessage {
  UINT Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};

// WM_HSCROLL / WM_VSCROLL: the scroll code and the 16-bit thumb position of the message.
struct TWMScroll {
  UINT Msg = 0;
  int16_t ScrollCode = 0;
  int16_t Pos = 0;
  HWND ScrollBar = 0;
  intptr_t Result = 0;
};

struct TCreateParams {
  uint32_t Style = 0;
  uint32_t ExStyle = 0;
  uint32_t WindowClassStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = 0;
};

using TNotifyEvent = std::function<void(TObject* sender)>;
using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;
using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TMouseWheelEvent = std::function<void(TObject* sender, TShiftState shift, int wheelDelta, TPoint mousePos, bool& handled)>;
using TMouseWheelUpDownEvent = std::function<void(TObject* sender, TShiftState shift, TPoint mousePos, bool& handled)>;

class TWinControl;

// A visible element with bounds, font, colour and the virtual event methods; every event method
// fires the host's event of the same name.
class QUINDLE_HOST_EXPORT TControl : public TComponent {
  HOST_CLASS(TControl)
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* parent);

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetWidth(int w) { SetBounds(FLeft, FTop, w, FHeight); }
  void SetHeight(int h) { SetBounds(FLeft, FTop, FWidth, h); }
  virtual void SetBounds(int left, int top, int width, int height);
  virtual int ClientWidth() const { return FWidth; }
  virtual int ClientHeight() const { return FHeight; }
  // Sets the size so that the client area gets the given size.
  void SetClientSize(int width, int height);

  TFont* Font() const { return FFont.get(); }
  // Copies the values of font into the control's font (no test of any kind).
  void SetFont(const TFont* font) { FFont->Assign(*font); }
  TColor Color() const { return FColor; }
  void SetColor(TColor color);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool value) { FParentColor = value; }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool value) { FParentFont = value; }
  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value) { FEnabled = value; }
  TControlStyle ControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle style) { FControlStyle = style; }

  // Properties that are only kept and stored.
  TAlign Align = alNone;
  TAnchors Anchors = (1u << akLeft) | (1u << akTop);
  TBiDiMode BiDiMode = bdLeftToRight;
  bool ParentBiDiMode = true;
  TCursor DragCursor = crDrag;
  TDragKind DragKind = dkDrag;
  TDragMode DragMode = dmManual;
  bool ShowHint = false;
  bool ParentShowHint = true;
  TComponent* PopupMenu = nullptr;

  // Host events.
  TNotifyEvent OnClick, OnDblClick, OnResize, OnContextPopup;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown, OnMouseWheelUp;
  TNotifyEvent OnDragDrop, OnDragOver, OnEndDock, OnEndDrag, OnStartDock, OnStartDrag;

  // Asks for a paint cycle; the cycle fills the client area with Color, then calls Paint.
  virtual void Invalidate();
  TPoint ScreenToClient(TPoint screen) const;
  TPoint ClientToScreen(TPoint client) const;
  // Sends a message to the control's handlers at once and returns its result.
  intptr_t Perform(UINT msg, uintptr_t wparam = 0, intptr_t lparam = 0);

  // Entry points for the platform: the backends deliver input and size changes through these.
  virtual void WndProc(TMessage& message);

 protected:
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
  virtual bool DoMouseWheelDown(TShiftState shift, TPoint mousePos);
  virtual bool DoMouseWheelUp(TShiftState shift, TPoint mousePos);
  virtual void Resize();
  virtual void AdjustSize();
  // The handling a message gets when no override takes it.
  virtual void DefaultHandler(TMessage& message);

  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  std::unique_ptr<TFont> FFont;
  TColor FColor = clWindow;
  bool FParentColor = true;
  bool FParentFont = true;
  bool FVisible = true;
  bool FEnabled = true;
  TControlStyle FControlStyle = 0;

 private:
  int FWheelAccumulator = 0;
  bool FClickPending = false;
};

// A control with a window of its own: handle, focus, keyboard, scroll bars, window styles.
class QUINDLE_HOST_EXPORT TWinControl : public TControl {
  HOST_CLASS(TWinControl)
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  HWND Handle();  // creates the window when it does not exist yet
  bool HandleAllocated() const { return FHandle != 0; }
  void HandleNeeded() { Handle(); }
  // Destroys the window and, when it existed, creates it anew with the current parameters.
  void RecreateWnd();
  void DestroyHandle();
  // Visible, with a window, and every parent showing.
  bool Showing() const;
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool value) { FTabStop = value; }
  TTabOrder TabOrder = -1;
  bool Ctl3D = true;
  bool ParentCtl3D = true;

  void SetFocus();
  bool Focused() const;
  bool CanFocus() const;
  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool value) override;
  void Invalidate() override;
  // Runs a pending paint cycle at once.
  void Update();
  void Repaint();

  // The window parameters the window was created with (for tests and backends).
  const TCreateParams& WindowParams() const { return FParams; }

  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter, OnExit;

  void WndProc(TMessage& message) override;

  // The paint cycle a backend runs: fill the client area with Color, then Paint.
  void PaintCycle();

 protected:
  virtual void CreateParams(TCreateParams& params);
  virtual void CreateWnd();
  virtual void DestroyWnd();
  virtual void KeyDown(WORD& key, TShiftState shift);
  virtual void KeyUp(WORD& key, TShiftState shift);
  virtual void KeyPress(char& key);
  virtual void DoEnter();
  virtual void DoExit();
  virtual void PaintWindow();
  void DefaultHandler(TMessage& message) override;

 private:
  HWND FHandle = 0;
  bool FTabStop = false;
  TCreateParams FParams;
};

// A windowed control that paints itself on its own canvas.
class QUINDLE_HOST_EXPORT TCustomControl : public TWinControl {
  HOST_CLASS(TCustomControl)
 public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;

  TCanvas* Canvas() const { return FCanvas.get(); }

 protected:
  virtual void Paint();
  void PaintWindow() override;

 private:
  std::unique_ptr<TCanvas> FCanvas;
};

}  // namespace quindle::host
