// Who deposited a document: one who may create documents in a database but read none of them
// (a Depositor, as every user is in a server's "mail.box") leaves the store's record of it in the
// document, so that the engine can answer that user's one question about it, "is my deposit
// there?" (EngDbFindOwnDeposit), and tell nothing of anyone else's (depositors.cpp).
#pragma once

#include "storage.h"

namespace eng {

// The summary text item that names a document's depositor.
extern const char kDepositorItem[];
// Records the current user as the depositor of a document about to be stored, whatever the note
// brought, when the user may create documents in the database but not read them (such a user
// changes no stored document: each store is a new one); any other store leaves the note as it is.
STATUS recordDepositor(Database& db, Note& note);
// The same for a version that replication takes in as a new note (its class and serialised
// items, rewritten when the depositor is recorded; items stored without stamps take `stamp`).
STATUS recordDepositorOfItems(Database& db, WORD noteClass, int64_t stamp, std::string* items);

}  // namespace eng
