// Keyboard services (int 16h) over the keyboard buffer of the BIOS data area.
#include "platform/machine/machine.h"

namespace machine {
namespace {

// Head and tail are offsets from segment 0040h in [1Eh, 3Eh), two bytes a slot; the buffer is
// empty when they are equal and full when the tail is one slot behind the head.
std::uint16_t next_slot(std::uint16_t slot) {
  slot = static_cast<std::uint16_t>(slot + 2);
  return slot >= bda::kKeyboardBufferEnd ? bda::kKeyboardBuffer : slot;
}

bool valid_slot(std::uint16_t slot) {
  return slot >= bda::kKeyboardBuffer && slot < bda::kKeyboardBufferEnd && (slot % 2) == 0;
}

}  // namespace

bool Machine::push_key(std::uint16_t key) {
  {
    auto guard = lock();
    std::uint16_t head = bda16(bda::kKeyboardHead);
    std::uint16_t tail = bda16(bda::kKeyboardTail);
    if (!valid_slot(head) || !valid_slot(tail)) {
      head = tail = bda::kKeyboardBuffer;
      set_bda16(bda::kKeyboardHead, head);
    }
    const std::uint16_t next = next_slot(tail);
    if (next == head) return false;
    set_bda16(tail, key);
    set_bda16(bda::kKeyboardTail, next);
  }
  input_arrived();
  return true;
}

bool Machine::peek_key(std::uint16_t& key) const {
  const std::uint16_t head = bda16(bda::kKeyboardHead);
  const std::uint16_t tail = bda16(bda::kKeyboardTail);
  if (head == tail || !valid_slot(head) || !valid_slot(tail)) return false;
  key = bda16(head);
  return true;
}

bool Machine::pop_key(std::uint16_t& key) {
  auto guard = lock();
  const std::uint16_t head = bda16(bda::kKeyboardHead);
  if (!peek_key(key)) return false;
  set_bda16(bda::kKeyboardHead, next_slot(head));
  return true;
}

int Machine::keys_waiting() const {
  const std::uint16_t head = bda16(bda::kKeyboardHead);
  const std::uint16_t tail = bda16(bda::kKeyboardTail);
  if (!valid_slot(head) || !valid_slot(tail)) return 0;
  const int span = bda::kKeyboardBufferEnd - bda::kKeyboardBuffer;
  return ((tail - head + span) % span) / 2;
}

std::uint16_t Machine::read_key() {
  std::uint16_t key = 0;
  for (;;) {
    if (pop_key(key)) return key;
    if (supply_input()) continue;
    const std::uint32_t seen = input_sequence();
    if (pop_key(key)) return key;
    // A source with more to give is asked again at once.
    wait_input(seen, idle_limit_ms_ >= 0 ? idle_limit_ms_ : 1000);
    idle_limit_ms_ = -1;
  }
}

void Machine::bios_keyboard(Registers& r) {
  switch (r.ah()) {
    case 0x00:  // read a key, waiting for it
    case 0x10: r.ax = read_key(); break;
    case 0x01:  // key waiting? ZF clear and the key in AX, left in the buffer
    case 0x11: {
      std::uint16_t key = 0;
      bool got = peek_key(key);
      if (!got && supply_input()) got = peek_key(key);
      if (!got) idle_poll();
      r.set_zero(!got);
      if (got) r.ax = key;
      break;
    }
    case 0x02:  // shift state
      r.set_al(bda8(bda::kShiftFlags));
      break;
    case 0x12:  // extended shift state
      r.set_al(bda8(bda::kShiftFlags));
      r.set_ah(bda8(bda::kShiftFlags2));
      break;
    case 0x05:  // store a key: CH scan code, CL character; AL 1 when the buffer is full
      r.set_al(push_key(r.cx) ? 0 : 1);
      break;
    default: break;
  }
}

}  // namespace machine
