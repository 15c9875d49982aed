// Rich-text items through documents: the text of many small mail bodies (what a handheld's mail
// sync reads for a large inbox), and a 1 MiB item loaded, extended by 1,000 paragraphs and saved;
// each beside the raw read of the same items' bytes at the engine's interface. Then costs that
// must follow the size of what they handle, not its square: a deep copy of a container of many
// children, the Append of a rich text that holds them and the copy (GetRichText) of its second
// half, whose paragraph references find no definition before them, each beside the same at a
// tenth of the children; the copy of a whole rich text built by the editing calls (lines
// appended a thousand at a time, a record block each) beside the same of a tenth of the lines;
// the import of an HTML page beside the import of a page of an eighth of its size,
// and the memory the import takes, and that of a page whose one tag holds many attributes beside
// a page of the same size; and the copy of a small container beside the same copy made
// the way the library made it before (a default record built for each run, then replaced, and
// every child numbered as it was appended).
//
// The targets: GetText over the bodies at most 5 times the raw read; the 1,000 appends to the
// 1 MiB item at most 2 times the same appends to an item of a tenth of its size (appends cost
// what they add, not what the item holds); the deep copy, the Append and the copy of the second
// half of 100 x messages children (1,000,000 by default) each at most 12 times the same of a
// tenth of them; the copy of the edited body of 10 x messages lines (100,000 by default) at most
// 12 times the same of a tenth of them; the import
// of a page of 6,711 x messages bytes (64 MiB by default) at most 10 times the import of an eighth
// of it, and its peak memory at most 10 times the page's bytes; the import of a tag of 20 x
// messages attributes (200,000 by default) no slower than that of a page of the same size; the
// small copy no slower than
// the old one. Each figure and its baseline are taken in turn over five rounds (fifteen for the
// copies and the Append that follow a size), and each target is judged on the median of the
// rounds' processor times' ratios, but the costs that follow a size (the 12-times and 10-times
// targets) on the instructions they run where the processor counts them; where it does not and
// valgrind is on PATH, the 12-times targets on the instructions of one round of each side
// counted under callgrind, in a run of the program of its own that builds their inputs and
// skips the rest (the import of 64 MiB, some 40 billion instructions, would take minutes there
// and stays on processor time); else on processor time (bench::countGrowth,
// bench::reportGrowth; beside the instructions the median ratio of the processor times, beside
// the times the fastest round of each).
//
// Usage: bench_richtext_item [messages]   (default 10000; 100 is a quick run of every part)
#include "bench_support.h"
#include "richtext_workload.h"
#include "wyapi20.h"
#include "rtitems.h"
#include "npendrel.h"

#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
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
// The copies and appends whose cost follows a size: rounds enough that the median ratio of a
// busy machine's rounds holds from run to run.
constexpr int kGrowthRounds = 15;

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

// ---- Costs that follow the size -------------------------------------------------------------------

// A rich text of `children` records under its top container: paragraphs of a reference, a plain
// and a bold run and a mark.
std::vector<std::string> childrenItem(int children) {
    std::string stream;
    for (int i = 0; i < children; ++i) {
        switch (i % 4) {
        case 0: stream += rt::reference(1); break;
        case 1: stream += rt::run("Paragraph " + std::to_string(i / 4) + " of a long body, "); break;
        case 2: stream += rt::run("with a bold phrase", 0x0A010101); break;
        default: stream += rt::mark(); break;
        }
    }
    return rt::segments(stream);
}

// A loaded rich text over the segments; it frees its first segment when it goes.
struct Loaded {
    explicit Loaded(const std::vector<std::string>& values) : body(richTextOf(values, &first)), text(body) {
        check("Load", body->Load(0, nullptr, nullptr));
        check("GetTopContainer", body->GetTopContainer(&top));
    }
    ~Loaded() {
        top = WYRTContainer();
        text = WYRichText();
        EngMemFree(first);
    }
    MEMHANDLE first = NULLHANDLE;
    WYRichTextBody* body;
    WYRichText text;
    WYRTContainer top;
};

// The cost of a deep copy of the container (WYRTObject::Copy); the copy is let go untimed.
bench::Cost deepCopy(const WYRTContainer& top) {
    WYRTObject copy;
    const bench::Cost cost = bench::costOf([&] { check("Copy", copy.Copy(top)); });
    copy = WYRTObject();
    return cost;
}

// The cost of WYRichText::Append of the rich text to a new one, let go untimed.
bench::Cost appendTo(const WYRichText& source) {
    WYRichText target;
    const bench::Cost cost = bench::costOf([&] { check("Append", target.Append(source)); });
    target = WYRichText();
    return cost;
}

// A free rich text built as the editing calls leave it: lines appended a thousand at a time
// (each Append of paragraphs), every record in a block of its own.
WYRichText editedBody(int lines) {
    WYRichText text;
    check("Append", text.Append(WYString("The first line of an edited body\n"), 1));
    for (int from = 0; from < lines;) {
        std::string batch;
        const int upto = std::min(lines, from + 1000);
        for (; from < upto; ++from) batch += "Line " + std::to_string(from) + " of a body built by the editing calls\n";
        check("Append", text.Append(WYString(batch.c_str()), 1));
    }
    return text;
}

// The cost of WYRichText::GetRichText from the cursor to the end; the copy is let go untimed.
bench::Cost copyFrom(WYRichText& source, const WYRTCursor& start) {
    WYRTCursor end;
    check("GetEndCursor", source.GetEndCursor(&end));
    WYRichText copy;
    const bench::Cost cost = bench::costOf([&] { check("GetRichText", source.GetRichText(start, end, &copy)); });
    copy = WYRichText();
    return cost;
}

// A cursor at the start of the rich text, or at the text found in it.
WYRTCursor cursorAt(WYRichText& text, const char* found = nullptr) {
    WYRTCursor cursor;
    check("GetCursor", text.GetCursor(&cursor));
    if (found) check("GotoFirst", cursor.GotoFirst(WYString(found)));
    return cursor;
}

// The same deep copy made the way the library made it before: each child copied into a body made
// for it (a run's built with the record of an empty run, which the copy then replaced) and
// appended, each numbered as it came; then the links converted as Copy does.
void copyAsBefore(const WYRTContainer& top) {
    auto* source = static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(top));
    WYRTObject copy;
    {
        const wy::CopyScope scope(source);
        auto* fresh = new WYRTContainerBody(static_cast<WORD>(0));
        wy::RTAccess::Bind(copy, fresh);
        check("CopyFrom", fresh->CopyFrom(source, WYRTCOPYOPTIONS_RECORD));
        for (WYRTObjectBody* child = source->FirstChild(); child; child = child->Next()) {
            WYRTObject childCopy;
            WYRTObject from;
            wy::RTAccess::Bind(from, child);
            if (child->GetType() == WYRTTYPE_STYLIZED_TEXT) {
                auto* run = new WYStylizedTextBody(WYString(""));
                wy::RTAccess::Bind(childCopy, run);
                check("CopyFrom", run->CopyFrom(child, WYRTCOPYOPTIONS_DEEP));
            } else {
                check("CopyRTObject", wy::RTAccess::CopyRTObject(childCopy, from, WYRTCOPYOPTIONS_DEEP));
            }
            check("AppendChild", fresh->AppendChild(childCopy));
        }
    }
    WYRichText links;
    const unsigned long found = source->GetRichText(&links);
    if (found != WYWARN_NOT_FOUND) check("GetRichText", found);
    check("ConvertLinks", wy::RTAccess::Body(copy)->ConvertLinks(links, WYRichText()));
}

// A page such as a program's documentation: sections of a heading, paragraphs with bold and
// italic words, a code word and a link, a list, and now and then a small table; about
// `bytes` long.
std::string htmlPage(std::size_t bytes) {
    std::string page = "<!DOCTYPE html>\n<html><head><title>A long guide</title></head>\n<body>\n";
    for (int n = 0; page.size() < bytes; ++n) {
        const std::string k = std::to_string(n);
        page += "<h2>Section " + k + ": the options of part " + k + "</h2>\n";
        page += "<p>Section " + k + " explains how the <b>option " + k + "</b> works and why it matters: the "
                "settings it takes are read when the program starts, and a change takes effect at the next start. "
                "The value <code>limit-" + k + "</code> bounds what one run may do, and <i>every</i> run reports "
                "what it did in its log.</p>\n";
        page += "<p>See <a href=\"https://example.com/guide/part-" + k + ".html\">the page on part " + k +
                "</a> for the details, or read on for a short summary of what changes when it is set.</p>\n";
        page += "<ul><li>The first point of section " + k + "</li><li>A second point, with <em>emphasis</em> on "
                "one word</li><li>A last point that closes the list</li></ul>\n";
        if (n % 10 == 9)
            page += "<table><tr><th>Name</th><th>Value</th></tr><tr><td>option " + k + "</td><td>" + k +
                    "</td></tr></table>\n";
    }
    return page + "</body></html>\n";
}

// A page of one paragraph whose tag holds that many attributes, each of another name.
std::string attributePage(int attributes) {
    std::string page = "<p";
    for (int i = 0; i < attributes; ++i) page += " data-a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return page + ">The paragraph's text</p>\n";
}

// The cost of importing the file into a new rich text, and (when asked) the peak of
// the process's resident memory above what it held before, in bytes; the rich text is let go
// untimed.
bench::Cost importPage(const std::string& file, long* peakBytes = nullptr) {
    malloc_trim(0);
    const long before = bench::residentKiB();
    const bool peak = peakBytes && bench::resetPeakResident();
    WYRichText text;
    const bench::Cost cost =
        bench::costOf([&] { check("Import", text.Import(WYString(file.c_str()), nullptr, WYString())); });
    if (peakBytes) *peakBytes = peak ? (bench::peakResidentKiB() - before) * 1024 : -1;
    // The import brought text (the first 64 KiB of it are read: a warning says there is more).
    WYString words;
    const unsigned long got = text.GetText(&words);
    if (WYIsError(got)) fail("GetText", got);
    if (words.GetBufLength() == 0) fail("GetText of the import (no text)", 0);
    text = WYRichText();
    return cost;
}

}  // namespace

int main(int argc, char** argv) {
    const int messages = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (messages <= 0) {
        std::fprintf(stderr, "usage: %s [messages]\n", argv[0]);
        return 2;
    }
    bench::countGrowth(argc, argv);
    // The run under callgrind that counts the growth cases builds their inputs and skips the rest.
    const bool counting = bench::callgrind::countingOnly();
    const std::string dir = bench::makeTempFolder("wybench-rtitem");
    std::ofstream(dir + "/PENDREL.INI") << "[Pendrel]\nDirectory=" << dir << "\nFilterDirectory=" << WY_FILTER_DIR << "\n";
    auto* session = new WYPendrelSession;
    check("WYPendrelSession::Init", session->Init((dir + "/PENDREL.INI").c_str()));
    bool met = true;
    {
        check("EngDbCreate", EngDbCreate("mail.qsf", 0, FALSE, 0, 0, 0));
        WYDatabase database;
        check("GetDatabase", session->GetDatabase("mail.qsf", &database, ""));
        check("Open", database.Open(0));
        const DBHANDLE db = database.GetDatabaseBody()->GetDatabaseHandle();
        char what[96], baseline[96];

        // ---- GetText of the mail bodies ----
        if (!counting) {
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
            std::snprintf(what, sizeof what, "GetText of the bodies (%zu bytes of text)", textBytes);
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

        // ---- Costs that follow the size ----
        // The heap keeps what a round frees for the next rather than handing it back to the
        // system, so that each figure and its baseline work in memory the process holds, as a
        // program that copies over and over does: the faults of fresh pages would otherwise fall
        // on the large copies alone (the small ones fit in the chunks the library keeps).
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        const int many = 100 * messages, tenth = many / 10;
        {
            const Loaded large(childrenItem(many)), small(childrenItem(tenth));
            std::printf("a deep copy and an Append of %d children, and of %d\n", many, tenth);
            const bench::Growth copies = bench::growthInTurn(
                "copy", kGrowthRounds, [&] { return deepCopy(large.top); }, [&] { return deepCopy(small.top); });
            std::snprintf(what, sizeof what, "a deep copy of a container of %d children", many);
            std::snprintf(baseline, sizeof baseline, "the same of %d children", tenth);
            met &= bench::reportGrowth(what, baseline, copies, 12);
            const bench::Growth appended = bench::growthInTurn(
                "append", kGrowthRounds, [&] { return appendTo(large.text); }, [&] { return appendTo(small.text); });
            std::snprintf(what, sizeof what, "WYRichText::Append of a rich text of %d children", many);
            met &= bench::reportGrowth(what, baseline, appended, 12);
            // The second half of each, whose paragraph references find no definition before it.
            const std::string largeMiddle = "Paragraph " + std::to_string(many / 8) + " of",
                              smallMiddle = "Paragraph " + std::to_string(tenth / 8) + " of";
            WYRichText largeText = large.text, smallText = small.text;
            const WYRTCursor largeStart = cursorAt(largeText, largeMiddle.c_str()),
                             smallStart = cursorAt(smallText, smallMiddle.c_str());
            const bench::Growth halves = bench::growthInTurn("half", kGrowthRounds, [&] { return copyFrom(largeText, largeStart); },
                                                             [&] { return copyFrom(smallText, smallStart); });
            std::snprintf(what, sizeof what, "GetRichText of the second half of %d children", many);
            met &= bench::reportGrowth(what, baseline, halves, 12);
        }
        {
            // A body built by the editing calls, copied whole before it is saved.
            const int lines = 10 * messages, fewer = lines / 10;
            WYRichText large = editedBody(lines), small = editedBody(fewer);
            std::printf("a copy of a rich text of %d lines appended a thousand at a time, and of %d\n", lines, fewer);
            const WYRTCursor largeStart = cursorAt(large), smallStart = cursorAt(small);
            const bench::Growth copies = bench::growthInTurn("edited", kGrowthRounds, [&] { return copyFrom(large, largeStart); },
                                                             [&] { return copyFrom(small, smallStart); });
            std::snprintf(what, sizeof what, "GetRichText of the whole edited body of %d lines", lines);
            std::snprintf(baseline, sizeof baseline, "the same of %d lines", fewer);
            met &= bench::reportGrowth(what, baseline, copies, 12);
        }
        if (!counting) {
            // A small container copied many times a round, the copy as it is and as it was.
            constexpr int kSmall = 100, kCopies = 2000;
            const Loaded item(childrenItem(kSmall));
            const auto repeat = [&](auto copyOnce) {
                return cpuTimeOf([&] {
                    for (int i = 0; i < kCopies; ++i) copyOnce();
                });
            };
            const bench::Rounds small = bench::inTurn(
                kRounds,
                [&] {
                    return repeat([&] {
                        WYRTObject copy;
                        check("Copy", copy.Copy(item.top));
                    });
                },
                [&] { return repeat([&] { copyAsBefore(item.top); }); });
            std::snprintf(what, sizeof what, "%d deep copies of a container of %d children", kCopies, kSmall);
            met &= bench::reportTarget(what, "the same copies made as before", small, 1);
        }
        if (!counting) {
            // The import of 64 MiB runs some 40 billion instructions, too many to count under
            // callgrind in minutes: it is judged on processor time.
            const std::size_t largePage = static_cast<std::size_t>(messages) * 6711, smallPage = largePage / 8;
            check("EngEnvSetString", EngEnvSetString("EDITIMP1", "HTML,x,wyfilter_html.so,,.HTML,"));
            std::size_t pageBytes[2] = {};
            const std::string files[2] = {dir + "/large.html", dir + "/small.html"};
            for (int i = 0; i < 2; ++i) {
                const std::string page = htmlPage(i == 0 ? largePage : smallPage);
                std::ofstream(files[i], std::ios::binary) << page;
                pageBytes[i] = page.size();
            }
            std::printf("the import of an HTML page of %zu bytes, and of %zu\n", pageBytes[0], pageBytes[1]);
            // The memory is that of the import of the page: the filter library (and the HTML
            // parser it loads) is held loaded and has run once, so that loading it is not counted.
            void* filterLibrary = dlopen(WY_FILTER_DIR "/wyfilter_html.so", RTLD_NOW);
            if (!filterLibrary) fail("dlopen of the HTML filter", 0);
            importPage(files[1]);
            long peak = 0;
            importPage(files[0], &peak);
            const bench::Growth imports = bench::growthInTurn(
                "", kRounds, [&] { return importPage(files[0]); }, [&] { return importPage(files[1]); });
            std::snprintf(what, sizeof what, "the import of the page of %zu bytes", pageBytes[0]);
            std::snprintf(baseline, sizeof baseline, "the import of the page of %zu bytes", pageBytes[1]);
            met &= bench::reportGrowth(what, baseline, imports, 10);
            const double memoryRatio = static_cast<double>(peak) / static_cast<double>(pageBytes[0]);
            const bool memoryMet = peak >= 0 && memoryRatio <= 10;
            std::printf("  peak memory of the import of the page of %zu bytes: %ld bytes, %.2f x the page's bytes"
                        " (target <= 10 x) -> %s\n",
                        pageBytes[0], peak, memoryRatio, bench::verdict(memoryMet).c_str());
            met &= memoryMet;
            // A tag of many attributes costs no more than a page of that size.
            const int attributes = 20 * messages;
            const std::string tagPage = attributePage(attributes), guide = htmlPage(tagPage.size());
            const std::string tagFiles[2] = {dir + "/attributes.html", dir + "/guide.html"};
            std::ofstream(tagFiles[0], std::ios::binary) << tagPage;
            std::ofstream(tagFiles[1], std::ios::binary) << guide;
            std::printf("the import of a page of %zu bytes whose one tag holds %d attributes, and of the guide's "
                        "page of %zu bytes\n", tagPage.size(), attributes, guide.size());
            const bench::Rounds tags = bench::inTurn(
                kRounds, [&] { return importPage(tagFiles[0]).cpu; }, [&] { return importPage(tagFiles[1]).cpu; });
            std::snprintf(what, sizeof what, "the import of a tag of %d attributes", attributes);
            std::snprintf(baseline, sizeof baseline, "the import of the guide's page of %zu bytes", guide.size());
            met &= bench::reportTarget(what, baseline, tags, 1);
            dlclose(filterLibrary);
        }
    }
    check("WYPendrelSession::Term", session->Term(0));
    delete session;
    std::filesystem::remove_all(dir);
    return met ? 0 : 1;
}
