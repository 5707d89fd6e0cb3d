// The whole UI model in one include.
#pragma once

#include "platform/ui/application.h"
#include "platform/ui/backend.h"
#include "platform/ui/canvas.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/component.h"
#include "platform/ui/control.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/save_dialog.h"
#include "platform/ui/string_list.h"
#include "platform/ui/timer.h"
#include "platform/ui/types.h"
