// Internal interface of the name services: conversions shared with the server services.
#pragma once

#include "engine.h"

#include <string>

namespace eng {

// The canonical ("CN=Alice/O=Acme") and abbreviated ("Alice/Acme") forms of a name; flat
// names come back as they are. ERR_NAME_INVALID when the name is not a valid name.
STATUS canonicalName(const std::string& name, std::string* out);
STATUS abbreviatedName(const std::string& name, std::string* out);

}  // namespace eng
