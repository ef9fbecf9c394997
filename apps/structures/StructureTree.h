// SPDX-License-Identifier: MIT
// The tree a parse produces: one node per field, array element and structure, each with its
// place in the bytes and its value, and the text that prints it one field a line.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace quindle::structures {

/// An integer that an enum names.
struct TEnumValue {
  int64_t Number = 0;  ///< the number read
  std::string Name;    ///< its name in the enum, empty when the enum has none for it
};

/// A node's value: none for structures and arrays.
using TNodeValue = std::variant<std::monostate, int64_t, uint64_t, double, bool, std::string, std::vector<uint8_t>, TEnumValue>;

/// One field, array element or structure.
struct TNode {
  std::string Name;     ///< the field's id; "[i]" for an array element
  uint64_t Offset = 0;  ///< where its bytes start, from the start of the data
  uint64_t Size = 0;    ///< how many bytes it spans
  std::string Type;     ///< u4, str, bytes, the user type's name, "array"...
  TNodeValue Value;     ///< what was read
  bool Cut = false;     ///< a byte array longer than a parse keeps: Value holds its first bytes, Size its length
  std::vector<std::unique_ptr<TNode>> Children;  ///< fields of a structure, elements of an array

  /// The child named name, or nullptr.
  const TNode* Child(const std::string& name) const;
};

/// Writes every node below root one a line: path, offset in hex, size, value.
void WriteTree(std::ostream& out, const TNode& root);
/// The value as the tree text shows it: numbers in decimal, strings quoted with control characters escaped, bytes in hex.
std::string FormatValue(const TNode& node);

}  // namespace quindle::structures
