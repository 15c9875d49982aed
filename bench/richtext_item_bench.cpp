// Rich-text items through documents: the text of many small mail bodies (what a handheld's mail
// sync reads for a large inbox), and a 1 MiB item loaded, extended by 1,000 paragraphs and saved;
// each beside the raw read of the same items' bytes at the engine's interface. The targets:
// GetText over the bodies at most 5 times the raw read; the 1,000 appends to the 1 MiB item at
// most 2 times the same appends to an item of a tenth of its size (appends cost what they add,
// not what the item holds). Processor time; each figure and its baseline are taken in turn over
// five rounds, and each target is judged on the median of the rounds' ratios.
//
// Usage: bench_richtext_item [messages]   (default 10000)
#include "bench_support.h"
#include "richtext_workload.h"
#include "wyapi20.h"
#include "rtitems.h"
#include "npendrel.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace rtbench;
using bench::cpuTimeOf;

constexpr int kRounds = 5;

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
    double raw = 0, load = 0, append = 0, save = 0;  // processor seconds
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
    f.raw = cpuTimeOf([&] { rawRead(db, {id}); });
    WYDocument doc;
    check("GetDocument", database.GetDocument(id, &doc));
    check("Open", doc.Open(0));
    WYRichText text;
    f.load = cpuTimeOf([&] {
        check("GetItem", doc.GetItem(WYString("Body"), &text));
        WYRTCursor cursor;
        check("GetCursor (load)", text.GetCursor(&cursor));
    });
    f.append = cpuTimeOf([&] {
        for (int p = 0; p < 1000; ++p) check("Append", text.Append(WYString("An appended paragraph\n"), 1));
    });
    f.save = cpuTimeOf([&] { check("Save", doc.Save(0)); });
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
    const std::string dir = bench::makeTempFolder("wybench-rtitem");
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
        std::printf("%d documents, a body of %zu bytes each; processor time, the medians of %d rounds that take"
                    " each figure and its baseline in turn\n",
                    messages, body.size() + 2, kRounds);
        std::size_t rawBytes = 0, textBytes = 0;
        const bench::Rounds getText = bench::inTurn(
            kRounds,
            [&] {
                textBytes = 0;
                return cpuTimeOf([&] {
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
                });
            },
            [&] { return cpuTimeOf([&] { rawBytes = rawRead(db, ids); }); });
        char what[96];
        std::snprintf(what, sizeof what, "GetText of the bodies (%zu bytes of text)", textBytes);
        char baseline[96];
        std::snprintf(baseline, sizeof baseline, "the raw read of the bodies, %zu bytes", rawBytes);
        met &= bench::reportTarget(what, baseline, getText, 5);

        // ---- A 1 MiB item: load, append 1,000 paragraphs, save; the appends also in an item of
        // a tenth of the size, in turn. The load and the save are set beside the raw read of the
        // large item's bytes, without a target.
        bench::Rounds appends, loads, saves;
        std::size_t largeBytes = 0, smallBytes = 0;
        for (int round = 0; round < kRounds; ++round) {
            const ItemFigures large = extendItem(database, 8500), small = extendItem(database, 850);
            appends.add(large.append, small.append);
            loads.add(large.load, large.raw);
            saves.add(large.save, large.raw);
            largeBytes = large.bytes;
            smallBytes = small.bytes;
        }
        std::printf("item of %zu bytes: raw read %.3f ms; load %.3f ms (%.1f x); save after the appends %.3f ms (%.1f x);"
                    " no target\n",
                    largeBytes, loads.baselineMedian() * 1e3, loads.figureMedian() * 1e3, loads.ratio(),
                    saves.figureMedian() * 1e3, saves.ratio());
        std::snprintf(what, sizeof what, "1,000 paragraphs appended to the item of %zu bytes", largeBytes);
        std::snprintf(baseline, sizeof baseline, "the same appended to the item of %zu bytes", smallBytes);
        met &= bench::reportTarget(what, baseline, appends, 2);
    }
    check("WYPendrelSession::Term", session->Term(0));
    delete session;
    std::filesystem::remove_all(dir);
    return met ? 0 : 1;
}
