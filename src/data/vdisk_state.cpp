/*
 * Turns the directory of loaded tables into one byte image and back. Saving picks the entries that
 * lookups would find, writes them field by field into a stream, scrambles the payload when
 * DefaultScrambled is set and hands the image to WriteWithControlCopies, along with the control
 * copies when they are switched on. Loading reverses the scrambling, parses the tables into
 * objects of its own, and only then filters them and pushes them onto VDiskDirectory. The payload
 * carries no field tags, so put_table and read_table have to agree on the order and size of the
 * fields.
 */
#include "data/vdisk.h"

#include <algorithm>
#include <vector>

#include "data/data_dirs.h"
#include "data/definitions.h"
#include "data/errors.h"
#include "data/register_day_index.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_status.h"
#include "data/vdisk_internal.h"
#include "platform/files.h"

namespace orvel::data {

// ---- State file ----

namespace {

// The bytes are laid out by hand, so the format does not depend on the machine's byte order; -1
// becomes four bytes of 0xFF.
void put_i32(streamobj& s, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                        static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
  s.Write(b, 4);
}

void put_u16(streamobj& s, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  s.Write(b, 2);
}

void put_text(streamobj& s, const std::string& text) {
  const std::string t = CutStr(text);
  // The length goes into one byte, where 256 would wrap to 0, so the text must be at most 255
  // characters by this point.
  const uint8_t n = static_cast<uint8_t>(t.size());
  s.Write(&n, 1);
  s.Write(t.data(), n);
}

void put_table(streamobj& s, const VTableObj& t) {
  // The clamped count is also the one written, so the reader finds as many width and offset pairs
  // as it was told to expect.
  const int32_t columns = std::clamp(t.Format.ColumnCount, 0, kMaxColumns);
  put_i32(s, t.Format.RecordLength);
  put_i32(s, columns);
  put_i32(s, t.Format.Flags);
  for (int32_t c = 1; c <= columns; ++c) {
    put_u16(s, t.Format.Columns[c].Width);
    put_u16(s, t.Format.Columns[c].Offset);
  }
  put_text(s, t.File.Name);
  put_i32(s, t.File.Position);
  put_i32(s, t.File.Size);
  // The records go out as stored: a table with flag 16 is already scrambled here, and the payload
  // scrambling then comes on top of that.
  s.Write(t.File.Data.data(), t.File.Size);
  put_i32(s, t.File.CurrentRecord);
  put_i32(s, t.File.RecordSize);
  put_i32(s, t.File.RecordCount);
  put_text(s, t.Name);
  put_i32(s, t.LastRecord);
}

// Reads the payload of a loaded state image; every read is checked against
// the bytes left, and every value against its limit.
class PayloadReader {
 public:
  // Only a reference to the stream's data is kept, so the stream must outlive the reader.
  explicit PayloadReader(const streamobj& s) : data_(s.Data), end_(static_cast<std::size_t>(s.Length)) {}

  bool i32(int32_t& v) {
    // Since at_ never passes end_, this subtraction cannot wrap, whereas adding to at_ could.
    if (end_ - at_ < 4) return false;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(data_[at_ + i])) << (8 * i);
    at_ += 4;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool u16(uint16_t& v) {
    if (end_ - at_ < 2) return false;
    v = static_cast<uint16_t>(static_cast<uint8_t>(data_[at_]) | (static_cast<uint8_t>(data_[at_ + 1]) << 8));
    at_ += 2;
    return true;
  }
  bool bytes(std::string& out, std::size_t n) {
    if (end_ - at_ < n) return false;
    out.assign(data_, at_, n);
    at_ += n;
    return true;
  }
  bool text(std::string& out) {
    if (end_ - at_ < 1) return false;
    const std::size_t n = static_cast<uint8_t>(data_[at_++]);
    return bytes(out, n);
  }
  bool at_end() const { return at_ == end_; }

 private:
  const std::string& data_;
  std::size_t end_;
  std::size_t at_ = 0;
};

// On false the table is left partly filled, so the caller has to drop it.
bool read_table(PayloadReader& r, VTableObj& t) {
  int32_t record_length = 0, columns = 0, flags = 0;
  if (!r.i32(record_length) || !r.i32(columns) || !r.i32(flags)) return false;
  if (record_length < 1 || record_length > kMaxFileRecordLength) return false;
  if (columns < 1 || columns > kMaxColumns) return false;
  t.Format = VFMObj{};
  t.Format.RecordLength = record_length;
  t.Format.ColumnCount = columns;
  t.Format.Flags = flags;
  // With record length 15 and widths 5, 7 and 3, the offsets must be 0, 5 and 12, and running ends
  // at 15.
  int32_t running = 0;
  for (int32_t c = 1; c <= columns; ++c) {
    uint16_t width = 0, offset = 0;
    if (!r.u16(width) || !r.u16(offset)) return false;
    // Columns follow one another from offset 0 and fill the record exactly.
    if (width < 1 || offset != running || running + width > record_length) return false;
    t.Format.Columns[c] = {width, offset};
    running += width;
  }
  if (running != record_length) return false;

  int32_t position = 0, size = 0;
  if (!r.text(t.File.Name) || !r.i32(position) || !r.i32(size)) return false;
  // The sign is checked before size is cast to size_t, where a negative value would turn into a
  // huge length. A position equal to size is valid: it is the place of an append.
  if (size < 0 || size > kMaxMemoryFileSize || position < 0 || position > size) return false;
  if (!r.bytes(t.File.Data, static_cast<std::size_t>(size))) return false;
  t.File.Size = size;
  t.File.Position = position;

  int32_t current = 0, record_size = 0, record_count = 0;
  if (!r.i32(current) || !r.i32(record_size) || !r.i32(record_count)) return false;
  // The division drops a partial record: 47 bytes at length 15 give a count of 3. The length was
  // checked to be at least 1, so it cannot divide by zero.
  if (record_size != record_length || record_count != size / record_length) return false;
  if (current < 0 || current > record_count) return false;
  t.File.RecordSize = record_size;
  t.File.RecordCount = record_count;
  t.File.CurrentRecord = current;

  int32_t last = 0;
  if (!r.text(t.Name) || !r.i32(last)) return false;
  if (last < -1 || last > record_count - 1) return false;
  t.LastRecord = last;
  return true;
}

// The keep rule of a table read from the state file.
bool keep_from_state(const VTableObj& t) {
  if (t.Name.find("REPORTS\\R18") != std::string::npos) return false;
  if (RegisterRegistry && FindDef(*RegisterRegistry, t.Name) > 0) return false;
  // A table without a definition is kept; only a definition with the flag off rejects it.
  if (const TableDefRec* def = table_definition(t.Name); def && !def->OnVDisk) return false;
  return !VDiskContains(t.Name);
}

}  // namespace

namespace {

// VDiskSaveState; the control copies still to be turned into plain storage
// are added to to_make_plain (when given).
void save_state(const std::string& fileName, platform::Durability durability, std::vector<std::string>* to_make_plain) {
  if (ErrorPending()) return;
  ensure_store();
  // Only the topmost entry of each name: the one every lookup finds.
  std::vector<const VTableObj*> kept;
  const int32_t top = VDiskDirectory->Top;
  for (int32_t i = 0; i <= top; ++i) {
    const VTableObj* t = VDiskDirectory->At(i);
    bool shadowed = false;
    // With entries A, B, A the first A is shadowed by the third, so B and A are stored, in that
    // order.
    for (int32_t j = i + 1; j <= top && !shadowed; ++j) shadowed = VDiskDirectory->At(j)->Name == t->Name;
    if (!shadowed) kept.push_back(t);
  }
  streamobj s;
  s.Init(kVDiskStateCapacity);
  put_i32(s, static_cast<int32_t>(kept.size()) - 1);
  for (const VTableObj* t : kept) {
    if (ErrorPending()) return;
    put_table(s, *t);
  }
  if (ErrorPending()) return;
  // Position is the payload length after the last write. This must run before Image() takes the
  // bytes below.
  if (DefaultScrambled) ScrambleBuffer(s.Data.data(), 0, s.Position, 1, 0);
  const WholeFile state{fileName, s.Image(), durability, platform::Privacy::kOwnerOnly,
                        DefaultProtected ? ProtectedAttributes : NormalAttributes};
  // The state file and the control copies are written together, so their
  // flushes overlap.
  WriteWithControlCopies(&state, ControlRecordFlag == 1 ? &WorkDirName : nullptr, to_make_plain);
}

}  // namespace

void VDiskSaveState(const std::string& fileName, platform::Durability durability) {
  save_state(fileName, durability, nullptr);
}

bool VDiskLoadStateFrom(const std::string& fileName) {
  if (ErrorPending()) return false;
  ensure_store();
  if (!platform::file_exists(fileName)) return false;
  streamobj s;
  s.Init(kVDiskStateCapacity);
  if (s.SaveLoad(fileName, 1) != 0) return false;
  if (DefaultScrambled) ScrambleBuffer(s.Data.data(), 0, s.Length, -1, 0);

  // Everything is read and checked before the directory changes.
  PayloadReader r(s);
  std::vector<std::unique_ptr<VTableObj>> tables;
  int32_t top = 0;
  bool ok = r.i32(top) && top >= -1 && top < kVDiskCapacity;
  for (int32_t i = 0; ok && i <= top; ++i) {
    auto t = std::make_unique<VTableObj>();
    ok = read_table(r, *t);
    if (ok) tables.push_back(std::move(t));
  }
  // Bytes left over after the last table also make the image damaged.
  ok = ok && r.at_end();
  if (!ok) {
    FatalError(kErrFileRead, fileName);
    return false;
  }

  std::vector<std::unique_ptr<VTableObj>> entering;
  for (auto& t : tables) {
    if (!keep_from_state(*t)) continue;
    // keep_from_state sees only the directory, so repeats within the image are caught here; the
    // first one wins.
    const bool seen = std::any_of(entering.begin(), entering.end(),
                                  [&](const std::unique_ptr<VTableObj>& e) { return e->Name == t->Name; });
    if (!seen) entering.push_back(std::move(t));
  }
  // Checked before the first push, so the load is all or nothing: 190 tables loaded and 11
  // entering are refused.
  if (VDiskDirectory->Count() + static_cast<int32_t>(entering.size()) > kVDiskCapacity) {
    FatalError(kErrStackOver, fileName);
    return false;
  }
  for (auto& t : entering) {
    // Open and the record buffer are not in the image, so they are set up here.
    t->Open = 1;
    t->FillBuffer(' ');
    VDiskDirectory->PushOwned(std::move(t));
  }
  return true;
}

bool VDiskLoadState() { return VDiskLoadStateFrom(kVDiskStateFile); }

void SaveVDiskOnExit() {
  std::vector<std::string> to_make_plain;
  save_state(kVDiskStateFile, platform::Durability::kDurable, &to_make_plain);
  if (ErrorPending() || ControlRecordFlag != 1) return;
  for (const std::string& copy : to_make_plain) {
    if (ErrorPending()) break;
    ScrambleTableOff(copy);
    // Noted only after a conversion without error. The note takes new file stamps; with the old
    // ones the converted copy would look touched by someone else and be written again at the next
    // save.
    if (!ErrorPending()) NoteControlCopyMadePlain(copy);
  }
}

}  // namespace orvel::data
