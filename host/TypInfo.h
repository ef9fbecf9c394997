// SPDX-License-Identifier: MIT
// Published properties and form files: each published class lists its properties (name, type,
// default, reader, writer) in published order; a form writer stores only values that differ
// from their defaults, and a form reader sets them back through their writers, then Loaded.
#pragma once

#include "host/System.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace quindle::host {

class TPersistent;

enum class TPropKind : uint8_t {
  Integer,  // signed integers, colours
  Boolean,
  Enum,     // EnumNames gives the value names in ordinal order
  Set,      // EnumNames gives the element names, bit i for element i
  Class,    // a sub-object whose own published properties are stored nested
  Event,    // never stored
  String,   // text, stored quoted
};

struct TPropInfo {
  std::string Name;
  std::string TypeName;
  TPropKind Kind = TPropKind::Integer;
  std::vector<std::string> EnumNames;
  bool HasDefault = false;  // without a default the value is always stored
  int64_t Default = 0;
  std::function<int64_t(TPersistent&)> Get;               // ordinal kinds
  std::function<void(TPersistent&, int64_t)> Set;         // ordinal kinds: the property's writer
  std::function<TPersistent*(TPersistent&)> GetObject;    // Class kind
  const TClassInfo* ObjectClass = nullptr;                // Class kind: the sub-object's class
  std::function<std::string(TPersistent&)> GetString;     // String kind
  std::function<void(TPersistent&, const std::string&)> SetString;  // String kind: the writer
  bool HasStringDefault = false;                          // String kind: stored only when different
  std::string StringDefault;
  bool Stored = true;  // false: a view of another property, never written
  // Integer kind: the values the writer keeps whole; a form value outside is refused.
  int64_t Minimum = INT32_MIN;
  int64_t Maximum = INT32_MAX;
};

// An ordinal property (Integer, Boolean, Enum or Set kind) read and written through get and set;
// names are the value or element names of an Enum or Set.
TPropInfo OrdinalProperty(std::string name, std::string typeName, TPropKind kind, std::vector<std::string> names,
                          bool hasDefault, int64_t defaultValue, std::function<int64_t(TPersistent&)> get,
                          std::function<void(TPersistent&, int64_t)> set);

// An Integer property whose writer keeps only the values from minimum to maximum.
TPropInfo IntegerRange(TPropInfo info, int64_t minimum, int64_t maximum);

// The published properties of an object's class, in published order (empty when none).
const std::vector<TPropInfo>& PublishedProperties(const TPersistent& object);
const TPropInfo* FindPublishedProperty(const TPersistent& object, const std::string& name);

// Writes a component and its stored properties as readable text:
//   object Name: TClass
//     Property = Value
//     Sub.Property = Value
//   end
void WriteComponent(std::ostream& out, TComponent& component);
// Reads what WriteComponent wrote into an existing component: sets each stored value through its
// writer, then calls Loaded. Raises EReadError with the line number on malformed input or an
// unknown property.
void ReadComponent(std::istream& in, TComponent& component);
// Creates a component of the stored class through the registered classes, then reads it.
TComponent* ReadNewComponent(std::istream& in, TComponent* owner);

// Classes that ReadNewComponent can create.
void RegisterClass(const TClassInfo& cls);
const TClassInfo* FindClass(const std::string& name);

}  // namespace quindle::host
