/*
 * Defines the slot array and binds CurrentDocument to its first element, so both names reach one
 * record.
 */
#include "data/document_record.h"

namespace orvel::data {

DocumentSlots OperatorSessions;
DocumentRec& CurrentDocument = OperatorSessions[0];
int32_t OperatorCount = 0;

}  // namespace orvel::data
