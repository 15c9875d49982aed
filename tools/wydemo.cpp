// Sample program over what the library offers: starts a session from a configuration file,
// fills the user's mail database with messages, searches it with a formula, lists what changed,
// signs and verifies a message, sends one through the mail server's "mail.box", and reads the
// user's unread list, printing the folder and files its data is in. Every library object is
// gone before the session's Term, which then reports no leftovers: the exit status is 0 when
// every step succeeded. Run it twice on the same data: the second run adds to what the first left.
#include "demosupport.h"
#include "toolargs.h"

#include <cstdio>
#include <string>

namespace {

using demo::check;
using demo::statusText;
using demo::text;

struct Message {
    const char* subject;
    const char* sendTo;
    const char* importance;
    const char* body;
};

const Message kMessages[] = {
    {"Quarterly report draft", "Bob Stone/Sales/Acme", "1", "The draft of the quarterly report is attached below."},
    {"Lunch on Friday?", "Cy Wong/Acme", "3", "Shall we try the new place on the corner?"},
    {"Report figures for March", "Bob Stone/Sales/Acme", "1", "March closed 4% above plan."},
    {"Holiday schedule", "All Staff/Acme", "2", "The office closes on the 24th at noon."},
    {"Re: Quarterly report draft", "Dee Park/Finance/Acme", "2", "Two numbers in the table disagree."},
    {"Travel request", "Ann Lee/Sales/Acme", "1", "Approved for the trade fair in May."},
};

void writeMessages(WYDatabase& mail) {
    for (const Message& m : kMessages) {
        WYMailMessage memo;
        check("CreateDocument", mail.CreateDocument(&memo, WYString("Memo")));
        check("SetSubject", memo.SetSubject(WYString(m.subject)));
        check("SetRecipients", memo.SetRecipients(WYString(m.sendTo)));
        check("Importance", memo.CreateItem(WYString("Importance"), TYPE_TEXT, const_cast<char*>(m.importance), 1,
                                            WYITEMFLAG_SUMMARY, WYITEMOPTION_REPLACE_EXISTING, nullptr));
        const std::string body = m.body;
        check("Body", memo.CreateItem(WYString("Body"), TYPE_TEXT, const_cast<char*>(body.data()),
                                      static_cast<unsigned long>(body.size()), 0, WYITEMOPTION_REPLACE_EXISTING,
                                      nullptr));
        check("Save", memo.Save(0));
        memo.Close();
    }
    std::printf("wrote %zu messages\n", sizeof kMessages / sizeof kMessages[0]);
}

void printSubjects(WYDatabase& mail, WYNoteArray& array, const char* title) {
    std::printf("%s (%lu):\n", title, array.GetCount());
    for (unsigned long i = 0; i < array.GetCount(); ++i) {
        WYMailMessage doc;
        check("GetDocument", mail.GetDocument(array.GetNoteID(i), &doc));
        check("Open", doc.Open(0));
        WYText subject;
        doc.GetSubject(&subject);
        std::printf("  %5lu  %s\n", static_cast<unsigned long>(array.GetNoteID(i)),
                    subject.GetCount() ? text(subject[0]).c_str() : "(no subject)");
        doc.Close();
    }
}

// The file behind an open database: its absolute path, without the "server!!" in front of a
// server's database.
std::string fileOf(WYDatabase& db) {
    char expanded[NET_PATH_SIZE] = {};
    check("EngDbGetPath", EngDbGetPath(db.GetDatabaseBody()->GetDatabaseHandle(), nullptr, expanded));
    char file[NET_PATH_SIZE] = {};
    check("EngFileSplitNetPath", EngFileSplitNetPath(expanded, nullptr, nullptr, file));
    return file;
}

// Everything the demo does with library objects; they are all gone when it returns, so that
// the session's Term finds nothing left over.
void work(WYPendrelSession& session) {
    std::printf("%s, user %s\n", WYGetAPILibraryVersionText(), text(session.GetUserName()).c_str());
    std::printf("data directory %s\n", text(session.GetDataDirectory()).c_str());
    const WYDatetime started = session.GetCurrentDatetime();

    WYDatabase mail;
    demo::ensureMailDatabase(session, &mail);
    // Sending goes through the mail server's "mail.box": made here, as the server has it, when it
    // is not there yet.
    WYDatabase box;
    check("Open mail.box", demo::openMailBox(session, &box, true));
    box.Close();
    std::printf("mail database %s\n  file %s\n", mail.GetDatabaseBody()->GetNetworkPath(), fileOf(mail).c_str());
    writeMessages(mail);

    // A formula search: important messages about reports.
    WYFormula formula("SELECT Importance = \"1\" & @Contains(@LowerCase(Subject); \"report\")");
    WYNoteArray found;
    WYSearchOptions options;
    check("Search", mail.Search(formula, &found, &options));
    printSubjects(mail, found, "important messages about reports");

    // What changed during this run.
    WYNoteArray changed;
    WYDatetime until;
    check("GetModifiedPendrel", mail.GetModifiedPendrel(started, &changed, &until));
    std::printf("documents changed since the start of this run: %lu\n", changed.GetCount());

    // Sign the first message found and verify it.
    if (found.GetCount() > 0) {
        WYMailMessage doc;
        check("GetDocument", mail.GetDocument(found.GetNoteID(0), &doc));
        check("Open", doc.Open(0));
        check("Sign", doc.Sign());
        check("Save", doc.Save(0));
        std::printf("signed message %lu; signer %s\n", static_cast<unsigned long>(found.GetNoteID(0)),
                    text(doc.GetSigner()).c_str());

        // Send it: a copy with its recipients goes into the mail server's "mail.box".
        check("Send", doc.Send(0));
        WYString sender;
        doc.GetSender(&sender);
        WYDatabase box;
        check("GetDatabase mail.box", session.GetDatabase("mail.box", &box, session.GetMailServer()));
        check("Open mail.box", box.Open());
        std::printf("sent through %s as %s\n  file %s\n", box.GetDatabaseBody()->GetNetworkPath(),
                    text(sender).c_str(), fileOf(box).c_str());
        box.Close();
        doc.Close();
    }

    // The user's unread list: every document not read yet.
    WYNoteArray unread;
    check("GetUnreadList", mail.GetUnreadList(&unread, 1));
    std::printf("unread documents for %s: %lu\n", text(session.GetUserName()).c_str(), unread.GetCount());

    mail.Close();
}

int run(const char* ini) {
    WYPendrelSession session;
    check("Init", session.Init(ini));
    try {
        work(session);
    } catch (unsigned long) {
        session.Term(0);
        throw;
    }
    // Every object has gone: a leftover would make Term report 0xD00000FB.
    const unsigned long status = session.Term(1);
    check("Term", status);
    if (status != 0) std::fprintf(stderr, "Term: 0x%08lX %s\n", status, statusText(status).c_str());
    return status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char usage[] = "usage: wydemo CONFIGURATION-FILE\n";
    if (toolargs::helpAsked(argc, argv)) return toolargs::help(usage);
    if (const char* option = toolargs::optionAmong(argc, argv, 1))
        return toolargs::wrong("wydemo", std::string("unknown option ") + option, usage);
    if (argc != 2)
        return toolargs::wrong("wydemo", argc < 2 ? "no configuration file given" : "more than one argument given",
                               usage);
    try {
        return run(argv[1]);
    } catch (unsigned long) {
        return 1;
    }
}
