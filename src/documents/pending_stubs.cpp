// Stand-ins for the recovery's routines until they are merged.
#include "documents/recovery.h"

namespace orvel::documents {

int32_t FinishUnfinishedReceipt(int32_t& operatorCode) {
  operatorCode = 0;
  return kRecoveryUnsettled;
}

void LogUNPMismatch(const std::string&, const std::string&) {}

}  // namespace orvel::documents
