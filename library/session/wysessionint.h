// The session folder's internal interface: what its modules share (not part of the public
// interface). The session stands on every other folder of the library.
#pragma once

#include "wydbint.h"
#include "wysession.h"

namespace wy {

// The network path of the database at path on server (an empty server: local) into a buffer of
// 256 bytes; the port is used only with a server. 0xC000002F for an empty path, else the
// engine's status.
unsigned long BuildNetPath(const WYString& port, const WYString& path, const WYString& server, char* buffer);

}  // namespace wy
