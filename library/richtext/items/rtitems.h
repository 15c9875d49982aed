// The items level of rich text, the top of the folder: what the folders above rich text use
// (every level below, from the model up).
#pragma once

#include "rtobjects.h"

