// SPDX-License-Identifier: MIT
// The development environment's design-time interface: the component palette that packages fill
// through RegisterComponents, the property-editor registry that RegisterPropertyEditor fills, the
// designer a property editor reports changes to, and the property-editor base classes.
#pragma once

#include "host/System.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace quindle::host {

// ---- designer ------------------------------------------------------------------------------

// The form designer's side of property editing. A design tool (or a test) supplies one; every
// Modified call is counted and then handed to OnModified when that is set.
class TDesigner {
 public:
  virtual ~TDesigner() = default;

  // The edited form changed.
  virtual void Modified();
  int ModifiedCount() const { return FModifiedCount; }

  std::function<void()> OnModified;

 private:
  int FModifiedCount = 0;
};

// ---- property attributes -------------------------------------------------------------------

enum TPropertyAttribute : uint8_t {
  paValueList = 0,          // offers a list of values
  paSubProperties,          // expands into the properties of the value
  paDialog,                 // shows an ellipsis button that calls Edit
  paMultiSelect,            // offered when several components are selected
  paAutoUpdate,             // every keystroke sets the value
  paSortList,               // the value list is shown sorted
  paReadOnly,               // the value cannot be typed in
  paRevertable,             // the value can be reverted to the inherited one
  paFullWidthName,          // the name takes the whole row, no value column
  paVolatileSubProperties,  // the sub-properties change with the value
  paReference,              // the value refers to another component
  paNotNestable,            // not offered inside an expanded sub-property
};
constexpr int PropertyAttributeCount = paNotNestable + 1;
using TPropertyAttributes = uint32_t;  // bit i for TPropertyAttribute i
constexpr TPropertyAttributes AttributeBit(TPropertyAttribute a) { return TPropertyAttributes{1} << a; }
constexpr TPropertyAttributes Attributes(std::initializer_list<TPropertyAttribute> list) {
  TPropertyAttributes set = 0;
  for (TPropertyAttribute a : list) set |= AttributeBit(a);
  return set;
}
const char* PropertyAttributeName(TPropertyAttribute a);
// The set in the environment's notation, e.g. "[paDialog, paReadOnly]".
std::string PropertyAttributesText(TPropertyAttributes set);

// ---- property editors ----------------------------------------------------------------------

// Edits one property, named PropertyName() and of class PropertyType(), of the components the
// designer selected. The designer creates an editor each time it shows the property and destroys
// it afterwards, so an editor keeps no state between calls.
class TPropertyEditor : public TObject {
  HOST_CLASS(TPropertyEditor)
 public:
  // Raises EArgumentError when one of the components is null.
  TPropertyEditor(TDesigner& designer, std::vector<TPersistent*> components, std::string propertyName,
                  TClass propertyType);

  // Runs when the user presses the ellipsis button of a paDialog property; the base does nothing.
  virtual void Edit();
  // The base allows editing several components at once and reverting: [paMultiSelect, paRevertable].
  virtual TPropertyAttributes GetAttributes();
  // The value as the designer shows it; the base shows nothing.
  virtual std::string GetValue();

  // The index-th edited component; raises EArgumentError outside 0..ComponentCount() - 1.
  TPersistent* GetComponent(int index) const;
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  const std::string& PropertyName() const { return FPropertyName; }
  TClass PropertyType() const { return FPropertyType; }
  TDesigner& Designer() const { return FDesigner; }
  // Tells the designer that the edited form changed.
  void Modified();

 private:
  TDesigner& FDesigner;
  std::vector<TPersistent*> FComponents;
  std::string FPropertyName;
  TClass FPropertyType;
};

// The editor of properties whose value is an object: shows the value's class name in parentheses
// and expands into the object's own properties.
class TClassProperty : public TPropertyEditor {
  HOST_CLASS(TClassProperty)
 public:
  using TPropertyEditor::TPropertyEditor;

  // [paMultiSelect, paSubProperties, paReadOnly]
  TPropertyAttributes GetAttributes() override;
  // "(TFont)" for a font: the class of the object the first component holds in the property,
  // or the property's declared class when the component does not publish it.
  std::string GetValue() override;
};

// A class reference for property editors: the class identity and how to make one.
struct TPropertyEditorClass {
  TClass Class = nullptr;
  std::unique_ptr<TPropertyEditor> (*Create)(TDesigner& designer, std::vector<TPersistent*> components,
                                             std::string propertyName, TClass propertyType) = nullptr;
};

template <class Editor>
TPropertyEditorClass PropertyEditorClass() {
  return {&Editor::StaticClass(),
          [](TDesigner& designer, std::vector<TPersistent*> components, std::string propertyName,
             TClass propertyType) -> std::unique_ptr<TPropertyEditor> {
            return std::make_unique<Editor>(designer, std::move(components), std::move(propertyName), propertyType);
          }};
}

// ---- registration --------------------------------------------------------------------------

// Adds the classes to the named palette page, creating the page after the existing ones when it is
// new, and makes them known to the form reader. A class already on that page keeps its place.
// Raises EArgumentError for an empty page name or a null class, registering nothing.
void RegisterComponents(const std::string& page, const std::vector<TClass>& classes);

struct TPalettePage {
  std::string Name;
  std::vector<TClass> Classes;  // in registration order
};
// The palette pages in the order they were created.
std::vector<TPalettePage> PalettePages();

// Makes the designer use editorClass for properties of class propertyType (or a descendant) named
// propertyName on componentClass and its descendants. A null componentClass stands for every
// component class, an empty propertyName for every property of that type. Registering the same
// four values again changes nothing. Raises EArgumentError for a null property type or editor class.
void RegisterPropertyEditor(TClass propertyType, TClass componentClass, const std::string& propertyName,
                            TPropertyEditorClass editorClass);

struct TPropertyEditorRegistration {
  TClass PropertyType = nullptr;
  TClass ComponentClass = nullptr;  // null: every component class
  std::string PropertyName;         // empty: every property of the type
  TPropertyEditorClass EditorClass;
};
// Every registration, in registration order.
std::vector<TPropertyEditorRegistration> RegisteredPropertyEditors();

// The editor class for a property, or nullptr when none is registered. Of several that apply, the
// one registered for the closest ancestor of componentClass wins, then one registered for the
// property name over one for every name, then the closest ancestor of the property type, then the
// later registration. The pointer stays valid until the next registration or ClearDesignRegistry.
const TPropertyEditorClass* FindPropertyEditor(TClass propertyType, TClass componentClass,
                                               const std::string& propertyName);
// Creates the registered editor for a property of the components (their first one's class
// decides), or returns nullptr when none is registered or there is no component.
std::unique_ptr<TPropertyEditor> CreatePropertyEditor(TDesigner& designer, std::vector<TPersistent*> components,
                                                      const std::string& propertyName, TClass propertyType);

// Forgets every palette page and property-editor registration: between tests, and before a design
// tool unloads the packages whose classes they name.
void ClearDesignRegistry();

}  // namespace quindle::host
