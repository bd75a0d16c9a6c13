/*
 * Makes temporary copies of the installation tree, writes and reads the tables in them, and runs
 * programs there as child processes. Each run comes down to start_in, which forks, prepares the
 * child's environment and replaces it with the program; spawn_in adds the wait. Above them
 * ModuleTree hands a block over by file or in this process's machine and reads it back afterwards.
 * ScriptedModule keeps that block, so what one run leaves in it is the input of the next.
 */
#include "tests/support/module_tree.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/common/cp866.h"
#include "platform/dbase/dbase.h"
#include "platform/graphics/rom_font.h"
#include "platform/machine/machine.h"

namespace ns_test {

namespace fs = std::filesystem;

// For a text of blanks only the search gives npos, and npos + 1 wraps to 0, so the whole text is
// erased.
std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

void write_elements(const fs::path& db0, const std::vector<ElementRow>& rows, bool replace) {
  dbase::Library db;
  dbase::Table* t = db.open(db0.string(), dbase::Access::exclusive);
  if (replace) t->zap();
  // The parameter fields are reached by number from PRM0 on, so the fifteen must lie side by side
  // in the table.
  const int first = t->field("PRM0").number();
  for (const ElementRow& e : rows) {
    t->blank();
    t->field("XUL").assign_double(e.x);
    t->field("YUL").assign_double(e.y);
    // Codes are stored as signed 16-bit values: kind 200 shifted left by 8 is 51200 and goes in as
    // -14336, which is also what read_elements returns.
    t->field("KC").assign_int(static_cast<std::int16_t>(e.kc));
    t->field("DC").assign_int(static_cast<std::int16_t>(e.dc));
    for (int n = 0; n < 15; ++n)
      if (const std::string& p = e.prm[static_cast<std::size_t>(n)]; !p.empty()) t->field(first + n).assign(p);
    if (e.ind) t->field("IND").assign_long(*e.ind);
    // The record is added before it can be marked deleted, because the mark goes on the table's
    // current record.
    t->append();
    if (e.deleted) t->remove();
  }
  db.close_all();
}

void write_wires(const fs::path& db1, const std::vector<WireRow>& rows, bool replace) {
  dbase::Library db;
  dbase::Table* t = db.open(db1.string(), dbase::Access::exclusive);
  if (replace) t->zap();
  for (const WireRow& w : rows) {
    t->blank();
    t->field("XB").assign_double(w.xb);
    t->field("YB").assign_double(w.yb);
    t->field("XE").assign_double(w.xe);
    t->field("YE").assign_double(w.ye);
    t->append();
    if (w.deleted) t->remove();
  }
  db.close_all();
}

std::vector<ElementRow> read_elements(const fs::path& db0) {
  std::vector<ElementRow> out;
  dbase::Library db;
  dbase::Table* t = db.open(db0.string(), dbase::Access::shared);
  const int first = t->field("PRM0").number();
  for (t->top(); !t->eof(); t->skip()) {
    ElementRow e;
    e.x = t->field("XUL").as_double();
    e.y = t->field("YUL").as_double();
    e.kc = t->field("KC").as_int();
    e.dc = t->field("DC").as_int();
    for (int n = 0; n < 15; ++n) e.prm[static_cast<std::size_t>(n)] = trimmed(t->field(first + n).text());
    e.ind = t->field("IND").as_long();
    e.deleted = t->deleted();
    out.push_back(e);
  }
  return out;
}

std::vector<WireRow> read_wires(const fs::path& db1) {
  std::vector<WireRow> out;
  dbase::Library db;
  dbase::Table* t = db.open(db1.string(), dbase::Access::shared);
  for (t->top(); !t->eof(); t->skip())
    out.push_back({t->field("XB").as_double(), t->field("YB").as_double(), t->field("XE").as_double(),
                   t->field("YE").as_double(), t->deleted()});
  return out;
}

namespace {

// Without NETSHORT_HOME the path is relative and depends on the directory the tests are started
// from.
fs::path installation() {
  const char* home = std::getenv("NETSHORT_HOME");
  return home ? home : "build/netshort";
}

// mkdtemp creates the directory and writes its final name over the X's, so pattern itself becomes
// the path returned.
fs::path temporary(const std::string& prefix) {
  std::string pattern = "/tmp/netshort-" + prefix + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  return pattern;
}

}  // namespace

ModuleTree::ModuleTree(const std::string& prefix, Whole) : source_(installation()), dir_(temporary(prefix)) {
  fs::copy(source_, dir_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

ModuleTree::ModuleTree(const std::string& prefix, const std::vector<std::string>& files, bool only_present)
    : source_(installation()), dir_(temporary(prefix)) {
  // Unless only_present is set, a file the installation lacks makes copy_file throw, and the test
  // stops here rather than in the program it runs.
  for (const std::string& name : files)
    if (!only_present || fs::exists(source_ / name)) fs::copy_file(source_ / name, dir_ / name);
}

ModuleTree::~ModuleTree() {
  std::error_code ec;
  // The variable only has to exist, even with an empty value, for the copy to stay. The error code
  // keeps a failed removal from throwing out of the destructor.
  if (std::getenv("NETSHORT_KEEP") == nullptr) fs::remove_all(dir_, ec);
}

void ModuleTree::copy_in(const std::string& name) const {
  fs::copy_file(source_ / name, dir_ / name, fs::copy_options::overwrite_existing);
}

std::string ModuleTree::read_text(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void ModuleTree::write_text(const std::string& name, const std::string& bytes) const {
  // The name may contain folders. The stream is a temporary closed at the end of its statement, so
  // the bytes are written out before a program started next reads them.
  fs::create_directories(file(name).parent_path());
  std::ofstream(file(name), std::ios::binary) << bytes;
}

int ModuleTree::spawn(const Command& c) const { return spawn_in(dir_, c); }

std::vector<std::string> graphics_screen_cells(machine::Machine& m) {
  const machine::VideoState& v = m.video();
  const int h = v.height_px;
  if (v.text || h <= 0 || h > machine::kFrameHeight) return {};
  // The height of the glyphs follows the screen's: 480 lines give 16, 350 give 14 and 200 give 8.
  const int glyph_h = h >= 475 ? 16 : h >= 350 ? 14 : 8;
  const std::uint8_t* font = gr_rom_font(glyph_h);
  const std::uint8_t* pixels = m.framebuffer();
  std::vector<std::string> rows;
  for (int row = 0; row < 25; ++row) {
    // The screen is cut into 25 bands with the glyph centred in each. On 480 lines row 1 spans 19
    // to 38, so its 16 glyph lines start at 19 + (19 - 16) / 2 = 20.
    const int y0 = row * h / 25, y1 = (row + 1) * h / 25, top = y0 + (y1 - y0 - glyph_h) / 2;
    std::string text;
    for (int col = 0; col < 80; ++col) {
      const int x0 = col * 8;
      // The band's top left pixel in this cell sets the background, and a pixel of any other
      // colour counts as ink. Cells may therefore differ in colours and still match the font.
      const std::uint8_t background =
          pixels[static_cast<std::size_t>(y0) * machine::kFrameStride + static_cast<std::size_t>(x0)];
      // One byte a glyph line with the leftmost pixel in the highest bit, as the font is compared
      // below; ink at x = 3 sets 0x10.
      std::vector<std::uint8_t> cell(static_cast<std::size_t>(glyph_h));
      for (int gy = 0; gy < glyph_h; ++gy)
        for (int x = 0; x < 8; ++x)
          if (pixels[static_cast<std::size_t>(top + gy) * machine::kFrameStride + static_cast<std::size_t>(x0 + x)] !=
              background)
            cell[static_cast<std::size_t>(gy)] |= static_cast<std::uint8_t>(0x80 >> x);
      // Here '?' also means not found yet. Blank cells are settled before the search, so they
      // become spaces and not another code with an empty glyph; of equal glyphs the lowest code
      // wins.
      char found = '?';
      if (std::all_of(cell.begin(), cell.end(), [](std::uint8_t b) { return b == 0; })) found = ' ';
      for (int c = 1; c < 256 && found == '?'; ++c)
        if (std::equal(cell.begin(), cell.end(), font + c * glyph_h)) found = static_cast<char>(c);
      text += found;
    }
    rows.push_back(trimmed(cp866::to_utf8(text)));
  }
  return rows;
}

// Each row is searched by itself, so a text that runs on into the next row is not found.
bool shows(const std::vector<std::string>& rows, const std::string& text) {
  return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(text) != std::string::npos; });
}

namespace {
constexpr char kStrace[] = "/usr/bin/strace";
}  // namespace

int spawn_in(const fs::path& dir, const Command& c) {
  const pid_t pid = start_in(dir, c);
  // If the fork fails the status stays -1, which exit_code turns into -1 as well.
  int status = -1;
  if (pid > 0) ::waitpid(pid, &status, 0);
  return status;
}

pid_t start_in(const fs::path& dir, const Command& c) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Groups go first and the user id last, since a process that has given up root may no longer
    // change its groups. Failures here leave through _exit, which skips the exit handlers and
    // stream buffers inherited from the test process.
    if (c.user && (::setgroups(0, nullptr) != 0 || ::setgid(c.user->second) != 0 || ::setuid(c.user->first) != 0))
      ::_exit(127);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    if (!c.error_file.empty()) {
      // Opened after the change of directory, so a relative name lands in the tree, and truncated,
      // so it holds this run's output only.
      const int fd = ::open(c.error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) ::dup2(fd, 2);
    }
    // Order matters: removals come first and the command's own settings last, so an entry in
    // environment overrides the input, screen and machine settings made before it.
    for (const std::string& name : c.cleared) ::unsetenv(name.c_str());
    if (!c.input.empty()) ::setenv("NETSHORT_INPUT", c.input.c_str(), 1);
    if (!c.message_log.empty()) ::setenv("NETSHORT_MESSAGE_LOG", c.message_log.c_str(), 1);
    if (c.headless) ::setenv("NETSHORT_SCREEN", "headless", 1);
    if (c.own_machine) ::unsetenv("NETSHORT_MACHINE");
    for (const auto& [name, value] : c.environment) ::setenv(name.c_str(), value.c_str(), 1);
    // Both the ignored signal and the limit survive execv and so apply to the program itself.
    if (c.file_size_limit > 0) {
      // A write beyond the limit fails as on a full disk instead of ending the program.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(c.file_size_limit), static_cast<rlim_t>(c.file_size_limit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // execv does not search PATH, so a file of the tree needs the "./"; without strace the program
    // still sees its plain name as its first word.
    std::string program = c.program.starts_with('/') ? c.program : "./" + c.program;
    std::vector<std::string> words{c.program};
    if (!c.strace.empty()) {
      // The leak checker of a sanitizer build cannot run under a tracer.
      const char* asan = std::getenv("ASAN_OPTIONS");
      // A setting of a=1 becomes a=1:detect_leaks=0; an empty or absent one becomes detect_leaks=0
      // alone.
      const std::string options = std::string(asan != nullptr ? asan : "") + (asan != nullptr && *asan ? ":" : "") +
                                  "detect_leaks=0";
      ::setenv("ASAN_OPTIONS", options.c_str(), 1);
      // With -f child processes are traced too. Unless the caller names an output file the trace
      // is discarded, which keeps it out of the program's error output.
      words = {kStrace, "-f", "-qq"};
      if (std::find(c.strace.begin(), c.strace.end(), "-o") == c.strace.end())
        words.insert(words.end(), {"-o", "/dev/null"});
      words.insert(words.end(), c.strace.begin(), c.strace.end());
      // The "--" ends strace's own options, so the program's arguments added below are not taken
      // for them.
      words.insert(words.end(), {"--", program});
      program = kStrace;
    }
    words.insert(words.end(), c.args.begin(), c.args.end());
    // The pointers refer to the strings in words, which must not change from here on; execv needs
    // the closing null.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

SmallDisk::SmallDisk(const fs::path& where, long bytes) : where_(where) {
  const std::string options = "size=" + std::to_string(bytes);
  // A refused mount is only recorded, so a test can ask mounted() and skip, and the destructor
  // unmounts nothing it did not mount.
  mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH lets the unmount succeed while a file on the disk is still open.
  if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
}

// Call it only while mounted() is true, as the filler goes to whichever file system holds the
// directory. Each block is flushed so that the next statvfs counts it, and a failed write ends the
// loop. Later calls append to the same file.
void SmallDisk::fill_to(long bytes) const {
  std::ofstream out(where_ / "filler", std::ios::binary | std::ios::app);
  const std::string block(512, 'f');
  for (struct statvfs st{};
       ::statvfs(where_.c_str(), &st) == 0 && static_cast<long>(st.f_bavail * st.f_frsize) > bytes;) {
    if (!out.write(block.data(), static_cast<std::streamsize>(block.size())) || !out.flush()) break;
  }
}

bool strace_available() {
  if (::access(kStrace, X_OK) != 0) return false;
  // Finding the file is not enough, since the system may forbid tracing; strace is run on a
  // trivial program and must exit with 0.
  Command probe;
  probe.program = kStrace;
  probe.args = {"-qq", "-o", "/dev/null", "/bin/true"};
  probe.error_file = "/dev/null";
  return ModuleTree::exit_code(spawn_in("/", probe)) == 0;
}

int count_calls(const fs::path& dir, Command c, const std::string& calls, const std::vector<std::string>& options) {
  const fs::path log = dir / "strace-count.txt";
  // Any strace options already in the command are replaced; it is a copy, so the caller's stays as
  // it was.
  c.strace = {"-o", log.string(), "-e", "trace=" + calls};
  c.strace.insert(c.strace.end(), options.begin(), options.end());
  spawn_in(dir, c);
  std::ifstream in(log);
  int n = 0;
  // A finished call's line holds " = " before its result. A call that strace splits in two has it
  // only on the resumed part and so counts once.
  for (std::string line; std::getline(in, line);)
    if (line.find(" = ") != std::string::npos) ++n;
  fs::remove(log);
  return n;
}

Command installation_command(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  Command c;
  // args must hold at least the program.
  c.program = args[0];
  c.args.assign(args.begin() + 1, args.end());
  c.error_file.clear();
  c.own_machine = true;
  c.cleared = {"NETSHORT_ADAPTER"};
  for (const std::string& e : env) {
    // Split at the first '=', so A=b=c sets A to b=c, and a name without '=' gets an empty value.
    const auto eq = e.find('=');
    c.environment.emplace_back(e.substr(0, eq), eq == std::string::npos ? "" : e.substr(eq + 1));
  }
  return c;
}

// A program ended by a signal gives -1, which no real exit status (0 to 255) can be.
int ModuleTree::exit_code(int wait_status) { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }

int ModuleTree::run_on_block_file(ChainBlock& block, Command c) const {
  const fs::path block_file = dir_ / "netshort.blk";
  {
    // The inner scope closes the file, and so writes it out, before the program starts.
    std::ofstream out(block_file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&block), sizeof block);
  }
  c.args = {"netshort.blk"};
  const int status = spawn(c);
  std::ifstream in(block_file, std::ios::binary);
  // A file cut short by the program replaces only the bytes it still has; the rest of the block
  // keeps its earlier values.
  in.read(reinterpret_cast<char*>(&block), sizeof block);
  return exit_code(status);
}

int ModuleTree::run_on_machine_block(ChainBlock& block, Command c) const {
  auto* in_machine = reinterpret_cast<ChainBlock*>(machine::the().at(chain::kBlockSegment, chain::kBlockOffset));
  *in_machine = block;
  c.args = {chain::word_text(chain::kBlockSegment), chain::word_text(chain::kBlockOffset)};
  // NETSHORT_MACHINE must stay in the child's environment here, because the block it is to work on
  // lies in this process's machine.
  c.own_machine = false;
  const int status = spawn(c);
  block = *in_machine;
  return exit_code(status);
}

fs::path ModuleTree::keep(const std::string& name, const fs::path& artefacts) const {
  const fs::path to = artefacts / name;
  fs::create_directories(to.parent_path());
  // A file the run did not make is passed over, so the returned path may not exist or may hold an
  // earlier copy.
  if (fs::exists(file(name))) fs::copy_file(file(name), to, fs::copy_options::overwrite_existing);
  return to;
}

ChainBlock scheme_block(const char* module, std::uint8_t flag) {
  // Fields not set below start as zero. The view and window sizes must agree with px and py in the
  // header, which turn world points into pixels by the same 597 / 280 and 440 / 220.
  ChainBlock b{};
  b.flag = flag;
  chain::set_module_path(b, module);
  b.videoMode = 18;
  std::copy(kDefaultColours.begin(), kDefaultColours.end(), b.colours);
  std::copy(kDefaultToolCodes.begin(), kDefaultToolCodes.end(), b.toolCodes);
  b.orientation = 1;
  b.viewWidth = 597;
  b.viewHeight = 440;
  b.zoom = 1;
  b.windowWidth = 280;
  b.windowHeight = 220;
  return b;
}

Command ScriptedModule::command(const std::string& script) const {
  tree_.write_text("script.txt", script);
  Command c;
  c.program = program_;
  c.input = file("script.txt").string();
  // The limit is taken when the command is built, so a change to it affects later runs only.
  c.file_size_limit = file_size_limit;
  return c;
}

int ScriptedModule::run_alone(Command c) {
  c.own_machine = true;
  const int status = tree_.run_on_block_file(block_, c);
  errors_ = tree_.read_text(c.error_file);
  return status;
}

int ScriptedModule::run_on_machine(const Command& c) {
  const int status = tree_.run_on_machine_block(block_, c);
  errors_ = tree_.read_text(c.error_file);
  return status;
}

// The program gets no arguments, and block_ is neither handed over nor updated.
int ScriptedModule::run_program(const std::string& program, const std::string& script) {
  Command c = command(script);
  c.program = program;
  c.own_machine = true;
  const int status = ModuleTree::exit_code(tree_.spawn(c));
  errors_ = tree_.read_text(c.error_file);
  return status;
}

}  // namespace ns_test
