// SPDX-License-Identifier: MIT
// quindle-palette: loads a package library as the development environment does, calls its
// register entry, and lists what it registered: the palette pages with their classes, the property
// editors with their attributes and the named resources. With --bitmap it writes the palette
// bitmap of the first registered class (.png or .bmp).
#include "Png.h"
#include "Quindle/QuindleVersion.h"
#include "QuindleReg/QuindlePackage.h"
#include "host/DesignIntf.h"
#include "host/Resources.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

using namespace quindle;
using namespace quindle::host;

namespace {

constexpr const char* Usage = "usage: quindle-palette PACKAGE [--bitmap OUT.png|OUT.bmp]";

constexpr const char* Help =
    "Loads a component package as the development environment does and lists what its register\n"
    "entry registered: palette pages, property editors and resources.\n"
    "\n"
    "  --bitmap OUT   also write the first class's palette bitmap (.png or .bmp)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n";

// Returns 1 so that a caller can report and leave in a single return statement; main answers
// command line mistakes with 2 itself.
int Fail(const std::string& message) {
  std::cerr << "quindle-palette: " << message << "\n";
  return 1;
}

// Only the tail of s is lowered, so suffix must be given in lower case: "OUT.PNG" ends with
// ".png". The length test comes first because size() is unsigned and the subtraction below would
// wrap for a shorter s.
bool EndsWith(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  std::string tail = s.substr(s.size() - suffix.size());
  for (char& c : tail)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return tail == suffix;
}

// Works on its own copy and changes ASCII letters only, whatever the locale; 'a' (97) becomes 'A'
// (65).
std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// The switch has no default: rtData breaks out of it, and a value outside the three cases ends at
// the same final return.
const char* ResourceTypeName(TResourceType type) {
  switch (type) {
    case rtBitmap: return "bitmap";
    case rtIcon: return "icon";
    case rtData: break;
  }
  return "data";
}

// Reads the registries that the package's entry fills, so it has to run after that call.
void ListRegistrations() {
  std::cout << "Palette pages:\n";
  for (const TPalettePage& page : PalettePages()) {
    std::cout << "  " << page.Name << "\n";
    for (TClass cls : page.Classes) std::cout << "    " << cls->Name << "\n";
  }

  std::cout << "Property editors:\n";
  // One designer serves all the editors made in the loop and outlives each of them.
  TDesigner designer;
  for (const TPropertyEditorRegistration& r : RegisteredPropertyEditors()) {
    // A null component class or an empty property name is shown as "*".
    const std::string component = r.ComponentClass ? r.ComponentClass->Name : "*";
    const std::string property = r.PropertyName.empty() ? "*" : r.PropertyName;
    // An editor without components answers its attributes as the designer would ask them.
    const auto editor = r.EditorClass.Create(designer, {}, r.PropertyName, r.PropertyType);
    std::cout << "  " << component << "." << property << " (" << r.PropertyType->Name << "): " << r.EditorClass.Class->Name
              << " " << PropertyAttributesText(editor->GetAttributes()) << "\n";
  }

  std::cout << "Resources:\n";
  for (const std::string& name : ResourceNames()) {
    const TResource* resource = FindResource(name);
    std::cout << "  " << resource->Name << ": " << ResourceTypeName(resource->Type);
    if (resource->Type == rtBitmap) {
      // Caught for each resource, so one undecodable bitmap does not end the listing: its message
      // stands where the dimensions would, and the byte count still follows.
      try {
        const TPaletteBitmap bitmap = DecodePaletteBitmap(resource->Bytes);
        std::cout << " " << bitmap.Width << " x " << bitmap.Height << ", " << bitmap.Colors.size() << " colours";
      } catch (const EInvalidGraphic& e) {
        std::cout << " (" << e.Message() << ")";
      }
    }
    std::cout << ", " << resource->Bytes.size() << " bytes\n";
  }
}

// The resource is looked up under the class name in upper case, so a class TAbc needs a bitmap
// named TABC.
int WriteBitmap(const std::string& path) {
  const auto pages = PalettePages();
  if (pages.empty() || pages.front().Classes.empty()) return Fail("the package registered no class");
  const std::string name = UpperAscii(pages.front().Classes.front()->Name);
  const TResource* resource = FindResource(name);
  if (!resource || resource->Type != rtBitmap) return Fail("the package has no bitmap resource " + name);

  // Filled completely before the output is opened, since opening truncates: a bitmap that fails to
  // decode or encode leaves an existing file as it was.
  std::string bytes;
  try {
    // Decoded in either case, so that a damaged resource is reported rather than written.
    const TPaletteBitmap bitmap = DecodePaletteBitmap(resource->Bytes);
    // A .bmp gets the resource's bytes unchanged. EncodePng4 throws the same exception type for a
    // bitmap it cannot hold, such as one with over 16 colours, so the catch below covers both
    // steps.
    bytes = EndsWith(path, ".png") ? EncodePng4(bitmap) : resource->Bytes;
  } catch (const EInvalidGraphic& e) {
    return Fail("bitmap resource " + name + ": " + e.Message());
  }

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return Fail("cannot write " + path + ": " + std::strerror(errno));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed by hand because buffered bytes may only reach the disk now; the destructor would hide a
  // failure such as a full disk.
  out.close();
  if (!out) return Fail("cannot write " + path + ": " + std::strerror(errno));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string package, bitmapPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << Usage << "\n\n" << Help;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "quindle-palette " << QUINDLE_VERSION << " (" << QUINDLE_LICENSE << " licence)\n";
      return 0;
    }
    // As the last word, --bitmap has no value, fails this test and ends in the usage error. When
    // repeated, the last path wins.
    if (arg == "--bitmap" && i + 1 < argc) {
      bitmapPath = argv[++i];
    } else if (package.empty() && !arg.empty() && arg[0] != '-') {
      package = arg;
    } else {
      std::cerr << Usage << "\n";
      return 2;
    }
  }
  if (package.empty()) {
    std::cerr << Usage << "\n";
    return 2;
  }
  // Checked before dlopen, which already runs the library's initialisers. WriteBitmap relies on it
  // too, taking whatever is not .png as .bmp.
  if (!bitmapPath.empty() && !EndsWith(bitmapPath, ".png") && !EndsWith(bitmapPath, ".bmp"))
    return Fail(bitmapPath + ": the bitmap is written as .png or .bmp");

  // A name without a directory is a file here, not a library to search for.
  const std::string path = package.find('/') == std::string::npos ? "./" + package : package;
  // Never unloaded: the registrations point into the package.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // RTLD_NOW resolves every function symbol during loading, so a missing one is reported here and
  // not in the middle of a later call.
  if (!library) return Fail(std::string("cannot load package: ") + dlerror());
  auto* entry = reinterpret_cast<void (*)()>(dlsym(library, QuindleRegisterEntry));
  if (!entry) return Fail(package + " has no register entry " + QuindleRegisterEntry);
  try {
    entry();
  } catch (const std::exception& e) {
    return Fail("registering " + package + " failed: " + e.what());
  }

  // The listing comes first, so it is printed even when writing the bitmap then fails and sets the
  // exit code.
  ListRegistrations();
  return bitmapPath.empty() ? 0 : WriteBitmap(bitmapPath);
}
