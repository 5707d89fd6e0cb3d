/*
 * Finds a family's row by id through an array index, or by name through an exact, case-sensitive
 * search, and fills one routine set per row at start-up. PrinterFamily is read again at each
 * lookup, so a changed setting takes effect at once.
 */
#include "device/families.h"

#include "data/settings.h"
#include "device/operations.h"
#include "device/query_commands.h"
#include "device/receipt_commands.h"
#include "device/service_commands.h"
#include "device/session.h"
#include "device/status.h"

namespace orvel::device {

// family_row uses the id as an index, so a row out of order would silently give another family's
// settings.
static_assert(
    [] {
      for (std::size_t i = 0; i < kFamilies.size(); ++i)
        if (kFamilies[i].id != static_cast<FamilyId>(i)) return false;
      return true;
    }(),
    "kFamilies is in FamilyId order");

const Family& family_row(FamilyId id) {
  // kOther is one past the last row and must not reach the index.
  return id == FamilyId::kOther ? kOtherFamily : kFamilies[static_cast<std::size_t>(id)];
}

const Family* find_family(std::string_view name) {
  for (const Family& f : kFamilies)
    if (name == f.name) return &f;
  return nullptr;
}

const Family* current_family() { return find_family(data::PrinterFamily); }

const Family& CurrentFamily() {
  const Family* f = current_family();
  return f ? *f : kOtherFamily;
}

std::vector<std::string> family_names() {
  std::vector<std::string> names;
  for (const Family& f : kFamilies) names.emplace_back(f.name);
  return names;
}

void RegisterAllFamilies() {
  for (const Family& family : kFamilies) {
    // A fresh set per family, so a routine one family leaves unset is not inherited from the
    // previous one.
    DeviceRoutines routines;
    FillSessionRoutines(family, routines);
    FillStatusRoutines(family, routines);
    FillReceiptRoutines(family, routines);
    FillServiceRoutines(family, routines);
    FillQueryRoutines(family, routines);
    RegisterDeviceRoutines(family.name, routines);
  }
}

}  // namespace orvel::device
