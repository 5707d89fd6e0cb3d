#include "mainwindow/single_instance.h"

#include <cerrno>

#include "data/errors.h"
#include "data/strings.h"
#include "data/table_file.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/application.h"

namespace orvel::mainwindow {

uint8_t OtherCopyRuns = 0;

namespace {

// Why the system refused, in the words of the program's messages.
std::string ReasonText(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return "няма право на запис"_cp;
    case EROFS: return "файловата система е само за четене"_cp;
    case ENOSPC:
    case EDQUOT: return "няма място на диска"_cp;
    case EISDIR: return "на мястото на файла има папка"_cp;
    case ENOLCK: return "файловата система не поддържа заключване на файлове"_cp;
    default: return "системна грешка "_cp + data::IntToShortStr(error);
  }
}

// The guard cannot be set up: the start is refused, since nothing would keep
// a second copy off the data folder. A marker that cannot be made where none
// is names the data folder as what cannot be written.
bool RefuseWithoutGuard(int error) {
  const bool marker_there =
      platform::file_exists(data::kLastProcessIdFile) || platform::dir_exists(data::kLastProcessIdFile);
  const std::string why = ReasonText(error);
  if (marker_there)
    data::ShowShortMessage("грешка при запис във файл "_cp + data::kLastProcessIdFile + ": "_cp + why + "."_cp);
  else
    data::ShowShortMessage("В папката с данни "_cp + platform::from_system_path(platform::current_dir_system()) +
                           " не може да се записва: "_cp + why + "."_cp);
  data::TerminateFlag = true;
  data::LastErrorCode = 1;
  platform::ui::Application.Terminate();
  return false;
}

}  // namespace

bool CheckSingleInstance() {
  OtherCopyRuns = 0;
  platform::FileLock& lock = data::ProcessIdFileLock();
  // Taken again at every check (a lock held already is given up first): a
  // start after an orderly close in the same process, whose marker is gone,
  // locks the marker that the name gives now.
  switch (lock.lock(data::kLastProcessIdFile)) {
    case platform::FileLock::Result::kLocked:
      break;
    case platform::FileLock::Result::kHeldElsewhere:
      OtherCopyRuns = 1;
      data::ShowShortMessage(
          "Това е втори екземпляр на тази програма работи. Затворете първия и опитайте отново."_cp);
      data::TerminateFlag = true;
      data::LastErrorCode = 1;
      platform::ui::Application.Terminate();
      return false;
    default:
      return RefuseWithoutGuard(errno);
  }
  if (!lock.rewrite(data::IntToShortStr(platform::current_process_id()) + "\r\n")) {
    const int error = errno;
    lock.remove();
    return RefuseWithoutGuard(error);
  }
  platform::set_file_attributes(data::kLastProcessIdFile, data::NormalAttributes);
  return true;
}

}  // namespace orvel::mainwindow
