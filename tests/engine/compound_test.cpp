// Compound text: whatever the length of the text put in, the rich-text item is written as
// segments that fit, and the text reads back whole.
#include "storage_fixture.h"

#include <algorithm>

namespace {

// The text of the runs of a note's rich-text item, all its segments in order; each segment's
// length goes to *longest when larger.
std::string runText(NOTEHANDLE n, const char* name, DWORD* longest) {
    std::string text;
    const WORD nameLength = static_cast<WORD>(std::strlen(name));
    BLOCKID item{}, value{};
    DWORD length = 0;
    WORD type = 0;
    for (STATUS st = EngItemFind(n, name, nameLength, &item, &type, &value, &length); st == 0;
         st = EngItemFindNext(n, item, name, nameLength, &item, &type, &value, &length)) {
        EXPECT_EQ(type, TYPE_COMPOSITE);
        *longest = std::max(*longest, length);
        const auto* base = static_cast<const uint8_t*>(EngMemLock(value.pool));
        const uint8_t* p = base + value.block;
        for (DWORD at = 2; at + 2 <= length;) {
            const uint8_t signature = p[at], high = p[at + 1];
            DWORD size = high == 0xFF ? DWORD(p[at + 2] | (p[at + 3] << 8)) : high;
            if (high == 0x00 || size < 2 || at + size > length) {
                ADD_FAILURE() << "unexpected record at " << at;
                break;
            }
            if (signature == 0x85 && high == 0xFF) text.append(reinterpret_cast<const char*>(p + at + 8), size - 8);
            at += (size + 1) & ~DWORD(1);
        }
        EngMemUnlock(value.pool);
    }
    return text;
}

std::string patternOf(size_t length) {
    std::string s(length, 'x');
    for (size_t i = 0; i < length; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return s;
}

}  // namespace

class EngineCompound : public EngineStorage {
protected:
    void SetUp() override {
        EngineStorage::SetUp();
        db_ = makeDb();
    }
    NOTEHANDLE newNote() {
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteCreate(db_, &n), 0);
        if (n) notes_.push_back(n);
        return n;
    }
    DBHANDLE db_ = NULLHANDLE;
};

// Paragraphs around the segment size and past what one run's length can say.
TEST_F(EngineCompound, LongParagraphIsSplitIntoRunsThatFitTheSegments) {
    for (size_t length : {size_t(40950), size_t(40951), size_t(65520), size_t(65536), size_t(140001)}) {
        SCOPED_TRACE(length);
        NOTEHANDLE n = newNote();
        DHANDLE context = NULLHANDLE;
        ASSERT_EQ(EngCompoundCreate(n, "Body", &context), 0);
        const std::string text = patternOf(length);
        ASSERT_EQ(EngCompoundAddParagraph(context, 1, 0x0A000001, text.data(), static_cast<DWORD>(length), 0), 0);
        ASSERT_EQ(EngCompoundClose(context, nullptr, nullptr, nullptr, nullptr), 0);
        DWORD longest = 0;
        EXPECT_EQ(runText(n, "Body", &longest), text);
        EXPECT_LE(longest, 40960u);
    }
}

// A document whose text item alone fills more than a segment renders whole.
TEST_F(EngineCompound, RenderedDocumentWithLongTextItemKeepsItWhole) {
    for (size_t length : {size_t(40945), size_t(60000)}) {
        SCOPED_TRACE(length);
        NOTEHANDLE doc = newNote();
        const std::string text = patternOf(length);
        ASSERT_EQ(EngItemSetText(doc, "Subject", text.c_str(), static_cast<WORD>(length)), 0);
        NOTEHANDLE out = newNote();
        DHANDLE context = NULLHANDLE;
        ASSERT_EQ(EngCompoundCreate(out, "Rendered", &context), 0);
        ASSERT_EQ(EngCompoundAddRenderedNote(context, doc, NULLHANDLE, 0), 0);
        ASSERT_EQ(EngCompoundClose(context, nullptr, nullptr, nullptr, nullptr), 0);
        DWORD longest = 0;
        EXPECT_EQ(runText(out, "Rendered", &longest), "Subject: " + text);
        EXPECT_LE(longest, 40960u);
    }
}
