// The engine's password handler while a HotSync opens its databases. The prompt and the
// password cache are not built yet: the handler supplies no password, so that a database that
// needs one fails to open with the engine's "no password" status and the HotSync says so.
#include "sync/conduit.h"

STATUS PasswordSignalHandler(void*) { return 1; }
