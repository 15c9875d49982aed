// Internal interface of the name services: conversions shared with the server services.
#pragma once

#include "engine.h"

#include <string>

namespace eng {

// The canonical ("CN=Alice/O=Acme") and abbreviated ("Alice/Acme") forms of a name; flat
// names come back as they are. ERR_NAME_INVALID when the name is not a valid name.
STATUS canonicalName(const std::string& name, std::string* out);
STATUS abbreviatedName(const std::string& name, std::string* out);

// The form of a name that identifies a user (unread tables, ID files): the canonical form, a
// lone common name as the flat name ("CN=Alice" is "Alice"), so that every form of one name
// gives one key. ERR_NAME_INVALID for a name that is not one; ERR_NAME_AMBIGUOUS for a short
// form whose last two letters could be the country or the organisation ("Alice/Acme/US" may be
// "CN=Alice/O=Acme/C=US" or "CN=Alice/OU=Acme/O=US"): such a user is named with labels.
STATUS userName(const std::string& name, std::string* key);

// The current user's name as configured (the test user, else the entry UserName), without
// surrounding blanks; empty when there is none.
std::string currentUserName();

}  // namespace eng
