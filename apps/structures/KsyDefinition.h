// SPDX-License-Identifier: MIT
// A structure definition read from .ksy text (YAML): types with their fields in sequence, their
// positioned instances, enums and nested types. Reading checks every key, so that what the engine
// does not support is refused with the key and its path instead of being ignored.
#pragma once

#include "Expression.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quindle::structures {

/// How a field's bytes are read.
enum class TFieldKind { Int, Float, Bytes, String, User };
/// How often a field is repeated.
enum class TRepeat { None, Expr, Eos, Until };

struct TTypeDef;

/// One field of a sequence, or one instance.
struct TFieldDef {
  std::string Id;          ///< its name
  std::string Path;        ///< where it stands in the .ksy, for messages
  TFieldKind Kind = TFieldKind::Bytes;  ///< how its bytes are read
  int Width = 0;           ///< Int and Float: bytes, 1 to 8
  bool Signed = false;     ///< Int: signed
  bool BigEndian = false;  ///< Int and Float wider than a byte
  std::string TypeName;    ///< User: the type's name as written
  const TTypeDef* Type = nullptr;  ///< User: the type, resolved
  std::optional<TExpression> Size;  ///< a byte count
  bool SizeEos = false;    ///< the bytes up to the end of the stream
  std::optional<int> Terminator;  ///< String/Bytes: the byte that ends it
  bool Include = false;    ///< the terminator belongs to the value
  bool Consume = true;     ///< the terminator is read past
  bool EosError = true;    ///< a missing terminator is an error
  std::string Encoding;    ///< String: "UTF-8", "ASCII" or "ISO-8859-1"
  std::optional<std::vector<uint8_t>> Contents;  ///< the bytes that must be there
  TRepeat Repeat = TRepeat::None;  ///< repetition
  std::optional<TExpression> RepeatExpr;   ///< Expr: the count; Until: the condition
  std::optional<TExpression> If;    ///< a condition for the field to be there
  std::string EnumName;    ///< Int: the enum its value names
  std::optional<TExpression> Pos;   ///< instances: the position in the object's stream
  std::optional<TExpression> Value; ///< instances: a computed value instead of bytes
};

/// One enum: its numbers and their names.
struct TEnumDef {
  std::map<int64_t, std::string> Names;  ///< number to name
  std::map<std::string, int64_t> Values; ///< name to number
};

/// A type: the root of the definition, or one in a types map.
struct TTypeDef {
  std::string Name;                  ///< its name (the meta id for the root)
  const TTypeDef* Parent = nullptr;  ///< the type it is nested in
  std::vector<TFieldDef> Seq;        ///< fields in order
  std::vector<TFieldDef> Instances;  ///< positioned or computed fields
  std::map<std::string, TEnumDef> Enums;  ///< its enums
  std::map<std::string, std::unique_ptr<TTypeDef>> Types;  ///< nested types

  /// The type named name seen from here: nested here or in an enclosing type; nullptr if none.
  const TTypeDef* FindType(const std::string& name) const;
  /// The enum named name seen from here; nullptr if none.
  const TEnumDef* FindEnum(const std::string& name) const;
};

/// A whole definition.
struct TDefinition {
  std::unique_ptr<TTypeDef> Root;  ///< the top-level type
};

/// Reads .ksy text; throws TStructureError naming the key and its path for what is not supported or wrong.
TDefinition ReadKsy(const std::string& text);
/// Reads a .ksy file; errors name the file.
TDefinition ReadKsyFile(const std::string& fileName);

}  // namespace quindle::structures
