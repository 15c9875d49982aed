// The resource library's string table (stub).
#include "wyresources.h"

extern "C" {
const char* WyResourceString(unsigned id) { return id == 4000 ? "Pendrel Mail" : nullptr; }
const WyDialogTemplate* WyResourceDialog(int) { return nullptr; }
}
