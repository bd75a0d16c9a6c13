// One run in a task directory at a time: the launcher holds an exclusive lock on the directory
// itself for its whole run. The system drops the lock when its holder ends, however it ends, so
// a crash or a kill never leaves the directory locked.
#pragma once

#include <string>

namespace chain {

class TaskDirectoryLock {
 public:
  TaskDirectoryLock() = default;
  ~TaskDirectoryLock();
  TaskDirectoryLock(const TaskDirectoryLock&) = delete;
  TaskDirectoryLock& operator=(const TaskDirectoryLock&) = delete;

  // Locks the directory. Returns what stands in the way (another run, with its process id
  // when the system tells it), empty when the lock is held. A file system that has no such
  // locks runs unlocked.
  std::string take(const std::string& dir);

 private:
  int fd_ = -1;
};

}  // namespace chain
