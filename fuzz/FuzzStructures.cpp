// SPDX-License-Identifier: MIT
// libFuzzer harness for the structures engine: the input is a .ksy definition, a NUL byte, and
// the data to parse with it. Reading and parsing either succeed or raise TStructureError; any
// other exception, a crash or a hang is a finding. A parse that succeeds places every node within
// the data.
#include "ByteReader.h"
#include "KsyDefinition.h"
#include "StructureError.h"
#include "StructureParser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace quindle::structures;

namespace {

void CheckPlaced(const TNode& node, uint64_t size, const std::string& path) {
  if (node.Offset > size || node.Size > size - node.Offset) {
    std::fprintf(stderr, "node %s at %llu of %llu bytes runs past the %llu bytes of data\n", path.c_str(),
                 static_cast<unsigned long long>(node.Offset), static_cast<unsigned long long>(node.Size),
                 static_cast<unsigned long long>(size));
    std::abort();
  }
  for (const auto& c : node.Children) CheckPlaced(*c, size, path + "/" + c->Name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const void* nul = std::memchr(data, 0, size);
  const size_t ksyLength = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
  const std::string ksy(reinterpret_cast<const char*>(data), ksyLength);
  const size_t dataStart = nul ? ksyLength + 1 : size;
  const TMemoryReader reader(data + dataStart, size - dataStart);
  // Small limits keep each run short; reaching them is an ordinary refusal.
  TLimits limits;
  limits.MaxDepth = 24;
  limits.MaxNodes = 20000;
  limits.MaxBytes = 1 << 20;
  limits.MaxValueBytes = 64;  // long byte arrays are then cut, and expressions read them from the data
  try {
    const TDefinition def = ReadKsy(ksy);
    const auto tree = ParseStructure(def, reader, limits);
    CheckPlaced(*tree, reader.Size(), tree->Name);
  } catch (const TStructureError&) {
  }
  return 0;
}
