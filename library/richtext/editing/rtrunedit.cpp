// Editing the text of a run: inserting text after a number of characters (character handles
// behind the insertion point move on), inserting at a cursor, appending, replacing the text,
// splitting the run in two, and the part of its text that lies between two cursors. Each edit
// changes the record first and then adjusts the registered handles in one pass.
#include "rtediting.h"

#include <algorithm>
#include <cstring>

namespace {

using wy::kRunSignature;
using wy::kRunHeader;
using wy::RunHeader;
// The text of a run starts at this byte of its record, so byte offsets into the text and into the
// record differ by kHeader.
constexpr unsigned long kHeader = kRunHeader;

// 0xC00000AE when newlines are to start paragraphs and the text holds one: a run cannot.
unsigned long checkNoParagraphs(const WYString& text, int newParagraphs) {
    // With newParagraphs zero the text is not searched, and newlines go on into the run as part of
    // its text.
    if (!newParagraphs) return 0;
    unsigned long at = 0;
    const unsigned long status = text.FindChar('\n', 0, &at);
    // Not found is the good outcome here. It is a nonzero status, so it has to be tested before
    // the general failure check below.
    if (status == WYWARN_NOT_FOUND) return 0;
    if (status) return status;
    return WYERR_RT_NULLS_TO_PARAGRAPHS;
}

// Writes the header and the text of a run afresh: the record becomes a private block of even
// size whose pad byte is zero.
unsigned long writeRun(WYRTObjectBody* run, RunHeader header, const std::string& text) {
    // The length counts header and text but not the pad byte. The cast keeps only 16 bits, so
    // InsertText and SetValue hold the text to kMaxRunText before they come here. The header is
    // passed by value: signature and font id carry over, and the caller's copy keeps its old
    // length.
    header.length = static_cast<WORD>(kHeader + text.size());
    run->ResizeValueBlock(kHeader + text.size());
    unsigned long status = run->WriteODS(_CDTEXT, &header, 0, 0);
    if (!status && !text.empty()) status = run->Write(static_cast<unsigned long>(text.size()), text.data(), kHeader, 0);
    return status;
}

WYRTObject handleOfBody(WYRTObjectBody* body) {
    WYRTObject object;
    wy::RTAccess::Bind(object, body);
    return object;
}

}  // namespace

// ---- Inserting ---------------------------------------------------------------------------------------

unsigned long WYStylizedTextBody::InsertText(unsigned long before, const WYString& text) {
    // Helpers report failure by throwing a status as an unsigned long. The handler at the end
    // turns it back into a return value, so it does not leave the method.
    try {
        if (!IsWritable()) return wy::Report(WYERR_RT_INVALID);
        if (!CanInsertType(WYRTTYPE_STYLIZED_TEXT)) return wy::Report(WYERR_CANNOT_INSERT_TYPE);
        const std::string old = GetTextBytes();
        const auto b = static_cast<unsigned long>(old.size());
        const unsigned long count = wy::CharCount(old.data(), b);
        // The count runs from 0 (in front of the text) to the character count (behind it). For an
        // empty run any value is accepted, and the text goes in at byte 0.
        if (count && before > count) return wy::Report(WYERR_INVALID_PARAMETER);
        const std::string added = wy::StoredText(wy::WithLineFeeds(text));
        const auto m = static_cast<unsigned long>(added.size());
        // Counted in characters of the stored form, not in bytes, because handle offsets count
        // characters.
        const unsigned long c = wy::CharCount(added.data(), m);
        // A run holds what a save can store; a longer one is refused whole.
        if (b + m > wy::kMaxRunText) return wy::Report(WYERR_STRING_TOO_LONG);
        RunHeader header{kRunSignature, 0, WYFONTID_DEFAULT};
        // A run without a block has no header to read and gets the default font. Otherwise the old
        // header is read, so that the run keeps its font.
        if (CurrentBlockSize() != 0) {
            const unsigned long status = ReadODS(_CDTEXT, &header, 0);
            if (status) return status;
        }
        // Characters may take more than one byte: if the first two take two bytes and one byte,
        // before = 2 gives p = 3.
        const unsigned long p = b ? wy::ByteOffsetOfChar(old.data(), b, before) : 0;
        // The record is built whole, then written in one step: a failure leaves it as it was.
        std::string bytes = old;
        bytes.insert(p, added);
        const unsigned long status = writeRun(this, header, bytes);
        if (status) {
            // The old text goes back: a failed insertion changes nothing.
            if (b) writeRun(this, header, old);
            RecordChanged();
            return status;
        }
        RecordChanged();
        WY_ASSERT_TEXT(RecordSize() % 2 == 0, "WYRTObjectBody::GetSize()%2 == 0", "wyrtchar");
        const WYRTCharArray* chars = CharHandles();
        // Handles on a run that was empty stay where they are; Insert allows for this when it
        // places its cursor.
        if (b && c && chars) {
            for (unsigned long i = 0; i < chars->GetCount(); ++i) {
                WYRTObject* handle = chars->GetAt(i);
                // Offsets count from 1, so the character at offset k has k - 1 characters in front
                // of it. Inserting "XY" into "abcd" with before = 2 moves the handles at 3 and 4
                // to 5 and 6, while 1 and 2 stay.
                if (handle->GetOffset() > before) handle->SetOffset(handle->GetOffset() + c);
            }
        }
        SetDirty(TRUE);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

unsigned long WYStylizedTextBody::Append(const WYString& text, int newParagraphs) {
    try {
        if (!IsWritable()) return wy::Report(WYERR_RT_INVALID);
        if (!CanInsertType(WYRTTYPE_STYLIZED_TEXT)) return wy::Report(WYERR_CANNOT_INSERT_TYPE);
        const unsigned long status = checkNoParagraphs(text, newParagraphs);
        if (status) return wy::Report(status);
        // With the full character count as the position, handles on the existing characters all
        // stay in place.
        return InsertText(GetCharacterCount(), text);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYStylizedTextBody::Insert(const WYString& text, WYRTCursor* cursor, int newParagraphs) {
    try {
        if (!IsWritable()) return wy::Report(WYERR_RT_INVALID);
        WYRTCursorBody* at = cursor ? wy::RTAccess::CursorBody(*cursor) : nullptr;
        // The cursor must stand on this very run; one that is valid elsewhere in the tree is
        // refused.
        if (!at || !at->IsValidIn(this) || wy::RTAccess::Body(at->GetElement()) != this)
            return wy::Report(WYERR_RT_CURSOR_INVALID);
        if (!CanInsertType(WYRTTYPE_STYLIZED_TEXT)) return wy::Report(WYERR_CANNOT_INSERT_TYPE);
        unsigned long status = checkNoParagraphs(text, newParagraphs);
        if (status) return wy::Report(status);
        const unsigned long hadBytes = GetByteCount();
        // Read before the insertion, since InsertText may move the cursor's own handle and the old
        // position is needed for the comparison below.
        const unsigned long position = at->GetOffset();
        // InsertText takes the number of characters in front, one less than the position, which
        // counts from 1.
        status = InsertText(position - 1, text);
        if (status) return status;
        // A cursor whose handle moved behind the new text already stands after it.
        if (hadBytes && at->GetOffset() != position) return 0;
        const unsigned long c = text.GetLength();
        // Puts the cursor behind the last new character: three characters inserted at position 1
        // give 1 + 3 - 1 = 3, and TRUE means after that character. An empty text leaves the cursor
        // alone.
        if (c >= 1) return at->Assign(this, position + c - 1, TRUE);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

unsigned long WYStylizedTextBody::SetValue(const WYString& text, int newParagraphs) {
    try {
        unsigned long status = checkNoParagraphs(text, newParagraphs);
        if (status) return wy::Report(status);
        const std::string bytes = wy::StoredText(wy::WithLineFeeds(text));
        if (bytes.size() > wy::kMaxRunText) return wy::Report(WYERR_STRING_TOO_LONG);
        // As in InsertText, an existing header is read over this default, so replacing the text
        // keeps the font.
        RunHeader header{kRunSignature, 0, WYFONTID_DEFAULT};
        if (CurrentBlockSize() != 0) {
            status = ReadODS(_CDTEXT, &header, 0);
            if (status) return status;
        }
        status = writeRun(this, header, bytes);
        if (status) return status;
        RecordChanged();
        // Handles past the new text no longer point at a character.
        const unsigned long count = wy::CharCount(bytes.data(), static_cast<unsigned long>(bytes.size()));
        if (const WYRTCharArray* chars = CharHandles()) {
            // Walks backwards and asks for the count again at each step, so a list that shrinks as
            // handles are detached is not read past its end.
            for (unsigned long i = chars->GetCount(); i-- > 0;) {
                if (i >= chars->GetCount()) continue;
                WYRTObject* handle = chars->GetAt(i);
                // When "abcdef" becomes "xyz", handles at 4 to 6 are detached, while those at 1 to
                // 3 keep their offsets and now stand on the new characters.
                if (handle->GetOffset() > count) handle->SetRTChar(nullptr, 0);
            }
        }
        SetDirty(TRUE);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

// ---- Splitting ---------------------------------------------------------------------------------------

unsigned long WYStylizedTextBody::SplitText(unsigned long position) {
    try {
        RunHeader header{};
        if (CurrentBlockSize() == 0) return wy::Report(WYERR_INVALID_PARAMETER);
        unsigned long status = ReadODS(_CDTEXT, &header, 0);
        if (status) return status;
        const std::string bytes = GetTextBytes();
        const auto b = static_cast<unsigned long>(bytes.size());
        if (b == 0) return wy::Report(WYERR_INVALID_PARAMETER);
        const unsigned long n = wy::CharCount(bytes.data(), b);
        // The position is that of the first character of the second part, counted from 1. Both
        // parts must hold at least one character, so a run of five can be split at 2 to 5.
        if (n < 2 || position < 2 || position > n) return wy::Report(WYERR_INVALID_PARAMETER);
        // Bytes taken by the first part. For "hello" in single-byte characters and position 3, h
        // is 2: "he" stays and "llo" goes to the new run.
        const unsigned long h = wy::ByteOffsetOfChar(bytes.data(), b, position - 1);

        // The new run: same header and children (the effect record), the second part's text.
        WYStylizedText second{WYString("")};
        auto* run = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(second));
        for (WYRTObjectBody* child = FirstChild(); child; child = child->Next()) {
            WYRTObject copy;
            status = copy.Copy(handleOfBody(child));
            // The base class method is named outright, which bypasses this class's own AppendChild
            // and its check of the child's type.
            if (!status) status = run->WYRTContainerBody::AppendChild(copy);
            if (status) return status;
        }
        // The new run is completed outside the tree, so a failure up to here returns with this run
        // unchanged.
        status = writeRun(run, header, bytes.substr(h));
        if (status) return status;
        run->RecordChanged();
        run->SetFonts(Fonts());

        // This run keeps the first part; both changes are made before the tree is touched.
        status = writeRun(this, header, bytes.substr(0, h));
        if (!status) status = InsertNextSibling(run);
        if (status) {
            // Put the whole text back: the split did not happen.
            writeRun(this, header, bytes);
            RecordChanged();
            return status;
        }
        RecordChanged();
        // Handles on the second part move to the new run, renumbered from 1.
        if (const WYRTCharArray* chars = CharHandles()) {
            // Collected first, because attaching a handle to the other run can change the list
            // being walked.
            std::vector<WYRTObject*> moving;
            for (unsigned long i = 0; i < chars->GetCount(); ++i)
                if (chars->GetAt(i)->GetOffset() >= position) moving.push_back(chars->GetAt(i));
            // With position 3, handles at 3 and 5 become 1 and 3 of the new run; a handle at 2
            // stays here.
            for (WYRTObject* handle : moving) handle->SetRTChar(run, handle->GetOffset() - position + 1);
        }
        SetDirty(TRUE);
        run->SetDirty(TRUE);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

// ---- Text between two cursors -----------------------------------------------------------------------

unsigned long WYStylizedTextBody::GetTextBetween(const WYRTCursor& from, const WYRTCursor& to, WYString* out) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (!out) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        *out = WYString("");
        // Equal cursors give an empty text and success, while cursors in the wrong order are an
        // error.
        if (from == to) return 0;
        if (to < from) return wy::Report(WYERR_INVALID_PARAMETER);
        if (GetByteCount() == 0) return 0;
        WYRTCursor start;
        WYRTCursor end;
        unsigned long status = GetCursor(&start);
        if (!status) status = GetEndCursor(&end);
        if (status) return status;
        // A range that ends before this run or starts behind it is no failure: the result is just
        // empty.
        if (end <= from || start >= to) return 0;
        WYString whole;
        status = GetText(&whole);
        if (status) return status;
        // Number of characters to skip: none when the range begins at or before the run, else
        // those in front of the cursor.
        const unsigned long first = start >= from ? 0 : wy::RTAccess::CursorBody(from)->GetOffset() - 1;
        // The end is exclusive. With cursors in front of characters 3 and 5, first is 2 and last
        // is 4, so two characters are returned, the third and the fourth.
        const unsigned long last = end <= to ? whole.GetLength() : wy::RTAccess::CursorBody(to)->GetOffset() - 1;
        if (first == 0 && last >= whole.GetLength()) {
            *out = whole;
            return 0;
        }
        return whole.GetSubString(first, last - first, out);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// ---- What a run accepts ----------------------------------------------------------------------------------

int WYStylizedTextBody::CanInsertType(WYRTTYPE type) {
    WYRTTypeTag tag;
    tag.Set(type);
    return tag.IsType(WYRTTYPE_STYLIZED_TEXT);
}

unsigned long WYStylizedTextBody::AppendChild(const WYRTObject& object) {
    // Null is tested first, so the type is asked only of a real object. Text never enters as a
    // child; it is written into the record by the methods above.
    if (object.IsNull() || object.GetType() != WYRTTYPE_TEXT_RUN_PREFIX) return wy::Report(WYERR_RT_CHARS_DIRECT);
    return WYRTContainerBody::AppendChild(object);
}

unsigned long WYStylizedTextBody::Append(const WYRTObject&, WYRTObject*) {
    return wy::Report(WYERR_CANNOT_INSERT_TYPE);
}

// ---- Font and record ------------------------------------------------------------------------------------

unsigned long WYStylizedTextBody::TakeFontOf(WYStylizedTextBody* other) {
    try {
        // The header is read, given the other font id and written back alone, so the length and
        // the text behind it stay as they are.
        RunHeader header{};
        unsigned long status = ReadODS(_CDTEXT, &header, 0);
        if (status) return status;
        header.fontID = other->GetFontID();
        status = WriteODS(_CDTEXT, &header, 0, 0);
        if (status) return status;
        RecordChanged();
        SetFonts(other->Fonts());
        // Children of the prefix type are copied, not moved: the other run keeps its own, and the
        // copies join the children already here.
        for (WYRTObjectBody* child = other->FirstChild(); child; child = child->Next()) {
            if (child->GetType() != WYRTTYPE_TEXT_RUN_PREFIX) continue;
            WYRTObject copy;
            status = copy.Copy(handleOfBody(child));
            if (!status) status = WYRTContainerBody::AppendChild(copy);
            if (status) return status;
        }
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

std::string WYStylizedTextBody::RecordBytes() {
    // A run without a block gives an empty string, which RestoreRecord takes as nothing to write.
    const unsigned long size = CurrentBlockSize() ? RecordSize() : 0;
    std::string bytes(size, '\0');
    if (size) {
        const unsigned long status = Read(size, &bytes[0], 0);
        // The return value is the record itself, so a failed read can only be reported by
        // throwing; callers need a handler for the status.
        if (status) wy::Throw(status);
    }
    return bytes;
}

unsigned long WYStylizedTextBody::RestoreRecord(const std::string& record) {
    try {
        if (record.empty()) return 0;
        // The block takes the size of the saved record before the bytes go in. Header, font id and
        // text all come from those bytes; children and handles are not touched.
        ResizeValueBlock(static_cast<unsigned long>(record.size()));
        const unsigned long status = Write(static_cast<unsigned long>(record.size()), record.data(), 0, 0);
        RecordChanged();
        return status;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}
