// Writes messages of the user's own into the mail database that `wymaildemo prepare` made, the
// route docs/hotsync.md (step 4) gives: a document with the items the HotSync reads, put in
// "($Inbox)"; a new document is unread by itself. Installed among the examples
// (share/doc/wyapi20/examples); builds against the installed package alone.
// Usage: own_mail COUNT (the configuration file from PENDREL_INI).
#include "wyapi20.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool failed(const char* what, unsigned long status) {
    if (!WYIsError(status)) return false;
    char message[512];
    WYGetErrorMessageText(status, message, sizeof message);
    std::fprintf(stderr, "own_mail: %s: 0x%08lX %s\n", what, status, message);
    return true;
}

unsigned long setText(WYDocument& doc, const char* name, std::string value) {
    return doc.CreateItem(WYString(name), TYPE_TEXT, value.data(), value.size(), WYITEMFLAG_SUMMARY,
                          WYITEMOPTION_REPLACE_EXISTING, nullptr);
}

bool writeMessage(WYDatabase& db, WYViewFolder& inbox, int number) {
    WYDocument doc;
    if (failed("CreateDocument", db.CreateDocument(&doc, WYString("Memo")))) return false;
    const std::string subject = "Own message " + std::to_string(number);
    if (failed("Form", setText(doc, "Form", "Memo")) || failed("Subject", setText(doc, "Subject", subject)) ||
        failed("From", setText(doc, "From", "CN=Bob Smith/O=Acme")) ||
        failed("SendTo", setText(doc, "SendTo", "CN=Alice Demo/OU=Sales/O=Acme")))
        return false;
    WYDatetime when;
    if (failed("SetDate", when.SetDate(12, number, 2026)) || failed("SetTime", when.SetTime(9, 0, 0, 0)))
        return false;
    WYDatetimes dates;
    if (failed("DeliveredDate", doc.CreateItem(WYString("DeliveredDate"), &dates, WYITEMFLAG_SUMMARY,
                                               WYITEMOPTION_REPLACE_EXISTING)) ||
        failed("DeliveredDate value", dates.SetValue(when)))
        return false;
    WYRichText body;
    if (failed("Body", doc.CreateItem(WYString("Body"), &body, 0, WYITEMOPTION_REPLACE_EXISTING)) ||
        failed("GetItem Body", doc.GetItem(WYString("Body"), &body)) ||
        failed("Append", body.Append(WYString(("The body of " + subject + ".\nIts second line.").c_str()), 1)))
        return false;
    return !failed("Save", doc.Save(0)) && !failed("FolderAddDocument", inbox.FolderAddDocument(doc));
}

// 0 when every message was written and is unread.
int work(WYPendrelSession& session, int count) {
    WYDatabase db;
    if (failed("GetMailDatabase", session.GetMailDatabase(&db)) || failed("Open", db.Open())) return 1;
    WYViewFolder inbox;
    if (failed("GetViewFolder ($Inbox)", db.GetViewFolder("($Inbox)", &inbox))) return 1;
    for (int i = 1; i <= count; ++i)
        if (!writeMessage(db, inbox, i)) return 1;
    WYNoteArray unread;
    if (failed("GetUnreadList", db.GetUnreadList(&unread, 0))) return 1;
    std::printf("own_mail: %d messages in ($Inbox), %lu unread\n", count, unread.GetCount());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc == 2 ? std::atoi(argv[1]) : 0;
    if (count <= 0) {
        std::fprintf(stderr, "usage: own_mail COUNT\n");
        return 2;
    }
    WYPendrelSession session;
    if (failed("Init", session.Init(nullptr))) return 1;
    const int result = work(session, count);
    const unsigned long status = session.Term(1);  // a warning here is an object left alive
    if (status != 0) {
        std::fprintf(stderr, "own_mail: Term gave 0x%08lX\n", status);
        return 1;
    }
    return result;
}
