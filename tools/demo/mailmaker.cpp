// Mail documents for the demo and the benchmarks.
#include "mailmaker.h"

#include "demosupport.h"

#include "npendrel.h"

namespace demo {

namespace {

// Builds repeatable mail from fixed tables and stores it as documents, folders and a form in a
// database the caller passes in. The text makers choose table entries by remainder, so the same
// number gives the same text in each run. storeMail returns the note ID that setSubject and
// addToFolder take, and folderIds reads such IDs back from a folder. A folder has to exist before
// documents are added or listed, which ensureFolder sees to. Statuses from the library go through
// check, so a failure ends the call at that step.
const char* const kSenders[] = {
    "Bob Stone/Sales/Acme", "Cy Wong/Acme",          "Dee Park/Finance/Acme", "Ann Lee/Sales/Acme",
    "Eve Moss/Support/Acme", "Finn Hale/Legal/Acme", "Gus Reed/IT/Acme",      "Hana Ito/Marketing/Acme",
    "Ivo Dahl/Finance/Acme", "Jo Kent/Sales/Acme",   "Kim Lund/HR/Acme",      "Lou Marr/Support/Acme",
};

// Sixteen topics against twelve senders: the same pairing of sender and topic comes back only
// after 48 messages.
const char* const kTopics[] = {
    "Quarterly figures", "Customer visit",     "Travel request",     "Team meeting notes",
    "Budget review",     "Support ticket",     "Contract renewal",   "Holiday schedule",
    "Product launch",    "Training session",   "Office move",        "Invoice question",
    "Hiring plan",       "Server maintenance", "Marketing campaign", "Weekly status",
};

const char* const kSentences[] = {
    "Please find the latest numbers below; they include the corrections from last week.",
    "We agreed to meet again once the figures from the regional offices are in.",
    "The customer asked for a short summary before the call on Thursday.",
    "I have moved the deadline by two days so that everyone can review the draft.",
    "Let me know if anything in the attached plan looks wrong to you.",
    "The room on the third floor is booked from ten until noon.",
    "Accounts confirmed that the invoice was paid at the end of the month.",
    "Two open questions remain, and both are listed at the end of this message.",
    "Thanks for the quick answer; it saved us a lot of back and forth.",
    "The new version goes out to the pilot group on Monday morning.",
};

// Takes the array by reference so that N is deduced from its type; a plain pointer does not
// compile here.
template <typename T, std::size_t N>
constexpr std::size_t countOf(T (&)[N]) {
    return N;
}

// Wraps one string as a text list with a single entry, the form setText hands to CreateItem. Going
// through c_str() ends the text at the first NUL.
WYText list(const std::string& value) {
    WYText out;
    out << WYString(value.c_str());
    return out;
}

void setText(WYNote& note, const char* name, const std::string& value) {
    // Replacing an existing item lets the same helper fill a new document and change a stored one.
    // The item name doubles as the label for check.
    check(name,
          note.CreateItem(WYString(name), list(value), WYITEMFLAG_SUMMARY, WYITEMOPTION_REPLACE_EXISTING, nullptr));
}

}  // namespace

const char* sender(int n) { return kSenders[static_cast<std::size_t>(n) % countOf(kSenders)]; }

std::string inboxSubject(int n) {
    return std::string(kTopics[static_cast<std::size_t>(n) % countOf(kTopics)]) + " #" + std::to_string(n + 1);
}

std::string bodyText(int n, std::size_t size) {
    std::string body;
    // The size is tested before a sentence is added, so the last one stays whole and the body may
    // run past size; a size of 0 gives an empty body.
    for (std::size_t i = 0; body.size() < size; ++i) {
        // 7 shares no factor with the ten sentences, so n from 0 to 9 each start at a different
        // one: n = 1 starts at index 7, n = 3 at 21 % 10 = 1. From n = 10 on the bodies repeat.
        body += kSentences[(static_cast<std::size_t>(n) * 7 + i) % countOf(kSentences)];
        body += (i % 4 == 3) ? "\n" : " ";
    }
    return body;
}

unsigned long storeMail(WYDatabase& db, const Mail& m) {
    WYDocument doc;
    check("CreateDocument", db.CreateDocument(&doc, WYString("Memo")));
    setText(doc, "Subject", m.subject);
    setText(doc, "From", m.from);
    setText(doc, "SendTo", m.to);
    if (m.delivered.IsDateDefined()) {
        for (const char* name : {"PostedDate", "DeliveredDate"}) {
            // A new object for each name, since CreateItem ties it to the item and SetValue then
            // fills that item.
            WYDatetimes dates;
            check(name, doc.CreateItem(WYString(name), &dates, WYITEMFLAG_SUMMARY, WYITEMOPTION_REPLACE_EXISTING));
            check(name, dates.SetValue(m.delivered));
        }
    }
    WYRichText body;
    check("Body", doc.CreateItem(WYString("Body"), &body, 0x0003, WYITEMOPTION_REPLACE_EXISTING));
    // The item is fetched back by name before its text is set; both steps come before Save, so the
    // stored note has the body.
    check("Body", doc.GetItem(WYString("Body"), &body));
    check("Body", body.SetValue(WYString(m.body.c_str()), 1));
    check("Save", doc.Save(0));
    const unsigned long id = doc.GetNoteID();
    doc.Close();
    return id;
}

void setSubject(WYDatabase& db, unsigned long id, const std::string& subject) {
    WYDocument doc;
    check("GetDocument", db.GetDocument(id, &doc));
    // The document is opened before its item is replaced, and the change is written by Save; the
    // other items are left alone.
    check("Open document", doc.Open(0));
    setText(doc, "Subject", subject);
    check("Save", doc.Save(0));
    doc.Close();
}

void ensureFolder(WYDatabase& db, const char* name) {
    WYViewFolder folder;
    // Only status 0 counts as present. Any other status leads to CreateFolder, whose own result is
    // checked.
    if (db.GetViewFolder(name, &folder) == 0) return;
    check("CreateFolder", db.CreateFolder(WYString(name)));
}

void addToFolder(WYDatabase& db, const char* name, const std::vector<unsigned long>& ids) {
    WYViewFolder folder;
    check("GetViewFolder", db.GetViewFolder(name, &folder));
    // A failure part way leaves the documents before it in the folder.
    for (unsigned long id : ids) check("FolderAddDocument", folder.FolderAddDocument(id));
}

std::vector<unsigned long> folderIds(WYDatabase& db, const char* name) {
    std::vector<unsigned long> ids;
    WYViewFolder folder;
    check("GetViewFolder", db.GetViewFolder(name, &folder));
    check("Open folder", folder.Open(0));
    // Refreshed before the walk, so that documents added just before are listed too.
    check("Refresh folder", folder.Refresh());
    WYVFEntry entry;
    // The walk stops at the first nonzero status, which is also how the end of the folder shows.
    // Entries whose note ID is 0 are left out.
    for (unsigned long status = folder.GotoFirst(&entry); status == 0; status = folder.GotoNext(&entry))
        if (entry.GetNoteID()) ids.push_back(entry.GetNoteID());
    folder.Close();
    return ids;
}

void addMemoForm(WYDatabase& db) {
    // The library makes no design notes, so the form is stored through the engine.
    const DBHANDLE handle = db.GetDatabaseBody()->GetDatabaseHandle();
    NOTEHANDLE note = NULLHANDLE;
    // Checked at once: if this fails, there is no note to close.
    check("EngNoteCreate", EngNoteCreate(handle, &note));
    WORD noteClass = NOTE_CLASS_FORM;
    // From here the status is carried along instead of checked, because a throw would skip
    // EngNoteClose. The first failure skips the remaining steps, the note is closed, and only then
    // does check see the status.
    STATUS status = EngNoteWriteHeader(note, NOTE_MEMBER_CLASS, &noteClass);
    // 4 is the length of "Memo" and has to change with the name.
    if (status == 0) status = EngItemSetText(note, "$TITLE", "Memo", 4);
    if (status == 0) status = EngNoteUpdate(note, 0);
    EngNoteClose(note);
    check("Store the form Memo", status);
}

}  // namespace demo
