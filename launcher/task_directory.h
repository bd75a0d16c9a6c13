// The directory a run works in, and its set-up as a task directory from the installation's
// data files. The programs' directory is only read.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace chain {

// A data file of the installation, by its name relative to the data directory.
// `installation`: the file belongs to the installation (font, documentation), not to the user.
struct ShippedFile {
  const char* name;
  bool installation;
};

// The data files this build ships.
std::span<const ShippedFile> shipped_files();

// The directory of a run: `given` when not empty; else `cwd` when it holds a task; else
// $XDG_DATA_HOME/netshort (an unset, empty or relative XDG_DATA_HOME counts as
// $HOME/.local/share). A given or current directory that is one of `installation` (the
// installation's own directories, however spelt) is passed over for the last. Empty when none
// of them names one.
std::string choose_task_directory(const std::string& given, const std::string& cwd, const char* xdg_data_home,
                                  const char* home, const std::vector<std::string>& installation = {});

// Where the shipped data files lie for programs in program_dir: the installed data directory,
// else the build's own copy. Empty when neither holds them.
std::string shipped_data_directory(const std::string& program_dir);

// Makes dir (created when missing) a task directory. One that holds no task yet gets the
// shipped files it lacks, the task file last, and the archive, data-base and temporary
// directories; one that holds a task is left as it stands. In both, the installation's own
// files are brought up to date. A file of the user is never replaced. An empty data_dir is
// enough for a directory that holds a task. Returns what failed, empty on success.
std::string prepare_task_directory(const std::string& dir, const std::string& data_dir,
                                   std::span<const ShippedFile> files);

// The launcher's start: the task directory from the command-line argument (empty: none),
// set up and made the current directory. Returns what failed, empty on success.
std::string enter_task_directory(const std::string& given);

}  // namespace chain
