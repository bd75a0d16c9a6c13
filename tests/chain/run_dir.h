// A directory holding a launcher and test modules named netshort.001 …, for runs of the chain.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace chain_test {

namespace fs = std::filesystem;

struct RunResult {
  int exit_code = -1;
  std::string out;
};

class RunDir {
 public:
  // root/<prefix>XXXXXX, with the launcher and the test module as the given module numbers, and
  // a task file, so that the launcher started there runs there.
  RunDir(const fs::path& root, const std::string& prefix, std::initializer_list<int> modules) {
    std::string tmpl = (root / (prefix + "XXXXXX")).string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir = tmpl;
    place(NS_LAUNCHER, dir / "netshort");
    for (int m : modules) add_module(m);
    std::ofstream(dir / "netshort.rem");
    script = dir / "chain.script";
    log = dir / "chain.log";
  }
  ~RunDir() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  RunDir(const RunDir&) = delete;
  RunDir& operator=(const RunDir&) = delete;

  // A directory below this one that holds a task, to start the launcher in.
  fs::path task_dir(const std::string& name) const {
    fs::create_directory(dir / name);
    std::ofstream(dir / name / "netshort.rem");
    return dir / name;
  }

  void add_module(int m) {
    char name[16];
    std::snprintf(name, sizeof name, "netshort.%03d", m);
    place(NS_TEST_MODULE, dir / name);
  }
  void write_script(const std::vector<std::string>& steps) const {
    std::ofstream out(script);
    for (const auto& s : steps) out << s << "\n";
    fs::remove(script.string() + ".step");
  }
  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Runs a command line in a directory (default: this one) with the script and log named.
  RunResult run(const std::string& command, const fs::path& cwd = {}) const {
    const std::string line = "cd '" + (cwd.empty() ? dir : cwd).string() + "' && NETSHORT_CHAIN_SCRIPT='" +
                             script.string() + "' NETSHORT_CHAIN_LOG='" + log.string() + "' " + command + " 2>&1";
    RunResult r;
    FILE* p = popen(line.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

  fs::path dir, script, log;

 private:
  static void place(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  }
};

}  // namespace chain_test
