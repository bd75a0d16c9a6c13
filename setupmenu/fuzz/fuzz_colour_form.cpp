// libFuzzer target: any bytes as a colour-form file.
#include "setupmenu/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setup_fuzz::colour_form_input(data, size);
  return 0;
}
