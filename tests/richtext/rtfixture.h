// Shared set-up of the rich-text tests: a started session over a private data directory with one
// open database, rich texts built from record streams (free-standing, or as item segments of a
// note record), the records a rich text writes back, and reach into the internal bodies.
#pragma once

#include "records.h"
#include "wyapi20.h"
#include "wylibtest.h"
#include "wyrecords.h"
#include "rtitems.h"
#include "npendrel.h"
#include "npendrel_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using wytest::thrown;

class RichTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(session_.Init(env_.iniPath().c_str()), 0UL);
        ASSERT_EQ(EngDbCreate("rt.qsf", 0, FALSE, 0, 0, 0), 0);
        ASSERT_EQ(session_.GetDatabase("rt.qsf", &db_, ""), 0UL);
        ASSERT_EQ(db_.Open(0), 0UL);
    }

    void TearDown() override {
        WYSetThrowAllErrors(0);
        EngTestClearFailures();
        texts_.clear();
        notes_.clear();
        for (MEMHANDLE h : firstSegments_) EngMemFree(h);
        db_ = WYDatabase();
        EXPECT_EQ(session_.Term(0), 0UL);
    }

    // A new block of engine memory holding the bytes.
    static MEMHANDLE memoryOf(const std::string& bytes) {
        MEMHANDLE h = NULLHANDLE;
        EXPECT_EQ(EngMemAlloc(0, static_cast<DWORD>(bytes.size()), &h), 0);
        auto* p = static_cast<char*>(EngMemLock(h));
        std::memcpy(p, bytes.data(), bytes.size());
        EngMemUnlock(h);
        return h;
    }

    // A rich text that belongs to no note record, over the segment values; not loaded yet.
    WYRichTextBody* richText(const std::vector<std::string>& values) {
        const MEMHANDLE first = memoryOf(values.at(0));
        firstSegments_.push_back(first);
        auto* body = new WYRichTextBody(BLOCKID{first, 0}, TYPE_COMPOSITE, static_cast<unsigned long>(values[0].size()));
        texts_.push_back(Held{WYRichText(body)});
        for (std::size_t i = 1; i < values.size(); ++i)
            body->AddSegment(BLOCKID{0, 0}, BLOCKID{memoryOf(values[i]), 0}, static_cast<DWORD>(values[i].size()));
        return body;
    }

    // A rich text over the record stream (split into segments of at most 40960 bytes), loaded.
    WYRichTextBody* parsed(const std::string& stream, unsigned long* status = nullptr) {
        WYRichTextBody* body = richText(rt::segments(stream));
        const unsigned long loaded = body->Load(0, nullptr, nullptr);
        if (status)
            *status = loaded;
        else
            EXPECT_EQ(loaded, 0UL);
        return body;
    }

    // The records the rich text writes (its blocks joined) and, when asked, each block's size.
    static std::string writeBack(WYRichTextBody* body, std::vector<unsigned long>* sizes = nullptr) {
        EXPECT_EQ(body->WriteContent(), 0UL);
        std::string out;
        for (unsigned long i = 0; i < body->GetOutputBlockCount(); ++i) {
            unsigned long used = 0;
            WYMemoryBlock* block = body->GetOutputBlock(i, &used);
            std::string bytes(used, '\0');
            if (used) {
                EXPECT_EQ(block->Read(used, &bytes[0], 0), 0UL);
            }
            EXPECT_EQ(bytes.substr(0, 2), rt::le16(1));
            out += bytes.substr(2);
            if (sizes) sizes->push_back(used);
        }
        return out;
    }

    // The top container of a loaded rich text.
    static WYRTContainer top(WYRichTextBody* body) {
        WYRTContainer top;
        EXPECT_EQ(body->GetTopContainer(&top), 0UL);
        return top;
    }

    // The body of a loaded rich text's top container.
    static WYRTContainerBody* topBody(WYRichTextBody* body) {
        return static_cast<WYRTContainerBody*>(wy::RTAccess::Body(top(body)));
    }

    // The children of a container, in order.
    static std::vector<WYRTObject> children(const WYRTObject& container) {
        std::vector<WYRTObject> out;
        auto* body = static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(container));
        for (WYRTObjectBody* c = body->FirstChild(); c; c = c->Next()) {
            WYRTObject h;
            wy::RTAccess::Bind(h, c);
            out.push_back(h);
        }
        return out;
    }

    static std::vector<WYRTTYPE> types(const std::vector<WYRTObject>& objects) {
        std::vector<WYRTTYPE> out;
        for (const auto& o : objects) out.push_back(o.GetType());
        return out;
    }

    // A run record as an edit writes it: its pad byte is zero.
    static std::string written(const std::string& text) {
        std::string r = rt::run(text);
        if (text.size() % 2) r.back() = '\0';
        return r;
    }

    // A cursor at a character of a run (before it, or after it with after set).
    static WYRTCursor cursorAt(const WYRTObject& run, unsigned long offset, int after) {
        WYRTCursor c;
        wy::RTAccess::SetCursorBody(
            c, new WYRTCursorBody(static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(run)), offset, after));
        return c;
    }

    // The text of the run and the character position the cursor stands at ({"", 0} elsewhere).
    static std::pair<std::string, unsigned long> placeOf(const WYRTCursor& c) {
        WYRTCursorBody* body = wy::RTAccess::CursorBody(c);
        const WYRTObject& element = body->GetElement();
        if (!element.GetOffset()) return {"", 0};
        auto* run = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(element));
        return {run->GetTextBytes(), body->GetOffset()};
    }

    // The body behind a note handle.
    static WYNoteBody* noteBody(const WYNote& note) {
        struct Access : WYNote {
            static WYNoteBody* of(const WYNote& n) { return (n.*(&Access::GetNoteBody))(); }
        };
        return Access::of(note);
    }

    // Stores a note record of the class with the items (through the engine) and opens it.
    WYNote noteWith(const std::vector<std::pair<std::string, std::string>>& items,
                    WORD noteClass = NOTE_CLASS_DOCUMENT) {
        DBHANDLE db = db_.GetDatabaseBody()->GetDatabaseHandle();
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteCreate(db, &n), 0);
        EXPECT_EQ(EngNoteWriteHeader(n, NOTE_MEMBER_CLASS, &noteClass), 0);
        for (const auto& item : items) {
            const WORD type = static_cast<WORD>(uint8_t(item.second[0]) | (uint8_t(item.second[1]) << 8));
            EXPECT_EQ(EngItemAppend(n, 0, item.first.data(), static_cast<WORD>(item.first.size()), type,
                                    item.second.data() + 2, static_cast<DWORD>(item.second.size() - 2)),
                      0);
        }
        EXPECT_EQ(EngNoteUpdate(n, 0), 0);
        NOTEID id = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        EXPECT_EQ(EngNoteClose(n), 0);
        WYNote note;
        EXPECT_EQ(db_.GetNote(id, &note), 0UL);
        EXPECT_EQ(note.Open(0), 0UL);
        return note;
    }

    // The note record of the ID opened afresh, and the rich text of its "Body" through the note.
    WYNote reopened(NOTEID id) {
        WYNote note;
        EXPECT_EQ(db_.GetNote(id, &note), 0UL);
        EXPECT_EQ(note.Open(0), 0UL);
        return note;
    }
    static WYRichText bodyItem(WYNote& note) {
        WYRichText text;
        EXPECT_EQ(note.GetItem(WYString("Body"), &text), 0UL);
        return text;
    }

    // The loaded rich text over an item of a note record (not registered with the note).
    WYRichTextBody* richTextOf(const WYNote& note, const char* name = "Body") {
        WYNoteBody* nb = noteBody(note);
        WYItemBody* item = nb->FindItemBody(name, static_cast<WORD>(std::strlen(name)));
        EXPECT_NE(item, nullptr);
        auto* body = new WYRichTextBody(nb, item->GetItemBlockID(), TYPE_COMPOSITE, 0, item->GetValueBlockID(),
                                        item->GetValueSize());
        texts_.push_back(Held{WYRichText(body)});
        EXPECT_EQ(body->Load(0, nullptr, nullptr), 0UL);
        return body;
    }

    // The records an object writes when a copy of it is appended to a paragraph of rich text;
    // the copy writes exactly the bytes its size gives. With `inForm` the rich text is the body of
    // a form note in the test database (named subforms go nowhere else).
    std::string writtenInRichText(const WYRTObject& object, bool inForm = false) {
        const std::string before = rt::reference(1) + rt::run("x");
        WYRichTextBody* body = nullptr;
        if (inForm) {
            const std::string composite{static_cast<char>(TYPE_COMPOSITE & 0xFF), static_cast<char>(TYPE_COMPOSITE >> 8)};
            notes_.push_back(HeldNote{noteWith({{"Body", composite + before}}, NOTE_CLASS_FORM)});
            body = richTextOf(notes_.back().note);
        } else {
            body = parsed(before);
        }
        WYRTContainer t = top(body);
        WYRTObject copy;
        EXPECT_EQ(t.Append(object, &copy), 0UL);
        const std::string all = writeBack(body);
        EXPECT_EQ(all.substr(0, before.size()), before);
        std::string tail = all.substr(before.size());
        // A container appended to a paragraph is followed by an empty run, so that the
        // paragraph goes on with text after it.
        WYRTObjectBody* placed = wy::RTAccess::Body(copy);
        if (placed && placed->Next()) {
            const std::string closing = rt::run("");
            EXPECT_TRUE(tail.size() >= closing.size() && tail.substr(tail.size() - closing.size()) == closing);
            if (tail.size() >= closing.size()) tail.resize(tail.size() - closing.size());
        }
        EXPECT_EQ(tail.size(), copy.GetSize());
        return tail;
    }

    wytest::TestEnv env_;
    WYPendrelSession session_;
    WYDatabase db_;
    // The handles are held by value in a struct: the handle class is not destroyed through a
    // pointer to it.
    struct Held {
        WYRichText text;
    };
    std::vector<Held> texts_;
    struct HeldNote {
        WYNote note;
    };
    std::vector<HeldNote> notes_;
    std::vector<MEMHANDLE> firstSegments_;
};
