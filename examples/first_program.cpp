// The program of docs/first-program.md: a session from a minimal configuration file, a new
// database made through the library, two documents with items, saved and found again by a
// formula search, a status read the right way (warnings are not errors), the throw-all mode,
// and Term once every library object is gone. Run it with a folder it may write into; it
// makes the configuration file and the data directory there. Exit status 0 when every step
// worked.
#include "wyapi20.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string text(const WYString& s) { return std::string(s.GetBuf(), s.GetBufLength()); }

// Prints a failed step with its status and message, and tells whether the status is an error.
// A warning (0xD...) is nonzero but not a failure: test with WYIsError, never with != 0.
bool failed(const char* step, unsigned long status) {
    if (!WYIsError(status)) return false;
    char message[512];
    WYGetErrorMessageText(status, message, sizeof message);
    std::fprintf(stderr, "%s failed: 0x%08lX %s\n", step, status, message);
    return true;
}

// One document of the form "Memo" with a subject, a priority and a body.
bool addMemo(WYDatabase& db, const char* subject, const char* priority, const char* body) {
    WYDocument memo;
    std::string s = subject, p = priority, b = body;  // CreateItem takes the value by a plain pointer
    if (failed("CreateDocument", db.CreateDocument(&memo, WYString("Memo")))) return false;
    if (failed("Subject", memo.CreateItem(WYString("Subject"), TYPE_TEXT, s.data(), s.size(), WYITEMFLAG_SUMMARY,
                                          WYITEMOPTION_REPLACE_EXISTING, nullptr)))
        return false;
    if (failed("Priority", memo.CreateItem(WYString("Priority"), TYPE_TEXT, p.data(), p.size(), WYITEMFLAG_SUMMARY,
                                           WYITEMOPTION_REPLACE_EXISTING, nullptr)))
        return false;
    if (failed("Body", memo.CreateItem(WYString("Body"), TYPE_TEXT, b.data(), b.size(), 0,
                                       WYITEMOPTION_REPLACE_EXISTING, nullptr)))
        return false;
    return !failed("Save", memo.Save(0));
}

// Everything done with library objects. They all live in this function, so they are gone
// before the session's Term.
bool work(WYPendrelSession& session) {
    std::printf("user %s, data directory %s\n", text(session.GetUserName()).c_str(),
                text(session.GetDataDirectory()).c_str());

    // A new database, made through the session: the handle receives it open.
    WYDatabase db;
    if (failed("CreateDatabase", session.CreateDatabase(WYString("first.qsf"), WYString(""), &db))) return false;
    if (!addMemo(db, "Budget for May", "1", "The figures are in the table below.") ||
        !addMemo(db, "Lunch on Friday", "3", "Shall we try the new place?"))
        return false;

    // A formula search, then each document found opened and read.
    WYNoteArray found;
    if (failed("Search", db.Search(WYFormula(WYString("SELECT Priority = \"1\"")), &found, nullptr))) return false;
    std::printf("documents of priority 1: %lu\n", found.GetCount());
    for (unsigned long i = 0; i < found.GetCount(); ++i) {
        WYDocument doc;
        WYText subject;
        if (failed("GetDocument", db.GetDocument(found.GetNoteID(i), &doc)) || failed("Open", doc.Open(0)) ||
            failed("GetItem", doc.GetItem(WYString("Subject"), &subject)))
            return false;
        std::printf("  %s\n", subject.GetCount() ? text(subject[0]).c_str() : "");
    }

    // A status that is an error names what it concerns: here the database that is not there.
    WYDatabase missing;
    unsigned long status = session.GetDatabase("missing.qsf", &missing, "");
    if (status == 0) status = missing.Open();
    char message[512];
    WYGetErrorMessageText(status, message, sizeof message);
    std::printf("opening missing.qsf: error %d, \"%s\"\n", WYIsError(status) ? 1 : 0, message);

    // Throw-all mode: every error is thrown (as the unsigned long status) instead of returned.
    WYSetThrowAllErrors(1);
    bool thrown = false;
    try {
        WYDatabase again;
        session.CreateDatabase(WYString("first.qsf"), WYString(""), &again);  // exists already
    } catch (unsigned long error) {
        WYGetErrorMessageText(error, message, sizeof message);
        std::printf("thrown: 0x%08lX %s\n", error, message);
        thrown = true;
    }
    WYSetThrowAllErrors(0);
    return thrown && found.GetCount() == 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: first_program FOLDER\n");
        return 2;
    }
    // The smallest configuration file: the data directory (relative to the file's folder) and
    // the user. Without KeyFileName the session runs without an ID file.
    const std::string ini = std::string(argv[1]) + "/PENDREL.INI";
    std::ofstream(ini) << "[Pendrel]\nDirectory=data\nUserName=Ann Lee/Acme\n";
    std::filesystem::create_directories(std::string(argv[1]) + "/data");  // the data directory must exist

    WYPendrelSession session;
    if (failed("Init", session.Init(ini.c_str()))) return 1;
    const bool ok = work(session);
    // Term(1) reports a library object still alive (warning 0xD00000FB); here there is none.
    const unsigned long ended = session.Term(1);
    if (ended != 0) {
        failed("Term", ended);
        std::fprintf(stderr, "Term: 0x%08lX\n", ended);
        return 1;
    }
    std::printf("%s\n", ok ? "done" : "a step failed");
    return ok ? 0 : 1;
}
