// The settings flags that the lower parts of the data store read; they are
// settings like any other and live with them in data/settings.h.
#pragma once

#include "data/settings.h"
