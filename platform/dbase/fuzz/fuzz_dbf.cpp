// libFuzzer target: any bytes as a table file.
#include "platform/dbase/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dbase::fuzz::table_input(data, size);
  return 0;
}
