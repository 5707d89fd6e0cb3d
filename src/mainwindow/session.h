// The operator's session: the log-in with an entry key and the log-out, which
// the input line calls.
#pragma once

#include <string>

namespace orvel::mainwindow {

// The whole log-in with the typed entry key: the key checked, the session
// started on the sale screen or in the browser, the window laid out again.
void OperatorLogin(const std::string& key);

// The log-out: the document parked, CurrentDocument and the current client
// zeroed, the window back in the password state.
void EndOperatorSession();

}  // namespace orvel::mainwindow
