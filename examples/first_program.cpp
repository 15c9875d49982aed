// The program of docs/first-program.md: a session from a minimal configuration file, a new
// database made through the library (and made anew over its file once closed), documents with text, date and rich-text items, found again
// by a formula search and a full-text search, a view with a categorised and a sorted column
// walked entry by entry, a rich-text body appended to, imported from HTML and exported as HTML
// and text through the filter libraries, a body longer than one string read whole, full-text
// searches with and without word forms, a status read the right way (warnings are not errors),
// the throw-all mode, and Term once every library object is gone.
//   first_program FOLDER [FILTER-FOLDER]
// It makes the configuration file, the data directory and its files in FOLDER. FILTER-FOLDER
// is where the filter libraries are (default: the macro WY_FILTER_DIR when the build defines
// it, as this tree's build does; else the configuration names no filters, and the installed
// package's own serve the standard extensions). Exit status 0 when every step worked.
#include "wyapi20.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifndef WY_FILTER_DIR
#define WY_FILTER_DIR ""
#endif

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

// A text item (a list of one text); summary items are what views and searches see.
bool setText(WYDocument& doc, const char* name, const char* value) {
    WYText item;
    return !failed(name, item.Append(WYString(value))) &&
           !failed(name, doc.CreateItem(WYString(name), item, WYITEMFLAG_SUMMARY, WYITEMOPTION_REPLACE_EXISTING,
                                        nullptr));
}

// One document of the form "Memo": a subject, a priority, a date it is due and a rich-text body
// (each "\n" starts a paragraph).
bool addMemo(WYDatabase& db, const char* subject, const char* priority, unsigned long day, const char* body) {
    WYDocument memo;
    if (failed("CreateDocument", db.CreateDocument(&memo, WYString("Memo")))) return false;
    if (!setText(memo, "Subject", subject) || !setText(memo, "Priority", priority)) return false;
    // A date item: 9:00 UTC on the day of May 2024.
    WYDatetime due;
    WYDatetimes dates;
    if (failed("SetDate", due.SetDate(5, day, 2024)) || failed("SetTime", due.SetTime(9, 0, 0, 0)) ||
        failed("Due", memo.CreateItem(WYString("Due"), &dates, WYITEMFLAG_SUMMARY, WYITEMOPTION_REPLACE_EXISTING)) ||
        failed("Due", dates.SetValue(due)))
        return false;
    // A rich-text item: made in the document, then text appended.
    WYRichText text;
    if (failed("Body", memo.CreateItem(WYString("Body"), &text, 0, WYITEMOPTION_REPLACE_EXISTING)) ||
        failed("Body", memo.GetItem(WYString("Body"), &text)) || failed("Append", text.Append(WYString(body), 1)))
        return false;
    return !failed("Save", memo.Save(0));
}

// A view of the memos: categorised by priority, sorted by subject within each, with the date.
bool makeView(WYDatabase& db) {
    WYViewFolder view;
    if (failed("CreateView", db.CreateView(WYString("By priority"), &view))) return false;
    unsigned long status = 0;
    while (status == 0 && view.GetColumnCount() > 0) status = view.DeleteColumn(0UL);  // the default column
    WYVFColumn priority, subject, due;
    if (!status) status = view.AppendColumn(&priority);
    if (!status) status = priority.SetFieldName(WYString("Priority"));
    if (!status) status = priority.SetSortOption(WYVFSORTOPTION_ASCENDING);
    if (!status) priority.SetIsCategorized(1);
    if (!status) status = view.AppendColumn(&subject);
    if (!status) status = subject.SetFieldName(WYString("Subject"));
    if (!status) status = subject.SetSortOption(WYVFSORTOPTION_ASCENDING);
    if (!status) status = view.AppendColumn(&due);
    if (!status) status = due.SetFieldName(WYString("Due"));
    if (!status) status = view.SetSelectionFormula(WYFormula(WYString("SELECT Form = \"Memo\"")));
    if (!status) status = view.Save(0);
    return !failed("the view", status) && !failed("Close", view.Close());
}

// Walks every entry of the view. A Goto call answers the warning 0xD00000FA (WYWARN_NOT_FOUND)
// when there is no entry left and leaves the navigator where it was: the walk goes on while the
// status is 0, never while it is merely not an error.
bool walkView(WYDatabase& db) {
    WYViewFolder view;
    WYVFNavigator navigator;
    if (failed("GetViewFolder", db.GetViewFolder("By priority", &view)) || failed("Open", view.Open(0)) ||
        failed("GetEntries", view.GetEntries(&navigator)))
        return false;
    std::printf("view \"By priority\":\n");
    WYVFEntry entry;
    unsigned long status;
    for (status = navigator.GotoFirst(&entry); status == 0; status = navigator.GotoNext(&entry)) {
        // A column value is an item: a category row has its own column's value only.
        const WYText first(entry.GetColumnItem(0UL, 0));
        if (entry.IsCategory()) {
            std::printf("  priority %s\n", first.GetCount() ? text(first[0]).c_str() : "");
            continue;
        }
        const WYText subject(entry.GetColumnItem(1UL, 0));
        const WYDatetimes due(entry.GetColumnItem(2UL, 0));
        WYString when;
        if (due.GetCount()) static_cast<WYDatetime>(due[0]).GetText(&when);
        std::printf("    %s (due %s)\n", subject.GetCount() ? text(subject[0]).c_str() : "", text(when).c_str());
    }
    if (status != WYWARN_NOT_FOUND && failed("GotoNext", status)) return false;
    return !failed("Close", view.Close());
}

std::string contentsOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A body made of an appended line and an imported HTML page, exported again as HTML and text.
bool richText(WYDatabase& db, const std::string& folder) {
    const std::string page = folder + "/agenda.html";
    std::ofstream(page) << "<html><head><meta charset=\"utf-8\"><title>Agenda</title></head><body>\n"
                           "<h1>Agenda for Friday</h1>\n<p>Budget review with <b>the whole team</b>.</p>\n"
                           "<ul><li>Figures</li><li>Travel</li></ul>\n"
                           "<p>Notes: <a href=\"https://example.com/notes\">the shared notes</a></p>\n</body></html>\n";
    WYDocument memo;
    WYRichText body;
    if (failed("CreateDocument", db.CreateDocument(&memo, WYString("Memo"))) || !setText(memo, "Subject", "Agenda") ||
        !setText(memo, "Priority", "2") ||
        failed("Body", memo.CreateItem(WYString("Body"), &body, 0, WYITEMOPTION_REPLACE_EXISTING)) ||
        failed("Body", memo.GetItem(WYString("Body"), &body)) ||
        failed("Append", body.Append(WYString("The agenda, as the organisers sent it:"), 1)))
        return false;
    // The filter is chosen by the file's extension (the configuration's EDITIMP entries); a
    // null cursor appends at the end.
    if (failed("Import", body.Import(WYString(page.c_str()), nullptr, WYString())) || failed("Save", memo.Save(0)))
        return false;
    // The whole body, from its first to its last position, through the EDITEXP entries.
    WYRTCursor start, end;
    if (failed("GetCursor", body.GetCursor(&start)) || failed("GetEndCursor", body.GetEndCursor(&end))) return false;
    const std::string html = folder + "/agenda-out.html", plain = folder + "/agenda-out.txt";
    if (failed("Export", body.Export(WYString(html.c_str()), start, end, WYString())) ||
        failed("Export", body.Export(WYString(plain.c_str()), start, end, WYString())))
        return false;
    std::printf("exported %s and %s; the text:\n%s\n", html.c_str(), plain.c_str(), contentsOf(plain).c_str());
    // A missing file is named in the message.
    const unsigned long status = body.Import(WYString("missing.html"), nullptr, WYString());
    char message[512];
    WYGetErrorMessageText(status, message, sizeof message);
    std::printf("importing missing.html: \"%s\"\n", message);
    return !failed("Close", memo.Close());
}

// The whole text of a body. GetText stops before the paragraph or object whose text would pass
// what a WYString holds (65,534 bytes), answers the warning WYWARN_RT_TEXT_64K and sets the cursor
// given to where it stopped; the text from there to the end cursor is read the same way.
bool wholeText(WYRichText& body, std::string* all, unsigned long* parts) {
    WYRTCursor stop, end;
    WYString part;
    if (failed("GetEndCursor", body.GetEndCursor(&end))) return false;
    unsigned long status = body.GetText(&part, &stop);
    *all = text(part);
    for (*parts = 1; status == WYWARN_RT_TEXT_64K; ++*parts) {
        const WYRTCursor from = stop;
        status = body.GetText(from, end, &part, &stop);
        *all += text(part);
    }
    return !failed("GetText", status);
}

// A body longer than one WYString holds, written a few hundred paragraphs at a time (a WYString
// is the most one Append takes) and read back whole.
bool longBody(WYDatabase& db) {
    WYDocument minutes;
    WYRichText body;
    if (failed("CreateDocument", db.CreateDocument(&minutes, WYString("Minutes"))) ||
        failed("Body", minutes.CreateItem(WYString("Body"), &body, 0, WYITEMOPTION_REPLACE_EXISTING)) ||
        failed("Body", minutes.GetItem(WYString("Body"), &body)))
        return false;
    std::string written;
    for (int part = 0; part < 4; ++part) {
        std::string lines;
        for (int line = 1; line <= 800; ++line)
            lines += "Line " + std::to_string(part * 800 + line) + " of the minutes.\n";
        if (failed("Append", body.Append(WYString(lines.c_str()), 1))) return false;
        written += lines;
    }
    std::string read;
    unsigned long parts = 0;
    if (failed("Save", minutes.Save(0)) || !wholeText(body, &read, &parts)) return false;
    std::printf("a long body: %zu bytes of text read in %lu parts, %s\n", read.size(), parts,
                read == written ? "all of it" : "NOT all of it");
    return read == written && !failed("Close", minutes.Close());
}

// Everything done with library objects. They all live in this function, so they are gone
// before the session's Term.
bool work(WYPendrelSession& session, const std::string& folder) {
    std::printf("user %s, data directory %s\n", text(session.GetUserName()).c_str(),
                text(session.GetDataDirectory()).c_str());

    // A new database, made through the session: the handle receives it open.
    WYDatabase db;
    if (failed("CreateDatabase", session.CreateDatabase(WYString("first.qsf"), WYString(""), &db))) return false;
    // With options that allow it, a new database replaces the file, once the handle on it is
    // closed: an open database is in use (0x0229), and its file stays as it is.
    WYCreateDatabaseOptions overwrite;
    overwrite.SetOverwriteExistingFile(1);
    {
        WYDatabase other;
        const unsigned long inUse = session.CreateDatabase(WYString("first.qsf"), WYString(""), overwrite, &other);
        char message[512];
        WYGetErrorMessageText(inUse, message, sizeof message);
        std::printf("replacing first.qsf while it is open: 0x%08lX %s\n", inUse, message);
    }
    if (failed("Close", db.Close()) ||
        failed("CreateDatabase", session.CreateDatabase(WYString("first.qsf"), WYString(""), overwrite, &db)))
        return false;
    std::printf("replaced first.qsf once it was closed\n");
    if (!addMemo(db, "Budget for May", "1", 31, "The figures are in the table below.\nPlease check them.") ||
        !addMemo(db, "Lunch on Friday", "3", 24, "Shall we try the new place?") ||
        !addMemo(db, "Audit visit", "1", 15, "The auditors arrive at nine."))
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

    if (!makeView(db) || !walkView(db) || !richText(db, folder) || !longBody(db)) return false;

    // Full text: the index holds the words of text and rich-text items; nothing found is the
    // warning 0xD00000FA with an empty result. A word finds its other forms too ("checked" finds
    // "check"), unless the search options turn word stems off.
    WYDocumentArray word, phrase, forms, exact;
    WYFTSearchOptions wordAlone;
    wordAlone.SetStemWords(0);
    if (failed("CreateFTIndex", db.CreateFTIndex(0, WYString(""), nullptr)) ||
        failed("FTSearch", db.FTSearch(WYString("auditors"), &word)) ||
        failed("FTSearch", db.FTSearch(WYString("\"whole team\""), &phrase)) ||
        failed("FTSearch", db.FTSearch(WYString("checked"), &forms)) ||
        failed("FTSearch", db.FTSearch(WYString("checked"), &exact, wordAlone)))
        return false;
    std::printf("full-text search: \"auditors\" in %lu document(s), the phrase \"whole team\" in %lu\n",
                word.GetCount(), phrase.GetCount());
    std::printf("full-text search: \"checked\" in %lu document(s) with its word forms, in %lu without\n",
                forms.GetCount(), exact.GetCount());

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
    return thrown && found.GetCount() == 2 && word.GetCount() == 1 && phrase.GetCount() == 1 && forms.GetCount() == 1 &&
           exact.GetCount() == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: first_program FOLDER [FILTER-FOLDER]\n");
        return 2;
    }
    const std::string folder = std::filesystem::absolute(argv[1]).string();
    const std::string filters = argc == 3 ? argv[2] : WY_FILTER_DIR;
    // The smallest configuration file: the data directory (relative to the file's folder) and
    // the user; without KeyFileName the session runs without an ID file. Import and export
    // find the installed filters by themselves; a build tree's filters are named by their folder.
    const std::string ini = folder + "/PENDREL.INI";
    std::ofstream(ini) << "[Pendrel]\nDirectory=data\nUserName=Ann Lee/Acme\n"
                       << (filters.empty() ? std::string() : "FilterDirectory=" + filters + "\n");
    std::filesystem::create_directories(folder + "/data");  // the data directory must exist

    WYPendrelSession session;
    if (failed("Init", session.Init(ini.c_str()))) return 1;
    const bool ok = work(session, folder);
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
