// Stand-ins for the operator's log-in and log-out until the session unit
// defines them: a key logs nobody in, and the log-out changes nothing.
#include "mainwindow/session.h"

namespace orvel::mainwindow {

void OperatorLogin(const std::string&) {}

void EndOperatorSession() {}

}  // namespace orvel::mainwindow
