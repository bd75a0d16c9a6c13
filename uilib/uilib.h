// The text-mode user-interface library: everything a module includes.
#pragma once

#include "uilib/hw.h"
#include "uilib/keys.h"
#include "uilib/menu.h"
#include "uilib/mouse.h"
#include "uilib/msgbox.h"
#include "uilib/picker.h"
#include "uilib/scr.h"
#include "uilib/settings.h"
#include "uilib/sys.h"
