// Rich-text record streams: item segments of any bytes loaded into the library's object tree,
// written back, loaded again and walked with a cursor. A stream loads or is refused with a
// status; what loads writes back records that load again and write the same bytes, and a cursor
// walks a tree that has elements from start to end and back in the same number of steps; the
// parts of its pictures read through their handles answer with bytes of their records or a status.
//
// Input: BYTE flags, then the records. Flags bit 0 cuts the records into segments: each segment
// is {WORD length, bytes}; otherwise all of them are one segment.
#include "library.h"

#include "wyapi20.h"
#include "rtitems.h"

#include <cstring>

namespace {

WYPendrelSession* g_session = nullptr;

const std::string kTypeWord("\x01\x00", 2);  // TYPE_COMPOSITE, stored low byte first

MEMHANDLE segmentOf(const std::string& value) {
    MEMHANDLE handle = fuzz::memOf(value);
    if (!handle) fuzz::fail("engine memory for a segment");
    return handle;
}

// A free-standing rich text over the segment values (type word first), not loaded yet. The
// caller frees the first value's memory after the rich text is gone; the rich text owns the
// others.
WYRichTextBody* richTextOf(const std::vector<std::string>& values, MEMHANDLE* first) {
    *first = segmentOf(values[0]);
    auto* body = new WYRichTextBody(BLOCKID{*first, 0}, TYPE_COMPOSITE, static_cast<unsigned long>(values[0].size()));
    for (size_t i = 1; i < values.size(); ++i)
        body->AddSegment(BLOCKID{0, 0}, BLOCKID{segmentOf(values[i]), 0}, static_cast<DWORD>(values[i].size()));
    return body;
}

// The blocks the rich text writes, each a segment value.
std::vector<std::string> writtenBlocks(WYRichTextBody* body) {
    FUZZ_CHECK(body->WriteContent() == 0, "a loaded rich text writes back");
    std::vector<std::string> blocks;
    for (unsigned long i = 0; i < body->GetOutputBlockCount(); ++i) {
        unsigned long used = 0;
        WYMemoryBlock* block = body->GetOutputBlock(i, &used);
        FUZZ_CHECK(block && used >= 2 && used <= block->GetSize(), "a written block holds its bytes");
        std::string bytes(used, '\0');
        FUZZ_CHECK(block->Read(used, &bytes[0], 0) == 0, "a written block reads");
        FUZZ_CHECK(bytes.compare(0, 2, kTypeWord) == 0, "a written block starts with the type word");
        blocks.push_back(bytes);
    }
    return blocks;
}

// Steps a cursor over the whole tree forwards and back; both walks take the same steps.
void walk(WYRichTextBody* body, size_t bytes) {
    WYRTContainer top;
    FUZZ_CHECK(body->GetTopContainer(&top) == 0, "a loaded rich text has a top container");
    WYRTCursor cursor;
    const unsigned long placed = top.GetCursor(&cursor);
    if (placed == WYWARN_NOT_FOUND) return;  // a tree without elements has no position
    FUZZ_CHECK(placed == 0, "a cursor at the start");
    const size_t limit = 2 * bytes + 16;  // every step passes a character or a record
    size_t forward = 0;
    for (; !cursor.IsAtEnd(); ++forward) {
        FUZZ_CHECK(forward <= limit, "the walk forwards ends");
        WYRTObject object;
        FUZZ_CHECK(cursor.GetObject(&object) == 0, "the cursor stands at an object");
        ++cursor;
    }
    size_t back = 0;
    for (; !cursor.IsAtStart(); ++back) {
        FUZZ_CHECK(back <= limit, "the walk back ends");
        --cursor;
    }
    FUZZ_CHECK(forward == back, "forwards and back take the same steps");
}

// Reads every picture part of the tree through its public handle. Stored counts and lengths
// may lie: a read answers or throws a status, and never reaches past its record (the sanitizers
// watch that).
template <class Part>
void readPart(Part part, unsigned long readable) {
    unsigned char buffer[64];
    const unsigned long count = readable < sizeof buffer ? readable : sizeof buffer;
    if (count) (void)part.Read(count, buffer, readable - count);
}

void readPicture(const WYRTObject& object) {
    switch (object.GetType()) {
    case WYRTTYPE_BITMAP: {
        WYBitmap bitmap(object);
        const unsigned long segments = bitmap.GetSegmentCount();
        for (unsigned long i = 0; i < segments && i < 4; ++i) {
            WYBitmapSegment segment = bitmap[i];
            readPart(segment, segment.GetDataSize());
        }
        WYBitmapColorTable colors;
        if (bitmap.GetColorTable(&colors) == 0 && colors.GetCount()) {
            readPart(colors, 3 * colors.GetCount());
            (void)colors(colors.GetCount() - 1, WYBITMAPCOLORVALUE_BLUE);
        }
        WYBitmapTransparencyTable clear;
        if (bitmap.GetTransparencyTable(&clear) == 0 && clear.GetCount()) {
            readPart(clear, clear.GetCount());
            (void)clear(clear.GetCount() - 1, WYBITMAPCOLORVALUE_RED);
        }
        break;
    }
    case WYRTTYPE_WIN_METAFILE:
    case WYRTTYPE_PM_METAFILE:
    case WYRTTYPE_MAC_METAFILE: {
        (void)WYMetafile(object).GetMetafileType();
        if (object.GetType() == WYRTTYPE_WIN_METAFILE) {
            WYWinMetafile metafile(object);
            (void)metafile.GetDrawingWidth();
            for (unsigned long i = 0; i < metafile.GetSegmentCount() && i < 4; ++i)
                readPart(metafile[i], metafile[i].GetDataSize());
        }
        break;
    }
    default:
        break;
    }
}

void readPictures(WYRTObjectBody* root) {
    auto* container = dynamic_cast<WYRTBaseContainerBody*>(root);
    if (!container) return;
    for (WYRTObjectBody* child = container->FirstChild(); child; child = child->Next()) {
        WYRTObject handle = wy::RTAccess::Handle(child);
        try {
            readPicture(handle);
        } catch (unsigned long status) {
            FUZZ_CHECK(WYIsError(status), "a picture read throws an error status");
        }
        readPictures(child);
    }
}

void exercise(const std::vector<std::string>& values, size_t bytes) {
    MEMHANDLE first = NULLHANDLE, again = NULLHANDLE;
    {
        WYRichText text(richTextOf(values, &first));
        WYRichTextBody* body = text.GetRichTextBody();
        if (body->Load(0, nullptr, nullptr) != 0) {
            FUZZ_CHECK(body->WriteContent() != 0, "a rich text that did not load writes nothing");
        } else {
            walk(body, bytes);
            WYRTContainer top;
            if (body->GetTopContainer(&top) == 0) readPictures(wy::RTAccess::Body(top));
            const std::vector<std::string> written = writtenBlocks(body);
            WYRichText reloaded(richTextOf(written, &again));
            WYRichTextBody* second = reloaded.GetRichTextBody();
            FUZZ_CHECK(second->Load(0, nullptr, nullptr) == 0, "written records load");
            FUZZ_CHECK(writtenBlocks(second) == written, "written records write the same bytes again");
        }
    }
    EngMemFree(first);
    if (again) EngMemFree(again);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_session = fuzz::startLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 0x30000) return 0;
    fuzz::Input in(data, size);
    const uint8_t flags = in.u8();
    std::vector<std::string> values;
    if (flags & 1) {
        while (!in.empty() && values.size() < 64) values.push_back(kTypeWord + in.bytes(in.u16()));
    }
    if (values.empty()) values.push_back(kTypeWord + in.rest());
    fuzz::NoLeaks noLeaks;
    try {
        exercise(values, size);
    } catch (unsigned long status) {
        fuzz::fail("a rich-text call threw", "status " + std::to_string(status));
    }
    return 0;
}
