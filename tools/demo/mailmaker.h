// Mail documents for the demo and the benchmarks, made through the library: messages with the
// form "Memo", a sender, recipients, delivery dates and a rich-text body of whole sentences, put
// into folders; and the note IDs of a folder read back.
#pragma once

#include "wyapi20.h"

#include <cstddef>
#include <string>
#include <vector>

namespace demo {

struct Mail {
    std::string from, to, subject, body;
    WYDatetime delivered;  // undefined for a draft: no posted or delivered date
};

// The n-th of a set of varied senders and subjects; each subject carries its number, so that
// every one is distinct.
const char* sender(int n);
std::string inboxSubject(int n);
// About `size` bytes of whole sentences in paragraphs, varied by n.
std::string bodyText(int n, std::size_t size);

// Stores one mail document; its note ID comes back. As a mail program stores them, the subject,
// sender, recipients and dates are summary items (views and searches read them without the
// body). Library failures are thrown as statuses.
unsigned long storeMail(WYDatabase& db, const Mail& mail);
// Replaces a document's subject.
void setSubject(WYDatabase& db, unsigned long id, const std::string& subject);
// Makes the folder when the database does not have it.
void ensureFolder(WYDatabase& db, const char* name);
void addToFolder(WYDatabase& db, const char* name, const std::vector<unsigned long>& ids);
std::vector<unsigned long> folderIds(WYDatabase& db, const char* name);
// Adds the design note of the form "Memo", which mail sent from the handheld is computed with.
void addMemoForm(WYDatabase& db);

}  // namespace demo
