// The branches of one element: up to six slots with the resistances and reactances of the
// three sequences (ohm), the EMF (a phase value, kV), the complex ratio towards the end node
// and the branch ends as terminal cells (0 = ground), plus the per-element values VAL0 ... VAL8.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace circuit {

inline constexpr double kPi = 3.1415926;
inline constexpr double kDegreesToRadians = kPi / 180.0;
inline constexpr double kDefaultEmfAngle = 0.5235987666666667;  // 30 degrees
inline constexpr double kAngularFrequency = 314.1593;
inline constexpr double kOpenFactor = 1000.0;  // makes a path practically open
inline constexpr double kAngle330 = 11.0 * kPi / 6.0;
inline constexpr int kParameterRows = 15;
inline constexpr int kMaxSlots = 6;

struct BranchSlot {
  double r1 = 0, x1 = 0, r2 = 0, x2 = 0, r0 = 0, x0 = 0;
  double er = 0, ei = 0;
  double ktr = 1, kti = 0;
  std::int32_t nb1 = 0, ne1 = 0, nb0 = 0, ne0 = 0;
};

struct BranchSet {
  int count = 1;
  std::array<BranchSlot, kMaxSlots> slots{};
  std::array<double, 9> val{};  // VAL0 ... VAL8; VAL7 is 1.0
};

// One element as the models read it.
struct ElementInput {
  int kind = 0;                                    // KC >> 8
  std::uint16_t ind = 0;                           // parameter mask, low 16 bits
  std::array<std::string, kParameterRows> text{};  // PRM0 ... PRME as stored
  std::array<double, kParameterRows> p{};          // the same read as numbers
  std::uint16_t finite = 0;                        // bit r: text r is one finite number, blanks around it
  int terminals = 0;                               // 1, 2, 3 (anything else: none)
  std::array<std::int32_t, 3> cell{};              // cells of terminals 1, 2, 3
};

enum class ModelResult {
  ok,
  data_error,           // "Ошибка  в исходных данных!"
  unknown_scheme,       // kinds 4 and 5
  unknown_auto_scheme,  // kind 6
};

struct ModelOutcome {
  ModelResult result = ModelResult::ok;
  bool losses_exceed_impedance = false;  // kind 3: "Pкз или Uк трансформатора ошибочны!"
};

// A parameter text read as a number: leading blanks skipped, the longest number at the start;
// an empty text, or one that does not start with a number, reads as 0.
double parameter_number(std::string_view text);

// Fills the element's input numbers p and the mask finite from its texts (one reading a text).
void read_parameter_numbers(ElementInput& in);

// The start values of the branch set with the ends from the terminals, then the model of the
// kind. A value that comes out beyond the range of a double is a data error: nothing of it may
// reach the branch table.
ModelOutcome build_element_branches(const ElementInput& in, BranchSet& set);

// Branch count of a kind as the first pass counts it: 1, plus 5 for kinds 4 to 6, plus 2 for 9.
int branch_count(int kind);

// Transformer models (kinds 3 to 6); the common frame of build_element_branches is already set.
ModelOutcome two_winding_transformer(const ElementInput& in, BranchSet& set);
ModelOutcome split_winding_transformer(const ElementInput& in, BranchSet& set);
ModelOutcome three_winding_transformer(const ElementInput& in, BranchSet& set);

// The bit of a parameter row in the element's mask IND (set: the row is entered).
constexpr unsigned row_bit(std::size_t row) { return 1u << row; }

// Helpers shared by the models.
double root(double x);  // square root; 0 for a negative argument
inline double square(double x) { return x * x; }
void set_emf(BranchSlot& slot, double magnitude, double angle);
// The winding scheme text: at most 9 characters, Latin letters in capitals, the Cyrillic
// letters of the Russian notation read as Latin ones.
std::string winding_scheme(std::string_view text);

}  // namespace circuit
