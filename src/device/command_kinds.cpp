#include "device/command_kinds.h"

#include "device/families.h"

namespace orvel::device {

namespace {

// What a read-only command's data must look like.
enum class DataRule {
  kAny,
  kEmpty,        // the read form of a command that sets with data
  kNotClear,     // anything but "CLEAR"
  kStartsWithR,  // "R" and a number
  kZeroAmount,   // an amount that is zero
};

// Which families a read-only command is one of.
enum class Families { kTremol, kDatecsStyle, kFp2000, kDaisy };

struct ReadOnlyCommand {
  Families families;
  uint8_t code;
  DataRule rule;
};

constexpr ReadOnlyCommand kReadOnly[] = {
    {Families::kTremol, 0x20, DataRule::kAny},         {Families::kTremol, 0x24, DataRule::kEmpty},
    {Families::kTremol, 0x60, DataRule::kAny},         {Families::kTremol, 0x62, DataRule::kAny},
    {Families::kTremol, 0x67, DataRule::kAny},         {Families::kTremol, 0x68, DataRule::kAny},
    {Families::kTremol, 0x6A, DataRule::kAny},         {Families::kTremol, 0x6E, DataRule::kAny},
    {Families::kTremol, 0x70, DataRule::kAny},         {Families::kTremol, 0x71, DataRule::kAny},
    {Families::kTremol, 0x72, DataRule::kAny},

    {Families::kDatecsStyle, 0x24, DataRule::kEmpty},  {Families::kDatecsStyle, 0x25, DataRule::kAny},
    {Families::kDatecsStyle, 0x3E, DataRule::kAny},    {Families::kDatecsStyle, 0x46, DataRule::kZeroAmount},
    {Families::kDatecsStyle, 0x4A, DataRule::kAny},    {Families::kDatecsStyle, 0x4C, DataRule::kAny},
    {Families::kDatecsStyle, 0x5A, DataRule::kAny},    {Families::kDatecsStyle, 0x61, DataRule::kAny},
    {Families::kDatecsStyle, 0x67, DataRule::kAny},    {Families::kDatecsStyle, 0x6E, DataRule::kAny},
    {Families::kDatecsStyle, 0x70, DataRule::kAny},    {Families::kDatecsStyle, 0x71, DataRule::kAny},
    {Families::kFp2000, 0x20, DataRule::kNotClear},    {Families::kFp2000, 0x58, DataRule::kAny},
    {Families::kDaisy, 0x83, DataRule::kStartsWithR},
};

// "0", "0.00", "-0.0": digits that are all zero, with one point at most.
bool zero_amount(std::string_view data) {
  if (!data.empty() && data[0] == '-') data.remove_prefix(1);
  bool digit = false, point = false;
  for (char c : data) {
    if (c == '0') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

bool data_fits(DataRule rule, std::string_view data) {
  switch (rule) {
    case DataRule::kAny: return true;
    case DataRule::kEmpty: return data.empty();
    case DataRule::kNotClear: return data != "CLEAR";
    case DataRule::kStartsWithR: return !data.empty() && data[0] == 'R';
    case DataRule::kZeroAmount: return zero_amount(data);
  }
  return false;
}

bool family_fits(Families listed, const Family& family) {
  switch (listed) {
    case Families::kTremol: return family.tremol;
    case Families::kDatecsStyle: return !family.tremol;
    case Families::kFp2000: return family.id == FamilyId::kFp2000;
    case Families::kDaisy: return family.id == FamilyId::kDaisy;
  }
  return false;
}

}  // namespace

bool changes_device_state(const Family* family, uint8_t command, std::string_view data) {
  if (!family) return true;
  for (const ReadOnlyCommand& c : kReadOnly)
    if (c.code == command && family_fits(c.families, *family) && data_fits(c.rule, data)) return false;
  return true;
}

}  // namespace orvel::device
