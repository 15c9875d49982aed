// The view folder's internal interface: what its modules share and what the folders above it
// use (not part of the public interface). Views stand on notes (and, once it exists, rich text
// for column fonts).
#pragma once

#include "wynoteint.h"
