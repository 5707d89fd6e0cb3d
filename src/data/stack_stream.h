// Small services shared by the data store and the main window: a fixed-capacity
// stack of fixed-size items, a bounded memory stream with its file image, three
// one-call text-file operations, memory blocks taken and given back with their
// size, and the program's file version.
//
// Errors are fatal (FatalError, data/errors.h); while an error is pending the
// stack and the stream do nothing (reads leave the output untouched).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace orvel::data {

// ---- Fixed-capacity stack ----

// A stack of at most Capacity items of ItemSize bytes each, copied in and out
// byte for byte. Item i (0 = bottom) occupies bytes i * ItemSize .. (i + 1) *
// ItemSize - 1 of Data.
class stackobj {
 public:
  int32_t Capacity = 0;
  int32_t ItemSize = 0;
  int32_t ByteSize = 0;  // Capacity * ItemSize
  int32_t Top = -1;      // index of the top item, -1 when empty
  std::vector<uint8_t> Data;
  bool Empty = true;
  bool Full = false;

  // Sizes, top -1, empty, not full. A negative capacity or item size counts
  // as 0. Data grows with the items pushed (it holds at least Count() items):
  // a stack of a large capacity costs only what it holds.
  void Init(int32_t capacity, int32_t itemSize);
  // Copies one item onto the top. Full: error 15 ("Stack over"), empty context.
  void Push(const void* item);
  // Copies the top item out and removes it. Empty: error 9, empty context.
  void Pop(void* item);
  // Copies item index (0 = bottom) out without removing it. index < 0: error 9;
  // index > top: error 15 (empty context).
  void GetItem(void* item, int32_t index) const;
  // Removes item index; the items above move down one slot. An empty stack or
  // index < 0: error 9; index > top: error 15.
  void RemoveAt(int32_t index);
  // Gives the data block back: no capacity, top -1, empty.
  void Done();
  // The number of items held.
  int32_t Count() const { return Top + 1; }
};

// When s is set: Done, free the object, s := none.
void FreeStack(std::unique_ptr<stackobj>& s);

// ---- Bounded stream ----

// A memory block of Capacity bytes written from its start. Position is the
// number of bytes written so far and the read position; Length the bytes held
// (the end of what was written, or the payload of a loaded image). A stream
// holds at most Capacity - 1 bytes.
//
// Data holds the block only as far as it was written or loaded (at least
// Length bytes); the rest reads as zeros, as in a zero-filled block. So a
// stream of a large capacity costs only what it holds: the store's state of a
// few kilobytes never fills or copies its whole bound at each save and load.
//
// File image (little-endian): int32 capacity, int32 used length n, then n bytes.
class streamobj {
 public:
  std::string Data;
  int32_t Position = 0;
  int32_t Length = 0;
  int32_t Capacity = 0;

  // An empty block of the capacity; position and length 0.
  void Init(int32_t capacity);
  // Gives the block back; position, length and capacity 0.
  void Done();
  // Appends n bytes at the position. position + n >= capacity: error 17
  // ("Stream overflow"), empty context, nothing copied.
  void Write(const void* buffer, int32_t n);
  // Copies n bytes from the position and advances it. position + n >= capacity,
  // or beyond Length: error 17, empty context, nothing copied.
  void Read(void* buffer, int32_t n);
  // Bytes left to read: Length - Position.
  int32_t Remaining() const { return Length - Position; }

  // Mode 2 writes the file image: the used length is the position, and the file
  // is replaced whole (temporary file beside it, flushed, renamed over it, the
  // folder flushed, as durability says), so it holds the old or the new image
  // after a crash, written with the privacy given (platform/files.h); a failure
  // is error 13 with the file name. Mode 1 reads it back: the stored
  // capacity must be this stream's, the stored length 0 .. capacity - 1 and the
  // file exactly 8 + length bytes, else (or when it cannot be read) error 4 with
  // the file name and the stream is unchanged; on success Length is the stored
  // length and Position 0, the start of the payload. Either way the file then
  // gets the protected attribute set when DefaultProtected is on, else the
  // normal set. Returns 0 on success, else the error code (also for another
  // mode: 0, nothing done).
  int32_t SaveLoad(const std::string& fileName, int mode,
                   platform::Durability durability = platform::Durability::kDurable,
                   platform::Privacy privacy = platform::Privacy::kShared);
  // The file image mode 2 writes, for a caller that writes it with other files.
  std::string Image() const;
};

// ---- Text files ----
// Each opens, works and closes in one call; the files are opened keeping their
// attributes.

// Appends line and CR LF to the file, creating it when missing; the file then
// gets the normal attribute set. A failure shows "грешка при запис във файл "
// and the file name; the program goes on.
void AppendLineToFile(const std::string& fileName, const std::string& line);
// Writes the file anew with the text and CR LF; normal attribute set; failures
// as AppendLineToFile.
void WriteStringToFile(const std::string& fileName, const std::string& text);
// The first line of the file (at most 255 characters); empty when it cannot be
// read, which shows "грешка при четене от файл " and the file name. An empty
// file gives an empty line without a message. The file keeps its attributes.
void ReadFirstLine(const std::string& fileName, std::string& line);

// ---- Memory blocks ----

// Takes a zero-filled block of size bytes (none for size <= 0: p := nullptr).
void CountedGetMem(void*& p, int32_t size);
// Gives back a block taken with CountedGetMem, with the size it was taken with;
// p := nullptr. Nothing for p == nullptr.
void CountedFreeMem(void*& p, int32_t size);

// A text cell: a 256-byte block holding one text as a length byte and up to
// 255 characters.
struct ShortStrCell {
  uint8_t Length = 0;
  char Chars[255] = {};
  std::string text() const { return std::string(Chars, Length); }
};
static_assert(sizeof(ShortStrCell) == 256);

// Gives back p's cell when set, takes a new cell and copies text (cut to 255
// characters) into it.
void NewShortStrPtr(ShortStrCell*& p, const std::string& text);
// Gives back p's cell when p is set; p := nullptr.
void FreeShortStrPtr(ShortStrCell*& p);

// ---- Program version ----

// The file version of an executable as four decimal numbers joined by "."
// ("8.4.0.9"); empty when the file holds no version record. The build embeds
// the record in the program (ORVEL_FILE_VERSION, "major.minor.release.build").
std::string GetFileVersion(const std::string& fileName);
// GetFileVersion of the running program's own file.
std::string GetProgramVersion();

}  // namespace orvel::data
