// SPDX-License-Identifier: MIT
// The design-time registries (palette pages, property editors) and the property-editor bases.
#include "host/DesignIntf.h"

#include "host/TypInfo.h"

#include <algorithm>
#include <limits>

namespace quindle::host {

namespace {

// Keeps two process-wide lists, palette pages and property-editor registrations, and answers
// lookups against them. The registering functions check their arguments before they touch a list,
// so a rejected call leaves both unchanged. To make an editor, CreatePropertyEditor takes the
// class of the first selected component, lets FindPropertyEditor rank the matching registrations
// by ancestor distance, and calls the factory stored in the winner. The finished editor holds a
// reference to its designer and reports edits back through Modified. Order of registration
// matters, because it settles ties in that ranking.
struct TDesignRegistry {
  std::vector<TPalettePage> Pages;
  std::vector<TPropertyEditorRegistration> Editors;
};

// Never destroyed: packages may still unregister from their own unload code at process exit.
TDesignRegistry& Registry() {
  // Built on the first call, so registrations made during static initialization of other
  // translation units find it ready.
  static TDesignRegistry* registry = new TDesignRegistry;
  return *registry;
}

// How many parent steps lead from cls up to ancestor; -1 when ancestor is not one of them.
int AncestorDistance(TClass cls, TClass ancestor) {
  // The class itself is at distance 0, its parent at 1: from TClassProperty, TPropertyEditor is 1
  // and TObject is 2. A null cls skips the loop and gives -1.
  int distance = 0;
  for (TClass c = cls; c; c = c->Parent, ++distance)
    if (c == ancestor) return distance;
  return -1;
}

}  // namespace

// ---- designer and editors ------------------------------------------------------------------

void TDesigner::Modified() {
  // Counted before the callback runs, so a handler that reads ModifiedCount() already sees this
  // change.
  ++FModifiedCount;
  if (OnModified) OnModified();
}

const char* PropertyAttributeName(TPropertyAttribute a) {
  // Indexed by the enum value, so the names must stay in the order of TPropertyAttribute; a new
  // attribute needs its name at the same position.
  static const char* const names[PropertyAttributeCount] = {
      "paValueList", "paSubProperties", "paDialog",        "paMultiSelect",          "paAutoUpdate", "paSortList",
      "paReadOnly",  "paRevertable",    "paFullWidthName", "paVolatileSubProperties", "paReference",  "paNotNestable",
  };
  return a < PropertyAttributeCount ? names[a] : "?";
}

std::string PropertyAttributesText(TPropertyAttributes set) {
  std::string text = "[";
  // Walks the bits from low to high, so the text follows enum order whatever order the set was
  // built in. Bits 3 and 7 (value 136) give "[paMultiSelect, paRevertable]"; bits from
  // PropertyAttributeCount up are ignored, and an empty set gives "[]".
  for (int i = 0; i < PropertyAttributeCount; ++i) {
    const auto a = static_cast<TPropertyAttribute>(i);
    if ((set & AttributeBit(a)) == 0) continue;
    // A length above 1 means a name already follows the opening bracket.
    if (text.size() > 1) text += ", ";
    text += PropertyAttributeName(a);
  }
  return text + "]";
}

const TClassInfo& TPropertyEditor::StaticClass() {
  static const TClassInfo info{"TPropertyEditor", &TObject::StaticClass()};
  return info;
}

TPropertyEditor::TPropertyEditor(TDesigner& designer, std::vector<TPersistent*> components, std::string propertyName,
                                 TClass propertyType)
    : FDesigner(designer),
      FComponents(std::move(components)),
      FPropertyName(std::move(propertyName)),
      FPropertyType(propertyType) {
  // Tests the member, since the parameter has been moved from by now. The editor stores plain
  // pointers and a designer reference and owns neither, so both must outlive it.
  if (std::find(FComponents.begin(), FComponents.end(), nullptr) != FComponents.end())
    throw EArgumentError("Property editor for " + FPropertyName + " was given a nil component");
}

void TPropertyEditor::Edit() {}

TPropertyAttributes TPropertyEditor::GetAttributes() { return Attributes({paMultiSelect, paRevertable}); }

std::string TPropertyEditor::GetValue() { return ""; }

TPersistent* TPropertyEditor::GetComponent(int index) const {
  if (index < 0 || index >= ComponentCount())
    throw EArgumentError("List index out of bounds (" + std::to_string(index) + ")");
  return FComponents[static_cast<size_t>(index)];
}

void TPropertyEditor::Modified() { FDesigner.Modified(); }

const TClassInfo& TClassProperty::StaticClass() {
  static const TClassInfo info{"TClassProperty", &TPropertyEditor::StaticClass()};
  return info;
}

TPropertyAttributes TClassProperty::GetAttributes() { return Attributes({paMultiSelect, paSubProperties, paReadOnly}); }

std::string TClassProperty::GetValue() {
  // The declared class is the fallback: it stays when there is no component, when the property is
  // not found or has no object getter, and when the getter returns null. Without a declared class
  // the result is then "()".
  const char* name = PropertyType() ? PropertyType()->Name : "";
  if (ComponentCount() > 0) {
    // With several components selected, the first one alone decides the text.
    TPersistent* component = GetComponent(0);
    const TPropInfo* prop = FindPublishedProperty(*component, PropertyName());
    if (prop && prop->GetObject) {
      if (TPersistent* value = prop->GetObject(*component)) name = value->ClassName();
    }
  }
  return std::string("(") + name + ")";
}

// ---- palette -------------------------------------------------------------------------------

void RegisterComponents(const std::string& page, const std::vector<TClass>& classes) {
  if (page.empty()) throw EArgumentError("Palette page name is empty");
  if (std::find(classes.begin(), classes.end(), nullptr) != classes.end())
    throw EArgumentError("Cannot register a nil class on palette page " + page);

  auto& pages = Registry().Pages;
  // Page names are compared exactly, so a different letter case makes a separate page.
  auto it = std::find_if(pages.begin(), pages.end(), [&](const TPalettePage& p) { return p.Name == page; });
  if (it == pages.end()) it = pages.insert(pages.end(), TPalettePage{page, {}});
  for (TClass cls : classes) {
    // Duplicates are looked for on this page alone; the same class may also stand on other pages.
    if (std::find(it->Classes.begin(), it->Classes.end(), cls) == it->Classes.end()) it->Classes.push_back(cls);
    // A component dropped from the palette must be readable back from the form file.
    if (!FindClass(cls->Name)) RegisterClass(*cls);
  }
}

std::vector<TPalettePage> PalettePages() { return Registry().Pages; }

// ---- property editors ----------------------------------------------------------------------

void RegisterPropertyEditor(TClass propertyType, TClass componentClass, const std::string& propertyName,
                            TPropertyEditorClass editorClass) {
  // Has to come first, because the next check reads propertyType->Name for its message.
  if (!propertyType) throw EArgumentError("Cannot register a property editor for a nil property type");
  if (!editorClass.Class || !editorClass.Create)
    throw EArgumentError("Cannot register a nil property editor class for " + std::string(propertyType->Name));

  auto& editors = Registry().Editors;
  // A repeated registration keeps its old position and does not become the latest: after A, B, A
  // the list is still A, B, and B wins a tie between them.
  const bool known = std::any_of(editors.begin(), editors.end(), [&](const TPropertyEditorRegistration& r) {
    return r.PropertyType == propertyType && r.ComponentClass == componentClass && r.PropertyName == propertyName &&
           r.EditorClass.Class == editorClass.Class;
  });
  if (!known) editors.push_back({propertyType, componentClass, propertyName, editorClass});
}

std::vector<TPropertyEditorRegistration> RegisteredPropertyEditors() { return Registry().Editors; }

const TPropertyEditorClass* FindPropertyEditor(TClass propertyType, TClass componentClass,
                                               const std::string& propertyName) {
  if (!propertyType) return nullptr;
  // Registrations for every component class get the largest possible distance, so one tied to a
  // real ancestor beats them however far up that ancestor is.
  constexpr int anyClass = std::numeric_limits<int>::max();
  const TPropertyEditorRegistration* best = nullptr;
  int bestClass = 0, bestType = 0;
  bool bestNamed = false;
  for (const TPropertyEditorRegistration& r : Registry().Editors) {
    const int typeDistance = AncestorDistance(propertyType, r.PropertyType);
    if (typeDistance < 0) continue;
    int classDistance = anyClass;
    if (r.ComponentClass) {
      // Without a component class to compare, a registration bound to one cannot match and is
      // skipped.
      classDistance = componentClass ? AncestorDistance(componentClass, r.ComponentClass) : -1;
      if (classDistance < 0) continue;
    }
    const bool named = !r.PropertyName.empty();
    if (named && r.PropertyName != propertyName) continue;

    // Later registrations win ties, so compare with <= on every key.
    const bool better = !best || classDistance < bestClass ||
                        (classDistance == bestClass && (named > bestNamed ||
                                                        (named == bestNamed && typeDistance <= bestType)));
    if (!better) continue;
    // Points into the registry's vector, whose elements may move when a registration is added;
    // hence the limited lifetime of the returned pointer. As an example of the ranking, an unnamed
    // entry at class distance 1 beats a named one at distance 2, since the name counts only
    // between equal class distances.
    best = &r;
    bestClass = classDistance;
    bestNamed = named;
    bestType = typeDistance;
  }
  return best ? &best->EditorClass : nullptr;
}

std::unique_ptr<TPropertyEditor> CreatePropertyEditor(TDesigner& designer, std::vector<TPersistent*> components,
                                                      const std::string& propertyName, TClass propertyType) {
  // A null first component gives nullptr here, while a null further back reaches the
  // TPropertyEditor constructor and raises EArgumentError.
  if (components.empty() || !components.front()) return nullptr;
  const TPropertyEditorClass* editorClass =
      FindPropertyEditor(propertyType, components.front()->ClassType(), propertyName);
  if (!editorClass) return nullptr;
  // The vector is moved only now, after the lookup above has read its first element.
  return editorClass->Create(designer, std::move(components), propertyName, propertyType);
}

void ClearDesignRegistry() {
  // Empties both lists but does not undo the RegisterClass calls made by RegisterComponents.
  // Pointers obtained from FindPropertyEditor dangle afterwards.
  Registry().Pages.clear();
  Registry().Editors.clear();
}

}  // namespace quindle::host
