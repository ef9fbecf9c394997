// SPDX-License-Identifier: MIT
// quindle-dump: prints a file as the hex-dump lines that the control's text export makes of it,
// streaming it so that memory stays flat whatever the file's size. "-" and /dev/stdin, pipes,
// devices and /proc files are read to their end as they come; each row is printed as soon as its
// bytes are there. An empty file prints nothing. With --strings, --hash or --stats it prints the
// strings, a digest or the byte statistics of the file instead, reading it the same way.
#include "Quindle/QuindleDumpLine.h"
#include "Quindle/QuindleVersion.h"
#include "analysis/ByteStats.h"
#include "analysis/Hashes.h"
#include "analysis/StringScan.h"
#include "StructureParser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

using namespace quindle;

#ifndef QUINDLE_VERSION
#error "QUINDLE_VERSION is the project's version"
#endif

namespace {

constexpr const char* kUsage = "usage: quindle-dump [--no-address] [--select START:LENGTH] FILE";
constexpr const char* kHelp =
    "usage: quindle-dump [--no-address] [--select START:LENGTH] FILE\n"
    "       quindle-dump --structure DEF.ksy FILE\n"
    "Prints FILE as hex-dump lines of 16 bytes: the address, the bytes in hex and as characters.\n"
    "FILE may be - (or /dev/stdin) for standard input, a pipe or a device; it is read to its end.\n"
    "\n"
    "  --no-address            leave out the address column\n"
    "  --select START:LENGTH   only the LENGTH bytes from offset START (decimal numbers);\n"
    "                          --selection is the same\n"
    "\n"
    "Instead of the dump, one of:\n"
    "  --strings               the printable strings, one a line: the offset in hex, the encoding\n"
    "                          and the text (UTF-8)\n"
    "    --min N               strings of at least N characters (default 4)\n"
    "    --encoding ENC        ascii (default; as strings -a finds them), utf8, utf16le, utf16be,\n"
    "                          or all of them (utf8 then only the strings that are not plain ascii)\n"
    "  --hash ALGO             the digest in lower-case hex, two spaces and FILE, as sha256sum\n"
    "                          prints it; ALGO is one of crc32, adler32, md5, sha1, sha256, sha512,\n"
    "                          sha3-256, blake2b (BLAKE2b-512), xxh64, xxh3 (XXH3-64); crc32 and\n"
    "                          adler32 print their value most significant digit first\n"
    "  --stats                 the count of bytes by class (zero, printable ASCII 0x20..0x7E, other\n"
    "                          control, high 0x80..0xFF) and the entropy in bits per byte\n"
    "  --structure DEF.ksy     print FILE parsed with the structure definition DEF.ksy,\n"
    "                          one field a line: path, offset, size, value\n"
    "\n"
    "  --help                  show this help and exit\n"
    "  --version               show the version and exit\n";
constexpr uint64_t kRowBytes = QuindleDumpLine::kBytesPerRow;
constexpr size_t kChunkRows = 16384;  // 256 KiB read, about 1.3 MiB written per chunk

// A failure with the one line that the program prints for it.
struct TDumpError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the program prints of the input.
enum class TMode { Dump, Strings, Hash, Stats };

constexpr size_t kDefaultMinLength = 4;
constexpr size_t kAnalysisChunk = 256 * 1024;

struct TArguments {
  TMode Mode = TMode::Dump;
  std::string HashName;
  size_t MinLength = kDefaultMinLength;
  bool HasMinLength = false;
  std::vector<analysis::TStringEncoding> Encodings{analysis::TStringEncoding::Ascii};
  bool HasEncoding = false;
  std::string FileName;
  bool WithAddress = true;
  bool HasSelection = false;
  std::string SelectionText;
  uint64_t SelStart = 0;
  uint64_t SelLength = 0;
  std::string StructureFile;  // a .ksy definition: print the parsed tree instead of the dump
  bool Help = false;
  bool Version = false;
};

std::optional<uint64_t> ParseCount(std::string_view text) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

void ParseSelection(TArguments& args, std::string_view text) {
  args.HasSelection = true;
  args.SelectionText = std::string(text);
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos)
    throw TDumpError("bad selection '" + args.SelectionText + "': expected START:LENGTH");
  const std::string_view start = text.substr(0, colon), length = text.substr(colon + 1);
  if (start.starts_with('-') || length.starts_with('-'))
    throw TDumpError("bad selection '" + args.SelectionText + "': START and LENGTH must not be negative");
  const auto s = ParseCount(start), n = ParseCount(length);
  if (!s || !n)
    throw TDumpError("bad selection '" + args.SelectionText + "': START and LENGTH must be decimal numbers");
  if (*n == 0) throw TDumpError("bad selection '" + args.SelectionText + "': LENGTH must be at least 1");
  args.SelStart = *s;
  args.SelLength = *n;
}

void SetMode(TArguments& args, TMode mode) {
  if (args.Mode != TMode::Dump && args.Mode != mode) throw TDumpError("--strings, --hash and --stats cannot be combined");
  args.Mode = mode;
}

void ParseHash(TArguments& args, std::string_view name) {
  if (args.Mode == TMode::Hash) throw TDumpError("--hash given more than once");
  SetMode(args, TMode::Hash);
  if (!analysis::MakeHasher(name)) {
    std::string known;
    for (std::string_view n : analysis::HashNames()) known += (known.empty() ? "" : ", ") + std::string(n);
    throw TDumpError("unknown hash algorithm '" + std::string(name) + "'; expected one of " + known);
  }
  args.HashName = std::string(name);
}

void ParseMinLength(TArguments& args, std::string_view text) {
  const auto n = ParseCount(text);
  if (!n || *n == 0 || *n > SIZE_MAX)
    throw TDumpError("bad --min '" + std::string(text) + "': expected a decimal number of at least 1");
  args.MinLength = static_cast<size_t>(*n);
  args.HasMinLength = true;
}

void ParseEncoding(TArguments& args, std::string_view name) {
  using analysis::TStringEncoding;
  args.HasEncoding = true;
  if (name == "all") {
    args.Encodings = {TStringEncoding::Ascii, TStringEncoding::Utf8, TStringEncoding::Utf16Le, TStringEncoding::Utf16Be};
    return;
  }
  const auto encoding = analysis::EncodingFromName(name);
  if (!encoding)
    throw TDumpError("unknown encoding '" + std::string(name) + "'; expected ascii, utf8, utf16le, utf16be or all");
  args.Encodings = {*encoding};
}

// An option of the form --NAME VALUE or --NAME=VALUE: the value, taking the next argument for the
// first form; nothing when the argument is another option.
std::optional<std::string_view> OptionValue(std::string_view name, int argc, char** argv, int& i) {
  const std::string_view arg = argv[i];
  if (arg == name) {
    if (i + 1 >= argc) throw TDumpError(std::string(name) + " needs a value");
    return std::string_view(argv[++i]);
  }
  if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') return arg.substr(name.size() + 1);
  return std::nullopt;
}

TArguments ParseArguments(int argc, char** argv) {
  TArguments args;
  bool haveFile = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      args.Help = true;
      return args;
    }
    if (arg == "--version") {
      args.Version = true;
      return args;
    }
    if (arg == "--no-address") {
      args.WithAddress = false;
    } else if (arg == "--select" || arg == "--selection") {
      if (i + 1 >= argc) throw TDumpError(std::string(arg) + " needs START:LENGTH");
      ParseSelection(args, argv[++i]);
    } else if (arg.starts_with("--select=") || arg.starts_with("--selection=")) {
      ParseSelection(args, arg.substr(arg.find('=') + 1));
    } else if (arg == "--structure") {
      if (i + 1 >= argc) throw TDumpError("--structure needs DEF.ksy");
      args.StructureFile = argv[++i];
    } else if (arg == "--strings") {
      SetMode(args, TMode::Strings);
    } else if (arg == "--stats") {
      SetMode(args, TMode::Stats);
    } else if (const auto hash = OptionValue("--hash", argc, argv, i)) {
      ParseHash(args, *hash);
    } else if (const auto min = OptionValue("--min", argc, argv, i)) {
      ParseMinLength(args, *min);
    } else if (const auto encoding = OptionValue("--encoding", argc, argv, i)) {
      ParseEncoding(args, *encoding);
    } else if (arg.starts_with("-") && arg != "-") {
      throw TDumpError("unknown option '" + std::string(arg) + "'; " + kUsage);
    } else if (haveFile) {
      throw TDumpError("more than one file given; " + std::string(kUsage));
    } else {
      args.FileName = std::string(arg);
      haveFile = true;
    }
  }
  if ((args.HasMinLength || args.HasEncoding) && args.Mode != TMode::Strings)
    throw TDumpError("--min and --encoding go with --strings");
  if (args.Mode != TMode::Dump && (args.HasSelection || !args.WithAddress))
    throw TDumpError("--select and --no-address go with the hex dump, not with --strings, --hash or --stats");
  if (!haveFile) throw TDumpError(kUsage);
  if (!args.StructureFile.empty() && (args.HasSelection || !args.WithAddress || args.Mode != TMode::Dump))
    throw TDumpError("--structure takes no --select, --no-address, --strings, --hash or --stats");
  return args;
}

// The input, read as it comes. "-" is standard input; any other name is opened, which for a
// named pipe waits for a writer as other tools do.
class TInput {
 public:
  explicit TInput(const std::string& name) : FName(name == "-" ? "standard input" : name) {
    if (name == "-") {
      FHandle = 0;
      FOwned = false;
    } else {
      FHandle = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
      if (FHandle < 0) throw TDumpError("cannot open '" + name + "': " + std::strerror(errno));
    }
    // Standard input is read from where it stands, whatever it is; a file opened here may seek.
    struct stat info {};
    if (FOwned && ::fstat(FHandle, &info) == 0 && S_ISREG(info.st_mode)) {
      FSeekable = true;
      // A file that reports no size (the /proc files) is read to its end like a pipe.
      if (info.st_size > 0) FKnownSize = static_cast<uint64_t>(info.st_size);
    }
  }
  ~TInput() {
    if (FOwned) ::close(FHandle);
  }
  TInput(const TInput&) = delete;
  TInput& operator=(const TInput&) = delete;

  const std::string& Name() const { return FName; }
  std::optional<uint64_t> KnownSize() const { return FKnownSize; }

  // Moves on to the offset: seeks in a file, reads past the bytes of anything else. Answers the
  // offset reached, which is short of the one asked for when the input ended before it.
  uint64_t SkipTo(uint64_t offset, std::vector<uint8_t>& scratch) {
    if (offset == 0) return 0;
    if (FSeekable && ::lseek(FHandle, static_cast<off_t>(offset), SEEK_SET) >= 0) return offset;
    uint64_t reached = 0;
    while (reached < offset) {
      const size_t got = Read(scratch.data(), static_cast<size_t>(std::min<uint64_t>(offset - reached, scratch.size())));
      if (got == 0) break;
      reached += got;
    }
    return reached;
  }
  // Whatever is there, at most count bytes; 0 at the end.
  size_t Read(uint8_t* buffer, size_t count) {
    for (;;) {
      const ssize_t n = ::read(FHandle, buffer, count);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) throw TDumpError("cannot read '" + FName + "': " + std::strerror(errno));
    }
  }

 private:
  std::string FName;
  int FHandle = -1;
  bool FOwned = true;
  bool FSeekable = false;
  std::optional<uint64_t> FKnownSize;
};

void WriteOut(const char* text, size_t count) {
  if (std::fwrite(text, 1, count, stdout) != count) throw TDumpError(std::string("cannot write: ") + std::strerror(errno));
}

std::string PastTheEnd(const TArguments& args, uint64_t size) {
  return "selection '" + args.SelectionText + "' runs past the end of the data (" + std::to_string(size) + " bytes)";
}

void Dump(const TArguments& args) {
  TInput input(args.FileName);
  const std::optional<uint64_t> known = input.KnownSize();
  if (args.HasSelection && args.SelLength > UINT64_MAX - args.SelStart) throw TDumpError(PastTheEnd(args, known.value_or(0)));
  const uint64_t selFirst = args.HasSelection ? args.SelStart : 0;
  const uint64_t selEnd = args.HasSelection ? args.SelStart + args.SelLength : UINT64_MAX;  // one past the last byte
  // A file that tells its size is checked before anything is printed; any other input when it ends.
  if (args.HasSelection && known && selEnd > *known) throw TDumpError(PastTheEnd(args, *known));

  std::vector<uint8_t> in(kChunkRows * kRowBytes);
  std::vector<char> out(kChunkRows * (QuindleDumpLine::kMaxLineWidth + 1));
  uint64_t bufferStart = selFirst / kRowBytes * kRowBytes;  // the offset of in[0], a row's start
  const uint64_t reached = input.SkipTo(bufferStart, in);
  if (reached < bufferStart) throw TDumpError(PastTheEnd(args, reached));

  size_t held = 0;  // bytes in the buffer
  for (bool ended = false; !ended;) {
    const size_t got = input.Read(in.data() + held, in.size() - held);
    ended = got == 0;
    held += got;
    const uint64_t seen = bufferStart + held;  // bytes of the input so far
    if (ended && known && seen < *known)
      throw TDumpError("cannot read '" + input.Name() + "': the file shrank while it was read");
    if (ended && seen < selEnd && args.HasSelection) throw TDumpError(PastTheEnd(args, seen));
    // Whole rows go out as soon as they are there; the last row, whole or not, at the end.
    const bool last = ended || seen >= selEnd;
    const uint64_t end = std::min(seen, selEnd);
    const uint64_t printable = last ? end : end / kRowBytes * kRowBytes;
    char* o = out.data();
    size_t used = 0;
    for (; bufferStart + used < printable; used += kRowBytes) {
      const uint64_t offset = bufferStart + used;
      QuindleDumpLine::TColumns shown;
      if (offset < selFirst) shown.First = static_cast<int>(selFirst - offset);
      const int count = static_cast<int>(std::min<uint64_t>(kRowBytes, printable - offset));
      o = QuindleDumpLine::WriteLine(o, offset, in.data() + used, count, args.WithAddress, shown);
      *o++ = '\n';
    }
    WriteOut(out.data(), static_cast<size_t>(o - out.data()));
    if (last) break;
    // Rows that are out reach a reader at once, even when the input pauses.
    if (std::fflush(stdout) != 0) throw TDumpError(std::string("cannot write: ") + std::strerror(errno));
    std::memmove(in.data(), in.data() + used, held - used);
    held -= used;
    bufferStart += used;
  }
  if (std::fflush(stdout) != 0) throw TDumpError(std::string("cannot write: ") + std::strerror(errno));
}

// Feeds the whole input, as it comes, to `consume`.
void ReadWhole(TInput& input, const std::function<void(const uint8_t*, size_t)>& consume) {
  std::vector<uint8_t> buffer(kAnalysisChunk);
  uint64_t seen = 0;
  for (;;) {
    const size_t got = input.Read(buffer.data(), buffer.size());
    if (got == 0) break;
    seen += got;
    consume(buffer.data(), got);
  }
  const std::optional<uint64_t> known = input.KnownSize();
  if (known && seen < *known) throw TDumpError("cannot read '" + input.Name() + "': the file shrank while it was read");
}

// The name as a checksum line shows it: a name holding a backslash or a line break is written
// with those escaped and the line marked with a leading backslash, so that it stays one line.
std::pair<std::string, bool> ChecksumName(const std::string& name) {
  if (name.find_first_of("\\\n\r") == std::string::npos) return {name, false};
  std::string escaped;
  for (char c : name) {
    if (c == '\\')
      escaped += "\\\\";
    else if (c == '\n')
      escaped += "\\n";
    else if (c == '\r')
      escaped += "\\r";
    else
      escaped += c;
  }
  return {escaped, true};
}

void PrintHash(const TArguments& args) {
  TInput input(args.FileName);
  const std::unique_ptr<analysis::THasher> hasher = analysis::MakeHasher(args.HashName);
  ReadWhole(input, [&](const uint8_t* bytes, size_t count) { hasher->Update(bytes, count); });
  const auto [name, escaped] = ChecksumName(args.FileName);
  const std::string line = (escaped ? "\\" : "") + hasher->Final() + "  " + name + "\n";
  WriteOut(line.data(), line.size());
}

void PrintStrings(const TArguments& args) {
  TInput input(args.FileName);
  std::string lines;
  analysis::TStringScanner scanner(args.Encodings, args.MinLength, [&](const analysis::TStringHit& hit) {
    char offset[24];
    const int n = std::snprintf(offset, sizeof offset, "%08" PRIx64 " ", hit.Offset);
    lines.append(offset, static_cast<size_t>(n));
    lines += analysis::EncodingName(hit.Encoding);
    lines += ' ';
    lines += hit.Text;
    lines += '\n';
  });
  auto flush = [&] {
    WriteOut(lines.data(), lines.size());
    lines.clear();
  };
  ReadWhole(input, [&](const uint8_t* bytes, size_t count) {
    scanner.Update(bytes, count);
    flush();
  });
  scanner.Final();
  flush();
}

void PrintStats(const TArguments& args) {
  TInput input(args.FileName);
  analysis::TByteStats stats;
  ReadWhole(input, [&](const uint8_t* bytes, size_t count) { stats.Update(bytes, count); });
  const analysis::TByteStatsResult r = stats.Final();
  char text[512];
  const int n = std::snprintf(text, sizeof text,
                              "bytes      %" PRIu64 "\n"
                              "zero       %" PRIu64 "\n"
                              "printable  %" PRIu64 "\n"
                              "control    %" PRIu64 "\n"
                              "high       %" PRIu64 "\n"
                              "entropy    %.6f bits per byte\n",
                              r.Total, r.Zero, r.Printable, r.Control, r.High, r.Entropy);
  WriteOut(text, static_cast<size_t>(n));
}

void Run(const TArguments& args) {
  switch (args.Mode) {
    case TMode::Dump: Dump(args); return;
    case TMode::Strings: PrintStrings(args); break;
    case TMode::Hash: PrintHash(args); break;
    case TMode::Stats: PrintStats(args); break;
  }
  if (std::fflush(stdout) != 0) throw TDumpError(std::string("cannot write: ") + std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const TArguments args = ParseArguments(argc, argv);
    if (args.Help) {
      std::fputs(kHelp, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (args.Version) {
      std::puts("quindle-dump " QUINDLE_VERSION " (" QUINDLE_LICENSE " licence)");
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!args.StructureFile.empty()) {
      structures::DumpStructure(args.StructureFile, args.FileName, std::cout);
      std::cout.flush();
      if (!std::cout) throw TDumpError(std::string("cannot write: ") + std::strerror(errno));
      return 0;
    }
    Run(args);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quindle-dump: %s\n", e.what());
  }
  return 1;
}
