// Replays the fuzz targets' seeds and the inputs that once crashed them.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dbase/fuzz/fuzz_common.h"
#include "tests/support/dbase/test_support.h"

namespace dbase {
namespace {

TEST(FuzzReplay, SeedsAndRegressionsRunCleanly) {
  int replayed = 0;
  for (const char* sub : {"seeds", "regressions"})
    for (const auto& e : std::filesystem::directory_iterator(std::string(DBASE_FUZZ_DIR) + "/" + sub)) {
      const std::string name = e.path().filename().string();
      const std::string bytes = testing::slurp(e.path().string());
      const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
      SCOPED_TRACE(name);
      // The prefix of the file name picks the target; a file with neither prefix is passed over
      // and not counted.
      if (name.rfind("dbf-", 0) == 0) fuzz::table_input(data, bytes.size()), ++replayed;
      if (name.rfind("ndx-", 0) == 0) fuzz::index_input(data, bytes.size()), ++replayed;
    }
  // Keeps the test from passing on empty directories.
  EXPECT_GE(replayed, 2);
}

}  // namespace
}  // namespace dbase
