// Makes a local address book through the library: the database (when missing), its views
// "($Locations)" (by owner, then Location name), "($Users)" (by full name) and "Groups" (by
// group name, with "Members"), and Person, Location and Group documents. The demo environment
// and the tests use it.
#pragma once

#include "wyapi20.h"

#include <string>
#include <utility>
#include <vector>

namespace addressbook {

// One item of a document: a text list of the values (an item without values is not written).
using Item = std::pair<std::string, std::vector<std::string>>;

// A Person document: form "Person", "FullName" (the names, canonical first), "MailFile",
// "MailServer".
std::vector<Item> person(const std::vector<std::string>& fullNames, const std::string& mailFile,
                         const std::string& mailServer);

// A Location document: form "Location", "Owner" (a user's canonical name, or "*" for every
// user), "Name", and the further items (such as "MailFile", "MailType", "MailServer",
// "DisabledPorts"); items left out are not written.
std::vector<Item> location(const std::string& owner, const std::string& name, std::vector<Item> more = {});

// A Group document: form "Group", "ListName", "Members".
std::vector<Item> group(const std::string& name, const std::vector<std::string>& members);

// Opens (creating the file first when it does not exist) the database at path in the data
// directory, adds the three views when it has none of that name, and saves each document.
// The first failing step's status is the result; what stands before it stays.
unsigned long make(WYPendrelSession& session, const std::string& path, const std::vector<std::vector<Item>>& documents);

// The contents of the demo's address book for the user: the Person document, a Location
// "Office" of the user on the mail server, a Location "Travel" for every user with a local
// mail file ("MailType" "1") and the port "SPX" switched off, and a group of the user.
std::vector<std::vector<Item>> demoContents(const std::string& user, const std::string& mailFile,
                                            const std::string& mailServer);

}  // namespace addressbook
