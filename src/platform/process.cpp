#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace orvel::platform {
namespace {

std::function<void(int)>& exit_handler() {
  static std::function<void(int)> handler;
  return handler;
}

std::vector<std::string>& arguments() {  // argv[0..] as given
  static std::vector<std::string> args;
  return args;
}

}  // namespace

void exit_process(int status) {
  if (auto handler = exit_handler()) handler(status);  // a copy: it may replace itself
  ::_exit(status);
}

void set_exit_handler(std::function<void(int)> handler) { exit_handler() = std::move(handler); }

int current_process_id() { return static_cast<int>(::getpid()); }

namespace {

// The fields of /proc/<pid>/stat after the program name (which is in
// parentheses and may hold anything), from the state on; empty without /proc.
std::string proc_stat_fields(int pid) {
  std::string stat;
  if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "re")) {
    char chunk[1024];
    std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
    std::fclose(f);
    stat.assign(chunk, n);
  }
  std::size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size()) return std::string();
  return stat.substr(paren + 2);
}

}  // namespace

bool is_process_alive(int pid) {
  // 0 and negative numbers name process groups (-1 every process), never one process.
  if (pid <= 0) return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  // A process that has ended but was not waited for still answers kill; its
  // state in /proc tells. Without /proc it counts as alive.
  const std::string fields = proc_stat_fields(pid);
  if (fields.empty()) return true;
  return fields[0] != 'Z' && fields[0] != 'X';
}

std::string process_start_stamp(int pid) {
  if (pid <= 0) return std::string();
  // This process's own stamp never changes while it runs: read once (per
  // process id, so that a forked child reads its own).
  static int own_pid = 0;
  static std::string own_stamp;
  const bool own = pid == current_process_id();
  if (own && own_pid == pid) return own_stamp;
  // The start time is field 22 of the line, the 20th from the state on.
  const std::string fields = proc_stat_fields(pid);
  std::size_t at = 0;
  for (int field = 1; field < 20 && at != std::string::npos; ++field) {
    at = fields.find(' ', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos || at >= fields.size()) return std::string();
  const std::size_t end = fields.find_first_not_of("0123456789", at);
  std::string stamp = fields.substr(at, end == std::string::npos ? std::string::npos : end - at);
  if (own && !stamp.empty()) {
    own_pid = pid;
    own_stamp = stamp;
  }
  return stamp;
}

std::string host_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return std::string();
  return std::string(name);
}

void set_command_line(int argc, char** argv) {
  auto& args = arguments();
  args.clear();
  for (int i = 0; i < argc && argv && argv[i]; ++i) args.emplace_back(argv[i]);
}

int param_count() {
  const auto& args = arguments();
  return args.empty() ? 0 : static_cast<int>(args.size()) - 1;
}

std::string param_str_system(int index) {
  if (index == 0) return program_path_system();
  if (index < 1 || index > param_count()) return std::string();
  return arguments()[static_cast<std::size_t>(index)];
}

std::string param_str(int index) { return utf8_to_cp1251(param_str_system(index)); }

std::string program_path_system() {
  std::string buffer(PATH_MAX, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n > 0 && static_cast<std::size_t>(n) < buffer.size()) {
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
  }
  // Without /proc: argv[0] resolved against the current directory.
  const auto& args = arguments();
  if (args.empty() || args[0].empty()) return std::string();
  if (char* resolved = ::realpath(args[0].c_str(), nullptr)) {
    std::string result(resolved);
    std::free(resolved);
    return result;
  }
  return std::string();
}

}  // namespace orvel::platform
