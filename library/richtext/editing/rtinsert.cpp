// Text into a container: appending a string at the end (the first paragraph reference of an
// empty rich text, then runs) and inserting a string at a cursor, where line feeds may start
// paragraphs (a paragraph mark and a copy of the governing paragraph reference each). The text
// goes into the run before the insertion point, else the run after it, else new runs in the
// font of a neighbouring run; what a run cannot hold goes on in new runs after it. A failure
// half-way puts the tree back as it was.
#include "rtediting.h"

#include <cstring>

namespace {

WYRTObject handleOf(WYRTObjectBody* body) {
    WYRTObject object;
    wy::RTAccess::Bind(object, body);
    return object;
}

WYStylizedTextBody* asRun(WYRTObjectBody* body) {
    return body && body->GetType() == WYRTTYPE_STYLIZED_TEXT ? static_cast<WYStylizedTextBody*>(body) : nullptr;
}

// A neighbour found by a search: its body (a character position stands for its run), or null
// when there is none.
unsigned long neighbour(unsigned long status, const WYRTObject& found, WYRTObjectBody** out) {
    *out = nullptr;
    if (status == WYWARN_NOT_FOUND) return 0;
    if (status) return status;
    *out = wy::RTAccess::Body(found);
    return 0;
}

struct Piece {
    WYString text;
    bool endsParagraph;
};

// Where the lines of the text lie: the offset and length of each piece between line feeds (one
// piece without paragraphs); the last piece, after a final line feed, is empty.
std::vector<std::pair<std::size_t, std::size_t>> lineSpans(const char* bytes, std::size_t length, bool paragraphs) {
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    std::size_t from = 0;
    while (paragraphs && from < length) {
        const void* found = std::memchr(bytes + from, '\n', length - from);
        if (!found) break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
        lines.emplace_back(from, at - from);
        from = at + 1;
    }
    lines.emplace_back(from, length - from);
    return lines;
}

// The text cut at every line feed (when asked); no empty piece follows a final line feed.
std::vector<Piece> piecesOf(const WYString& text, bool paragraphs) {
    if (!paragraphs) return {{text, false}};
    const char* bytes = text.GetBuf();
    const auto lines = lineSpans(bytes, text.GetBufLength(), true);
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool last = i + 1 == lines.size();
        if (last && i > 0 && lines[i].second == 0) break;
        pieces.push_back({wy::EngineString(bytes + lines[i].first, lines[i].second), !last});
    }
    return pieces;
}

// The records of the text in an empty rich text, as the editing path below makes them, in one
// pass: a form's rich text starts with a paragraph mark; then comes a paragraph reference to
// the new PAB id and, with paragraphs, a run for each line, every line feed a mark and a copy
// of the reference (an empty line just before a final line feed has no run: its break follows
// the reference); without paragraphs one run, each line feed a zero byte. Every run has the
// default font; a line longer than a run holds goes on in the runs after it.
void composeText(const WYString& text, bool paragraphs, bool form, WORD pabID, std::string* records) {
    const char* bytes = text.GetBuf();
    const std::size_t length = text.GetBufLength();
    const auto lines = lineSpans(bytes, length, paragraphs);  // each line's text

    // The structures' stored form is their packed memory form: they are copied as they are.
    static_assert(sizeof(wy::RunHeader) == wy::kRunHeader, "a run's header is its stored structure");
    static const BYTE kMarkLength = static_cast<BYTE>(ODSLength(_CDPARAGRAPH));
    static const BYTE kReferenceLength = static_cast<BYTE>(ODSLength(_CDPABREFERENCE));
    records->clear();
    records->reserve(length + 16 * lines.size() + 8);
    auto mark = [&] {
        const BYTE record[2] = {0x81, kMarkLength};
        records->append(reinterpret_cast<const char*>(record), sizeof record);
    };
    auto reference = [&] {
        BYTE record[4] = {0x83, kReferenceLength, 0, 0};
        wy::WriteWord(record + 2, pabID);
        records->append(reinterpret_cast<const char*>(record), sizeof record);
    };
    auto oneRun = [&](std::size_t offset, std::size_t count) {
        const wy::RunHeader header{wy::kRunSignature, static_cast<WORD>(wy::kRunHeader + count), WYFONTID_DEFAULT};
        records->append(reinterpret_cast<const char*>(&header), sizeof header);
        if (!count) return;
        const std::size_t at = records->size();
        records->append(bytes + offset, count);
        // A line feed is stored as a zero byte; a record of odd length gets a zero pad byte.
        char* const end = &(*records)[at] + count;
        for (char* p = end - count; (p = static_cast<char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));)
            *p++ = 0;
        if (count % 2) records->push_back(0);
    };
    auto run = [&](std::size_t offset, std::size_t count) {
        do {
            const std::size_t part = wy::FittingBytes(bytes + offset, count, wy::kMaxRunText);
            oneRun(offset, part);
            offset += part;
            count -= part;
        } while (count > 0);
    };
    if (form) mark();
    reference();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) {
            mark();
            reference();
        }
        const bool lastButOne = lines.size() > 2 && i + 2 == lines.size();
        if (!(lastButOne && lines[i].second == 0 && lines[i + 1].second == 0)) run(lines[i].first, lines[i].second);
    }
}

}  // namespace

// ---- Appending -------------------------------------------------------------------------------------------------

unsigned long WYRTContainerBody::Append(const WYString& given, int newParagraphs) {
    try {
        const WYString text = wy::WithLineFeeds(given);
        if (!IsWritable()) return wy::Report(WYERR_RT_INVALID);
        WYRTCursor end;
        bool haveEnd = false;
        if (Parent()) {
            const unsigned long status = GetEndCursor(&end);
            if (status == 0) {
                if (!wy::RTAccess::CursorBody(end)->IsInsertablePosition(WYRTTYPE_STYLIZED_TEXT))
                    return wy::Report(WYERR_CANNOT_INSERT_TYPE);
                haveEnd = true;
            } else if (status != WYWARN_NOT_FOUND) {
                return status;
            }
        } else if (!CanInsertType(WYRTTYPE_STYLIZED_TEXT)) {
            return wy::Report(WYERR_CANNOT_INSERT_TYPE);
        }

        WYString kept = text;
        WYRTObjectBody* last = LastChild();
        if (!last || (last->IsType(WYRTTYPE_CONTAINER) && !last->IsType(WYRTTYPE_STYLIZED_TEXT))) {
            wy::EditJournal journal;
            auto append = [&](const WYRTObject& object) {
                const unsigned long status = AppendChild(object);
                if (status) return status;
                journal.added(wy::RTAccess::Body(object));
                return 0UL;
            };
            // Text longer than a run holds goes on in the runs after it.
            auto appendRuns = [&](const WYString& runText) {
                const char* bytes = runText.GetBuf();
                std::size_t length = runText.GetBufLength();
                if (length <= wy::kMaxRunText) return append(WYStylizedText(runText));
                unsigned long appended = 0;
                while (length > 0 && !appended) {
                    const std::size_t part = wy::FittingBytes(bytes, length, wy::kMaxRunText);
                    appended = append(WYStylizedText(wy::EngineString(bytes, part)));
                    bytes += part;
                    length -= part;
                }
                return appended;
            };
            unsigned long status = 0;
            if (!last && GetType() == WYRTTYPE_RICH_TEXT) {
                WYRichText owner;
                status = GetRichText(&owner);
                if (status && status != WYWARN_NOT_FOUND) return status;
                WYRichTextBody* body = owner.IsNull() ? nullptr : owner.GetRichTextBody();
                WYNoteBody* note = body ? body->GetNoteBody() : nullptr;
                const bool form = note && note->GetNoteType() == 4;
                if (body && body->GetTopContainerBody() == this) {
                    // The records are made in one buffer and read in as loaded ones; a failure
                    // leaves the rich text empty and its PAB ids as they were.
                    const std::uint16_t highest = Spare;
                    std::string records;
                    composeText(text, newParagraphs != 0, form, GetNewPABID(), &records);
                    status = body->TakeRecords(records);
                    if (status) Spare = highest;
                    return status;
                }
                if (form) {
                    WYNewParagraph paragraph;
                    paragraph.Create();
                    status = append(paragraph);
                }
                if (!status) status = append(WYPABReference(GetNewPABID()));
                if (status) {
                    journal.rollBack();
                    return status;
                }
            }
            // The first line feed, found in the bytes (in UTF-8 no longer character holds one).
            const char* bytes = text.GetBuf();
            const std::size_t length = text.GetBufLength();
            const void* lineFeed = newParagraphs && length ? std::memchr(bytes, '\n', length) : nullptr;
            if (!lineFeed) {
                status = appendRuns(text);
                if (status) journal.rollBack();
                return status;
            }
            const auto at = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - bytes);
            WYString before("");
            if (at > 0) {
                before = wy::EngineString(bytes, at);
                kept = wy::EngineString(bytes + at, length - at);
            }
            if (!status) status = appendRuns(before);
            if (!status) status = Insert(kept, nullptr, newParagraphs);
            if (status) journal.rollBack();
            return status;
        }
        if (!haveEnd) {
            const unsigned long status = GetEndCursor(&end);
            if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_CANNOT_INSERT_TYPE);
            if (status) return status;
        }
        return Insert(kept, &end, newParagraphs);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// ---- Inserting at a cursor -------------------------------------------------------------------------------------

unsigned long WYRTContainerBody::Insert(const WYString& given, WYRTCursor* cursor, int newParagraphs) {
    wy::EditJournal journal;
    try {
        const WYString text = wy::WithLineFeeds(given);
        if (!IsWritable()) return wy::Report(WYERR_RT_INVALID);
        WYRTCursor end;
        if (!cursor || !wy::RTAccess::CursorBody(*cursor)) {
            const unsigned long status = GetEndCursor(&end);
            if (status) return status;
            cursor = &end;
        }
        WYRTCursorBody* at = wy::RTAccess::CursorBody(*cursor);
        if (!at->IsValidIn(this)) return wy::Report(WYERR_RT_CURSOR_INVALID);
        if (!at->IsInsertablePosition(WYRTTYPE_STYLIZED_TEXT)) return wy::Report(WYERR_CANNOT_INSERT_TYPE);
        const bool paragraphs = newParagraphs != 0 && text.GetBufLength() &&
                                std::memchr(text.GetBuf(), '\n', text.GetBufLength()) != nullptr;
        const WYRTObject& element = at->GetElement();
        WYStylizedTextBody* elementRun = element.GetOffset() ? asRun(wy::RTAccess::Body(element)) : nullptr;
        // Text that the run holds goes into it; more goes on in runs after it (below).
        if (elementRun && !paragraphs && elementRun->GetByteCount() + text.GetBufLength() <= wy::kMaxRunText)
            return elementRun->Insert(text, cursor, FALSE);

        unsigned long status = 0;
        if (elementRun) {
            const unsigned long p = at->GetOffset();
            const unsigned long count = elementRun->GetCharacterCount();
            if (p > 1 && p <= count) {
                journal.keepRun(elementRun);
                status = elementRun->SplitText(p);
                if (status) return status;
                journal.added(elementRun->Next());
            }
        }

        // The neighbours of the insertion point.
        const WYRTObject& now = at->GetElement();
        WYRTObjectBody* nowBody = wy::RTAccess::Body(now);
        WYRTObjectBody* previous = nullptr;
        WYRTObjectBody* next = nullptr;
        WYRTObject found;
        const bool pastRun = now.GetOffset() && now.GetOffset() > asRun(nowBody)->GetCharacterCount();
        if (at->IsAfter() || pastRun) {
            previous = nowBody;
            status = neighbour(FindNext(handleOf(previous), WYRTTYPE_OBJECT, &found), found, &next);
        } else {
            next = nowBody;
            status = neighbour(FindPrevious(handleOf(next), WYRTTYPE_OBJECT, &found), found, &previous);
        }
        if (status) {
            journal.rollBack();
            return status;
        }

        // The font of new runs: the following run's, else the preceding run's, else the default.
        WYStylizedTextBody* fontSource = asRun(next) ? asRun(next) : asRun(previous);

        // The paragraph reference that new paragraphs copy.
        WYRTObject model;
        WORD freshID = 0;  // the PAB id of a new model, when the tree holds no reference
        if (paragraphs) {
            WYRTObject topObject;
            status = GetTopContainer(&topObject, FALSE);
            if (status) {
                journal.rollBack();
                return status;
            }
            auto* topBody = static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(topObject));
            status = next ? topBody->FindPrevious(handleOf(next), WYRTTYPE_PAB_REFERENCE, &model)
                          : topBody->FindLast(WYRTTYPE_PAB_REFERENCE, &model);
            if (status == WYWARN_NOT_FOUND) {
                freshID = GetNewPABID();
                status = 0;
            } else if (status) {
                journal.rollBack();
                return status;
            }
        }
        WYNewParagraph paragraph;
        if (paragraphs) paragraph.Create();

        // Places a new object after previous, or before next when there is no previous.
        auto place = [&](const WYRTObject& object) -> unsigned long {
            WYRTObjectBody* body = wy::RTAccess::Body(object);
            unsigned long placed = 0;
            if (previous) {
                placed = previous->InsertNextSibling(body);
            } else {
                WY_ASSERT_TEXT(next != nullptr, "!nextObject.IsNull()", "wyrtcb3");
                placed = next->InsertPreviousSibling(body);
            }
            if (!placed) journal.added(body);
            return placed;
        };
        auto newRun = [&](const WYString& piece, WYStylizedText* made) -> unsigned long {
            *made = WYStylizedText(piece);
            if (!fontSource) return 0;
            return static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(*made))->TakeFontOf(fontSource);
        };
        // New runs of the bytes after previous (before next when there is none), each holding
        // what a run holds; previous becomes the last of them.
        auto placeRuns = [&](const char* bytes, std::size_t length) -> unsigned long {
            unsigned long placed = 0;
            do {
                const std::size_t part = wy::FittingBytes(bytes, length, wy::kMaxRunText);
                WYStylizedText made;
                placed = newRun(wy::EngineString(bytes, part), &made);
                if (!placed) placed = place(made);
                if (!placed) previous = wy::RTAccess::Body(made);
                bytes += part;
                length -= part;
            } while (length > 0 && !placed);
            return placed;
        };

        unsigned long cursorPosition = 1;
        const std::vector<Piece> pieces = piecesOf(text, paragraphs);
        for (std::size_t i = 0; i < pieces.size() && !status; ++i) {
            const Piece& piece = pieces[i];
            const bool lastPiece = i + 1 == pieces.size();
            const char* bytes = piece.text.GetBuf();
            const std::size_t length = piece.text.GetBufLength();
            // The room a run has left for more text.
            const auto room = [](WYStylizedTextBody* run) -> std::size_t {
                const unsigned long used = run->GetByteCount();
                return used < wy::kMaxRunText ? wy::kMaxRunText - used : 0;
            };
            if (WYStylizedTextBody* run = asRun(previous)) {
                // The run takes what it holds; the rest goes on in new runs after it.
                const std::size_t fits = wy::FittingBytes(bytes, length, room(run));
                journal.keepRun(run);
                if (fits == length)
                    status = run->InsertText(run->GetCharacterCount(), piece.text);
                else if (fits > 0)
                    status = run->InsertText(run->GetCharacterCount(), wy::EngineString(bytes, fits));
                if (!status && fits < length) status = placeRuns(bytes + fits, length - fits);
            } else if (lastPiece && asRun(next) && !(piece.endsParagraph && length) && length <= room(asRun(next))) {
                // The last piece goes in front of the next run, unless a paragraph break must
                // follow its text (then it is a run of its own, so that the break comes after
                // it) or the run cannot hold it.
                journal.keepRun(asRun(next));
                status = asRun(next)->InsertText(0, piece.text);
                cursorPosition = piece.text.GetLength() + 1;
            } else {
                status = placeRuns(bytes, length);
            }
            if (status || !piece.endsParagraph) continue;
            WYRTObject mark;
            WYRTObject reference;
            status = mark.Copy(paragraph);
            if (!status) {
                if (freshID)
                    reference = WYPABReference(freshID);
                else
                    status = reference.Copy(model);
            }
            if (!status) status = place(mark);
            if (!status) {
                previous = wy::RTAccess::Body(mark);
                status = place(reference);
            }
            if (status) continue;
            previous = wy::RTAccess::Body(reference);
            if (!asRun(next)) {
                WYStylizedText empty;
                status = newRun(WYString(""), &empty);
                if (!status) status = place(empty);
                if (!status) {
                    // The empty run stands between the new reference and the old next object.
                    next = wy::RTAccess::Body(empty);
                    previous = wy::RTAccess::Body(reference);
                }
            }
        }
        if (status) {
            journal.rollBack();
            return status;
        }

        if (WYStylizedTextBody* run = asRun(next)) {
            // Before character P of the run, or after its last one when the text filled it.
            const unsigned long count = run->GetCharacterCount();
            if (cursorPosition > 1 && cursorPosition > count) return at->Assign(run, count, TRUE);
            return at->Assign(run, cursorPosition, FALSE);
        }
        WYStylizedTextBody* run = asRun(previous);
        if (!run) {
            journal.rollBack();
            return wy::Report(WYERR_UNEXPECTED_CALL);
        }
        const unsigned long count = run->GetCharacterCount();
        return count ? at->Assign(run, count, TRUE) : at->Assign(run, 1, FALSE);
    } catch (unsigned long status) {
        journal.rollBack();
        return wy::Report(status);
    }
}
