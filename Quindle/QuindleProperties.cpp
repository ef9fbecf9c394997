// SPDX-License-Identifier: MIT
// The published properties of TQuindle and of its colour set, in published order, with their
// defaults, readers and writers, as the form files store and read them.
#include "Quindle/Quindle.h"

#include "host/TypInfo.h"

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace quindle {

namespace {

// The cast is unchecked: a reader or writer in the control's list must be called with an object
// that really is a TCustomQuindle, because nothing here tests the type at run time.
TCustomQuindle& Control(TPersistent& object) { return static_cast<TCustomQuindle&>(object); }
// The same unchecked cast for the entries made by Colour. Their object is the TQuindleColors
// itself, not the control that hands it out through its Colors property.
TQuindleColors& ColorSet(TPersistent& object) { return static_cast<TQuindleColors&>(object); }

using Getter = std::function<int64_t(TPersistent&)>;
using Setter = std::function<void(TPersistent&, int64_t)>;

// Values travel as int64_t whatever the property's own type is, so each reader widens and each
// writer casts back. hasDefault tells whether defaultValue is meant as a default; callers without
// one still have to pass a value.
TPropInfo Integer(std::string name, std::string typeName, bool hasDefault, int64_t defaultValue, Getter get,
                  Setter set) {
  return OrdinalProperty(std::move(name), std::move(typeName), TPropKind::Integer, {}, hasDefault, defaultValue,
                         std::move(get), std::move(set));
}

// The default becomes 1 or 0, the ordinal form that the readers also give. Writers turn the
// ordinal back with v != 0, so a value such as 2 counts as true.
TPropInfo Boolean(std::string name, bool hasDefault, bool defaultValue, Getter get, Setter set) {
  return OrdinalProperty(std::move(name), "Boolean", TPropKind::Boolean, {}, hasDefault, defaultValue ? 1 : 0,
                         std::move(get), std::move(set));
}

// names lists the enum's identifiers as text, while the default, the reader and the writer work
// with the numeric value. A change to the enum therefore has to be repeated in its list of names
// here.
TPropInfo Enum(std::string name, std::string typeName, std::vector<std::string> names, bool hasDefault,
               int64_t defaultValue, Getter get, Setter set) {
  return OrdinalProperty(std::move(name), std::move(typeName), TPropKind::Enum, std::move(names), hasDefault,
                         defaultValue, std::move(get), std::move(set));
}

// The value is a bit mask with one bit for each member, not a single ordinal, and names lists the
// members. There is no hasDefault parameter: a set made here is declared with a default, so its
// caller must supply a meaningful mask.
TPropInfo Set(std::string name, std::string typeName, std::vector<std::string> names, int64_t defaultValue,
              Getter get, Setter set) {
  return OrdinalProperty(std::move(name), std::move(typeName), TPropKind::Set, std::move(names), true,
                         defaultValue, std::move(get), std::move(set));
}

// Fills the record directly, because an object has no ordinal value to convert. Only a reader is
// given, so the object is reached through its owner and changed in place, not replaced. The record
// keeps the bare pointer cls, which must stay valid as long as the property list does.
TPropInfo Object(std::string name, std::string typeName, const TClassInfo* cls,
                 std::function<TPersistent*(TPersistent&)> get) {
  TPropInfo info;
  info.Name = std::move(name);
  info.TypeName = std::move(typeName);
  info.Kind = TPropKind::Class;
  info.GetObject = std::move(get);
  info.ObjectClass = cls;
  return info;
}

// An event entry carries just its name and handler type. It gets no reader or writer here, so code
// that walks the list must look at Kind before it calls one.
TPropInfo Event(std::string name, std::string typeName) {
  TPropInfo info;
  info.Name = std::move(name);
  info.TypeName = std::move(typeName);
  info.Kind = TPropKind::Event;
  return info;
}

// One colour of a pair: index 0 is the pair's back colour, 1 its fore colour.
TPropInfo Colour(std::string name, int32_t index, TColor defaultValue, TColor (TQuindleColors::*get)(int32_t) const,
                 void (TQuindleColors::*set)(int32_t, TColor)) {
  // One getter and setter serve both halves of a pair, told apart by the index. Reading
  // AddressForeColor, for example, calls GetAddressColor(1), and AddressBackColor calls
  // GetAddressColor(0). The lambdas capture the member pointers and the index by value, since they
  // outlive this call.
  return Integer(
      std::move(name), "TColor", true, defaultValue,
      [get, index](TPersistent& o) -> int64_t { return (ColorSet(o).*get)(index); },
      [set, index](TPersistent& o, int64_t v) { (ColorSet(o).*set)(index, static_cast<TColor>(v)); });
}

// The order of the push_back calls is the published order, so a new property belongs at its
// intended place and not simply at the end.
std::vector<TPropInfo> MakeQuindleProperties() {
  std::vector<TPropInfo> list;
  list.push_back(Enum(
      "BorderStyle", "TBorderStyle", {"bsNone", "bsSingle"}, true, bsSingle,
      [](TPersistent& o) -> int64_t { return Control(o).GetBorderStyle(); },
      [](TPersistent& o, int64_t v) { Control(o).SetBorderStyle(static_cast<TBorderStyle>(v)); }));
  list.push_back(Enum(
      "ScrollBars", "TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}, true, ssBoth,
      [](TPersistent& o) -> int64_t { return Control(o).GetScrollBars(); },
      [](TPersistent& o, int64_t v) { Control(o).SetScrollBars(static_cast<TScrollStyle>(v)); }));
  list.push_back(Boolean(
      "TabStop", true, true, [](TPersistent& o) -> int64_t { return Control(o).TabStop(); },
      [](TPersistent& o, int64_t v) { Control(o).SetTabStop(v != 0); }));
  // Align is assigned as a member, where BorderStyle and ScrollBars above go through setter
  // methods. The entries follow whichever way the control offers.
  list.push_back(Enum(
      "Align", "TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"}, true, alNone,
      [](TPersistent& o) -> int64_t { return Control(o).Align; },
      [](TPersistent& o, int64_t v) { Control(o).Align = static_cast<TAlign>(v); }));
  // The default mask has the akLeft and akTop bits set: each enum value is a bit position, hence
  // the shifts.
  list.push_back(Set(
      "Anchors", "TAnchors", {"akLeft", "akTop", "akRight", "akBottom"}, (1 << akLeft) | (1 << akTop),
      [](TPersistent& o) -> int64_t { return Control(o).Anchors; },
      [](TPersistent& o, int64_t v) { Control(o).Anchors = static_cast<TAnchors>(v); }));
  // Declared without a default: hasDefault is false, and the 0 only fills the parameter.
  list.push_back(Enum(
      "BiDiMode", "TBiDiMode", {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"},
      false, 0, [](TPersistent& o) -> int64_t { return Control(o).BiDiMode; },
      [](TPersistent& o, int64_t v) { Control(o).BiDiMode = static_cast<TBiDiMode>(v); }));
  list.push_back(Integer(
      "Color", "TColor", true, clWindow, [](TPersistent& o) -> int64_t { return Control(o).Color(); },
      [](TPersistent& o, int64_t v) { Control(o).SetColor(static_cast<TColor>(v)); }));
  list.push_back(Boolean(
      "Ctl3D", false, false, [](TPersistent& o) -> int64_t { return Control(o).Ctl3D; },
      [](TPersistent& o, int64_t v) { Control(o).Ctl3D = v != 0; }));
  // The writer narrows the int64_t to TCursor, and a number outside that type would not survive
  // the cast. The entry therefore carries the type's own limits, taken from numeric_limits so that
  // they follow TCursor if it changes.
  list.push_back(IntegerRange(
      Integer("DragCursor", "TCursor", true, crDrag, [](TPersistent& o) -> int64_t { return Control(o).DragCursor; },
              [](TPersistent& o, int64_t v) { Control(o).DragCursor = static_cast<TCursor>(v); }),
      std::numeric_limits<TCursor>::min(), std::numeric_limits<TCursor>::max()));
  list.push_back(Enum(
      "DragKind", "TDragKind", {"dkDrag", "dkDock"}, true, dkDrag,
      [](TPersistent& o) -> int64_t { return Control(o).DragKind; },
      [](TPersistent& o, int64_t v) { Control(o).DragKind = static_cast<TDragKind>(v); }));
  list.push_back(Enum(
      "DragMode", "TDragMode", {"dmManual", "dmAutomatic"}, true, dmManual,
      [](TPersistent& o) -> int64_t { return Control(o).DragMode; },
      [](TPersistent& o, int64_t v) { Control(o).DragMode = static_cast<TDragMode>(v); }));
  list.push_back(Boolean(
      "Enabled", true, true, [](TPersistent& o) -> int64_t { return Control(o).Enabled(); },
      [](TPersistent& o, int64_t v) { Control(o).SetEnabled(v != 0); }));
  list.push_back(Object("Font", "TFont", &TFont::StaticClass(),
                        [](TPersistent& o) -> TPersistent* { return Control(o).GetFont(); }));
  list.push_back(Boolean(
      "ParentBiDiMode", true, true, [](TPersistent& o) -> int64_t { return Control(o).ParentBiDiMode; },
      [](TPersistent& o, int64_t v) { Control(o).ParentBiDiMode = v != 0; }));
  // ParentColor and ParentFont default to false, unlike the other Parent flags in this list, which
  // default to true.
  list.push_back(Boolean(
      "ParentColor", true, false, [](TPersistent& o) -> int64_t { return Control(o).ParentColor(); },
      [](TPersistent& o, int64_t v) { Control(o).SetParentColor(v != 0); }));
  list.push_back(Boolean(
      "ParentCtl3D", true, true, [](TPersistent& o) -> int64_t { return Control(o).ParentCtl3D; },
      [](TPersistent& o, int64_t v) { Control(o).ParentCtl3D = v != 0; }));
  list.push_back(Boolean(
      "ParentFont", true, false, [](TPersistent& o) -> int64_t { return Control(o).ParentFont(); },
      [](TPersistent& o, int64_t v) { Control(o).SetParentFont(v != 0); }));
  list.push_back(Boolean(
      "ParentShowHint", true, true, [](TPersistent& o) -> int64_t { return Control(o).ParentShowHint; },
      [](TPersistent& o, int64_t v) { Control(o).ParentShowHint = v != 0; }));
  list.push_back(Boolean(
      "ShowHint", false, false, [](TPersistent& o) -> int64_t { return Control(o).ShowHint; },
      [](TPersistent& o, int64_t v) { Control(o).ShowHint = v != 0; }));
  // The limits are those of TTabOrder, the type the writer narrows to, as with DragCursor. The
  // default of -1 needs the type to be signed.
  list.push_back(IntegerRange(
      Integer("TabOrder", "TTabOrder", true, -1, [](TPersistent& o) -> int64_t { return Control(o).TabOrder; },
              [](TPersistent& o, int64_t v) { Control(o).TabOrder = static_cast<TTabOrder>(v); }),
      std::numeric_limits<TTabOrder>::min(), std::numeric_limits<TTabOrder>::max()));
  list.push_back(Boolean(
      "Visible", true, true, [](TPersistent& o) -> int64_t { return Control(o).Visible(); },
      [](TPersistent& o, int64_t v) { Control(o).SetVisible(v != 0); }));
  // The writer goes through SetDrawCharStyle, which ignores an unchanged style and otherwise
  // redraws the rows through DoPaint. Nothing is drawn then if the control is empty or inside an
  // update bracket.
  list.push_back(Enum(
      "DrawCharStyle", "TDrawCharStyle", {"dcGeneral", "dcDotForSpec", "dcDblByteChar", "dcUtf8"}, true, dcDblByteChar,
      [](TPersistent& o) -> int64_t { return Control(o).GetDrawCharStyle(); },
      [](TPersistent& o, int64_t v) { Control(o).SetDrawCharStyle(static_cast<TDrawCharStyle>(v)); }));
  list.push_back(Integer(
      "UndoLimit", "Integer", true, 10, [](TPersistent& o) -> int64_t { return Control(o).GetUndoLimit(); },
      [](TPersistent& o, int64_t v) { Control(o).SetUndoLimit(static_cast<int32_t>(v)); }));
  // The colours are published as a nested object with a property list of its own, which its class
  // record leads to through ColorProperties. The ten colours are thus not repeated among the
  // control's properties.
  list.push_back(Object("Colors", "TQuindleColors", &TQuindleColors::StaticClass(),
                        [](TPersistent& o) -> TPersistent* { return Control(o).GetColors(); }));
  // A mask over the four options, with AllQuindleOptions as default. The painting code tests the
  // hoShowCaret bit before it draws or removes either form of the caret display.
  list.push_back(Set(
      "Options", "TQuindleOptions", {"hoEditing", "hoShowCaret", "hoAutoHideSelection", "hoAllowSelect"},
      AllQuindleOptions, [](TPersistent& o) -> int64_t { return Control(o).GetOptions(); },
      [](TPersistent& o, int64_t v) { Control(o).SetOptions(static_cast<TQuindleOptions>(v)); }));
  list.push_back(Boolean(
      "InsertMode", true, false, [](TPersistent& o) -> int64_t { return Control(o).GetInsertMode(); },
      [](TPersistent& o, int64_t v) { Control(o).SetInsertMode(v != 0); }));
  // The control's own events come first and the inherited ones follow from the table below.
  list.push_back(Event("OnChange", "TNotifyEvent"));
  list.push_back(Event("OnSelectionChange", "TNotifyEvent"));
  list.push_back(Event("OnCaretMove", "TNotifyEvent"));
  // The inherited events, each with the handler type the class library gives it.
  const std::pair<const char*, const char*> inherited[] = {
      {"OnClick", "TNotifyEvent"},
      {"OnContextPopup", "TContextPopupEvent"},
      {"OnDblClick", "TNotifyEvent"},
      {"OnDragDrop", "TDragDropEvent"},
      {"OnDragOver", "TDragOverEvent"},
      {"OnEndDock", "TEndDragEvent"},
      {"OnEndDrag", "TEndDragEvent"},
      {"OnEnter", "TNotifyEvent"},
      {"OnExit", "TNotifyEvent"},
      {"OnKeyDown", "TKeyEvent"},
      {"OnKeyPress", "TKeyPressEvent"},
      {"OnKeyUp", "TKeyEvent"},
      {"OnMouseDown", "TMouseEvent"},
      {"OnMouseMove", "TMouseMoveEvent"},
      {"OnMouseUp", "TMouseEvent"},
      {"OnMouseWheelDown", "TMouseWheelUpDownEvent"},
      {"OnMouseWheelUp", "TMouseWheelUpDownEvent"},
      {"OnStartDock", "TStartDockEvent"},
      {"OnStartDrag", "TStartDragEvent"},
  };
  // Each pair of C strings is turned into the std::string parameters of Event, so the list does
  // not depend on the local table after the return.
  for (const auto& [name, type] : inherited) list.push_back(Event(name, type));
  return list;
}

// Each pair lists its back colour with index 0 before its fore colour with index 1. Name, index
// and default have to agree: with the wrong index an entry would read and write the other half of
// its pair.
std::vector<TPropInfo> MakeColorProperties() {
  using C = TQuindleColors;
  return {
      Colour("AddressBackColor", 0, clWhite, &C::GetAddressColor, &C::SetAddressColor),
      Colour("AddressForeColor", 1, clBlue, &C::GetAddressColor, &C::SetAddressColor),
      Colour("HexBackColor", 0, clWhite, &C::GetHexColor, &C::SetHexColor),
      Colour("HexForeColor", 1, clBlack, &C::GetHexColor, &C::SetHexColor),
      Colour("CharBackColor", 0, clWhite, &C::GetCharColor, &C::SetCharColor),
      Colour("CharForeColor", 1, clBlack, &C::GetCharColor, &C::SetCharColor),
      Colour("CaretBackColor", 0, clBlue, &C::GetCaretColor, &C::SetCaretColor),
      Colour("CaretForeColor", 1, clWhite, &C::GetCaretColor, &C::SetCaretColor),
      Colour("SelectionBackColor", 0, clNavy, &C::GetSelectionColor, &C::SetSelectionColor),
      Colour("SelectionForeColor", 1, clWhite, &C::GetSelectionColor, &C::SetSelectionColor),
  };
}

// The list is built on the first call and kept until the program ends, so the pointer stays valid
// and later calls return the same list. C++ makes the initialisation of a local static run once
// even if threads arrive together.
const std::vector<TPropInfo>* ColorProperties() {
  static const std::vector<TPropInfo> list = MakeColorProperties();
  return &list;
}

}  // namespace

// Built once on first use, like ColorProperties, but visible outside this file. Callers share the
// one list and get it as const, so they must not rely on changing an entry for a single control.
const std::vector<TPropInfo>* QuindlePublishedProperties() {
  static const std::vector<TPropInfo> list = MakeQuindleProperties();
  return &list;
}

const TClassInfo& TQuindleColors::StaticClass() {
  // The record links to the TPersistent record as its parent and holds the address of
  // ColorProperties, not its result: the colour list is built only when that function is first
  // called. Being static, the record has a lasting address, which the Colors entry above stores.
  static const TClassInfo info{"TQuindleColors", &TPersistent::StaticClass(), nullptr, &ColorProperties};
  return info;
}

}  // namespace quindle
