// libFuzzer target: any bytes as the index of a fixed table of 40 records.
#include "platform/dbase/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dbase::fuzz::index_input(data, size);
  return 0;
}
