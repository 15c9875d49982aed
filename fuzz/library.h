// Start-up of the fuzz targets that go through the library: the engine, then a session.
#pragma once

#include "support.h"
#include "wyapi20.h"

namespace fuzz {

// A started library session (kept for the process's life); stops the run when it cannot start.
inline WYPendrelSession* startLibrary() {
    startEngine();
    auto* session = new WYPendrelSession;
    if (session->Init(iniPath().c_str()) != 0) fail("the library starts");
    return session;
}

}  // namespace fuzz
