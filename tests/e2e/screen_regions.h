// A few regions of the screen test's shots against the values in screen_regions.txt: a hash of
// each region's pixels, so that a panel, a strip or a frame that moves, grows or loses a line on
// an adapter fails the test, while a change elsewhere on the screen does not. With
// NETSHORT_UPDATE_REGIONS set the test writes the values of this build into the file instead (and
// copies its shots into doc/shots/), for a screen that changed on purpose.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/screen/testing/test_support.h"

namespace ns_test::regions {

namespace fs = std::filesystem;

// One line of the file: "adapter shot name x y width height band hash". Band 0 takes the whole
// rectangle, band n the n pixels inside its edge (a frame without what it holds).
struct Region {
  std::string adapter, shot, name;
  int x = 0, y = 0, width = 0, height = 0, band = 0;
  std::string hash;
};

inline bool update_requested() { return std::getenv("NETSHORT_UPDATE_REGIONS") != nullptr; }

inline bool parse(const std::string& line, Region& r) {
  std::istringstream in(line);
  return static_cast<bool>(in >> r.adapter >> r.shot >> r.name >> r.x >> r.y >> r.width >> r.height >> r.band >>
                           r.hash);
}

// FNV-1a over the region's size and its pixels (0xRRGGBB) row by row; empty when the region
// does not lie on the picture.
inline std::string hash(const screen::Picture& p, const Region& r) {
  if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0 || r.x + r.width > p.width || r.y + r.height > p.height)
    return {};
  std::uint64_t h = 14695981039346656037ull;
  const auto add = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
  };
  add(static_cast<std::uint32_t>(r.width));
  add(static_cast<std::uint32_t>(r.height));
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const bool inside = r.band > 0 && x >= r.band && x < r.width - r.band && y >= r.band && y < r.height - r.band;
      if (!inside) add(p.pixels[static_cast<std::size_t>((r.y + y) * p.width + r.x + x)]);
    }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// Checks (or, asked to, writes again) the regions of `adapter` in `file` on the shots in `shots`.
inline void check(const std::string& adapter, const fs::path& shots, const fs::path& file) {
  std::ifstream in(file);
  ASSERT_TRUE(in) << file;
  std::vector<std::string> lines;
  std::map<std::string, screen::Picture> pictures;
  int checked = 0;
  for (std::string line; std::getline(in, line); lines.push_back(line)) {
    Region r;
    if (line.empty() || line[0] == '#' || !parse(line, r) || r.adapter != adapter) continue;
    ++checked;
    if (!pictures.contains(r.shot)) {
      ASSERT_TRUE(screen::test::read_png((shots / r.shot).string(), pictures[r.shot])) << shots / r.shot;
    }
    const std::string actual = hash(pictures[r.shot], r);
    ASSERT_FALSE(actual.empty()) << line << ": the region does not lie on the " << pictures[r.shot].width << " x "
                                 << pictures[r.shot].height << " shot";
    if (update_requested()) {
      line.replace(line.rfind(r.hash), r.hash.size(), actual);
      continue;
    }
    EXPECT_EQ(actual, r.hash) << adapter << " " << r.shot << ": the region '" << r.name << "' (" << r.width << " x "
                              << r.height << " at " << r.x << "," << r.y << ") differs; see " << shots / r.shot
                              << " against doc/shots/. A change made on purpose: NETSHORT_UPDATE_REGIONS=1 ctest "
                                 "--test-dir build -R test_e2e_screens (tests/e2e/README.md)";
  }
  EXPECT_GT(checked, 0) << "no region of " << adapter << " in " << file;
  if (!update_requested()) return;
  std::ofstream out(file, std::ios::trunc);
  for (const std::string& line : lines) out << line << '\n';
  ASSERT_TRUE(out) << file;
}

// Asked to, the named shots of `adapter` become the documentation's doc/shots/<adapter>-<shot>
// where their pixels differ (the file is left as it is where only its encoding would).
inline void update_documentation(const std::string& adapter, const fs::path& shots,
                                 const std::vector<std::string>& names, const fs::path& doc_shots) {
  if (!update_requested()) return;
  for (const std::string& name : names) {
    const fs::path doc = doc_shots / (adapter + "-" + name);
    screen::Picture now, before;
    if (screen::test::read_png((shots / name).string(), now) && screen::test::read_png(doc.string(), before) &&
        now == before)
      continue;
    fs::copy_file(shots / name, doc, fs::copy_options::overwrite_existing);
  }
}

}  // namespace ns_test::regions
