// SPDX-License-Identifier: MIT
// quindle-view: loads a file into a TQuindle on the headless backend, lets the control paint, and
// prints what it drew, one text line per whole screen row, optionally in the drawn colours.
//
//   quindle-view [--width PX] [--height PX] [--font NAME] [--font-height N]
//                [--style general|dot|dbcs|utf8] [--offset N | --row N] [--select START:LENGTH]
//                [--color=always|never|auto] [--bytes-per-row N | --fit] [--address-offset N]
//                [--address-width N] [--no-address] [--no-chars] FILE
//
// FILE may be "-" (or /dev/stdin) for standard input, a pipe or a device: it is read whole, to its
// end, first. An empty file prints nothing: the byte the control holds in its place is not the
// file's.
//
// The screen is read back from the headless screen model, cell by cell, so the output is what the
// control put on its canvas. Only whole rows are printed; the partly visible row at the bottom is
// left out. A cell shows its byte when it is 32..126; any other byte (control codes, 127 and the
// upper half, which the terminal would take as its own encoding) is printed as '.'.
#include "Quindle/Quindle.h"
#include "host/headless/Headless.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

using namespace quindle;

namespace {

constexpr int DefaultRows = 16;

#ifndef QUINDLE_VERSION
#error "QUINDLE_VERSION is the project's version"
#endif

const char* const Usage = "usage: quindle-view [OPTIONS] FILE (see --help)";
const char* const Help =
    "usage: quindle-view [OPTIONS] FILE\n"
    "Shows FILE in the hex control as it draws it, and prints each whole screen row as text.\n"
    "FILE may be - (or /dev/stdin) for standard input, a pipe or a device; it is read whole.\n"
    "\n"
    "  --width PX, --height PX     the window's client size (at most 4096)\n"
    "  --font NAME                 a fixed-pitch font (Fixedsys)\n"
    "  --font-height N             the font's height in pixels (16, at most 128)\n"
    "  --style STYLE               general, dot, dbcs or utf8: how bytes are drawn (dbcs)\n"
    "  --offset N | --row N        the caret's byte, or the top row shown\n"
    "  --select START:LENGTH       select LENGTH bytes from offset START\n"
    "  --color=always|never|auto   the drawn colours as terminal escapes (auto: on a terminal)\n"
    "  --bytes-per-row N           bytes shown in a row, 1 to 256 (16)\n"
    "  --fit                       as many bytes in a row as the window's width has room for\n"
    "  --address-offset N          the address shown for the first byte, decimal or 0x hex (0)\n"
    "  --address-width N           the least number of address digits, 0 to 16; 0: as needed, at least 8 (8)\n"
    "  --no-address                hide the address area\n"
    "  --no-chars                  hide the character area\n"
    "  --help                      show this help and exit\n"
    "  --version                   show the version and exit\n";

enum class TColorMode { Auto, Always, Never };

struct TViewOptions {
  std::string FileName;
  bool Help = false;
  bool Version = false;
  std::optional<int> Width;   // client pixels
  std::optional<int> Height;  // client pixels
  std::string FontName = "Fixedsys";
  int FontHeight = 16;
  TDrawCharStyle Style = dcDblByteChar;
  std::optional<int32_t> Offset;
  std::optional<int32_t> Row;
  std::optional<std::pair<int32_t, int32_t>> Selection;
  TColorMode Color = TColorMode::Auto;
  std::optional<int32_t> BytesPerRow;
  bool Fit = false;
  uint64_t AddressOffset = 0;
  int32_t AddressWidth = 8;
  bool ShowAddress = true;
  bool ShowCharacters = true;
};

struct TUsageError {
  std::string Message;
};

// The control with read access to the layout it keeps.
class TViewQuindle : public TQuindle {
 public:
  using TQuindle::TQuindle;
  int CharWidth() const { return FCharWidth; }
  int CharHeight() const { return FCharHeight; }
  int VisibleRows() const { return FVisibleRows; }
  int LeftCol() const { return FLeftCol; }
};

// The screen model keeps every pixel of the window, so its size and the font that sets the cell
// size are bounded.
constexpr int32_t MaxClientPixels = 4096;
constexpr int32_t MaxFontHeight = 128;

int32_t ParseInt(std::string_view text, const std::string& option, int32_t minimum,
                 std::optional<int32_t> maximum = std::nullopt) {
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < minimum)
    throw TUsageError{"invalid value for " + option + ": '" + std::string(text) + "'"};
  if (maximum && value > *maximum)
    throw TUsageError{"invalid value for " + option + ": '" + std::string(text) + "' (at most " +
                      std::to_string(*maximum) + ")"};
  return value;
}

// A 64-bit number in decimal, or in hex after "0x".
uint64_t ParseAddress(std::string_view text, const std::string& option) {
  int base = 10;
  std::string_view digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    throw TUsageError{"invalid value for " + option + ": '" + std::string(text) + "'"};
  return value;
}

TViewOptions ParseArguments(int argc, char** argv) {
  TViewOptions options;
  bool haveFile = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const std::string& name) -> std::string {
      if (i + 1 >= argc) throw TUsageError{"missing value for " + name};
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      options.Help = true;
      return options;
    }
    if (arg == "--version") {
      options.Version = true;
      return options;
    }
    if (arg == "--width") {
      options.Width = ParseInt(value(arg), arg, 1, MaxClientPixels);
    } else if (arg == "--height") {
      options.Height = ParseInt(value(arg), arg, 1, MaxClientPixels);
    } else if (arg == "--font") {
      options.FontName = value(arg);
    } else if (arg == "--font-height") {
      options.FontHeight = ParseInt(value(arg), arg, 1, MaxFontHeight);
    } else if (arg == "--style") {
      const std::string style = value(arg);
      if (style == "general")
        options.Style = dcGeneral;
      else if (style == "dot")
        options.Style = dcDotForSpec;
      else if (style == "dbcs")
        options.Style = dcDblByteChar;
      else if (style == "utf8")
        options.Style = dcUtf8;
      else
        throw TUsageError{"unknown style '" + style + "' (general, dot, dbcs or utf8)"};
    } else if (arg == "--offset") {
      options.Offset = ParseInt(value(arg), arg, 0);
    } else if (arg == "--row") {
      options.Row = ParseInt(value(arg), arg, 0);
    } else if (arg == "--select") {
      const std::string range = value(arg);
      const size_t colon = range.find(':');
      if (colon == std::string::npos) throw TUsageError{"--select wants START:LENGTH"};
      options.Selection = {ParseInt(std::string_view(range).substr(0, colon), arg, 0),
                           ParseInt(std::string_view(range).substr(colon + 1), arg, 1)};
    } else if (arg == "--bytes-per-row") {
      options.BytesPerRow = ParseInt(value(arg), arg, TCustomQuindle::MinBytesPerRow, TCustomQuindle::MaxBytesPerRow);
    } else if (arg == "--fit") {
      options.Fit = true;
    } else if (arg == "--address-offset") {
      options.AddressOffset = ParseAddress(value(arg), arg);
    } else if (arg == "--address-width") {
      options.AddressWidth = ParseInt(value(arg), arg, 0, TCustomQuindle::MaxAddressWidth);
    } else if (arg == "--no-address") {
      options.ShowAddress = false;
    } else if (arg == "--no-chars") {
      options.ShowCharacters = false;
    } else if (arg.rfind("--color", 0) == 0) {
      std::string when;
      if (arg == "--color")
        when = value(arg);
      else if (arg.rfind("--color=", 0) == 0)
        when = arg.substr(8);
      else
        throw TUsageError{"unknown option '" + arg + "'"};
      if (when == "always")
        options.Color = TColorMode::Always;
      else if (when == "never")
        options.Color = TColorMode::Never;
      else if (when == "auto")
        options.Color = TColorMode::Auto;
      else
        throw TUsageError{"--color wants always, never or auto"};
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw TUsageError{"unknown option '" + arg + "'"};
    } else if (haveFile) {
      throw TUsageError{"more than one file given"};
    } else {
      options.FileName = arg;
      haveFile = true;
    }
  }
  if (!haveFile) throw TUsageError{"no file given"};
  if (options.Offset && options.Row) throw TUsageError{"--offset and --row exclude each other"};
  if (options.BytesPerRow && options.Fit) throw TUsageError{"--bytes-per-row and --fit exclude each other"};
  return options;
}

// A colour as 8-bit red, green and blue, system colours resolved.
void AppendRgb(std::string& out, TColor color) {
  const uint32_t rgb = static_cast<uint32_t>(ColorToRGB(color));
  out += std::to_string(rgb & 0xFF) + ';' + std::to_string((rgb >> 8) & 0xFF) + ';' + std::to_string((rgb >> 16) & 0xFF);
}

// A cell drawn by code point is printed as that character in UTF-8, a byte cell as the byte or '.'.
void AppendPrintable(std::string& line, const THeadlessPixel& pixel) {
  if (!pixel.HasChar) {
    line += ' ';
    return;
  }
  const char32_t ch = pixel.Unicode;
  if (ch == 0) {
    line += IsNonPrintable(pixel.Char) ? '.' : static_cast<char>(pixel.Char);
  } else if (ch < 0x80) {
    line += static_cast<char>(ch);
  } else if (ch < 0x800) {
    line += static_cast<char>(0xC0 | (ch >> 6));
    line += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    line += static_cast<char>(0xE0 | (ch >> 12));
    line += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    line += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    line += static_cast<char>(0xF0 | (ch >> 18));
    line += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    line += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    line += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::string RenderRow(TViewQuindle& control, int screenRow, bool colored) {
  THeadlessBackend& screen = Headless();
  const HWND window = control.Handle();
  const int width = control.CharWidth();
  const int originX = control.GetAddrAreaLeft() - control.LeftCol() * width;
  std::string line;
  bool haveColors = false;
  TColor fore = 0, back = 0;
  const int cells = control.GetRowCells();
  for (int column = 0; column < cells; ++column) {
    // Only cells that lie wholly inside the client area are on the screen.
    const int left = originX + column * width;
    if (left < 0 || left + width > control.ClientWidth()) continue;
    const THeadlessPixel pixel = screen.Cell(window, originX, column, screenRow, width, control.CharHeight());
    if (colored && (!haveColors || pixel.Fore != fore || pixel.Back != back)) {
      fore = pixel.Fore;
      back = pixel.Back;
      haveColors = true;
      line += "\x1b[38;2;";
      AppendRgb(line, fore);
      line += "m\x1b[48;2;";
      AppendRgb(line, back);
      line += 'm';
    }
    AppendPrintable(line, pixel);
  }
  if (colored && haveColors) line += "\x1b[0m";
  return line;
}

int Run(const TViewOptions& options, std::ostream& out, std::ostream& err) {
  TViewQuindle control(nullptr);

  TFont font;
  font.SetName(options.FontName);
  font.SetHeight(-options.FontHeight);
  font.SetColor(clBlack);
  try {
    control.SetFont(&font);
  } catch (const EQuindle& e) {
    err << "quindle-view: font '" << options.FontName << "': " << e.Message() << '\n';
    return 1;
  }

  try {
    if (options.FileName == "-") {
      THandleStream input(0, "standard input");
      control.LoadFromStream(input);
    } else {
      control.LoadFromFile(options.FileName);
    }
  } catch (const Exception& e) {
    err << "quindle-view: " << e.Message() << '\n';
    return 1;
  }
  if (control.GetLoadedSize() == 0) return 0;

  // The layout first: the default window is as wide as its rows.
  if (options.BytesPerRow) control.SetBytesPerRow(*options.BytesPerRow);
  control.SetAddressOffset(options.AddressOffset);
  control.SetAddressWidth(options.AddressWidth);
  control.SetShowAddress(options.ShowAddress);
  control.SetShowCharacters(options.ShowCharacters);

  const int32_t rows = control.GetRowCount(control.GetDataSize());
  // A row wider than the bound is cut at the window's edge, as a narrow --width cuts it.
  const int clientWidth = options.Width.value_or(std::min(control.GetRowTotalWidth(), MaxClientPixels));
  const int clientHeight = options.Height.value_or(std::min(rows, DefaultRows) * control.CharHeight());
  control.SetClientSize(clientWidth, clientHeight);
  control.HandleNeeded();
  control.SetFitBytesPerRow(options.Fit);
  control.SetDrawCharStyle(options.Style);

  if (options.Row) control.SetTopRow(*options.Row);
  if (options.Offset) control.SetOffset(*options.Offset);
  if (options.Selection) {
    control.SetSelStart(options.Selection->first);
    control.SetSelLength(options.Selection->second);
  }

  control.Invalidate();
  Headless().ProcessPaints();

  const bool colored = options.Color == TColorMode::Always || (options.Color == TColorMode::Auto && isatty(1));
  for (int s = 0; s < control.VisibleRows(); ++s) out << RenderRow(control, s, colored) << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TViewOptions options;
  try {
    options = ParseArguments(argc, argv);
  } catch (const TUsageError& e) {
    std::cerr << "quindle-view: " << e.Message << "; " << Usage << '\n';
    return 2;
  }
  if (options.Help) {
    std::cout << Help << std::flush;
    return std::cout ? 0 : 1;
  }
  if (options.Version) {
    std::cout << "quindle-view " QUINDLE_VERSION " (" QUINDLE_LICENSE " licence)\n" << std::flush;
    return std::cout ? 0 : 1;
  }
  try {
    return Run(options, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "quindle-view: " << e.what() << '\n';
    return 1;
  }
}
