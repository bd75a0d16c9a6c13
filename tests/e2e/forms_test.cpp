// The parameter forms as the user met them: the launcher runs headless in a copy of the
// installation tree on the worked example, its transformer Т1 placed but not yet entered. The
// user enters Т1 through the side panel and its form, by hand or from a catalogue in BASE, and
// goes on to the calculation; the tables, the messages, a screenshot and the protocol tell what
// came of it. The example's fault current, 4.48 kA at -49° at К1 (worked by hand in the user's
// guide), shows that the calculation got Т1's values.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "platform/common/cp866.h"
#include "model/parameter_file.h"
#include "platform/dbase/dbase.h"
#include "platform/screen/testing/xvfb.h"
#include "tests/e2e/main_road.h"
#include "tests/support/module_tree.h"

namespace {

using ns_test::at;
using ns_test::click;
using ns_test::panel;
using namespace std::chrono_literals;

std::string cp(std::string_view utf8) { return cp866::from_utf8(utf8); }

// Т1's form stands right of and below its box (90, 100): at pixel (235, 240), 17 characters of
// 9 pixels, one line of 16 pixels for each of its ten rows: the name, the mark, Sном, U1, U2,
// uк, Pк, Схема, Rн and Xн.
constexpr int kFormX = 235, kFormY = 240, kFormRight = kFormX + 17 * 9, kLine = 16;
std::string form_line(int row) { return "300 " + std::to_string(kFormY + row * kLine + kLine / 2); }
// Events in a form or a message, after the throwaway move its start takes.
std::string in_form(const std::string& events) { return "move 1 1\n" + events; }
const std::string kAccept = "click 300 300 right\n";
const std::string kDismiss = "move 1 1\nkey Space\n";
// The editor's start (its task name box ends at the second move), Т1's form by side-panel row 5.
std::string open_form(const char* button) {
  return "move 5 5\nmove 6 6\n" + click(panel(5), button) + click(at(100, 110));
}
// The calculation, the fault point's results (into the protocol), the viewer's exit, the end.
const std::string kCalculateAndEnd = click(panel(6)) + "move 300 300\nshot results.png\nkey Enter\n" +
                                     click(panel(10)) + "move 300 300\n" + click(panel(10));

// The values of the example's Т1, by form row.
const std::vector<std::string> kTransformer = {"Т1", "ТДН16000", "16", "115", "11", "10.5",
                                               "85", "Y0/D",     "0",  "0",   "0",  "0"};
const int kRows[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 13, 14};  // the parameter row of each form row
constexpr int kTransformerMask = 26591;

// The form filled from its first row down, the values typed as given.
std::string typed(const std::vector<std::string>& values) {
  std::string s;
  for (std::size_t i = 0; i < values.size(); ++i)
    s += "text " + values[i] + "\n" + (i + 1 < values.size() ? "key Down\n" : "");
  return s;
}

class Forms : public ::testing::Test {
 protected:
  Forms() : tree_("e2e-forms", ns_test::ModuleTree::Whole{}) {
    // The example's task with Т1 as the editor places it: its fields 0, IND 0, no winding code.
    std::vector<ns_test::ElementRow> el = ns_test::read_elements(tree_.file("TASKS/example.db0"));
    for (ns_test::ElementRow& e : el)
      if (e.kc >> 8 == 3) {
        e.kc = 0x0300;
        e.ind = 0;
        e.prm.fill("0");
      }
    ns_test::write_elements(tree_.file("netshort.db0"), el, true);
    ns_test::write_wires(tree_.file("netshort.db1"), ns_test::read_wires(tree_.file("TASKS/example.db1")), true);
  }

  int run(const std::string& script) { return ns_test::road::run_session(tree_, script); }
  ns_test::ElementRow transformer() const {
    for (const ns_test::ElementRow& e : ns_test::read_elements(tree_.file("netshort.db0")))
      if (e.kc >> 8 == 3) return e;
    ADD_FAILURE() << "no transformer";
    return {};
  }
  // The messages shown, one UTF-8 line each, without the calculation's notice "Ждите! ...".
  std::string messages() const {
    std::string out;
    const std::string all = tree_.read_text("messages.txt");
    for (std::size_t at = 0, end = 0; at < all.size(); at = end + 1) {
      end = std::min(all.find('\n', at), all.size());
      const std::string line = all.substr(at, end - at + 1);
      if (line.rfind("message 0x10 ", 0) != 0) out += line;
    }
    return out;
  }
  std::string diagnostics() const { return tree_.read_text("errors.txt") + messages(); }
  // Т1 holds the example's values (the numbers as given, or as the catalogue's fields give them).
  void expect_transformer(const std::vector<std::string>& values) const {
    const ns_test::ElementRow t = transformer();
    for (std::size_t k = 0; k < values.size(); ++k)
      EXPECT_EQ(t.prm[static_cast<std::size_t>(kRows[k])], cp(values[k])) << "form row " << k;
    EXPECT_EQ(t.kc, 0x0307);
    EXPECT_EQ(t.ind.value_or(0) & 0x7FFF, kTransformerMask);
  }
  // The fault point's results in the protocol: the example's three-phase fault current.
  void expect_example_results() const {
    const std::string protocol = cp866::to_utf8(tree_.read_text("netshort.prt"));
    EXPECT_NE(protocol.find("       К1   3М        К1     Ia1=  4.48/  -49"), std::string::npos) << protocol;
  }
  void keep(const std::string& shot) const { tree_.keep(shot, std::string(NETSHORT_ARTEFACTS) + "/forms"); }

  ns_test::ModuleTree tree_;
};

// A refused winding scheme: the calculation sends the scheme back to the batch pass, whose form
// of Т1 still shows the nine values taken; only the scheme is typed again.
TEST_F(Forms, RefusedValueLeavesTheOthersForTheBatchPass) {
  std::vector<std::string> refused = kTransformer;
  refused[7] = "YNd11";
  std::string batch = "shot batch_form.png\n";
  for (int row = 0; row < 7; ++row) batch += "key Down\n";  // on to the scheme's row
  const std::string s = open_form("left") + in_form(typed(refused) + kAccept) + kDismiss + click(panel(6)) +
                        "move 300 300\nkey Enter\n" +  // the builder's message
                        in_form(batch + "text Y0/D\n" + kAccept) + kCalculateAndEnd;
  ASSERT_EQ(run(s), 0) << diagnostics();
  expect_transformer(kTransformer);
  const std::string said = messages();
  EXPECT_NE(said.find(" Не приняты значения: Схема \n"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;  // and the builder's, once
  EXPECT_NE(said.find("Схема содержит не (полность`) параметризованные элементы!"), std::string::npos) << said;
  expect_example_results();
  keep("batch_form.png");
}

// The pixel (x, y) of a screenshot as 0xRRGGBB.
std::uint32_t shot_pixel(const std::string& path, int x, int y) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return 0xFFFFFFFF;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return 0xFFFFFFFF;
  const std::size_t i = 3 * (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x));
  return std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
}

// Typing as a Russian user does: a mark longer than its field is told of and typed again, a
// voltage beyond its limit is refused with the limits named, a decimal comma is the point. The
// mark typed to the field's full width leaves nothing outside the form's frame.
TEST_F(Forms, TypingIntoTheTransformersForm) {
  std::string form = "text Т1\nkey Down\n";
  form += "text ТДН-16000/110\nkey Enter\n" + kDismiss + "text ТДН16000\nkey Enter\nkey Down\nshot full_field.png\n";
  form += "text 16\nkey Down\n";
  form += "text 1150000\nkey Enter\n" + kDismiss + "text 115\nkey Down\n";
  form +=
      "text 11\nkey Down\ntext 10,5\nkey Down\ntext 85\nkey Down\ntext Y0/D\nkey Down\ntext 0\nkey Down\ntext 0\nkey "
      "Down\ntext 0\nkey Down\ntext 0\n";
  ASSERT_EQ(run(open_form("left") + in_form(form + kAccept) + kCalculateAndEnd), 0) << diagnostics();
  expect_transformer(kTransformer);
  EXPECT_EQ(messages(),
            "message 0x1b (-1,-1):  Не вошло в поле (длина 8), оставлено: ТДН-1600 \n"
            "message 0x1b (-1,-1):  Не разрешенное значение! Пределы: 0.1 - 1150 \n");
  expect_example_results();
  // Right of the frame, on the bottom pixel row of the mark's line, the scheme's background.
  const std::string shot = tree_.file("full_field.png").string();
  for (int x = kFormRight + 2; x < kFormRight + 10; ++x)
    EXPECT_EQ(shot_pixel(shot, x, kFormY + 2 * kLine - 1), 0x000000u) << x;
  keep("full_field.png");
}

// Side-panel row 5, right: the parameter entry from the catalogue. The rating typed into Т1's
// form finds the one transformer of BASE\TR2.dbf within a fifth of it; the pick list's Enter
// takes its mark, voltages, uк, Pк and scheme, and the calculation goes on with them.
TEST_F(Forms, RightClickOnRowFiveLooksTheCatalogueUp) {
  {
    std::filesystem::create_directories(tree_.file("BASE"));
    dbase::Library db;
    std::vector<dbase::FieldSpec> fields = {{"MARK", dbase::Type::character, 8, 0}};
    for (const char* f : {"S", "U1", "U2", "UK", "PK"}) fields.push_back({f, dbase::Type::numeric, 8, 3});
    fields.push_back({"SCHEME", dbase::Type::character, 8, 0});
    dbase::Table* t = db.create(tree_.file("BASE/TR2.dbf").string(), fields);
    ASSERT_NE(t, nullptr);
    const std::vector<std::vector<std::string>> records = {{"ТДН10000", "10", "115", "11", "10.5", "60", "Y0/D"},
                                                           {"ТДН16000", "16", "115", "11", "10.5", "85", "Y0/D"},
                                                           {"ТДН25000", "25", "115", "10.5", "10.5", "120", "Y0/D"}};
    for (const std::vector<std::string>& r : records) {
      t->blank();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].type == dbase::Type::character) t->field(fields[i].name).assign(cp(r[i]));
        else t->field(fields[i].name).assign_double(std::stod(r[i]));
      }
      t->append();
    }
    db.close_all();
  }
  // The name, the catalogue's numbers as the user knows them, the zero-sequence and neutral rows;
  // the mark and the scheme left blank, asked nothing.
  std::string query = "text Т1\n";
  const std::pair<int, const char*> rows[] = {{2, "16"}, {3, "115"}, {4, "11"}, {5, "10.5"}, {6, "85"},
                                              {8, "0"},  {9, "0"},   {10, "0"}, {11, "0"}};
  for (const auto& [row, value] : rows) query += "click " + form_line(row) + " left\ntext " + value + "\n";
  ASSERT_EQ(run(open_form("right") + in_form(query + kAccept) + in_form("shot pick_list.png\nkey Enter\n") +
                kCalculateAndEnd),
            0)
      << diagnostics();
  expect_transformer({"Т1", "ТДН16000", "16.000", "115.000", "11.000", "10.500", "85.000", "Y0/D", "0", "0", "0", "0"});
  EXPECT_EQ(messages(), "");
  expect_example_results();
  keep("pick_list.png");
}

// In a window, the way the user met it: a double click on the form's line of U1 and typing go
// into U1. The second press comes where the first one's new row put the host's pointer.
TEST_F(Forms, DoubleClickInTheWindowTypesIntoTheLineClicked) {
  if (!screen::VirtualX::installed()) GTEST_SKIP() << "Xvfb is not installed";
  screen::VirtualX x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  tree_.write_text("script.txt", open_form("left") + "move 1 1\nshot form_open.png\n");
  ns_test::Command c;
  c.program = "netshort";
  c.input = tree_.file("script.txt").string();
  c.message_log = "messages.txt";
  c.own_machine = true;
  c.headless = false;
  c.cleared = {"NETSHORT_SCREEN"};
  c.environment = {{"DISPLAY", x.display()}, {"NETSHORT_SCALE", "1"}, {"NETSHORT_PRINTER", ""}};
  std::future<int> run = std::async(std::launch::async, [&] { return tree_.spawn(c); });
  auto wait_for = [](auto done) {
    for (int i = 0; i < 300 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return done();
  };
  const bool form_open = wait_for([&] { return std::filesystem::exists(tree_.file("form_open.png")); });
  const bool window = form_open && x.find_window();
  if (window) {
    auto press = [&] {
      x.button(1, true);
      x.button(1, false);
      std::this_thread::sleep_for(300ms);
    };
    x.move(300, kFormY + 3 * kLine + kLine / 2);  // U1, form row 3
    std::this_thread::sleep_for(300ms);
    press();
    press();
    for (const char* k : {"1", "2", "1", "Return", "Return"}) {
      x.keys({k});
      std::this_thread::sleep_for(200ms);
    }
    x.keys({"space"});  // the message of the rows left blank
    std::this_thread::sleep_for(300ms);
    x.move(618, 420);  // side-panel row 10: the end
    std::this_thread::sleep_for(300ms);
    press();
  }
  if (!wait_for([&] { return run.wait_for(0s) == std::future_status::ready; })) x.close_window();
  const int status = ns_test::ModuleTree::exit_code(run.get());
  ASSERT_TRUE(form_open) << diagnostics();
  ASSERT_TRUE(window);
  EXPECT_EQ(status, 0) << diagnostics();
  const ns_test::ElementRow t = transformer();
  EXPECT_EQ(t.prm[3], "121");  // U1
  EXPECT_EQ(t.prm[4], "0");    // U2 as placed
}

// Every catalogue the shipped parameter file names is in the README's table and in the Russian
// guide, with its fields in the order of the rows; the README lists no other.
TEST_F(Forms, CataloguesOfTheParameterFileAreDocumented) {
  std::ifstream in(std::string(NETSHORT_SOURCE) + "/README.md", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  const std::string guide = cp866::to_utf8(tree_.read_text("netshort.doc"));
  const std::optional<ParameterFile> file = ParameterFile::open(tree_.file("netshort.tbl"));
  ASSERT_TRUE(file.has_value());
  int catalogues = 0;
  for (int kind = 1; kind <= 63; ++kind) {
    const std::optional<ParameterSection> section = file->find_section(kind, kEntryRowsMax);
    if (!section || section->block.catalogue.empty()) continue;
    ++catalogues;
    std::string fields;
    for (const ParameterRow& row : section->rows)
      if (!row.field.empty()) fields += (fields.empty() ? "" : ", ") + row.field;
    const std::string name = section->block.catalogue + ".dbf";
    EXPECT_NE(readme.find(" | BASE\\" + name + " | " + fields + " |\n"), std::string::npos) << name << ": " << fields;
    const std::size_t at = guide.find(" " + name + " ");
    ASSERT_NE(at, std::string::npos) << name;
    const std::size_t from = guide.find_first_not_of(" \r\n", at + name.size() + 1);
    EXPECT_EQ(guide.substr(from, fields.size()), fields) << name;
  }
  const std::size_t section = readme.find("## Element catalogues");
  ASSERT_NE(section, std::string::npos);
  const std::string table = readme.substr(section, readme.find("\n## ", section + 1) - section);
  int rows = 0;
  for (std::size_t at = table.find(".dbf | "); at != std::string::npos; at = table.find(".dbf | ", at + 1)) ++rows;
  EXPECT_EQ(rows, catalogues);
}

}  // namespace
