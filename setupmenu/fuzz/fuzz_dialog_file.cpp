// libFuzzer target: any bytes as the message-box file.
#include "setupmenu/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setup_fuzz::dialog_file_input(data, size);
  return 0;
}
