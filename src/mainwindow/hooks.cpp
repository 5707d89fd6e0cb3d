/*
 * Holds the dialog hook and the two ports and finds which of their members are still empty.
 * AddMissing walks a port through ForEachHook, so names come out in declaration order.
 * RequireWholePorts gathers the gaps of both ports into one fatal error, while MissingHooks
 * without a port covers DialogHook and Documents but not Admin.
 */
#include "mainwindow/hooks.h"

#include "data/errors.h"

namespace orvel::mainwindow {

std::function<void()> DialogHook;

DocumentsPort Documents;
AdminPort Admin;

namespace {

// Appends the names of the port's empty members, each after prefix.
template <class Port>
void AddMissing(const Port& port, const std::string& prefix, std::vector<std::string>& missing) {
  ForEachHook(port, [&](const char* name, const auto& hook) {
    if (!hook) missing.push_back(prefix + name);
  });
}

}  // namespace

std::vector<std::string> MissingHooks(const DocumentsPort& port) {
  std::vector<std::string> missing;
  AddMissing(port, "", missing);
  return missing;
}

std::vector<std::string> MissingHooks(const AdminPort& port) {
  std::vector<std::string> missing;
  AddMissing(port, "", missing);
  return missing;
}

std::vector<std::string> MissingHooks() {
  std::vector<std::string> missing;
  if (!DialogHook) missing.emplace_back("DialogHook");
  AddMissing(Documents, "", missing);
  return missing;
}

void RequireWholePorts() {
  std::vector<std::string> missing;
  AddMissing(Documents, "DocumentsPort.", missing);
  AddMissing(Admin, "AdminPort.", missing);
  if (missing.empty()) return;
  std::string names;
  // The separator precedes each name but the first, as in "DocumentsPort.BuildUNPHook,
  // AdminPort.ShowReportHook".
  for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
  data::FatalError(data::kErrBadProcedureEntry, names);
}

void RunDialogHook() {
  if (DialogHook) DialogHook();
}

}  // namespace orvel::mainwindow
