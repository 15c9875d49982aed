// wymaildemo: the desktop mail of the HotSync demo, made and read through the library.
//   wymaildemo make INI [--messages N]   fills the user's mail database: an inbox of N messages
//       (default 300) from varied senders with 1-3 KiB bodies, every third one read; a few
//       drafts; the custom folder "Projects"; the "Memo" form; and the mail server's "mail.box".
//       A database that holds the demo mail already is left as it is (and says so); one that
//       holds other documents keeps them, the demo's mail added beside them (and says so)
//   wymaildemo serve SERVER.INI          as the mail server (the configuration's UserName): makes
//       the server's own "mail.box", open to deposits only, which no one else may make there
//   Both give a mail database or "mail.box" that an earlier version made without an ACL (open
//   to everyone) the ACL a new one gets, and say so, or say what an administrator must run
//   wymaildemo prepare INI               makes the user's own mail database ready for the
//       HotSync without adding any mail: made on the mail server when it is missing, the
//       folders "($Inbox)", "($Drafts)", "($Trash)" and "($Sent)", the form "Memo" and the
//       unread list, each only where it is missing; it names the mail server's "mail.box"
//       while the server has not made it
//   wymaildemo show INI                  prints the mail database's folders with their counts
//       and the messages in "mail.box", which only the mail server reads (a user is told so; the
//       server, which has no mail database, gets "mail.box" alone)
//   wymaildemo check INI [--sent S] [--kept S] [--gone S] [--read S]
//       checks, by subject, that a message reached "mail.box", that one is in the mail database
//       once, that one is no longer there, and that one is there and read, and that both
//       databases keep the access a server gives them (the mail database its owner's and the
//       server's alone, "mail.box" open to deposits only); exits 1 when any check fails. What
//       reached "mail.box" only its server reads: --sent is checked with the server's SERVER.INI;
//       a user's check and show say that they may not read it, and the check is not passed
// The session starts from the configuration file INI; every library object is gone before its
// Term.
#include "demosupport.h"
#include "mailmaker.h"
#include "toolargs.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using demo::check;
using demo::text;
using demo::folderIds;

const char* const kCustomFolder = "Projects";
const char* const kFolders[] = {"($Inbox)", "($Drafts)", "($Trash)", kCustomFolder};

// The first text of a document's item ("" when it has none).
std::string firstText(WYDocument& doc, const char* name) {
    if (!doc.HasItem(WYString(name))) return "";
    WYText value;
    if (doc.GetItem(WYString(name), &value) != 0 || value.GetCount() == 0) return "";
    return text(value[0]);
}

// Subject -> note ID of every document of a database.
std::map<std::string, unsigned long> bySubject(WYDatabase& db) {
    std::map<std::string, unsigned long> found;
    WYDocumentArray all;
    const unsigned long status = db.GetDocuments(&all);
    if (status == WYWARN_NOT_FOUND) return found;
    check("GetDocuments", status);
    for (unsigned long i = 0; i < all.GetCount(); ++i) {
        WYDocument doc = all[i];
        check("Open document", doc.Open(0));
        found[firstText(doc, "Subject")] = doc.GetNoteID();
        doc.Close();
    }
    return found;
}

// Whether the database holds the demo's mail already (its first inbox message).
bool holdsDemoMail(WYDatabase& mail) {
    WYNoteArray found;
    const std::string formula = "SELECT Subject = \"" + demo::inboxSubject(0) + "\"";
    const unsigned long status = mail.Search(WYFormula(WYString(formula.c_str())), &found, nullptr);
    if (status == WYWARN_NOT_FOUND) return false;
    check("Search", status);
    return found.GetCount() > 0;
}

void routerDatabase(WYPendrelSession& session);

// The number of documents the database holds.
unsigned long documentCount(WYDatabase& mail) {
    WYNoteArray all;
    const unsigned long status = mail.Search(WYFormula(WYString("SELECT @All")), &all, nullptr);
    if (status == WYWARN_NOT_FOUND) return 0;
    check("Search", status);
    return all.GetCount();
}

// The folders, form and unread list the HotSync needs (docs/hotsync.md, step 4), each made
// where it is missing.
void addWhatTheHotSyncNeeds(WYDatabase& mail) {
    WYForm form;
    const unsigned long found = mail.GetForm(WYString("Memo"), &form);
    if (found == WYERR_NO_MATCH) demo::addMemoForm(mail);
    else check("GetForm Memo", found);
    for (const char* name : {"($Inbox)", "($Drafts)", "($Trash)", "($Sent)"}) demo::ensureFolder(mail, name);
    WYNoteArray unread, earlier;
    check("GetUnreadList", mail.GetUnreadList(&unread, 1));
    check("Copy unread list", unread.Copy(&earlier));
    check("SetUnreadList", mail.SetUnreadList(&unread, &earlier, 0));
}

// Makes the user's own mail database ready for the HotSync, adding no mail.
void prepare(WYPendrelSession& session) {
    WYDatabase mail;
    demo::ensureMailDatabase(session, &mail);
    std::printf("mail database %s (%lu documents, kept as they are)\n", mail.GetDatabaseBody()->GetNetworkPath(),
                documentCount(mail));
    addWhatTheHotSyncNeeds(mail);
    mail.Close();
    std::printf("ready for the HotSync: the folders ($Inbox), ($Drafts), ($Trash), ($Sent), the form \"Memo\" and "
                "the unread list\n");
    // The server's router database, which mail sent from the handheld goes to: the server's to
    // make; named here while it is missing.
    routerDatabase(session);
}

// Makes the demo's mail; a database that holds it already is left as it is (but for its ACL).
void make(WYPendrelSession& session, int messages) {
    WYDatabase mail;
    demo::ensureMailDatabase(session, &mail);
    const std::string user = text(session.GetUserName());
    std::printf("mail database %s\n", mail.GetDatabaseBody()->GetNetworkPath());
    if (holdsDemoMail(mail)) {
        std::printf("it holds the demo mail already (\"%s\" and the rest): nothing added; to make it anew, remove "
                    "the database first\n",
                    demo::inboxSubject(0).c_str());
        mail.Close();
        routerDatabase(session);
        return;
    }
    if (const unsigned long others = documentCount(mail))
        std::printf("it holds %lu documents that are not the demo's: they are kept, and the demo's mail is added beside "
                    "them (for a mail database of your own without the demo's mail: wymaildemo prepare)\n",
                    others);
    demo::addMemoForm(mail);
    for (const char* name : kFolders) demo::ensureFolder(mail, name);

    const WYDatetime now = session.GetCurrentDatetime();
    std::vector<unsigned long> inbox, read;
    for (int n = 0; n < messages; ++n) {
        demo::Mail m;
        m.from = demo::sender(n);
        m.to = user;
        m.subject = demo::inboxSubject(n);
        m.body = demo::bodyText(n, 1024 + static_cast<std::size_t>(n * 389) % 2048);
        m.delivered = now;
        check("AdjustTime", m.delivered.AdjustTime(-(messages - n), 0, 0, 0));  // oldest first, an hour apart
        inbox.push_back(demo::storeMail(mail, m));
        if (n % 3 == 0) read.push_back(inbox.back());
        if ((n + 1) % 50 == 0 || n + 1 == messages) std::printf("  inbox: %d of %d messages\n", n + 1, messages);
    }
    demo::addToFolder(mail, "($Inbox)", inbox);

    const char* const drafts[] = {"Draft: agenda for the offsite", "Draft: reply to the auditors",
                                  "Draft: notes for the new starters"};
    std::vector<unsigned long> draftIds;
    for (int n = 0; n < 3; ++n)
        draftIds.push_back(demo::storeMail(mail, {user, demo::sender(n), drafts[n], demo::bodyText(n, 600), WYDatetime()}));
    demo::addToFolder(mail, "($Drafts)", draftIds);

    std::vector<unsigned long> projectIds;
    for (int n = 0; n < 5; ++n) {
        demo::Mail m{demo::sender(n + 4), user, "Project Atlas: milestone " + std::to_string(n + 1),
                     demo::bodyText(n + 3, 1500), now};
        check("AdjustDay", m.delivered.AdjustDay(-(5 - n)));
        projectIds.push_back(demo::storeMail(mail, m));
    }
    demo::addToFolder(mail, kCustomFolder, projectIds);

    // The user has read every third inbox message.
    WYNoteArray unread, earlier;
    check("GetUnreadList", mail.GetUnreadList(&unread, 1));
    check("Copy unread list", unread.Copy(&earlier));
    for (unsigned long id : read) check("Mark read", unread.Remove(id));
    check("SetUnreadList", mail.SetUnreadList(&unread, &earlier, 0));
    std::printf("wrote %d inbox messages (%zu read), %zu drafts and %zu in the folder \"%s\"\n", messages,
                read.size(), draftIds.size(), projectIds.size(), kCustomFolder);
    mail.Close();

    routerDatabase(session);
}

// The mail server's "mail.box" as the user finds it (make): one an earlier version made, open to
// everyone, gets the ACL a new one gets; the user makes none, which is the server's to make.
void routerDatabase(WYPendrelSession& session) {
    WYDatabase box;
    const unsigned long opened = demo::openMailBox(session, &box, false);
    if (demo::noSuchDatabase(opened)) {
        std::printf("the mail server has no \"mail.box\" yet: it is the server's to make (%s)\n", demo::kServeCommand);
        return;
    }
    check("Open mail.box", opened);
    // One an earlier version made, open to everyone, gets the ACL a new one gets.
    const WYString server = session.GetMailServer();
    demo::upgradeAcl(&box, server, server, WYACLLEVEL_DEPOSITOR, demo::kServeCommand);
    std::printf("mail server's router database %s\n", box.GetDatabaseBody()->GetNetworkPath());
    box.Close();
}

// The mail server's own databases, made by the server (the session's user is the mail server):
// its "mail.box", open to deposits only; one an earlier version made gets that ACL.
void serve(WYPendrelSession& session) {
    WYDatabase box;
    check("Open mail.box", demo::openMailBox(session, &box, true));
    std::printf("mail server's router database %s\n", box.GetDatabaseBody()->GetNetworkPath());
    box.Close();
}

// Whether two names are one name (canonical forms compared without case).
bool sameName(const WYString& a, const WYString& b) {
    char ca[MAXUSERNAME + 1] = {}, cb[MAXUSERNAME + 1] = {};
    WORD length = 0;
    if (EngNameCanonicalize(0, nullptr, a.GetBuf(), ca, sizeof ca, &length) ||
        EngNameCanonicalize(0, nullptr, b.GetBuf(), cb, sizeof cb, &length))
        return false;
    return strcasecmp(ca, cb) == 0;
}

bool mayReadMailBox(WYPendrelSession& session, WYDatabase& box);

// The mail database's folders with their counts, and how many documents it holds.
void showMailDatabase(WYPendrelSession& session) {
    WYDatabase mail;
    check("GetMailDatabase", session.GetMailDatabase(&mail));
    check("Open mail database", mail.Open());
    WYNoteArray unread;
    const unsigned long status = mail.GetUnreadList(&unread, 0);
    if (status != WYWARN_NOT_FOUND) check("GetUnreadList", status);
    std::printf("folders of the mail database %s:\n", mail.GetDatabaseBody()->GetNetworkPath());
    for (const char* name : kFolders) {
        WYViewFolder folder;
        if (mail.GetViewFolder(name, &folder) != 0) {
            std::printf("  %-10s (no such folder)\n", name);
            continue;
        }
        const std::vector<unsigned long> ids = folderIds(mail, name);
        unsigned long unreadCount = 0;
        for (unsigned long id : ids) unreadCount += unread.Contains(id) ? 1 : 0;
        std::printf("  %-10s %4zu messages, %4lu unread\n", name, ids.size(), unreadCount);
    }
    WYDocumentArray all;
    const unsigned long counted = mail.GetDocuments(&all);
    if (counted != WYWARN_NOT_FOUND) check("GetDocuments", counted);
    std::printf("  documents in the database, in folders or not: %lu\n", all.GetCount());
    mail.Close();
}

// The mail database's folders and the messages in "mail.box"; the mail server, which has no mail
// database of its own, shows its "mail.box" alone.
void show(WYPendrelSession& session) {
    if (!sameName(session.GetUserName(), session.GetMailServer())) showMailDatabase(session);

    WYDatabase box;
    const unsigned long opened = demo::openMailBox(session, &box, false);
    if (demo::noSuchDatabase(opened)) {
        std::printf("no mail.box on the mail server yet: no mail sent\n");
        return;
    }
    check("Open mail.box", opened);
    if (!mayReadMailBox(session, box)) {
        std::printf("messages in %s: only the mail server reads them (wymaildemo show SERVER.INI, with the server's "
                    "configuration)\n",
                    box.GetDatabaseBody()->GetNetworkPath());
        box.Close();
        return;
    }
    std::printf("messages in %s:\n", box.GetDatabaseBody()->GetNetworkPath());
    WYDocumentArray boxed;
    const unsigned long found = box.GetDocuments(&boxed);
    if (found != WYWARN_NOT_FOUND) check("GetDocuments", found);
    for (unsigned long i = 0; i < boxed.GetCount(); ++i) {
        WYDocument doc = boxed[i];
        check("Open document", doc.Open(0));
        std::printf("  \"%s\" from %s to %s\n", firstText(doc, "Subject").c_str(), firstText(doc, "From").c_str(),
                    firstText(doc, "SendTo").c_str());
        doc.Close();
    }
    box.Close();
}

// Whether the session's user may read the messages in "mail.box": a local one is the user's; a
// server's, its server, and whoever its ACL makes a Reader or more (by the user's own entry, else
// the default one; the demo's "mail.box" has no other). Everyone else may only deposit mail there.
bool mayReadMailBox(WYPendrelSession& session, WYDatabase& box) {
    const WYString server = box.GetServer();
    if (server.GetBufLength() == 0 || sameName(session.GetUserName(), server)) return true;
    WYACL acl;
    check("GetACL mail.box", box.GetACL(&acl));
    WYACLEntry entry;
    const WYACLLEVEL level =
        acl.GetEntry(session.GetUserName(), &entry) == 0 ? entry.GetAccessLevel() : acl.GetDefaultAccessLevel();
    acl.Close();
    return level >= WYACLLEVEL_READER;
}

// The checks, each given to `report` with whether it passed and what it checks; a check the user
// may not make goes to `unable` with what it would check and why not.
void verifyAll(WYPendrelSession& session, const std::string& sent, const std::string& kept, const std::string& gone,
               const std::string& read, const std::function<void(bool, const std::string&)>& report,
               const std::function<void(const std::string&, const std::string&)>& unable) {
    const WYString server = session.GetMailServer();
    {
        WYDatabase box;
        check("Open mail.box", demo::openMailBox(session, &box, false));
        const std::string reached = "\"" + sent + "\" reached mail.box";
        if (!sent.empty() && !mayReadMailBox(session, box))
            unable(reached, "only the mail server reads mail.box: check it with the server's configuration, "
                            "wymaildemo check SERVER.INI --sent SUBJECT");
        else if (!sent.empty())
            report(bySubject(box).count(sent) == 1, reached);
        WYACL acl;
        check("GetACL mail.box", box.GetACL(&acl));
        report(acl.GetDefaultAccessLevel() == WYACLLEVEL_DEPOSITOR && acl.GetAccessLevel(server) == WYACLLEVEL_MANAGER,
               "mail.box takes deposits from anyone and is the server's to route (else run " +
                   std::string(demo::kServeCommand) + ")");
        acl.Close();
        box.Close();
    }
    // The mail server reads what reached its "mail.box" (no one else may); it has no mail
    // database of its own.
    if (sameName(session.GetUserName(), server)) return;
    WYDatabase mail;
    check("GetMailDatabase", session.GetMailDatabase(&mail));
    check("Open mail database", mail.Open());
    {
        WYACL acl;
        check("GetACL", mail.GetACL(&acl));
        report(acl.GetDefaultAccessLevel() == WYACLLEVEL_NOACCESS &&
                   acl.GetAccessLevel(session.GetUserName()) == WYACLLEVEL_MANAGER &&
                   acl.GetAccessLevel(server) == WYACLLEVEL_MANAGER,
               "the mail database is its owner's and the server's, with no access for anyone else (else run "
               "wymaildemo make with its owner's configuration)");
        acl.Close();
    }
    const std::map<std::string, unsigned long> documents = bySubject(mail);
    if (!kept.empty()) report(documents.count(kept) == 1, "a copy of \"" + kept + "\" is kept in the mail database");
    if (!gone.empty()) report(documents.count(gone) == 0, "\"" + gone + "\" is gone from the mail database");
    if (!read.empty()) {
        WYNoteArray unread;
        const unsigned long status = mail.GetUnreadList(&unread, 0);
        if (status != WYWARN_NOT_FOUND) check("GetUnreadList", status);
        const auto it = documents.find(read);
        report(it != documents.end() && !unread.Contains(it->second), "\"" + read + "\" is marked read");
    }
    mail.Close();
}

// Runs the checks; each that fails is named again at the end on standard error, and so are the
// checks a failing library step kept from being made.
bool verify(WYPendrelSession& session, const std::string& sent, const std::string& kept, const std::string& gone,
            const std::string& read) {
    std::vector<std::string> failed, notMade;
    std::size_t made = 0;
    auto report = [&](bool passed, const std::string& what) {
        std::printf("  %s %s\n", passed ? "ok    " : "FAILED", what.c_str());
        ++made;
        if (!passed) failed.push_back(what);
    };
    auto unable = [&](const std::string& what, const std::string& why) {
        std::printf("  cannot check %s: %s\n", what.c_str(), why.c_str());
        notMade.push_back(what + " (" + why + ")");
    };
    try {
        verifyAll(session, sent, kept, gone, read, report, unable);
    } catch (unsigned long) {
        // The step that failed is on standard error already; this names the checks not made.
        std::fprintf(stderr, "wymaildemo check: stopped after %zu checks: the databases could not be read\n", made);
        throw;
    }
    for (const std::string& what : failed) std::fprintf(stderr, "wymaildemo check: failed: %s\n", what.c_str());
    if (!failed.empty())
        std::fprintf(stderr, "wymaildemo check: %zu of %zu checks failed\n", failed.size(), made);
    // A check this user may not make is not passed either.
    for (const std::string& what : notMade) std::fprintf(stderr, "wymaildemo check: not made: %s\n", what.c_str());
    return failed.empty() && notMade.empty();
}

const char kUsage[] =
    "usage: wymaildemo make INI [--messages N]\n"
    "       wymaildemo serve SERVER.INI\n"
    "       wymaildemo prepare INI\n"
    "       wymaildemo show INI\n"
    "       wymaildemo check INI [--sent SUBJECT] [--kept SUBJECT] [--gone SUBJECT] [--read SUBJECT]\n";

int run(int argc, char** argv) {
    if (toolargs::helpAsked(argc, argv)) return toolargs::help(kUsage);
    // An option where the command or the configuration file belongs is named as an option.
    for (int i = 1; i < argc && i < 3; ++i)
        if (argv[i][0] == '-') return toolargs::wrong("wymaildemo", std::string("unknown option ") + argv[i], kUsage);
    if (argc < 3) return toolargs::wrong("wymaildemo", argc < 2 ? "no command given" : "no configuration file given", kUsage);
    const std::string verb = argv[1];
    int messages = 300;
    std::string sent, kept, gone, read;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg != "--messages" && arg != "--sent" && arg != "--kept" && arg != "--gone" && arg != "--read")
            return toolargs::wrong("wymaildemo", "unknown option " + arg, kUsage);
        if (i + 1 >= argc) return toolargs::wrong("wymaildemo", arg + " needs a value", kUsage);
        const char* value = argv[++i];
        if (arg == "--messages") messages = std::atoi(value);
        else if (arg == "--sent") sent = value;
        else if (arg == "--kept") kept = value;
        else if (arg == "--gone") gone = value;
        else if (arg == "--read") read = value;
        else return toolargs::wrong("wymaildemo", "unknown option " + arg, kUsage);
    }
    if (messages < 1 || messages > 100000) return toolargs::wrong("wymaildemo", "--messages takes 1 to 100000", kUsage);
    if (verb != "make" && verb != "serve" && verb != "prepare" && verb != "show" && verb != "check")
        return toolargs::wrong("wymaildemo", "unknown command " + verb, kUsage);
    WYPendrelSession session;
    check("Init", session.Init(argv[2]));
    bool ok = true;
    try {
        if (verb == "make") make(session, messages);
        else if (verb == "serve") serve(session);
        else if (verb == "prepare") prepare(session);
        else if (verb == "show") show(session);
        else ok = verify(session, sent, kept, gone, read);
    } catch (unsigned long) {
        session.Term(0);
        throw;
    }
    check("Term", session.Term(0));
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (unsigned long) {
        return 1;
    }
}
