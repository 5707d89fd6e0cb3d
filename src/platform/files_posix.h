// Inside the platform layer only: the system calls that platform/files.cpp and
// the POSIX file system of platform/file_system.h share.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace orvel::platform::posix {

// open(2) with O_CLOEXEC, retried on EINTR; a folder is refused (EISDIR).
// -1 on a failure.
int open_fd(const std::string& path, int flags, mode_t mode = 0666);
// Every byte, retried on EINTR and short writes.
bool write_all(int fd, const char* data, std::size_t count);
// Flushes a folder; one that the file system cannot flush counts as flushed.
bool sync_dir_path(const std::string& path);

// The attribute mask kept in the extended attribute "user.orvel.attr"; -1 when
// there is none or it holds no number.
int stored_attr(const std::string& path);
int stored_attr_fd(int fd);
// Stores the mask; a file system without extended attributes counts as success.
bool store_attr(const std::string& path, int attributes);
bool store_attr_fd(int fd, int attributes);
// Removes a stored mask (the file then reads as having none).
void remove_attr_fd(int fd);

}  // namespace orvel::platform::posix
