/*
 * Provides the store's low-level helpers: a stack of equal-sized items, a bounded byte stream that
 * can be saved and loaded, small text-file operations, zeroed memory blocks and the search for the
 * version record in a program file. Stack and stream must be sized with Init before use; they
 * report misuse through FatalError, and their data operations do nothing while an error is
 * pending. The text-file helpers mostly show a short message instead and let the program go on.
 * The version search returns an empty text when it finds nothing.
 */
#include "data/stack_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "data/definitions.h"
#include "data/errors.h"
#include "data/strings.h"
#include "data/table_file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

#ifndef ORVEL_FILE_VERSION
// Used when the build defines no version. Any replacement must be four numbers from 0 to 65535
// joined by dots, or parse_version rejects the record.
#define ORVEL_FILE_VERSION "8.4.0.0"
#endif

namespace orvel::data {

// ---- Fixed-capacity stack ----

void stackobj::Init(int32_t capacity, int32_t itemSize) {
  // A negative size counts as 0. No item storage is reserved here; Push lengthens Data as the
  // stack grows.
  Capacity = capacity > 0 ? capacity : 0;
  ItemSize = itemSize > 0 ? itemSize : 0;
  ByteSize = Capacity * ItemSize;
  Data.clear();
  Top = -1;
  Empty = true;
  Full = false;
}

// Top is the index of the last item, -1 when empty. With Capacity 3 the third push makes Top 2 and
// sets Full, and a fourth is a fatal error that leaves the stack unchanged.
void stackobj::Push(const void* item) {
  if (ErrorPending()) return;
  // Top + 1 >= Capacity also covers a stack that was never sized.
  if (Full || Top + 1 >= Capacity) {
    FatalError(kErrStackOver, "");
    return;
  }
  ++Top;
  const std::size_t end = static_cast<std::size_t>(Top + 1) * ItemSize;
  // Pop does not shorten Data, so a slot used before is simply written again.
  if (Data.size() < end) Data.resize(end);
  // Items are copied as raw bytes: the caller's buffer must hold ItemSize bytes, and the type must
  // tolerate a bytewise copy.
  std::memcpy(Data.data() + static_cast<std::size_t>(Top) * ItemSize, item, ItemSize);
  Empty = false;
  Full = Top == Capacity - 1;
}

// Copies the last item out and lowers Top. On an empty stack the caller's buffer stays untouched.
void stackobj::Pop(void* item) {
  if (ErrorPending()) return;
  if (Empty || Top < 0) {
    FatalError(kErrStackUnderBottom, "");
    return;
  }
  std::memcpy(item, Data.data() + static_cast<std::size_t>(Top) * ItemSize, ItemSize);
  --Top;
  Full = false;
  Empty = Top < 0;
}

// Reads without removing; index 0 is the oldest item and Top the newest.
void stackobj::GetItem(void* item, int32_t index) const {
  if (ErrorPending()) return;
  if (index < 0) {
    FatalError(kErrStackUnderBottom, "");
    return;
  }
  if (index > Top) {
    FatalError(kErrStackOver, "");
    return;
  }
  std::memcpy(item, Data.data() + static_cast<std::size_t>(index) * ItemSize, ItemSize);
}

// Takes out an item at any depth and keeps the order of the rest.
void stackobj::RemoveAt(int32_t index) {
  if (ErrorPending()) return;
  if (Top < 0 || index < 0) {
    FatalError(kErrStackUnderBottom, "");
    return;
  }
  if (index > Top) {
    FatalError(kErrStackOver, "");
    return;
  }
  uint8_t* base = Data.data();
  // The ranges overlap, hence memmove. With Top 4 and index 1, items 2 to 4 move down to 1 to 3;
  // removing the top item moves nothing.
  std::memmove(base + static_cast<std::size_t>(index) * ItemSize,
               base + static_cast<std::size_t>(index + 1) * ItemSize,
               static_cast<std::size_t>(Top - index) * ItemSize);
  // Clears the vacated last slot, which would otherwise keep a stale copy.
  std::memset(base + static_cast<std::size_t>(Top) * ItemSize, 0, ItemSize);
  --Top;
  Empty = Top < 0;
  Full = false;
}

// With Capacity at 0, a later Push fails as an overflow until Init is called again.
void stackobj::Done() {
  Data.clear();
  Data.shrink_to_fit();
  Capacity = 0;
  ByteSize = 0;
  Top = -1;
  Empty = true;
  Full = false;
}

// Accepts an empty pointer and leaves s empty, so a repeated call does no harm.
void FreeStack(std::unique_ptr<stackobj>& s) {
  if (!s) return;
  s->Done();
  s.reset();
}

// ---- Bounded stream ----

namespace {

// Writes the lowest byte first whatever the machine's byte order, so 258 becomes the bytes 2, 1,
// 0, 0.
void put_int32(std::string& out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// The caller must make sure that four bytes exist at this place; there is no check here.
int32_t get_int32(const std::string& in, std::size_t at) {
  uint32_t u = 0;
  // The cast to uint8_t keeps bytes above 127 from spreading sign bits into the higher bytes.
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + i])) << (8 * i);
  return static_cast<int32_t>(u);
}

// Two four-byte numbers come before the data: the capacity and the data length.
constexpr std::size_t kImageHeader = 8;

}  // namespace

void streamobj::Init(int32_t capacity) {
  Capacity = capacity > 0 ? capacity : 0;
  Data.clear();
  Position = 0;
  Length = 0;
}

void streamobj::Done() {
  Data.clear();
  Data.shrink_to_fit();
  Position = 0;
  Length = 0;
  Capacity = 0;
}

// Writes at Position, over existing bytes if there are any, and moves Position on. Read uses the
// same Position.
void streamobj::Write(const void* buffer, int32_t n) {
  if (ErrorPending() || n <= 0) return;
  // Reaching Capacity exactly is already an overflow, so a stream of capacity 100 holds at most 99
  // bytes. The sum is taken in 64 bits so that a large n cannot wrap round.
  if (static_cast<int64_t>(Position) + n >= Capacity) {
    FatalError(kErrStreamOverflow, "");
    return;
  }
  const std::size_t end = static_cast<std::size_t>(Position) + static_cast<std::size_t>(n);
  if (end > Data.size()) Data.resize(end);
  std::memcpy(Data.data() + Position, buffer, static_cast<std::size_t>(n));
  Position += n;
  // Length is the furthest point written; overwriting earlier bytes does not reduce it.
  if (Position > Length) Length = Position;
}

void streamobj::Read(void* buffer, int32_t n) {
  if (ErrorPending() || n <= 0) return;
  const int64_t end = static_cast<int64_t>(Position) + n;
  // A read may not pass the written bytes. On refusal neither the buffer nor Position changes.
  if (end >= Capacity || end > Length) {
    FatalError(kErrStreamOverflow, "");
    return;
  }
  std::memcpy(buffer, Data.data() + Position, static_cast<std::size_t>(n));
  Position += n;
}

// The image ends at Position, not at Length. With capacity 100 and Position 10 it is 18 bytes
// long, and bytes beyond Position are left out.
std::string streamobj::Image() const {
  std::string image;
  image.reserve(kImageHeader + static_cast<std::size_t>(Position));
  put_int32(image, Capacity);
  put_int32(image, Position);
  image.append(Data, 0, std::min(Data.size(), static_cast<std::size_t>(Position)));
  image.resize(kImageHeader + static_cast<std::size_t>(Position), '\0');
  return image;
}

// Mode 2 saves and mode 1 loads; any other mode returns 0 without touching the file. An error
// already pending is returned as it is.
int32_t streamobj::SaveLoad(const std::string& fileName, int mode, platform::Durability durability,
                            platform::Privacy privacy) {
  if (ErrorPending()) return LastErrorCode;
  if (mode == 2) {
    if (!platform::write_file_atomic(fileName, Image(), durability, privacy)) {
      FatalError(kErrWriteFile, fileName);
      return kErrWriteFile;
    }
  } else if (mode == 1) {
    std::string image;
    bool ok = platform::read_whole_file(fileName, image) && image.size() >= kImageHeader;
    if (ok) {
      const int32_t stored_capacity = get_int32(image, 0);
      const int32_t length = get_int32(image, 4);
      // The file must come from a stream of the same capacity and contain exactly the stated
      // number of bytes. The length limit matches the one in Write. The stream is changed only
      // after all checks pass.
      ok = stored_capacity == Capacity && length >= 0 && length < Capacity &&
           image.size() == kImageHeader + static_cast<std::size_t>(length);
      if (ok) {
        Data.assign(image, kImageHeader, static_cast<std::size_t>(length));
        Length = length;
        // Reading starts at the first byte after a load.
        Position = 0;
      }
    }
    if (!ok) {
      FatalError(kErrFileRead, fileName);
      return kErrFileRead;
    }
  } else {
    return 0;
  }
  // Reached after a successful load as well as a save, so both set the file's attributes.
  platform::set_file_attributes(fileName, DefaultProtected ? ProtectedAttributes : NormalAttributes);
  return 0;
}

// ---- Text files ----

namespace {

void write_text_file(const std::string& fileName, const std::string& text, bool append) {
  BoundTextFile f;
  int32_t attr = NormalAttributes;
  AssignTextKeepAttr(f, fileName, attr);
  const bool opened = append ? f.Writer.append(fileName) : f.Writer.create(fileName);
  const bool written = opened && f.Writer.write_line(text);
  // A file that was not opened needs no close and counts as closed here; one that was opened is
  // closed even when the write failed.
  const bool closed = !opened || CloseFileRestoreAttr(f, NormalAttributes);
  if (!opened || !written || !closed)
    ShowShortMessage("грешка при запис във файл "_cp + fileName);
}

}  // namespace

void AppendLineToFile(const std::string& fileName, const std::string& line) {
  write_text_file(fileName, line, true);
}

void WriteStringToFile(const std::string& fileName, const std::string& text) {
  write_text_file(fileName, text, false);
}

// An empty existing file gives an empty line and no message. A file that cannot be opened gives an
// empty line and a message.
void ReadFirstLine(const std::string& fileName, std::string& line) {
  line.clear();
  BoundTextFile f;
  int32_t attr = NormalAttributes;
  AssignTextKeepAttr(f, fileName, attr);
  bool ok = f.Reader.open(fileName);
  if (ok) {
    if (!f.Reader.read_line(line)) {
      line.clear();
      // A failed read_line can simply mean the end of the file; only a real read error counts as
      // failure.
      ok = !f.Reader.error();
    }
    // A failed close of the existing file is fatal (error 2).
    if (!CloseFileRestoreAttr(f, attr)) return;
  } else if (platform::file_exists(fileName)) {
    // No close follows a failed open, so the attributes are put back here.
    platform::set_file_attributes(fileName, attr);
  }
  if (!ok) ShowShortMessage("грешка при четене от файл "_cp + fileName);
}

// ---- Memory blocks ----

void CountedGetMem(void*& p, int32_t size) {
  // Cleared first, so p is null for a size of 0 or less and also if operator new throws. A block p
  // held before is not released.
  p = nullptr;
  if (size <= 0) return;
  p = ::operator new(static_cast<std::size_t>(size));
  std::memset(p, 0, static_cast<std::size_t>(size));
}

void CountedFreeMem(void*& p, int32_t size) {
  if (!p) return;
  (void)size;  // the size a block was taken with; operator delete needs no size
  ::operator delete(p);
  // Makes a second call on the same pointer harmless.
  p = nullptr;
}

void NewShortStrPtr(ShortStrCell*& p, const std::string& text) {
  // Releases the old cell, so p must be null or hold a cell created with new.
  FreeShortStrPtr(p);
  p = new ShortStrCell;
  // Longer text is cut to the size of Chars. No zero byte is added; Length alone marks the end.
  const std::size_t n = text.size() < sizeof(p->Chars) ? text.size() : sizeof(p->Chars);
  std::memcpy(p->Chars, text.data(), n);
  p->Length = static_cast<uint8_t>(n);
}

void FreeShortStrPtr(ShortStrCell*& p) {
  delete p;
  p = nullptr;
}

// ---- Program version ----

namespace {

// The version record the build places in the program file: the tag, then the
// version text, then a zero byte. The tag is assembled at run time when
// searching, so the search text itself never looks like a record.
#define ORVEL_VERSION_TAG_HEAD "ORVEL"
#define ORVEL_VERSION_TAG_TAIL "-FILEVERSION:"
// The attribute keeps the constant in the program file although no code reads it by name. The
// literal's closing zero byte ends the version text for parse_version.
[[gnu::used]] const char kVersionRecord[] = ORVEL_VERSION_TAG_HEAD ORVEL_VERSION_TAG_TAIL ORVEL_FILE_VERSION;

// Four decimal numbers (each 0 .. 65535) joined by "." at the start of s, up to
// a zero byte or the end.
bool parse_version(const std::string& s, std::size_t at, std::string& version) {
  std::size_t end = s.find('\0', at);
  if (end == std::string::npos) end = s.size();
  const std::string text = s.substr(at, end - at);
  // Exactly three dots means exactly four fields, so "1.2.3.4.5" is refused instead of being cut
  // to four.
  if (std::count(text.begin(), text.end(), '.') != 3) return false;
  std::string out;
  for (int k = 1; k <= 4; ++k) {
    const std::string field = NthField(text, k, '.');
    // Five digits give at most 99999, which cannot overflow n before the range check below.
    if (field.empty() || field.size() > 5) return false;
    uint32_t n = 0;
    for (char c : field) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    if (n > 65535) return false;
    if (k > 1) out += '.';
    out += IntToShortStr(n);
  }
  // Set only on success; a rejected candidate leaves the caller's text alone.
  version = out;
  return true;
}

}  // namespace

std::string GetFileVersion(const std::string& fileName) {
  std::string bytes;
  if (!platform::read_whole_file(fileName, bytes)) return "";
  std::string tag = ORVEL_VERSION_TAG_HEAD;
  tag += ORVEL_VERSION_TAG_TAIL;
  std::string version;
  // A tag followed by anything but a valid version is passed over, and the search resumes one byte
  // further on.
  for (std::size_t at = bytes.find(tag); at != std::string::npos; at = bytes.find(tag, at + 1)) {
    if (parse_version(bytes, at + tag.size(), version)) return version;
  }
  return "";
}

std::string GetProgramVersion() {
  (void)kVersionRecord;
  const std::string path = platform::program_path_system();
  if (path.empty()) return "";
  // The path arrives in the system's form and is converted to the form that the file functions
  // here take.
  return GetFileVersion(platform::from_system_path(path));
}

}  // namespace orvel::data
