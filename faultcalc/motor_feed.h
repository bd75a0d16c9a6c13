// How a motor feeds the fault: the rule of the motor pass, which the results viewer follows to
// find the branches that carry a decayed motor current.
#pragma once

inline constexpr int kFeedsDirectly = -1;  // the motor's terminal is the fault node
inline constexpr int kFeedsNot = -2;

// Motor k (its terminal is its end node) among count branches in index order, whose begin and
// end nodes nb(c) and ne(c) give: kFeedsDirectly, the branch through which it feeds (the first
// other branch at its terminal, when that branch has an end at the fault node), or kFeedsNot.
template <class BeginNode, class EndNode>
int motor_feed(int k, int count, int fault_node, BeginNode nb, EndNode ne) {
  const int n = ne(k);
  if (n == fault_node) return kFeedsDirectly;
  for (int c = 0; c < count; ++c) {
    if (c == k || (nb(c) != n && ne(c) != n)) continue;
    return nb(c) == fault_node || ne(c) == fault_node ? c : kFeedsNot;
  }
  return kFeedsNot;
}
