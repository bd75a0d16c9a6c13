// Helpers shared by the DOS service files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// The name in CP866 upper case, as DOS compares names.
std::string upper_name(std::string_view cp866_name);
// True when a host (UTF-8) name has a CP866 spelling; gives it.
bool representable(std::string_view host_name, std::string& cp866_name);
// root + "/" + each part; "/" when both are empty.
std::string join(const std::string& root, const std::vector<std::string>& parts);
// The entry of a directory that matches a host name without regard to case ("" when none):
// the exact name when it exists, else the first such name in byte order.
std::string match_in_directory(const std::string& dir, const std::string& host_name);

}  // namespace dos
