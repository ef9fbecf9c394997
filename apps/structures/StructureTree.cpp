// SPDX-License-Identifier: MIT
// The tree's lookups and its text form.
#include "StructureTree.h"

#include <cstdio>

namespace quindle::structures {

// Finds children by name and turns a parsed tree into text. WriteTree starts at the root's
// children; WriteNode then goes depth first, handing each child the path built so far and asking
// FormatValue for its value. FormatValue chooses the text by the alternative the variant holds.
// Child scans in order and returns the first match, so a duplicate name hides the later ones.
const TNode* TNode::Child(const std::string& name) const {
  for (const auto& c : Children) {
    if (c->Name == name) return c.get();
  }
  return nullptr;
}

namespace {

constexpr size_t kShownBytes = 32;  // longer byte arrays show their start and their length

std::string Hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
  return buf;
}

// Strings come from the data and names from the definition: whatever they hold must not reach a
// terminal as control codes.
std::string Escape(const std::string& s, bool quoted) {
  std::string out;
  // Unsigned matters: as negative chars, bytes from 0x80 up would pass the c < 0x20 test and UTF-8
  // text would come out as escapes.
  for (unsigned char c : s) {
    if (quoted && (c == '"' || c == '\\')) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Quote(const std::string& s) { return "\"" + Escape(s, true) + "\""; }

void WriteNode(std::ostream& out, const TNode& node, const std::string& path) {
  out << Escape(path, false) << "  " << Hex(node.Offset) << "  " << node.Size << "  " << FormatValue(node) << '\n';
  for (const auto& c : node.Children) {
    // An element's name brings its own brackets, so it joins without a dot: entries, [2] and size
    // give entries[2].size.
    const bool element = !c->Name.empty() && c->Name[0] == '[';
    WriteNode(out, *c, element ? path + c->Name : path + "." + c->Name);
  }
}

}  // namespace

std::string FormatValue(const TNode& node) {
  struct TVisitor {
    const TNode& N;
    std::string operator()(std::monostate) const {
      if (N.Type == "array") return "[" + std::to_string(N.Children.size()) + " items]";
      return "{" + N.Type + "}";
    }
    std::string operator()(int64_t v) const { return std::to_string(v); }
    std::string operator()(uint64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const {
      char buf[40];
      // 17 significant digits let a double be read back exactly; 0.1 shows as 0.10000000000000001.
      std::snprintf(buf, sizeof buf, "%.17g", v);
      return buf;
    }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(const std::string& v) const { return Quote(v); }
    std::string operator()(const std::vector<uint8_t>& v) const {
      // A cut array holds only its first bytes, so Size gives the true length.
      const uint64_t length = N.Cut ? N.Size : v.size();
      std::string out;
      for (size_t i = 0; i < v.size() && i < kShownBytes; ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X", v[i]);
        if (i) out += ' ';
        out += buf;
      }
      // Exactly 32 bytes print in full without this suffix; 33 get it.
      if (length > kShownBytes) out += " ... (" + std::to_string(length) + " bytes)";
      return out;
    }
    std::string operator()(const TEnumValue& v) const {
      return (v.Name.empty() ? std::string("?") : Escape(v.Name, false)) + " (" + std::to_string(v.Number) + ")";
    }
  };
  return std::visit(TVisitor{node}, node.Value);
}

void WriteTree(std::ostream& out, const TNode& root) {
  for (const auto& c : root.Children) WriteNode(out, *c, c->Name);
}

}  // namespace quindle::structures
