// SPDX-License-Identifier: MIT
// The published properties of TQuindle and of its colour set: their order and defaults, and the
// form-file round trip that stores only values differing from the defaults and reads them back
// through the writers.
#include "tests/support/QuindleFixture.h"
#include "tests/support/RaisedMessage.h"

#include "host/TypInfo.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace quindle;

namespace {

std::vector<std::string> Names(const std::vector<TPropInfo>& list) {
  std::vector<std::string> names;
  for (const TPropInfo& p : list) names.push_back(p.Name);
  return names;
}

// Throws for an unknown name, so a misspelt or missing property ends the test with its name
// instead of a null dereference. The reference is to the entry that FindPublishedProperty found,
// not to a copy.
const TPropInfo& Prop(const TPersistent& object, const std::string& name) {
  const TPropInfo* p = FindPublishedProperty(object, name);
  if (p == nullptr) throw std::runtime_error("no property " + name);
  return *p;
}

std::string Write(TComponent& c) {
  std::ostringstream out;
  WriteComponent(out, c);
  return out.str();
}

// The stored lines of a form text, without the object header and end.
std::vector<std::string> StoredLines(const std::string& form) {
  // Property lines are indented by two blanks, while the object and end lines start at the margin.
  // A search with rfind at position 0 looks only at the start of the line, and the indent is cut
  // off the result.
  std::vector<std::string> lines;
  std::istringstream in(form);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("  ", 0) == 0) lines.push_back(line.substr(2));
  return lines;
}

// The name must be followed by an equals sign, so Color does not match a stored
// Colors.HexBackColor. Properties of an inner object are asked for by their full dotted name.
bool Stores(const std::string& form, const std::string& name) {
  for (const std::string& line : StoredLines(form))
    if (line.rfind(name + " = ", 0) == 0) return true;
  return false;
}

class PropertiesTest : public QuindleTest {};

TEST_F(PropertiesTest, ControlPublishesItsPropertiesInOrder) {
  MakeControl();
  // The whole list is compared, so a new, missing, repeated or moved property fails here, and this
  // list must change with it.
  const std::vector<std::string> expected = {
      "BorderStyle", "ScrollBars", "TabStop", "Align", "Anchors", "BiDiMode", "Color", "Ctl3D", "DragCursor",
      "DragKind", "DragMode", "Enabled", "Font", "ParentBiDiMode", "ParentColor", "ParentCtl3D", "ParentFont",
      "ParentShowHint", "ShowHint", "TabOrder", "Visible", "DrawCharStyle", "UndoLimit", "Colors", "Options",
      "InsertMode", "OnChange", "OnSelectionChange", "OnCaretMove", "OnClick", "OnContextPopup", "OnDblClick", "OnDragDrop",
      "OnDragOver", "OnEndDock", "OnEndDrag", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp",
      "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnMouseWheelDown", "OnMouseWheelUp", "OnStartDock", "OnStartDrag"};
  EXPECT_EQ(Names(PublishedProperties(*control)), expected);
}

TEST_F(PropertiesTest, EventsCarryTheHandlerTypesOfTheirEvents) {
  MakeControl();
  const struct {
    const char* name;
    const char* type;
  } cases[] = {{"OnChange", "TNotifyEvent"},        {"OnCaretMove", "TNotifyEvent"},
               {"OnClick", "TNotifyEvent"},         {"OnContextPopup", "TContextPopupEvent"},
               {"OnDragOver", "TDragOverEvent"},    {"OnEndDock", "TEndDragEvent"},
               {"OnKeyDown", "TKeyEvent"},          {"OnKeyPress", "TKeyPressEvent"},
               {"OnMouseMove", "TMouseMoveEvent"},  {"OnMouseUp", "TMouseEvent"},
               {"OnMouseWheelUp", "TMouseWheelUpDownEvent"}, {"OnStartDrag", "TStartDragEvent"}};
  for (const auto& c : cases) {
    const TPropInfo& p = Prop(*control, c.name);
    EXPECT_EQ(p.Kind, TPropKind::Event) << c.name;
    EXPECT_EQ(p.TypeName, c.type) << c.name;
  }
}

TEST_F(PropertiesTest, DefaultsAreTheDocumentedOnes) {
  MakeControl();
  const struct {
    const char* name;
    bool hasDefault;
    // Read only when hasDefault is true; the zeros beside BiDiMode, Ctl3D and ShowHint fill the
    // column and are not checked.
    int64_t value;
  } cases[] = {{"BorderStyle", true, bsSingle},       {"ScrollBars", true, ssBoth},      {"TabStop", true, 1},
               {"Align", true, alNone},               {"Anchors", true, 3},              {"BiDiMode", false, 0},
               {"Color", true, clWindow},             {"Ctl3D", false, 0},               {"DragCursor", true, -12},
               {"DragKind", true, dkDrag},            {"DragMode", true, dmManual},      {"Enabled", true, 1},
               {"ParentBiDiMode", true, 1},           {"ParentColor", true, 0},          {"ParentCtl3D", true, 1},
               {"ParentFont", true, 0},               {"ParentShowHint", true, 1},       {"ShowHint", false, 0},
               {"TabOrder", true, -1},                {"Visible", true, 1},              {"DrawCharStyle", true, 2},
               {"UndoLimit", true, 10},               {"Options", true, 15},         {"InsertMode", true, 0}};
  for (const auto& c : cases) {
    const TPropInfo& p = Prop(*control, c.name);
    EXPECT_EQ(p.HasDefault, c.hasDefault) << c.name;
    if (c.hasDefault) {
      EXPECT_EQ(p.Default, c.value) << c.name;
      // A value equal to the default is left out of the form and so comes back as whatever a new
      // control has. The declared default and the starting value must therefore agree, or a round
      // trip would change the property.
      EXPECT_EQ(p.Get(*control), c.value) << c.name << " of a new control";
    }
  }
  EXPECT_EQ(Prop(*control, "Font").Kind, TPropKind::Class);
  // A class property hands out the control's own object, not a copy, so changes made through it
  // reach the control.
  EXPECT_EQ(Prop(*control, "Font").GetObject(*control), control->GetFont());
  EXPECT_EQ(Prop(*control, "Colors").Kind, TPropKind::Class);
  EXPECT_EQ(Prop(*control, "Colors").GetObject(*control), control->GetColors());
  EXPECT_EQ(Prop(*control, "OnChange").Kind, TPropKind::Event);
}

// The writers reach the control's own fields, and the types are the ones the designer and the
// form reader look up by name.
TEST_F(PropertiesTest, WritersSetTheirOwnFieldsAndTypesCarryTheirNames) {
  MakeControl();
  const struct {
    const char* name;
    int64_t value;
    // Reads the member directly, without the property's getter, so a writer and getter that agree
    // on the wrong member are still noticed.
    std::function<int64_t()> field;
  } writers[] = {
      {"ShowHint", 1, [&] { return int64_t{control->ShowHint}; }},
      {"ParentCtl3D", 0, [&] { return int64_t{control->ParentCtl3D}; }},
      {"DragKind", dkDock, [&] { return int64_t{control->DragKind}; }},
  };
  for (const auto& w : writers) {
    // A field that already held the value would let the checks after Set pass without any write.
    ASSERT_NE(w.field(), w.value) << w.name << " starts elsewhere";
    Prop(*control, w.name).Set(*control, w.value);
    EXPECT_EQ(w.field(), w.value) << w.name;
    EXPECT_EQ(Prop(*control, w.name).Get(*control), w.value) << w.name;
  }
  const struct {
    const char* name;
    const char* type;
  } types[] = {{"TabOrder", "TTabOrder"}, {"DragKind", "TDragKind"}, {"Font", "TFont"}, {"Colors", "TQuindleColors"}};
  for (const auto& t : types) EXPECT_EQ(Prop(*control, t.name).TypeName, t.type) << t.name;
}

TEST_F(PropertiesTest, ColourSetPublishesItsTenColoursWithDefaults) {
  TQuindleColors set(nullptr);
  const std::vector<std::pair<std::string, int64_t>> expected = {
      {"AddressBackColor", 16777215}, {"AddressForeColor", 16711680}, {"HexBackColor", 16777215},
      {"HexForeColor", 0},            {"CharBackColor", 16777215},    {"CharForeColor", 0},
      {"CaretBackColor", 16711680},   {"CaretForeColor", 16777215},   {"SelectionBackColor", 8388608},
      {"SelectionForeColor", 16777215}};
  const auto& list = PublishedProperties(set);
  ASSERT_EQ(list.size(), expected.size());
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].Name, expected[i].first);
    EXPECT_TRUE(list[i].HasDefault);
    EXPECT_EQ(list[i].Default, expected[i].second) << list[i].Name;
    EXPECT_EQ(list[i].Get(set), expected[i].second) << list[i].Name;
  }
  // Each area has a pair, background at index 0 and text colour at 1. Writing the caret's text
  // colour must show at index 1 and leave the background at its default, 16711680.
  Prop(set, "CaretForeColor").Set(set, 0x123456);
  EXPECT_EQ(set.GetCaretColor(1), 0x123456);
  EXPECT_EQ(set.GetCaretColor(0), 16711680);
}

TEST_F(PropertiesTest, NewControlStoresNoPropertyThatHasItsDefault) {
  MakeControl();
  const std::string form = Write(*control);
  // BiDiMode, Ctl3D and ShowHint are not in the list because they declare no default for the
  // writer to compare with.
  for (const char* name : {"BorderStyle", "ScrollBars", "TabStop", "Align", "Anchors", "Color", "DragCursor",
                           "DragKind", "DragMode", "Enabled", "ParentBiDiMode", "ParentColor", "ParentCtl3D",
                           "ParentFont", "ParentShowHint", "TabOrder", "Visible", "DrawCharStyle", "UndoLimit",
                           "Options", "InsertMode", "OnChange"})
    EXPECT_FALSE(Stores(form, name)) << name << " in\n" << form;
  for (const std::string& line : StoredLines(form)) EXPECT_NE(line.rfind("Colors.", 0), 0u) << line;
}

TEST_F(PropertiesTest, ChangedValuesSurviveTheRoundTrip) {
  MakeControl();
  control->SetBorderStyle(bsNone);
  control->SetScrollBars(ssVertical);
  control->SetDrawCharStyle(dcDotForSpec);
  control->SetUndoLimit(25);
  control->SetOptions(OptionBit(hoShowCaret) | OptionBit(hoAllowSelect));
  control->GetColors()->SetHexColor(0, clYellow);
  control->GetColors()->SetSelectionColor(1, clRed);
  control->SetColor(clSilver);
  control->SetInsertMode(true);
  const std::string form = Write(*control);

  EXPECT_TRUE(Stores(form, "BorderStyle"));
  EXPECT_TRUE(Stores(form, "InsertMode"));
  EXPECT_TRUE(Stores(form, "Colors.HexBackColor"));
  // Storing is decided for each colour: the background was changed and is written, while the text
  // colour of the same area still has its default and is not.
  EXPECT_FALSE(Stores(form, "Colors.HexForeColor"));

  TQuindle copy(nullptr);
  std::istringstream in(form);
  ReadComponent(in, copy);
  EXPECT_EQ(copy.GetBorderStyle(), bsNone);
  EXPECT_EQ(copy.GetScrollBars(), ssVertical);
  EXPECT_EQ(copy.GetDrawCharStyle(), dcDotForSpec);
  EXPECT_EQ(copy.GetUndoLimit(), 25);
  EXPECT_EQ(copy.GetOptions(), OptionBit(hoShowCaret) | OptionBit(hoAllowSelect));
  EXPECT_EQ(copy.GetColors()->GetHexColor(0), clYellow);
  EXPECT_EQ(copy.GetColors()->GetSelectionColor(1), clRed);
  EXPECT_EQ(copy.GetColors()->GetHexColor(1), clBlack);
  EXPECT_EQ(copy.Color(), clSilver);
  EXPECT_TRUE(copy.GetInsertMode());
  // Writing the copy again must give the same text, which also covers stored properties that have
  // no check of their own above.
  EXPECT_EQ(Write(copy), form);
}

TEST_F(PropertiesTest, StoredEditingAloneReadsBackAsNoOptions) {
  MakeControl();
  // The field is set directly because the setter does not keep hoEditing alone, as the read below
  // shows. Writing puts the raw value in the form; reading passes it through the setter, which
  // turns it into the empty set.
  Q::Options(*control) = OptionBit(hoEditing);
  const std::string form = Write(*control);
  EXPECT_TRUE(Stores(form, "Options")) << form;
  EXPECT_NE(form.find("Options = [hoEditing]"), std::string::npos) << form;

  TQuindle copy(nullptr);
  std::istringstream in(form);
  ReadComponent(in, copy);
  EXPECT_EQ(copy.GetOptions(), 0);
}

TEST_F(PropertiesTest, ReadingAFormEndsWithTheDefaultFontWhateverWasStored) {
  MakeControl();
  control->GetFont()->SetName("Courier New");
  control->GetFont()->SetHeight(-30);
  const std::string form = Write(*control);
  // Makes sure the other font really was stored, so the result below comes from the reading and
  // not from a form without font lines.
  ASSERT_NE(form.find("Courier New"), std::string::npos);

  TQuindle copy(nullptr);
  std::istringstream in(form);
  ReadComponent(in, copy);
  EXPECT_EQ(copy.GetFont()->Name(), "Fixedsys");
  EXPECT_EQ(copy.GetFont()->Height(), -16);
  // The cell size follows the font: 8 by 16 belongs to the default font of height -16, not to the
  // stored height of -30.
  EXPECT_EQ(Q::CharWidth(copy), 8);
  EXPECT_EQ(Q::CharHeight(copy), 16);
}

TEST_F(PropertiesTest, AFormWithAValueItsPropertyCannotHoldIsRefusedAndChangesNothing) {
  const struct Case {
    const char* name;
    const char* line;
    const char* message;
  } cases[] = {
      {"character height past the drawable", "Font.Height = -2147483647",
       "Line 4: Integer value '-2147483647' out of range for property Font.Height"},
      {"cell height past the drawable", "Font.Height = 32768",
       "Line 4: Integer value '32768' out of range for property Font.Height"},
      {"size of a height of 2^31", "Font.Size = 1610612736",
       "Line 4: Integer value '1610612736' out of range for property Font.Size"},
      {"negative size past the drawable", "Font.Size = -24576",
       "Line 4: Integer value '-24576' out of range for property Font.Size"},
      {"character set above 8 bits", "Font.Charset = 256",
       "Line 4: Integer value '256' out of range for property Font.Charset"},
      {"negative character set", "Font.Charset = -1",
       "Line 4: Integer value '-1' out of range for property Font.Charset"},
      {"tab order above 16 bits", "TabOrder = 32768", "Line 4: Integer value '32768' out of range for property TabOrder"},
      {"drag cursor below 16 bits", "DragCursor = -32769",
       "Line 4: Integer value '-32769' out of range for property DragCursor"},
  };
  // The size cases rest on a height of 4 / 3 of the size: 1610612736 * 4 / 3 = 2147483648, or
  // 2^31, and 24576 * 4 / 3 = 32768, the same height that is refused when given directly.
  for (const Case& c : cases) {
    MakeControl();
    const std::string before = Write(*control);
    // UndoLimit and the font height are valid and stand before the refused line, and Options after
    // it, so a reader that applied lines as it went would leave a trace for the comparison below.
    const std::string form = std::string("object Q: TQuindle\n  UndoLimit = 25\n  Font.Height = -30\n  ") + c.line +
                             "\n  Options = []\nend\n";
    std::istringstream in(form);
    EXPECT_EQ(RaisedMessage<EReadError>([&] { ReadComponent(in, *control); }), c.message) << c.name;
    EXPECT_EQ(Write(*control), before) << c.name << ": no line of the refused form was applied";
    EXPECT_EQ(Q::CharWidth(*control), 8) << c.name;
    EXPECT_EQ(Q::CharHeight(*control), 16) << c.name;
    // The failed read must also take back its state flags, or the control would go on as if a form
    // were still being loaded.
    EXPECT_FALSE(control->ComponentState() & (csLoading | csReading)) << c.name;
  }
}

TEST_F(PropertiesTest, AFormThatFailsOnALaterLineAppliesNoneOfItsEarlierOnes) {
  MakeControl();
  const std::string before = Write(*control);
  std::istringstream in("object Q: TQuindle\n  UndoLimit = 25\n  Font.Height = -30\n  Nope = 1\nend\n");
  EXPECT_EQ(RaisedMessage<EReadError>([&] { ReadComponent(in, *control); }), "Line 4: Property Nope does not exist");
  EXPECT_EQ(Write(*control), before);
  EXPECT_EQ(control->GetUndoLimit(), 10);
  EXPECT_EQ(Q::CharHeight(*control), 16);
}

TEST_F(PropertiesTest, TheWidestValuesANarrowPropertyHoldsReadBackUnchanged) {
  MakeControl();
  // These are ends of the ranges: 16 signed bits run from -32768 to 32767, and 8 unsigned bits end
  // at 255. One step further is refused in the test above. The font values are checked by being
  // accepted, since reading ends with the default font.
  std::istringstream in("object Q: TQuindle\n  TabOrder = 32767\n  DragCursor = -32768\n  Font.Charset = 255\n"
                        "  Font.Height = -32767\nend\n");
  ReadComponent(in, *control);
  EXPECT_EQ(control->TabOrder, 32767);
  EXPECT_EQ(control->DragCursor, -32768);
  std::istringstream sized("object Q: TQuindle\n  Font.Size = 24575\n  Font.Size = -24575\nend\n");
  // 24575 * 4 / 3 is a little under 32767, so both signs stay within the height limit.
  // RaisedMessage returns this text when nothing is thrown. The same property may stand twice in
  // one form.
  EXPECT_EQ(RaisedMessage<EReadError>([&] { ReadComponent(sized, *control); }), "no exception");
}

}  // namespace
