// Module tests and end-to-end sessions: a temporary copy of the installation tree, the element
// and wire tables written from a short description and read back, and runs of the system's
// programs in it, headless, with an input script (on a block file, on the block in this
// process's machine, or the launcher itself). Set NETSHORT_KEEP to keep the copy.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "launcher/chain.h"

namespace machine {
class Machine;
}

namespace ns_test {

// Screen pixels of window-relative world points at zoom 1 on the VGA screen (597 x 440 scheme
// area for 280 x 220 units), of side-panel rows and of palette buttons.
inline int px(double wx) { return static_cast<int>(std::lround(wx * 597.0 / 280.0)); }
inline int py(double wy) { return static_cast<int>(std::lround(wy * 440.0 / 220.0)); }
inline std::string at(double wx, double wy) { return std::to_string(px(wx)) + " " + std::to_string(py(wy)); }
inline std::string panel(int row) { return "618 " + std::to_string(row * 40 + 20); }
inline std::string palette(int button) { return std::to_string(button * 640 / 15 + 21) + " 460"; }
// A click of a script: the move before it is what the emptying of the keyboard buffer at the
// start of a graphics wait takes.
inline std::string click(const std::string& where, const char* button = "left") {
  return "move " + where + "\nclick " + where + " " + button + "\n";
}

std::string trimmed(std::string s);  // blanks at the end removed

// A block as the start-up module leaves it on a VGA screen: the module to run, the flag, the
// default colours and palette, orientation 1, the 597 x 440 scheme area for 280 x 220 units.
ChainBlock scheme_block(const char* module, std::uint8_t flag);

// One record of netshort.db0. Empty parameter texts are left blank; no index leaves IND blank.
struct ElementRow {
  double x = 0, y = 0;
  int kc = 0, dc = 1;
  std::array<std::string, 15> prm{};
  std::optional<std::int32_t> ind;
  bool deleted = false;
};
// One record of netshort.db1.
struct WireRow {
  double xb = 0, yb = 0, xe = 0, ye = 0;
  bool deleted = false;
};

// Appends the rows to the table (emptied first when `replace`).
void write_elements(const std::filesystem::path& db0, const std::vector<ElementRow>& rows, bool replace = false);
void write_wires(const std::filesystem::path& db1, const std::vector<WireRow>& rows, bool replace = false);
// Every record, deleted ones included, parameter texts trimmed; IND always read.
std::vector<ElementRow> read_elements(const std::filesystem::path& db0);
std::vector<WireRow> read_wires(const std::filesystem::path& db1);

// How a program is started in the tree.
struct Command {
  std::string program;                    // a file of the tree: "netshort.003", "netshort"; or a full path
  std::vector<std::string> args;          // after the program's name
  std::string input;                      // NETSHORT_INPUT (empty: left as it is)
  std::string error_file = "errors.txt";  // standard error (empty: left as it is)
  std::string message_log;                // NETSHORT_MESSAGE_LOG (empty: left as it is)
  bool headless = true;                   // NETSHORT_SCREEN=headless
  bool own_machine = false;               // NETSHORT_MACHINE unset: the program makes its own
  std::vector<std::pair<std::string, std::string>> environment;
  std::vector<std::string> cleared;                   // variables removed
  std::optional<std::pair<unsigned, unsigned>> user;  // user and group ids to run as (when root)
  long file_size_limit = 0;                           // bytes a file may grow to (a full disk); 0: none
  // Not empty: the program runs under strace with these options (faults injected into its
  // system calls, for example {"-e", "inject=rename:error=EIO:when=2"}); strace's own output
  // is dropped unless they name a file with "-o".
  std::vector<std::string> strace;
};

// The character cells of the machine's graphics screen as the graphics library writes them,
// read back against its character-cell font: one UTF-8 line a row, trailing blanks dropped, a
// cell that holds no glyph as '?'.
std::vector<std::string> graphics_screen_cells(machine::Machine& m);
// Whether a row of the cells holds the text.
bool shows(const std::vector<std::string>& rows, const std::string& text);

// Runs the command in the directory; the wait status.
int spawn_in(const std::filesystem::path& dir, const Command& c);
// Starts it there without waiting; its process id.
pid_t start_in(const std::filesystem::path& dir, const Command& c);
// args[0] with the rest of args, headless, on a machine of its own, with the adapter setting
// removed, standard error left as it is and "NAME=VALUE" settings.
Command installation_command(const std::vector<std::string>& args, const std::vector<std::string>& env);

// Faults injected into a program's system calls by strace (the package strace, Command::strace):
// true when it is there and may trace here.
bool strace_available();
// How many of the system calls (strace's names, comma-separated) the command makes; more strace
// options (such as {"-P", path}) narrow them.
int count_calls(const std::filesystem::path& dir, Command c, const std::string& calls,
                const std::vector<std::string>& options = {});

// A small disk: a tmpfs of `bytes` mounted on an existing directory for the object's lifetime
// (root only; mounted() is false where it cannot be had).
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& where, long bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  // Writes a file of filler bytes until the disk has at most `bytes` left.
  void fill_to(long bytes) const;

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
};

class ModuleTree {
 public:
  // /tmp/netshort-<prefix>-XXXXXX holding the named files of the installation tree (those it
  // lacks are skipped when `only_present`).
  ModuleTree(const std::string& prefix, const std::vector<std::string>& files, bool only_present = false);
  // The same holding the whole installation tree.
  struct Whole {};
  ModuleTree(const std::string& prefix, Whole);
  ~ModuleTree();
  ModuleTree(const ModuleTree&) = delete;
  ModuleTree& operator=(const ModuleTree&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  const std::filesystem::path& source() const { return source_; }
  std::filesystem::path file(const std::string& name) const { return dir_ / name; }
  void copy_in(const std::string& name) const;           // from the installation tree, replacing
  std::string read_text(const std::string& name) const;  // empty when missing
  void write_text(const std::string& name, const std::string& bytes) const;

  // Runs the command in the tree; the wait status.
  int spawn(const Command& c) const;
  static int exit_code(int wait_status);
  // The block written to "netshort.blk", the program run on it, the block read back; the exit status.
  int run_on_block_file(ChainBlock& block, Command c) const;
  // The block put at the launcher's place in this process's machine and the program given its
  // segment and offset, as the launcher does; the block read back; the exit status.
  int run_on_machine_block(ChainBlock& block, Command c) const;

  // Copies a file of the tree (a screenshot) into the artefacts folder; its new path.
  std::filesystem::path keep(const std::string& name, const std::filesystem::path& artefacts) const;

 private:
  std::filesystem::path source_;
  std::filesystem::path dir_;
};

// One graphics module run alone in a tree of its own with an input script ("script.txt"): the
// module tests' common part; the block stays here between runs.
class ScriptedModule {
 public:
  ScriptedModule(const std::string& prefix, std::string program, const std::vector<std::string>& files,
                 const ChainBlock& block)
      : tree_(prefix, files), program_(std::move(program)), block_(block) {}

  ChainBlock& block() { return block_; }
  std::filesystem::path file(const std::string& name) const { return tree_.file(name); }
  const std::string& errors() const { return errors_; }  // the last run's error output
  long file_size_limit = 0;                              // Command::file_size_limit of the later runs

 protected:
  // The module with the script as its input (the script file written).
  Command command(const std::string& script) const;
  // Runs on the block file, in a machine of the module's own; the exit status.
  int run_alone(Command c);
  // Runs on the block in this process's machine, as the launcher hands it over; the exit status.
  int run_on_machine(const Command& c);
  // Runs another program of the tree (the launcher) with the script; the exit status.
  int run_program(const std::string& program, const std::string& script);

  ModuleTree tree_;
  std::string program_;
  ChainBlock block_{};
  std::string errors_;
};

}  // namespace ns_test
