// SPDX-License-Identifier: MIT
// Applies a definition to bytes and makes the tree, within limits that stop a definition which
// would nest, repeat or hold bytes without bound.
#pragma once

#include "ByteReader.h"
#include "KsyDefinition.h"
#include "StructureTree.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace quindle::structures {

/// The bounds of one parse; reaching one is an error that names it.
struct TLimits {
  int MaxDepth = 64;                   ///< structures nested in each other
  uint64_t MaxNodes = 1000000;         ///< nodes in the tree
  uint64_t MaxBytes = 64ull << 20;     ///< bytes copied into values (byte arrays and strings)
  uint64_t MaxValueBytes = 1u << 16;   ///< bytes a sized byte array keeps; a longer one keeps its first (TNode::Cut)
};

/// Parses the bytes of reader as def's root type; the root node is named after the definition's meta id.
/// Throws TStructureError naming the field's path, its offset and the reason on a mismatch.
std::unique_ptr<TNode> ParseStructure(const TDefinition& def, const TByteReader& reader, const TLimits& limits = {});

/// Reads the definition file, parses the data file with it and writes the tree to out (the --structure of quindle-dump).
void DumpStructure(const std::string& definitionFile, const std::string& dataFile, std::ostream& out);

}  // namespace quindle::structures
