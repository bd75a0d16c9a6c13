// netshort.003 runs alone on a block file in a copy of the installation tree with an input
// script; the element table, the block and the screenshots tell what the user's clicks did.
//
// Every wait of the module first empties the key buffer, and that can take the script's next
// event: each interaction's events begin with a throwaway pointer move.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/params/module_run.h"
#include "platform/common/cp866.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "platform/screen/bios/devices.h"

namespace {

using params_test::at;
using params_test::Element;
using params_test::palette;
using params_test::panel;
using params_test::ParamsRun;

std::string click(const std::string& where, const char* button = "left") {
  return "move " + where + "\nclick " + where + " " + button + "\n";
}
// Events inside a form, after the throwaway move its start takes.
std::string in_form(const std::string& events) { return "move 1 1\n" + events; }
// The task name box: its own throwaway move, then the movement that ends it.
const std::string kDismissName = "move 5 5\nmove 6 6\n";
const std::string kAccept = "click 300 300 right\n";
const std::string kEnd = click(panel(10));

std::string cp(std::string_view utf8) { return cp866::from_utf8(utf8); }

Element element(double x, double y, int kc, long ind = 0, std::string name = "") {
  Element e;
  e.x = x;
  e.y = y;
  e.kc = kc;
  e.dc = kc == 0x3F00 ? 0 : 1;
  e.ind = ind;
  e.prm[0] = std::move(name);
  return e;
}

TEST(ParameterEntry, EntersACableAndATransformerByHand) {
  ParamsRun run;
  run.write_elements({element(100, 100, 0x0A00), element(160, 100, 0x0300, 0x8001, "OLD")});
  const std::string script = kDismissName + click(at(110, 110)) +                             // the cable's form
                             in_form("text K1\nkey Enter\nkey Down\ntext ASB\n" + kAccept) +  // a Latin mark is refused
                             "shot refused.png\n" + in_form(kAccept) +                        // the message
                             // F beyond its limit and the other numbers blank, accepted unchecked by the right press:
                             // the message names the values not taken.
                             in_form("key Down\ntext АСБ3x95\nkey Down\ntext 5000\nshot form.png\n" + kAccept) +
                             "shot cable.png\n" + in_form(kAccept) + click(at(170, 110)) +  // the transformer's form
                             in_form("click 450 360 left\ntext y0/d\n" + kAccept) +         // its scheme row
                             "shot transformer.png\n" + in_form(kAccept) + kEnd;
  ASSERT_EQ(run.run(script), 0) << run.errors();
  const std::vector<Element> el = run.elements();
  ASSERT_EQ(el.size(), 2u);
  EXPECT_EQ(el[0].prm[0], "K1");
  EXPECT_EQ(el[0].prm[1], cp("АСБ3x95"));
  EXPECT_EQ(el[0].prm[2], "0");  // refused: as it was
  EXPECT_EQ(el[0].prm[7], "0");  // not in the mask: as it was
  EXPECT_EQ(el[0].ind, 3);       // only the name and the mark count as entered
  EXPECT_EQ(el[0].kc, 0x0A00);
  // The stored name was shown and kept; bit 15 is cleared; the scheme gives the winding code.
  EXPECT_EQ(el[1].prm[0], "OLD");
  EXPECT_EQ(el[1].prm[8], "y0/d");
  EXPECT_EQ(el[1].kc, 0x0307);
  EXPECT_EQ(el[1].ind, 0x103);
  const std::string messages = run.messages();
  EXPECT_NE(messages.find("Неизвестный тип кабеля"), std::string::npos) << messages;
  EXPECT_NE(messages.find("Не приняты значения: F,мм2; Tдоп,°C;"), std::string::npos) << messages;
  EXPECT_NE(messages.find("Не приняты значения: Sном,МВА; U1,кВ;"), std::string::npos) << messages;
  EXPECT_EQ(run.block().flag, 0);
  for (const char* shot : {"form.png", "refused.png", "cable.png"}) run.keep_shot(shot);
  run.keep_shot("transformer.png");
}

TEST(ParameterEntry, WindingSchemeGivesTheCodeOrIsNotTaken) {
  struct Case {
    const char* typed;  // into the scheme row of a transformer whose other values are stored
    int kc;
    long ind;
    const char* messages;
  };
  const Case cases[] = {
      {"y/y0", 0x030E, 26591, ""},
      {"Ун/Д", 0x0307, 26591, ""},     // the Russian notation, as a Russian keyboard gives it
      {"abc", 0x0305, 26591 & ~0x100,  // the stored D/D stays, its bit cleared
       "message 0x1b (-1,-1):  Не приняты значения: Схема \n"},
  };
  for (const Case& c : cases) {
    ParamsRun run;
    Element t = element(160, 100, 0x0300, 26591, "T1");
    for (const auto& [row, value] : std::vector<std::pair<int, const char*>>{
             {2, "40"}, {3, "115"}, {4, "10.5"}, {6, "10.5"}, {7, "170"}, {8, "D/D"}, {13, "0"}, {14, "0"}})
      t.prm[static_cast<std::size_t>(row)] = value;
    run.write_elements({t});
    ASSERT_EQ(run.run(kDismissName + click(at(170, 110)) +
                      in_form("click 450 360 left\ntext " + std::string(c.typed) + "\n" + kAccept) +
                      (*c.messages != '\0' ? in_form(kAccept) : "") + kEnd),
              0)
        << c.typed << run.errors();
    const Element e = run.elements()[0];
    EXPECT_EQ(e.kc, c.kc) << c.typed;
    EXPECT_EQ(e.ind, c.ind) << c.typed;
    EXPECT_EQ(e.prm[8], *c.messages != '\0' ? "D/D" : cp(c.typed)) << c.typed;
    EXPECT_EQ(run.messages(), c.messages) << c.typed;
  }
}

}  // namespace

namespace {

TEST(ParameterEntry, BatchPassEndsAtEscOrGoesOnToTheCalculation) {
  struct Case {
    const char* name;
    std::string script;
    const char* successor;
    std::array<long, 4> ind;
  };
  const Case cases[] = {
      // The second form left with Esc: the first keeps its values, the third is not visited.
      // Each form is accepted blank: the numbers are not taken (the message says so).
      {"esc", kDismissName + in_form(kAccept) + in_form(kAccept) + in_form("key Esc\n"), "netshort.002", {3, 0, 0, 31}},
      {"complete",
       kDismissName + in_form(kAccept) + in_form(kAccept) + in_form(kAccept) + in_form(kAccept) + in_form(kAccept) +
           in_form(kAccept),
       "netshort.004",
       {3, 1, 3, 31}},
  };
  for (const Case& c : cases) {
    ParamsRun run;
    run.write_elements({element(40, 40, 0x0800), element(100, 40, 0x3F00), element(160, 40, 0x0800),
                        element(40, 100, 0x0800, 31, "R9")});
    run.block().flag = chain_flag::kBatchEntry;
    run.block().panelRow = 6;
    ASSERT_EQ(run.run(c.script), 0) << c.name << run.errors();
    const std::vector<Element> el = run.elements();
    ASSERT_EQ(el.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(el[i].ind, c.ind[i]) << c.name << " element " << i;
    EXPECT_EQ(el[3].prm[0], "R9") << c.name;
    EXPECT_STREQ(run.block().modulePath, c.successor) << c.name;
    EXPECT_EQ(run.block().flag, chain_flag::kBatchEntry) << c.name;
  }
}

TEST(ParameterEntry, FormOutsideTheSchemeAreaMovesTheView) {
  struct Case {
    const char* name;
    Element element;
    bool batch;
    std::string script;
    double origin_x, origin_y;
    const char* shot;  // the form as the user sees it
  };
  const std::string dismiss = in_form(kAccept);  // the message of the numbers left blank
  const Case cases[] = {
      // The cable's form (17 characters, 12 rows) would end right of and below the scheme area:
      // overflows of 110 and 192 pixels, 2 and 4 steps of 20 units, and one more each way.
      {"right and below", element(240, 200, 0x0A00), false,
       click(at(250, 210)) + in_form("key Down\ntext АСБ\nshot moved.png\n" + kAccept) + dismiss + kEnd, 60, 100,
       "moved.png"},
      // The batch pass brings an element left of or above the window into view first.
      {"left", element(-100, 40, 0x0800), true, in_form("shot left.png\n" + kAccept) + dismiss, -120, 0, "left.png"},
      {"above", element(40, -100, 0x0800), true, in_form("shot above.png\n" + kAccept) + dismiss, 0, -120, "above.png"},
  };
  for (const Case& c : cases) {
    ParamsRun run;
    run.write_elements({c.element});
    if (c.batch) {
      run.block().flag = chain_flag::kBatchEntry;
      run.block().panelRow = 6;
    }
    ASSERT_EQ(run.run(kDismissName + c.script), 0) << c.name << run.errors();
    EXPECT_EQ(run.block().originX, c.origin_x) << c.name;
    EXPECT_EQ(run.block().originY, c.origin_y) << c.name;
    EXPECT_EQ(run.elements()[0].ind, 3) << c.name;
    run.keep_shot(c.shot);
  }
}

TEST(ParameterEntry, ClickRoundsToTheGridPointOfAnElement) {
  ParamsRun run;
  run.write_elements({element(100, 100, 0x0800), element(160, 100, 0x0800), element(40, 40, 0x0F00)});
  // 4 units right of the first one's centre still opens its form; 6 right of the second's does
  // not; a kind without a section in the parameter file has no form.
  ASSERT_EQ(run.run(kDismissName + click(at(114, 110)) + in_form(kAccept) + in_form(kAccept) + click(at(176, 110)) +
                    click(at(50, 50)) + kEnd),
            0)
      << run.errors();
  const std::vector<Element> el = run.elements();
  EXPECT_EQ(el[0].ind, 3);
  EXPECT_EQ(el[1].ind, 0);
  EXPECT_EQ(el[2].ind, 0);
  EXPECT_EQ(el[2].prm[0], "0");
}

TEST(ParameterEntry, SidePanelAndPaletteHandOver) {
  struct Case {
    const char* name;
    std::string script;
    const char* successor;
    std::uint8_t flag;
  };
  const Case cases[] = {
      {"palette 0 right", click(palette(0), "right"), "netshort.002", 0x80},
      {"palette 14 right", click(palette(14), "right"), "netshort.002", 0x80},
      {"row 0", click(panel(0)), "netshort.009", 0x80},
      {"row 5 left", click(panel(5)), "netshort.003", 0x80},
      {"row 5 right: the catalogue", click(panel(5), "right"), "netshort.003", 0x90},
      {"row 6", click(panel(6)), "netshort.004", 0x80},
      {"row 9 left", click(panel(9)), "netshort.008", 0x80},
      {"row 9 right", click(panel(9), "right"), "netshort.007", 0x80},
      {"row 1 right at zoom 8", click(panel(1), "right") + kEnd, "netshort.003", 0},
      {"row 4 left", click(panel(4)) + kEnd, "netshort.003", 0},
      {"row 10 right, no", click(panel(10), "right") + "move 1 1\nkey n\n" + kEnd, "netshort.003", 0},
      {"row 10 right, yes", click(panel(10), "right") + "move 1 1\nkey y\nshot emptied.png\n" + kEnd, "netshort.003",
       0},
  };
  for (const Case& c : cases) {
    ParamsRun run;
    run.write_elements({element(100, 100, 0x0800)});
    run.write_wire(60, 110, 100, 110);
    ChainBlock& b = run.block();
    b.toolCodes[0] = -17;
    b.toolIndex = 14;
    b.toolCodes[14] = -(63 + 64);
    if (std::string(c.name).find("zoom 8") != std::string::npos) {
      b.zoom = 8;
      b.windowWidth = 280 * 8;
      b.windowHeight = 220 * 8;
    }
    ASSERT_EQ(run.run(kDismissName + c.script), 0) << c.name << run.errors();
    EXPECT_STREQ(b.modulePath, c.successor) << c.name;
    EXPECT_EQ(b.flag, c.flag) << c.name;
    const std::string name = c.name;
    if (name == "palette 0 right") {
      EXPECT_EQ(b.toolIndex, 0);
      EXPECT_EQ(b.toolCodes[0], 1 + 64);  // 17 steps on to 1, selected
      EXPECT_EQ(b.toolCodes[14], 63);     // deselected, to be drawn
    } else if (name == "palette 14 right") {
      EXPECT_EQ(b.toolCodes[14], 61 + 64);
    } else if (name == "row 5 left") {
      EXPECT_EQ(b.panelStates[5], 2);
    } else if (name == "row 5 right: the catalogue") {
      EXPECT_EQ(b.panelStates[5], 4);
      EXPECT_EQ(b.toolCodes[14], -(63 + 64));  // drawn again, still selected
    } else if (name == "row 6") {
      EXPECT_EQ(b.panelStates[6], 2);
      EXPECT_EQ(b.panelRow, 6);
    } else if (name == "row 1 right at zoom 8") {
      EXPECT_EQ(b.zoom, 8);
      EXPECT_EQ(b.originX, 0);
    } else if (name == "row 4 left") {
      EXPECT_EQ(b.orientation, 4);
      for (int i = 1; i < 14; ++i) EXPECT_LT(b.toolCodes[i], 0) << i;  // all drawn anew
    }
    const bool emptied = name == "row 10 right, yes";
    EXPECT_EQ(run.elements().size(), emptied ? 0u : 1u) << c.name;
    EXPECT_EQ(run.wire_count(), emptied ? 0 : 1) << c.name;
    if (emptied) run.keep_shot("emptied.png");
  }
}

}  // namespace

namespace {

// A cable section with a catalogue: rows 0-2 shown, row 3 filled from the catalogue only.
std::string catalogue_parameter_file() {
  std::string t;
  for (const char* line : {"box 10 7 15 0 0 0 KL", "Имя              ", "%9s", "Марка            ", "%8s|0 0 MARK",
                           "F,мм2            ", "%8.1f|1 3000 F", "r1,Ом/км         ", "%8.4f|0 99 R1"})
    t += cp(line) + "\r\n";
  return t;
}

// A catalogue in BASE: its fields, and per record the texts of its fields (numbers as text)
// and whether it is deleted.
struct CatalogueRecord {
  std::vector<std::string> values;
  bool deleted = false;
};
void write_catalogue(const ParamsRun& run, const std::string& name, const std::vector<dbase::FieldSpec>& fields,
                     const std::vector<CatalogueRecord>& records) {
  std::filesystem::create_directories(run.file("BASE"));
  dbase::Library db;
  dbase::Table* t = db.create(run.file("BASE/" + name + ".dbf").string(), fields);
  for (const CatalogueRecord& r : records) {
    t->blank();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].type == dbase::Type::character) t->field(fields[i].name).assign(cp(r.values[i]));
      else t->field(fields[i].name).assign_double(std::stod(r.values[i]));
    }
    t->append();
    if (r.deleted) t->remove();
  }
}

// The query reads the last w columns of a row for a field of width w: the fields are as wide as
// the values typed into the form.
void write_cable_catalogue(const ParamsRun& run) {
  write_catalogue(
      run, "KL",
      {{"MARK", dbase::Type::character, 8, 0}, {"F", dbase::Type::numeric, 8, 1}, {"R1", dbase::Type::numeric, 8, 4}},
      {{{"АСБ", "95", "0.32"}}, {{"ААБ", "120", "0.253"}}, {{"АСБ", "130", "0.24"}}, {{"АСБ", "100", "0.3"}, true}});
}

TEST(ParameterEntry, CatalogueLookupFillsTheChosenRecordsValues) {
  ParamsRun run;
  run.write_file("netshort.tbl", catalogue_parameter_file());
  write_cable_catalogue(run);
  Element b = element(160, 40, 0x0A00, 7, "B");
  b.prm[1] = cp("АСБ");
  b.prm[2] = "95";
  run.write_elements({element(100, 100, 0x0A00), b});
  run.block().flag = chain_flag::kHandOver | chain_flag::kCatalogueLookup;
  const std::string script =
      kDismissName + click(at(110, 110)) +
      in_form("text K1\nkey Enter\nkey Down\ntext ПВХ\nkey Enter\nkey Down\ntext 100\nkey Enter\n" + kAccept) +
      "shot notfound.png\n" + in_form(kAccept) +   // nothing within 1.6: the form again
      in_form("key Down\ntext АСБ\n" + kAccept) +  // 95 lies within 0.2 of 100, 130 does not
      in_form("shot pick.png\nkey Enter\n") +      // the one hit taken
      click(at(170, 50)) + in_form(kAccept) +      // the second cable's stored query
      in_form("key Esc\n") +                       // the pick list left: nothing changes
      kEnd;
  ASSERT_EQ(run.run(script), 0) << run.errors();
  const std::vector<Element> el = run.elements();
  ASSERT_EQ(el.size(), 2u);
  EXPECT_EQ(el[0].prm[0], "K1");
  EXPECT_EQ(el[0].prm[1], cp("АСБ"));
  EXPECT_EQ(el[0].prm[2], "95.0");
  EXPECT_EQ(el[0].prm[3], "0.3200");
  EXPECT_EQ(el[0].ind, 15);
  EXPECT_EQ(el[1].ind, 7);
  EXPECT_EQ(el[1].prm[2], "95");
  EXPECT_EQ(el[1].prm[3], "0");
  for (const char* shot : {"notfound.png", "pick.png"}) run.keep_shot(shot);
}

}  // namespace

namespace {

TEST(ParameterEntry, CatalogueFieldsGoWholeIntoTheirRowsWithinTheirLimits) {
  ParamsRun run;
  // The shipped reactor section: MARK, I, X and P fill rows 1 to 4.
  write_catalogue(run, "REAKT",
                  {{"MARK", dbase::Type::character, 10, 0},
                   {"I", dbase::Type::numeric, 8, 0},
                   {"X", dbase::Type::numeric, 8, 3},
                   {"P", dbase::Type::numeric, 8, 3}},
                  {{{"РБГ 10", "1600", "0.35", "5.2"}}, {{"РБА 6", "1000", "150", "3"}}});
  run.write_elements({element(100, 100, 0x0800), element(160, 100, 0x0800)});
  run.block().flag = chain_flag::kHandOver | chain_flag::kCatalogueLookup;
  auto query = [](const char* mark, const char* i, const char* x, const char* p) {
    return in_form(std::string("text R\nkey Enter\nkey Down\ntext ") + mark + "\nkey Enter\nkey Down\ntext " + i +
                   "\nkey Enter\nkey Down\ntext " + x + "\nkey Enter\nkey Down\ntext " + p + "\nkey Enter\n" + kAccept);
  };
  const std::string script = kDismissName + click(at(110, 110)) + query("РБГ", "1600", "0.35", "5") +
                             in_form("shot pick_reactor.png\nkey Enter\n") +
                             // The second record's X of 150 ohm lies beyond the file's 99.
                             click(at(170, 110)) + query("РБА", "1000", "90", "3") + in_form("key Enter\n") +
                             in_form(kAccept) + kEnd;
  ASSERT_EQ(run.run(script), 0) << run.errors();
  const std::vector<Element> el = run.elements();
  ASSERT_EQ(el.size(), 2u);
  EXPECT_EQ(el[0].prm[1], cp("РБГ 10"));
  EXPECT_EQ(el[0].prm[2], "1600");
  EXPECT_EQ(el[0].prm[3], "0.350");
  EXPECT_EQ(el[0].prm[4], "5.200");
  EXPECT_EQ(el[0].ind, 31);
  EXPECT_EQ(el[1].prm[1], cp("РБА 6"));
  EXPECT_EQ(el[1].prm[3], "0");
  EXPECT_EQ(el[1].ind, 31 & ~8);
  EXPECT_EQ(run.messages(), "message 0x1b (-1,-1):  Не приняты значения: X,Ом \n");
  run.keep_shot("pick_reactor.png");
}

TEST(ParameterEntry, PickListTooWideForItsPlaceIsMovedOrTheUserIsTold) {
  struct Case {
    const char* name;
    std::vector<const char*> section;  // the parameter file
    std::vector<dbase::FieldSpec> fields;
    std::vector<std::string> record;
    std::string script;
    std::array<const char*, 8> prm;
    long ind;
    const char* messages;
    const char* shot;
  };
  std::vector<dbase::FieldSpec> seven = {
      {"MARK", dbase::Type::character, 10, 0}, {"F", dbase::Type::numeric, 8, 1}, {"L", dbase::Type::numeric, 8, 3}};
  for (const char* f : {"R1", "X1", "R0", "X0"}) seven.push_back({f, dbase::Type::numeric, 8, 4});
  // Sections of a kind without a cable mark check.
  const Case cases[] = {
      // Only the mark is asked; seven catalogue fields, 64 characters, would end right of the
      // scheme area: the list moves left.
      {"seven fields",
       {"box 8 3 3 0 0 0 KL", "Имя              ", "%9s", "Марка            ", "%8s|0 0 MARK", "F,мм2            ",
        "%8.1f|1 3000 F", "L,км             ", "%8.3f|0.001 9999 L", "r1,Ом/км         ", "%8.4f|0 99 R1",
        "x1,Ом/км         ", "%8.4f|0.0001 99 X1", "r0,Ом/км         ", "%8.4f|0 99 R0", "x0,Ом/км         ",
        "%8.4f|0.0001 99 X0"},
       seven,
       {"АСБ 3x95", "95", "1.5", "0.32", "0.08", "1.28", "0.32"},
       in_form("text K1\nkey Enter\nkey Down\ntext АСБ\n" + kAccept) + in_form("shot pick_wide.png\nkey Enter\n"),
       {"K1", "АСБ 3x95", "95.0", "1.500", "0.3200", "0.0800", "1.2800", "0.3200"},
       255,
       "",
       "pick_wide.png"},
      // A list of 79 characters fits nowhere: the user is told, the form's values stand.
      {"wider than the scheme area",
       {"box 8 1 1 0 0 0 KL", "Имя              ", "%9s", "Марка            ", "%8s|0 0 MARK", "F,мм2            ",
        "%8.1f|1 3000 F"},
       {{"MARK", dbase::Type::character, 70, 0}, {"F", dbase::Type::numeric, 8, 1}},
       {"АСБ 3x95", "95"},
       in_form("text K1\n" + kAccept) + "shot pick_nowhere.png\n" + in_form(kAccept),
       {"K1", "0", "0", "0", "0", "0", "0", "0"},
       1,
       "message 0x1b (-1,-1):  Список из БД не помещается на экране! \n",
       "pick_nowhere.png"},
  };
  for (const Case& c : cases) {
    ParamsRun run;
    std::string t;
    for (const char* line : c.section) t += cp(line) + "\r\n";
    run.write_file("netshort.tbl", t);
    write_catalogue(run, "KL", c.fields, {{c.record}});
    run.write_elements({element(100, 100, 0x0800)});
    run.block().flag = chain_flag::kHandOver | chain_flag::kCatalogueLookup;
    ASSERT_EQ(run.run(kDismissName + click(at(110, 110)) + c.script + kEnd), 0) << c.name << run.errors();
    const Element e = run.elements()[0];
    for (std::size_t i = 0; i < c.prm.size(); ++i) EXPECT_EQ(e.prm[i], cp(c.prm[i])) << c.name << " row " << i;
    EXPECT_EQ(e.ind, c.ind) << c.name;
    EXPECT_EQ(run.messages(), c.messages) << c.name;
    run.keep_shot(c.shot);
  }
}

// A damaged table of the user's gets the module's data-base message, as a missing one: the run
// ends, the table stays as it was. A damaged branch table, which the calculation makes from the
// scheme, is made again and the run goes on.
TEST(ParameterEntry, DamagedTableGetsTheDataBaseMessage) {
  {
    ParamsRun run;
    run.write_elements({element(100, 100, 0x0800)});
    std::filesystem::resize_file(run.file("netshort.db2"), 100);
    ASSERT_EQ(run.run(kDismissName + click(panel(6))), 0) << run.errors();
    EXPECT_EQ(chain::module_path(run.block()), "netshort.004");
    dbase::Library db;
    db.set_errors_fatal(false);
    EXPECT_NE(db.open(run.file("netshort.db2").string(), dbase::Access::shared), nullptr);
  }
  for (const char* name : {"netshort.db0", "netshort.db1"}) {
    SCOPED_TRACE(name);
    ParamsRun run;
    run.write_elements({element(100, 100, 0x0800)});
    std::filesystem::resize_file(run.file(name), 100);
    ASSERT_EQ(run.run("shot base.png\nmove 5 5\nkey Enter\n"), 0) << run.errors();
    EXPECT_EQ(run.block().flag, 0);
    EXPECT_EQ(std::filesystem::file_size(run.file(name)), 100u);
    EXPECT_NE(run.errors().find("dBASE error: open"), std::string::npos) << run.errors();
  }
}

// One reactor lacking parameters, handed over by the launcher for the batch pass, on the
// graphics screen that the module before left in force.
void batch_pass_from_the_launcher(ParamsRun& run) {
  run.write_elements({element(100, 100, 0x0800)});
  run.block().flag = chain_flag::kBatchEntry;
  run.block().panelRow = 6;
  gr_bind_machine(machine::the());
  gr_set_mode(kGrModeVga);
}

// Parameters that the disk refuses to take end the module through the data library's error
// screen over the scheme: a key, status 1, the element table as it was.
TEST(ParameterEntry, AFullDiskEndsThroughTheErrorScreen) {
  ParamsRun run;
  batch_pass_from_the_launcher(run);
  const std::vector<Element> before = run.elements();
  // The first record lies beyond the limit (the header's length): its write is refused whole.
  unsigned char header[12] = {};
  std::ifstream(run.file("netshort.db0"), std::ios::binary).read(reinterpret_cast<char*>(header), sizeof header);
  run.file_size_limit = header[8] | header[9] << 8;
  screen::devices(machine::the()).script = {};
  EXPECT_EQ(run.run_in_machine(in_form(kAccept) + "move 2 2\nkey Enter\n"), 1) << run.errors();
  const std::vector<std::string> cells = ns_test::graphics_screen_cells(machine::the());
  EXPECT_TRUE(ns_test::shows(cells, "dBASE error")) << ::testing::PrintToString(cells);
  EXPECT_TRUE(ns_test::shows(cells, "netshort.db0")) << ::testing::PrintToString(cells);
  EXPECT_TRUE(ns_test::shows(cells, "Press a key to end the program.")) << ::testing::PrintToString(cells);
  EXPECT_NE(run.errors().find("dBASE error: "), std::string::npos) << run.errors();
  run.file_size_limit = 0;
  const std::vector<Element> after = run.elements();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].ind, before[0].ind);
  EXPECT_EQ(after[0].prm, before[0].prm);
  gr_set_mode(kGrModeText);
  screen::devices(machine::the()).script = {};  // the next run on this machine starts its script afresh
}

TEST(ParameterEntry, LauncherStartKeepsTheScreenAndRunsTheBatchPassAtOnce) {
  ParamsRun run;
  batch_pass_from_the_launcher(run);
  ChainBlock& b = run.block();
  // The screen the scheme editor left: the graphics mode in force and a mark of its own.
  gr_put_pixel(300, 100, 12);
  // No task name box, no click: the first form is the first thing that waits.
  ASSERT_EQ(run.run_in_machine(in_form(kAccept) + in_form(kAccept)), 0) << run.errors();
  EXPECT_EQ(run.elements()[0].ind, 3);
  EXPECT_STREQ(b.modulePath, "netshort.004");
  EXPECT_EQ(b.flag, chain_flag::kBatchEntry);
  EXPECT_EQ(gr_get_pixel(300, 100), 12);
}

}  // namespace
