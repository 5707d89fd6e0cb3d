// Small readings of texts that the counters and the working registers share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvel::documents {

// The blank-separated words of text, in order (runs of blanks separate once;
// no empty words).
std::vector<std::string> SplitWords(const std::string& text);

// The number made of the digits text begins with; 0 when it begins with none
// or they do not fit 64 bits.
int64_t LeadingNumber(const std::string& text);

}  // namespace orvel::documents
