// quindle-dump: prints a file as the hex-dump lines that the control's text export makes of it,
// streaming it in chunks so that memory stays flat whatever the file's size.
//
//   quindle-dump FILE [--no-address] [--selection START:LENGTH]
//
// Like the control, which loads an empty file as one byte 0x00, the dump shows an empty file as
// that one byte.
#include "Quindle/QuindleDumpLine.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

using namespace quindle;

namespace {

constexpr const char* kUsage = "usage: quindle-dump FILE [--no-address] [--selection START:LENGTH]";
constexpr uint64_t kRowBytes = QuindleDumpLine::kBytesPerRow;
constexpr uint64_t kChunkRows = 16384;  // 256 KiB read, about 1.3 MiB written per chunk

// A failure with the one line that the program prints for it.
struct TDumpError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct TArguments {
  std::string FileName;
  bool WithAddress = true;
  bool HasSelection = false;
  std::string SelectionText;
  uint64_t SelStart = 0;
  uint64_t SelLength = 0;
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

TArguments ParseArguments(int argc, char** argv) {
  TArguments args;
  bool haveFile = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--no-address") {
      args.WithAddress = false;
    } else if (arg == "--selection") {
      if (i + 1 >= argc) throw TDumpError("--selection needs START:LENGTH");
      ParseSelection(args, argv[++i]);
    } else if (arg.starts_with("--selection=")) {
      ParseSelection(args, arg.substr(12));
    } else if (arg.starts_with("-") && arg != "-") {
      throw TDumpError("unknown option '" + std::string(arg) + "'");
    } else if (haveFile) {
      throw TDumpError("more than one file given");
    } else {
      args.FileName = std::string(arg);
      haveFile = true;
    }
  }
  if (!haveFile) throw TDumpError(kUsage);
  return args;
}

class TFile {
 public:
  explicit TFile(const std::string& name) : FName(name), FFile(std::fopen(name.c_str(), "rb")) {
    if (FFile == nullptr) throw TDumpError("cannot open '" + name + "': " + std::strerror(errno));
  }
  ~TFile() { std::fclose(FFile); }
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  void SeekTo(uint64_t offset) {
    if (fseeko(FFile, static_cast<off_t>(offset), SEEK_SET) != 0)
      throw TDumpError("cannot read '" + FName + "': " + std::strerror(errno));
  }
  // Fills as much of the buffer as the file still holds.
  size_t Read(uint8_t* buffer, size_t count) {
    const size_t got = std::fread(buffer, 1, count, FFile);
    if (got < count && std::ferror(FFile)) throw TDumpError("cannot read '" + FName + "': " + std::strerror(errno));
    return got;
  }

 private:
  std::string FName;
  std::FILE* FFile;
};

void WriteOut(const char* text, size_t count) {
  if (std::fwrite(text, 1, count, stdout) != count) throw TDumpError(std::string("cannot write: ") + std::strerror(errno));
}

uint64_t FileSize(const std::string& name) {
  std::error_code ec;
  const auto status = std::filesystem::status(name, ec);
  if (ec) throw TDumpError("cannot open '" + name + "': " + ec.message());
  if (!std::filesystem::is_regular_file(status)) throw TDumpError("'" + name + "' is not a regular file");
  const uint64_t size = std::filesystem::file_size(name, ec);
  if (ec) throw TDumpError("cannot open '" + name + "': " + ec.message());
  return size;
}

void Dump(const TArguments& args) {
  const uint64_t fileSize = FileSize(args.FileName);
  TFile file(args.FileName);
  // The bytes the control would hold: an empty file loads as one byte 0x00.
  const uint64_t dataSize = fileSize == 0 ? 1 : fileSize;

  uint64_t selFirst = 0, selLast = dataSize - 1;
  if (args.HasSelection) {
    if (args.SelStart >= dataSize || args.SelLength > dataSize - args.SelStart)
      throw TDumpError("selection '" + args.SelectionText + "' runs past the end of the data (" +
                       std::to_string(dataSize) + " bytes)");
    selFirst = args.SelStart;
    selLast = args.SelStart + args.SelLength - 1;
  }
  const uint64_t firstRow = selFirst / kRowBytes, lastRow = selLast / kRowBytes;

  std::vector<uint8_t> in(kChunkRows * kRowBytes, 0);
  std::vector<char> out(kChunkRows * (QuindleDumpLine::kMaxLineWidth + 1));
  if (fileSize != 0) file.SeekTo(firstRow * kRowBytes);

  for (uint64_t row = firstRow; row <= lastRow;) {
    const uint64_t rows = std::min(kChunkRows, lastRow - row + 1);
    const uint64_t wanted = std::min(rows * kRowBytes, dataSize - row * kRowBytes);
    const size_t got = fileSize == 0 ? 1 : file.Read(in.data(), wanted);
    if (got < wanted) throw TDumpError("cannot read '" + args.FileName + "': the file shrank while it was read");
    char* o = out.data();
    for (uint64_t k = 0; k < rows; ++k, ++row) {
      QuindleDumpLine::TColumns shown;
      if (row == firstRow) shown.First = static_cast<int>(selFirst % kRowBytes);
      if (row == lastRow) shown.Last = static_cast<int>(selLast % kRowBytes);
      const int count = static_cast<int>(std::min<uint64_t>(kRowBytes, got - k * kRowBytes));
      o = QuindleDumpLine::WriteLine(o, row * kRowBytes, in.data() + k * kRowBytes, count, args.WithAddress, shown);
      *o++ = '\n';
    }
    WriteOut(out.data(), static_cast<size_t>(o - out.data()));
  }
  if (std::fflush(stdout) != 0) throw TDumpError(std::string("cannot write: ") + std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Dump(ParseArguments(argc, argv));
    return 0;
  } catch (const TDumpError& e) {
    std::fprintf(stderr, "quindle-dump: %s\n", e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quindle-dump: %s\n", e.what());
  }
  return 1;
}
