// The device layer's upward hooks: what it needs from the layers above it, as
// functions those layers install at start-up. Every hook is named <What>Hook
// and declared here; each says who installs it and what an empty one means.
// Calls within the device layer and down to data/ and platform/ are direct
// calls, never hooks.
//
// A hook the running program needs is never skipped silently: where the
// device layer asks an empty one, that is fatal error 26 ("bad procedure
// entry") with the hook's name as the context, and MissingHooks names every
// one of them not installed, for the whole-program check after start-up.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orvel::device {

// True during an order-file run (InteractiveMode 0), false in an interactive
// one. Installed by the main window at start-up. Asked before every write to a
// serial port of a family that paces its writes during order-file runs
// (TREMOL); empty there: fatal error 26.
extern std::function<bool()> OrderFileRunHook;

// The client fields an invoice receipt sends, from the current client's row of
// KLIENTI.TLK (name column 2, recipient 9, VAT number 3, Bulstat 4, address 7).
struct InvoiceClientData {
  std::string Name;
  std::string Recipient;
  std::string VatNumber;
  std::string Bulstat;
  std::string Address;
};
// Gives the current client. Installed by the documents layer at start-up.
// Asked when a TREMOL invoice or credit note is opened; empty there: fatal
// error 26, nothing is sent (an invoice never goes out with a blank client).
extern std::function<InvoiceClientData()> InvoiceClientHook;

// The names of the hooks above that are not installed, in the order above;
// empty once the program has installed all of them.
std::vector<std::string> MissingHooks();

// A hook the program needs was found empty where it is asked: fatal error 26
// with its name.
void ReportMissingHook(const char* name);

}  // namespace orvel::device
