// Running a program and waiting for its exit status.
#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "platform/dos/dos.h"

// POSIX leaves this declaration to the program; posix_spawn gets it below so that the child
// inherits the parent's environment.
extern char** environ;

namespace dos {

// Finds the program by its DOS name and hands the host path on. With empty args the child's
// argv[0] is the DOS name as given, not the host path.
int dos_spawn_wait(std::string_view program, const std::vector<std::string>& args, int& status) {
  status = 0;
  std::string host;
  if (const int e = resolve_path(program, host, Lookup::existing)) return e;
  return host_spawn_wait(host, args.empty() ? std::vector<std::string>{std::string(program)} : args, status);
}

int host_spawn_wait(const std::string& host, const std::vector<std::string>& args, int& status) {
  status = 0;
  struct stat st {};
  if (stat(host.c_str(), &st) != 0) return error_from_errno(errno);
  if (!S_ISREG(st.st_mode)) return kAccessDenied;

  // argv holds pointers into these strings, so they must stay alive and unchanged until
  // posix_spawn returns.
  std::vector<std::string> argv_text = args.empty() ? std::vector<std::string>{host} : args;
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Like DOS, a break ends the child, not the parent that waits for it.
  struct sigaction ignore {
  }, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  // An ignored signal stays ignored across exec, so without this reset the child would ignore
  // breaks as well.
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  const int err = posix_spawn(&pid, host.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  int result = kOk;
  if (err != 0) {
    result = error_from_errno(err);
  } else {
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    // Exit codes end at 255, so 0x100 marks a child that did not exit by itself: exit 3 gives 3,
    // death by SIGINT (2) gives 0x102.
    if (WIFEXITED(raw)) status = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw)) status = 0x100 | WTERMSIG(raw);
    else status = 0x100;
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return result;
}

}  // namespace dos
