// Default hooks of the key reader and the mouse services. They are weak: a module that defines
// one of them replaces it.
#include "uilib/keys.h"
#include "uilib/mouse.h"

namespace ui {

[[gnu::weak]] void ui_idle() {}
[[gnu::weak]] int ui_on_key(KeyEvent& event) { return event.code; }
[[gnu::weak]] int ui_on_f1(KeyEvent&) { return 0; }
[[gnu::weak]] int ui_on_f2(KeyEvent&) { return 0; }
[[gnu::weak]] int ui_on_f3(KeyEvent&) { return 0; }
[[gnu::weak]] int ui_on_f4(KeyEvent&) { return 0; }
[[gnu::weak]] int ui_on_f5(KeyEvent&) { return 0; }
[[gnu::weak]] int ui_on_f6(KeyEvent&) { return 0; }
[[gnu::weak]] int ui_on_f7(KeyEvent&) { return 0; }
[[gnu::weak]] int ui_on_f8(KeyEvent&) { return 0; }
[[gnu::weak]] int ui_on_f9(KeyEvent&) { return 0; }
[[gnu::weak]] int ui_on_f10(KeyEvent&) { return 0; }

[[gnu::weak]] void ms_hook_prepare() {}
[[gnu::weak]] void ms_hook_spare() {}

}  // namespace ui
