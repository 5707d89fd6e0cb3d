#include "mainwindow/single_instance.h"

#include "data/errors.h"
#include "data/strings.h"
#include "data/table_file.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/application.h"

namespace orvel::mainwindow {

namespace {

// Held from the check to the end of the process.
platform::FileLock& marker_lock() {
  static platform::FileLock lock;
  return lock;
}

}  // namespace

bool CheckSingleInstance() {
  platform::FileLock& lock = marker_lock();
  // Taken again at every check (a lock held already is given up first): a
  // start after an orderly close in the same process, whose marker is gone,
  // locks the marker that the name gives now.
  switch (lock.lock(data::kLastProcessIdFile)) {
    case platform::FileLock::Result::kLocked:
      break;
    case platform::FileLock::Result::kHeldElsewhere:
      data::ShowShortMessage(
          "Това е втори екземпляр на тази програма работи. Затворете първия и опитайте отново."_cp);
      data::TerminateFlag = true;
      data::LastErrorCode = 1;
      platform::ui::Application.Terminate();
      return false;
    case platform::FileLock::Result::kError:
      data::ShowShortMessage("грешка при запис във файл "_cp + data::kLastProcessIdFile);
      return true;
  }
  if (!lock.rewrite(data::IntToShortStr(platform::current_process_id()) + "\r\n")) {
    data::ShowShortMessage("грешка при запис във файл "_cp + data::kLastProcessIdFile);
    return true;
  }
  platform::set_file_attributes(data::kLastProcessIdFile, data::NormalAttributes);
  return true;
}

}  // namespace orvel::mainwindow
