// Rich-text items through documents: the text of many small mail bodies (what a handheld's mail
// sync reads for a large inbox), and a 1 MiB item loaded, extended by 1,000 paragraphs and saved;
// each beside the raw read of the same items' bytes at the engine's interface. The targets:
// GetText over the bodies at most 5 times the raw read; the 1,000 appends to the 1 MiB item at
// most 2 times the same appends to an item of a tenth of its size (appends cost what they add,
// not what the item holds).
//
// Usage: bench_richtext_item [messages]   (default 10000)
#include "richtext_workload.h"
#include "wyapi20.h"
#include "rtitems.h"
#include "npendrel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace rtbench;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A body of about 2 KiB: paragraphs of text runs under a paragraph reference.
std::string mailBody() {
    std::string stream = rt::reference(1);
    for (int p = 0; p < 8; ++p) {
        stream += rt::run("Line " + std::to_string(p) + " of a message body that the handheld shows in full, ");
        stream += rt::run(std::string(170, 'a' + char(p))) + rt::mark();
    }
    return stream;
}

// Stores a document whose "Body" holds the stream; its note id.
NOTEID storeDocument(DBHANDLE db, const std::string& stream) {
    NOTEHANDLE note = NULLHANDLE;
    check("EngNoteCreate", EngNoteCreate(db, &note));
    WORD noteClass = NOTE_CLASS_DOCUMENT;
    check("EngNoteWriteHeader", EngNoteWriteHeader(note, NOTE_MEMBER_CLASS, &noteClass));
    for (const std::string& value : rt::segments(stream))
        check("EngItemAppend", EngItemAppend(note, 0, "Body", 4, TYPE_COMPOSITE, value.data() + 2,
                                             static_cast<DWORD>(value.size() - 2)));
    check("EngNoteUpdate", EngNoteUpdate(note, 0));
    NOTEID id = 0;
    EngNoteReadHeader(note, NOTE_MEMBER_ID, &id);
    check("EngNoteClose", EngNoteClose(note));
    return id;
}

// The raw read: every "Body" item's bytes of each note copied out at the engine's interface.
std::size_t rawRead(DBHANDLE db, const std::vector<NOTEID>& ids) {
    std::size_t bytes = 0;
    std::vector<char> buffer;
    for (NOTEID id : ids) {
        NOTEHANDLE note = NULLHANDLE;
        check("EngNoteOpen", EngNoteOpen(db, id, 0, &note));
        BLOCKID item = {0, 0};
        BLOCKID value = {0, 0};
        DWORD length = 0;
        for (STATUS s = EngItemFind(note, "Body", 4, &item, nullptr, &value, &length); s == NOERROR;
             s = EngItemFindNext(note, item, "Body", 4, &item, nullptr, &value, &length)) {
            buffer.resize(length);
            std::memcpy(buffer.data(), static_cast<const char*>(EngMemLock(value.pool)) + value.block, length);
            EngMemUnlock(value.pool);
            bytes += length;
        }
        check("EngNoteClose", EngNoteClose(note));
    }
    return bytes;
}

struct ItemFigures {
    std::size_t bytes = 0;
    double raw = 0, load = 0, append = 0, save = 0;  // seconds
};

// A rich-text item of about `paragraphs` x 125 bytes stored in a document, read raw, then loaded
// through the document, extended by 1,000 paragraphs and saved.
ItemFigures extendItem(WYDatabase& database, int paragraphs) {
    ItemFigures f;
    unsigned long runs = 0;
    const std::string stream = workload(paragraphs, &runs);
    f.bytes = stream.size();
    const DBHANDLE db = database.GetDatabaseBody()->GetDatabaseHandle();
    const NOTEID id = storeDocument(db, stream);
    auto start = Clock::now();
    rawRead(db, {id});
    f.raw = secondsSince(start);
    WYDocument doc;
    check("GetDocument", database.GetDocument(id, &doc));
    check("Open", doc.Open(0));
    start = Clock::now();
    WYRichText text;
    check("GetItem", doc.GetItem(WYString("Body"), &text));
    WYRTCursor cursor;
    check("GetCursor (load)", text.GetCursor(&cursor));
    f.load = secondsSince(start);
    start = Clock::now();
    for (int p = 0; p < 1000; ++p) check("Append", text.Append(WYString("An appended paragraph\n"), 1));
    f.append = secondsSince(start);
    start = Clock::now();
    check("Save", doc.Save(0));
    f.save = secondsSince(start);
    text = WYRichText();
    check("Close", doc.Close());
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const int messages = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (messages <= 0) {
        std::fprintf(stderr, "usage: %s [messages]\n", argv[0]);
        return 2;
    }
    char pattern[] = "/tmp/wybench-rtitem-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string dir = pattern;
    std::ofstream(dir + "/PENDREL.INI") << "[Pendrel]\nDirectory=" << dir << "\n";
    auto* session = new WYPendrelSession;
    check("WYPendrelSession::Init", session->Init((dir + "/PENDREL.INI").c_str()));
    bool met = true;
    {
        check("EngDbCreate", EngDbCreate("mail.qsf", 0, FALSE, 0, 0, 0));
        WYDatabase database;
        check("GetDatabase", session->GetDatabase("mail.qsf", &database, ""));
        check("Open", database.Open(0));
        const DBHANDLE db = database.GetDatabaseBody()->GetDatabaseHandle();

        // ---- GetText of the mail bodies ----
        const std::string body = mailBody();
        std::vector<NOTEID> ids;
        for (int i = 0; i < messages; ++i) ids.push_back(storeDocument(db, body));
        std::printf("%d documents, a body of %zu bytes each\n", messages, body.size() + 2);
        auto start = Clock::now();
        const std::size_t rawBytes = rawRead(db, ids);
        const double raw = secondsSince(start);
        start = Clock::now();
        std::size_t textBytes = 0;
        for (NOTEID id : ids) {
            WYDocument doc;
            check("GetDocument", database.GetDocument(id, &doc));
            check("Open", doc.Open(0));
            WYMailMessage message(doc);
            WYRichText text;
            check("GetBody", message.GetBody(&text));
            WYString plain;
            check("GetText", text.GetText(&plain));
            textBytes += plain.GetBufLength();
            text = WYRichText();
            check("Close", doc.Close());
        }
        const double getText = secondsSince(start);
        std::printf("raw read of the bodies (baseline) %9.3f ms  (%zu bytes)\n", raw * 1e3, rawBytes);
        std::printf("GetText of the bodies             %9.3f ms  (%zu bytes of text)\n", getText * 1e3, textBytes);
        const double ratio = getText / raw;
        std::printf("%-44s %8.2f (target <= 5)  %s\n", "GetText / raw read", ratio, ratio <= 5 ? "met" : "NOT met");
        met = met && ratio <= 5;

        // ---- A 1 MiB item: load, append 1,000 paragraphs, save; the appends also in an item of
        // a tenth of the size ----
        // The appends: the fastest of three rounds of each size, alternating, so that neither
        // size alone pays for the first touch of the memory that the trees take. The load and
        // the save: the first round's.
        ItemFigures large = extendItem(database, 8500), small = extendItem(database, 850);
        for (int round = 1; round < 3; ++round) {
            large.append = std::min(large.append, extendItem(database, 8500).append);
            small.append = std::min(small.append, extendItem(database, 850).append);
        }
        std::printf("item of %zu bytes: raw read (baseline) %9.3f ms\n", large.bytes, large.raw * 1e3);
        std::printf("  load %9.3f ms (%.1f x)  append 1,000 paragraphs %9.3f ms  save %9.3f ms (%.1f x)\n",
                    large.load * 1e3, large.load / large.raw, large.append * 1e3, large.save * 1e3,
                    large.save / large.raw);
        std::printf("item of %zu bytes: append 1,000 paragraphs (baseline) %9.3f ms\n", small.bytes,
                    small.append * 1e3);
        const double appendRatio = large.append / small.append;
        std::printf("%-44s %8.2f (target <= 2)  %s\n", "appends, 10x larger item / baseline", appendRatio,
                    appendRatio <= 2 ? "met" : "NOT met");
        met = met && appendRatio <= 2;
    }
    check("WYPendrelSession::Term", session->Term(0));
    delete session;
    std::filesystem::remove_all(dir);
    return met ? 0 : 1;
}
