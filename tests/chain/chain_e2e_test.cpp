// The launcher and the hand-over rules end to end, with the scripted test module standing in
// for the modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "launcher/chain.h"
#include "tests/chain/run_dir.h"

namespace chain_test {
namespace {

using Lines = std::vector<std::string>;

TEST(ChainRun, MainRoadThroughTheModules) {
  RunDir run(NS_RUN_ROOT, "road", {1, 2, 3, 4, 5, 6, 10});
  run.write_script({"1 flag=0x32 startup", "2 flag=0x80 next=3", "3 flag=0x80 next=4", "4 flag=0x02 next=5",
                    "5 next=6", "6 flag=0x03 bare=10", "10 next=2", "2 flag=0"});
  const RunResult r = run.run("./netshort");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(run.log_lines(), (Lines{"1 launcher 80 netshort.001", "2 launcher 32 netshort.002",
                                    "3 launcher 80 netshort.003", "4 launcher 80 netshort.004",
                                    "5 launcher 02 netshort.005", "6 launcher 02 netshort.006",
                                    "10 launcher 03 netshort.010", "2 launcher 03 netshort.002"}));
}

TEST(ChainRun, SameModuleAgainWhenThePathIsUnchanged) {
  RunDir run(NS_RUN_ROOT, "again", {1, 3});
  run.write_script({"1 flag=0x80 next=3", "3 flag=0x80", "3 flag=0x80", "3 flag=0"});
  EXPECT_EQ(run.run("./netshort").out, "");
  EXPECT_EQ(run.log_lines(), (Lines{"1 launcher 80 netshort.001", "3 launcher 80 netshort.003",
                                    "3 launcher 80 netshort.003", "3 launcher 80 netshort.003"}));
}

TEST(ChainRun, StopsOnANonZeroStatus) {
  RunDir run(NS_RUN_ROOT, "status", {1, 2});
  run.write_script({"1 flag=0x32 startup", "2 flag=0x80 exit=3", "2 flag=0"});
  const RunResult r = run.run("./netshort");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(run.log_lines().size(), 2u);
}

TEST(ChainRun, MissingModuleEndsTheRunWithTheStartError) {
  RunDir run(NS_RUN_ROOT, "missing", {1});
  run.write_script({"1 flag=0x32 startup"});
  const RunResult r = run.run("./netshort");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "\nspawnl=2");
  EXPECT_EQ(run.log_lines(), (Lines{"1 launcher 80 netshort.001"}));
}

TEST(ChainRun, ADotInTheDirectoryStaysInTheSuccessorsName) {
  // With the host's root as C: the names carry the directory: C:\TMP\NS.xxxxxx\netshort.004.
  RunDir run("/tmp", "ns.", {1, 2, 4});
  run.task_dir("elsewhere");
  run.write_script({"1 flag=0x32 startup", "2 flag=0x80 next=4", "4 flag=0"});
  const RunResult r = run.run("../netshort", run.dir / "elsewhere");
  EXPECT_EQ(r.out, "");
  ASSERT_EQ(run.log_lines().size(), 3u);
  EXPECT_NE(run.log_lines()[2].find("ns."), std::string::npos) << run.log_lines()[2];
}

TEST(ChainRun, TheInstallationIsDriveCHoweverDeepItLies) {
  // 150 and more characters with dots in folder names; the modules' names stay short.
  const fs::path deep = fs::path("/tmp") / ("ns-1.11." + std::string(70, 'd')) / ("x.y" + std::string(70, 'e'));
  fs::create_directories(deep);
  {
    RunDir run(deep, "inst.", {1, 2, 3, 6, 10});
    run.task_dir("work");
    run.write_script({"1 flag=0x32 startup", "2 flag=0x80 next=3", "3 flag=0x80 next_blank=6", "6 flag=0x03 bare=10",
                      "10 next=2", "2 flag=0", "1 flag=0x32 startup", "2 flag=0x80 next=6", "6 flag=0x03 bare=10",
                      "10 flag=0"});
    ASSERT_GE(run.dir.string().size(), 150u);
    const RunResult other = run.run("env -u NETSHORT_DRIVES " + (run.dir / "netshort").string(), run.dir / "work");
    EXPECT_EQ(other.out, "");
    const RunResult own = run.run("env -u NETSHORT_DRIVES ./netshort");
    EXPECT_EQ(own.out, "");
    EXPECT_EQ(run.log_lines(), (Lines{"1 launcher 80 C:\\netshort.001", "2 launcher 32 C:\\netshort.002",
                                      "3 launcher 80 C:\\netshort.003", "6 launcher 80 C:\\netshort.006",
                                      "10 launcher 03 C:\\netshort.010", "2 launcher 03 C:\\netshort.002",
                                      "1 launcher 80 netshort.001", "2 launcher 32 netshort.002",
                                      "6 launcher 80 netshort.006", "10 launcher 03 netshort.010"}));
  }
  fs::remove_all(deep.parent_path());
}

TEST(ChainRun, LauncherOutsideTheCurrentDirectoryUsesItsFullPath) {
  RunDir run("/tmp", "ns", {1, 2, 4});
  run.task_dir("work");
  run.write_script({"1 flag=0x32 startup", "2 flag=0x80 next=4", "4 flag=0"});
  const RunResult r = run.run("../netshort", run.dir / "work");
  EXPECT_EQ(r.out, "");
  std::string dos = run.dir.string();
  std::replace(dos.begin(), dos.end(), '/', '\\');
  EXPECT_EQ(run.log_lines(), (Lines{"1 launcher 80 C:" + dos + "\\netshort.001", "2 launcher 32 C:" + dos + "\\netshort.002",
                                    "4 launcher 80 C:" + dos + "\\netshort.004"}));
}

TEST(ChainRun, TooLongAProgramPathIsRefusedClearly) {
  fs::path deep = fs::path(NS_RUN_ROOT) / std::string(60, 'd');
  fs::create_directories(deep);
  {
    RunDir run(deep, "long", {1});
    run.task_dir("w");
    run.write_script({"1 flag=0"});
    const RunResult r = run.run("../netshort", run.dir / "w");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("too long"), std::string::npos) << r.out;
    EXPECT_TRUE(run.log_lines().empty());
  }
  fs::remove_all(deep);
}

TEST(ChainRun, NoMachineMeansAMessageAndAFailure) {
  RunDir run(NS_RUN_ROOT, "nomem", {1});
  run.write_script({"1 flag=0"});
  // A file-size limit of 1 KiB keeps the machine's shared memory from being sized.
  const RunResult r = run.run("sh -c \"trap '' XFSZ; ulimit -f 1; exec ./netshort\"");
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.out.find("machine"), std::string::npos) << r.out;
  EXPECT_TRUE(run.log_lines().empty());
}

TEST(ChainRun, BlockFileRunsOfTheBuilderAndTheFaultCalculation) {
  RunDir run(NS_RUN_ROOT, "file", {1, 4, 5});
  run.write_script({"1 flag=0x32", "4 flag=0x02 next=5", "5 next=6 flag=0"});
  // The start-up module makes the block file; the builder writes it back; the fault
  // calculation does not, so the file still holds the builder's hand-over.
  EXPECT_EQ(run.run("./netshort.001 netshort.blk").exit_code, 0);
  ChainBlock b{};
  ASSERT_TRUE(chain::read_block_file((run.dir / "netshort.blk").string(), b));
  EXPECT_EQ(b.flag, 0x32);
  EXPECT_EQ(chain::module_path(b), "netshort.002");
  EXPECT_EQ(run.run("./netshort.004 NETSHORT.BLK").exit_code, 0);
  EXPECT_EQ(run.run("./netshort.005 netshort.blk").exit_code, 0);
  ASSERT_TRUE(chain::read_block_file((run.dir / "netshort.blk").string(), b));
  EXPECT_EQ(b.flag, 0x02);
  EXPECT_EQ(chain::module_path(b), "netshort.005");
  EXPECT_EQ(run.log_lines(), (Lines{"1 file 00 netshort.002", "4 file 32 netshort.002", "5 file 02 netshort.005"}));
}

TEST(ChainRun, OtherCommandLinesEndAtOnceTouchingNothing) {
  RunDir run(NS_RUN_ROOT, "args", {2});
  run.write_script({"2 flag=0"});
  std::ofstream(run.dir / "short.blk") << "too short";
  for (const char* args : {"", "1 2 3", "-28672 0", "abc 0", "short.blk", "missing.blk"}) {
    const RunResult r = run.run(std::string("./netshort.002 ") + args);
    EXPECT_EQ(r.exit_code, 0) << args;
    EXPECT_NE(r.out.find("nothing done"), std::string::npos) << args;
  }
  EXPECT_TRUE(run.log_lines().empty());
  EXPECT_EQ(fs::file_size(run.dir / "short.blk"), 9u);
}

}  // namespace
}  // namespace chain_test
