// The save-region hooks and their defaults.
#include "uilib/menu.h"
#include "uilib/settings.h"

namespace ui {

HookTable ui_hook_table{};

std::int16_t hook_default_zero(HookRegion&) { return 0; }

void hook_default_empty(HookRegion&) {}

// Does its work once: a nonzero ui_hooks_installed leaves the table as it stands.
void hook_install_defaults() {
  if (ui_hooks_installed != 0) return;
  ui_hook_table = {hook_default_zero, hook_default_zero, hook_default_empty, hook_default_empty};
  ui_hooks_installed = 1;
}

// A null region means there is nothing to announce, and the hook slot may be null too.
void hook_save_region(int row, int col, int rows, int cols, HookRegion* region) {
  if (region == nullptr) return;
  region->top = static_cast<std::int16_t>(row);
  region->left = static_cast<std::int16_t>(col);
  region->rows = static_cast<std::int16_t>(rows);
  region->cols = static_cast<std::int16_t>(cols);
  if (ui_hook_table.save != nullptr) ui_hook_table.save(*region);
}

// Takes ownership: restore runs before release, which is the last hook to see the region before it
// is destroyed on return.
void hook_restore_region(HookRegionPtr region) {
  if (!region) return;
  if (ui_hook_table.restore != nullptr) ui_hook_table.restore(*region);
  if (ui_hook_table.release != nullptr) ui_hook_table.release(*region);
}

// Like hook_restore_region but without the restore hook.
void hook_free_region(HookRegionPtr region) {
  if (!region) return;
  if (ui_hook_table.release != nullptr) ui_hook_table.release(*region);
}

}  // namespace ui
