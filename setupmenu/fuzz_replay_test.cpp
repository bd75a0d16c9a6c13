// Replays the fuzz targets' seeds and the inputs that once crashed the readers.
#include <gtest/gtest.h>

#include <filesystem>

#include "setupmenu/fuzz/fuzz_common.h"
#include "tests/support/setupmenu/test_files.h"

namespace {

TEST(FuzzReplay, SeedsAndRegressionsRunCleanly) {
  unsetenv(machine::kEnvironmentName);
  int replayed = 0;
  for (const char* sub : {"seeds", "regressions"})
    for (const auto& e : std::filesystem::directory_iterator(std::string(SETUP_FUZZ_DIR) + "/" + sub)) {
      const std::string name = e.path().filename().string();
      const std::string bytes = setup_test::slurp(e.path());
      const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
      SCOPED_TRACE(name);
      // The name's prefix picks the reader, and a file with neither prefix is skipped uncounted.
      // The comma operator raises the count only once the input has run through.
      if (name.starts_with("cform-")) setup_fuzz::colour_form_input(data, bytes.size()), ++replayed;
      if (name.starts_with("dlg-")) setup_fuzz::dialog_file_input(data, bytes.size()), ++replayed;
    }
  // Without this floor, two directories that are empty or hold only other names would replay
  // nothing and still pass.
  EXPECT_GE(replayed, 4);
}

}  // namespace
