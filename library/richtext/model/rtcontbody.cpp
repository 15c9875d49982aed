// The container body as far as the object model needs it: the highest PAB id and the
// bookkeeping of parsed paragraph records, fresh PAB ids, the top container of an item,
// cursors at the start and end, and text searches over the joined text of the container's
// runs. Inserting and appending objects and the other editing operations belong to the
// editing part of the library.
#include "wyrtint.h"

#include <string>

namespace {

WYRTObject handleOf(WYRTObjectBody* body) {
    WYRTObject object;
    wy::RTAccess::Bind(object, body);
    return object;
}

// The PAB ids a paragraph record names (for a formula reference both of its ids).
// The stored structure of each paragraph record: a shorter record is corrupt.
WORD structureOf(WYRTTYPE type) {
    switch (type) {
    case WYRTTYPE_PAB_FORMULA_REFERENCE:
        return _CDPABFORMULAREF;
    case WYRTTYPE_PAB_REFERENCE:
        return _CDPABREFERENCE;
    case WYRTTYPE_PAB_DEFINITION:
        return _CDPABDEFINITION;
    case WYRTTYPE_PAB_HIDE:
        return _CDPABHIDE;
    default:
        return _CDSTYLENAME;
    }
}

unsigned long pabIDsOf(const WYRTObject& record, WORD* first, WORD* second) {
    *first = *second = 0;
    if (record.IsType(WYRTTYPE_PAB) && wy::RTAccess::Body(record)->GetSize() < ODSLength(structureOf(record.GetType())))
        return WYERR_CORRUPT;
    switch (record.GetType()) {
    case WYRTTYPE_PAB_FORMULA_REFERENCE: {
        const WYPABFormulaReference reference(record);
        *first = reference.GetPABID();
        *second = reference.GetFirstPABID();
        return 0;
    }
    case WYRTTYPE_PAB_REFERENCE:
        *first = WYPABReference(record).GetPABID();
        return 0;
    case WYRTTYPE_PAB_DEFINITION:
        *first = static_cast<WYPABDefinitionBody*>(wy::RTAccess::Body(record))->GetPABID();
        return 0;
    case WYRTTYPE_PAB_HIDE:
        *first = WYPABHide(record).GetPABID();
        return 0;
    case WYRTTYPE_PAB_STYLE_NAME:
        *first = WYPABStyleName(record).GetPABID();
        return 0;
    default:
        return WYERR_RT_TYPE_EXPECTED;
    }
}

// ---- Text search helpers ---------------------------------------------------------------------------

std::u32string decode(const char* bytes, unsigned long length) {
    std::u32string out;
    out.reserve(length);
    for (unsigned long i = 0; i < length;) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        char32_t c = b;
        unsigned long n = 1;
        if (b >= 0xF0) {
            c = b & 0x07;
            n = 4;
        } else if (b >= 0xE0) {
            c = b & 0x0F;
            n = 3;
        } else if (b >= 0xC0) {
            c = b & 0x1F;
            n = 2;
        }
        unsigned long k = 1;
        for (; k < n && i + k < length && (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80; ++k)
            c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        out.push_back(k == n ? c : static_cast<char32_t>(b));
        i += k;
    }
    return out;
}

// The text of a string as the search compares it.
std::u32string searchForm(WYString text, unsigned long options) {
    if (!(options & WYRTSEARCH_CASE_SENSITIVE)) text.ToLower();
    if (!(options & WYRTSEARCH_ACCENT_SENSITIVE)) text.RemoveAccent();
    return decode(text.GetBuf(), text.GetBufLength());
}

// A run of a search window and the index of its first character in the window's text.
struct Node {
    WYStylizedTextBody* run;
    std::size_t start;
};

// A match at an index of the window's text: the run that holds it and the 1-based offset there.
unsigned long reportMatch(const std::vector<Node>& window, std::size_t found, WYStylizedText* run,
                          unsigned long* offset) {
    std::size_t i = 0;
    while (i + 1 < window.size() && window[i + 1].start <= found) ++i;
    WYRTObject match;
    wy::RTAccess::Bind(match, window[i].run);
    *run = match;
    *offset = static_cast<unsigned long>(found - window[i].start + 1);
    return 0;
}

}  // namespace

WYRTContainerBody::WYRTContainerBody() : WYRTBaseContainerBody() { SetType(WYRTTYPE_CONTAINER); }

WYRTContainerBody::WYRTContainerBody(WORD signature) : WYRTBaseContainerBody(signature) {
    SetType(WYRTTYPE_CONTAINER);
}

WYRTContainerBody::WYRTContainerBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length)
    : WYRTBaseContainerBody(signature, memory, offset, length) {
    SetType(WYRTTYPE_CONTAINER);
}

WYRTContainerBody::~WYRTContainerBody() = default;

WYCLASSID WYRTContainerBody::GetClassID() const { return WYCLASSID_WYRTCONTAINERBODY; }

unsigned long WYRTContainerBody::CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) {
    if (!source) return wy::Report(WYERR_INVALID_PARAMETER);
    if (source->IsClosed() || Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (source == this) return wy::Report(WYERR_INVALID_PARAMETER);
    if (!source->IsType(WYRTTYPE_CONTAINER)) return wy::Report(WYERR_INAPPROPRIATE);
    // The highest PAB id comes with the paragraphs it numbers.
    Spare = static_cast<WYRTContainerBody*>(source)->Spare;
    return WYRTBaseContainerBody::CopyFrom(source, options);
}

unsigned long WYRTContainerBody::FindContainer(WYRTTYPE type, WYRTObject* out) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (IsType(type)) {
        *out = handleOf(this);
        return 0;
    }
    return WYRTObjectBody::FindContainer(type, out);
}

// ---- Paragraph bookkeeping -----------------------------------------------------------------------------

unsigned long WYRTContainerBody::AddParsedPABRecord(const WYRTObject& record) {
    try {
        const WYRTTYPE type = record.GetType();
        if ((type == WYRTTYPE_PAB_HIDE || type == WYRTTYPE_PAB_STYLE_NAME) &&
            !wy::RTAccess::Body(record)->Previous())
            return wy::Report(WYERR_CORRUPT);
        WORD first = 0;
        WORD second = 0;
        const unsigned long status = pabIDsOf(record, &first, &second);
        if (status) return wy::Report(status);
        if (first > Spare) Spare = first;
        if (second > Spare) Spare = second;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

unsigned short WYRTContainerBody::GetNewPABID() {
    if (Parent()) {
        WYRTObject container;
        const unsigned long status = Parent()->FindContainer(WYRTTYPE_CONTAINER, &container);
        if (status) wy::Throw(status);
        return static_cast<WYRTContainerBody*>(wy::RTAccess::Body(container))->GetNewPABID();
    }
    if (Spare == 0xFFFF) wy::Throw(WYERR_OUT_OF_RANGE);
    return ++Spare;
}

unsigned long WYRTContainerBody::SetTopContainer(WYRichTextBody* richText) {
    SetType(WYRTTYPE_RICH_TEXT);
    if (!richText) return wy::Report(WYERR_INVALID_PARAMETER);
    SetRichTextBody(richText);
    SetIndexValue(WYRT_MIN_INDEX_VALUE);
    SetEndIndexValue(wy::kRTMaxIndex);
    return 0;
}

// ---- Cursors ------------------------------------------------------------------------------------------

unsigned long WYRTContainerBody::GetCursor(WYRTCursor* cursor) {
    if (!cursor) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        if (!IsWritable()) return wy::Report(WYERR_RT_INVALID);
        WYRTObject first;
        const unsigned long status = FindFirst(WYRTTYPE_ELEMENT, &first);
        if (status == WYWARN_NOT_FOUND) {
            wy::RTAccess::SetCursorBody(*cursor, nullptr);
            return WYWARN_NOT_FOUND;
        }
        if (status) return status;
        wy::RTAccess::SetCursorBody(*cursor, new WYRTCursorBody(WYRTElement(first), FALSE));
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

unsigned long WYRTContainerBody::GetEndCursor(WYRTCursor* cursor) {
    if (!cursor) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        if (!IsWritable()) return wy::Report(WYERR_RT_INVALID);
        WYRTObject last;
        const unsigned long status = FindLast(WYRTTYPE_ELEMENT, &last);
        if (status == WYWARN_NOT_FOUND) {
            wy::RTAccess::SetCursorBody(*cursor, nullptr);
            return WYWARN_NOT_FOUND;
        }
        if (status) return status;
        int after = TRUE;
        if (last.GetOffset() && static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(last))->GetByteCount() == 0)
            after = FALSE;
        wy::RTAccess::SetCursorBody(*cursor, new WYRTCursorBody(WYRTElement(last), after));
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

// ---- Text searches ------------------------------------------------------------------------------------------

// A backward search keeps a window of consecutive runs: it looks for the last match that starts
// at or before a limit in the window, and otherwise takes in the run before the window, keeping
// of the later runs only the characters a match starting in the new run may reach. Runs after
// the start are read only as far as a match that starts before the limit needs them.
unsigned long WYRTContainerBody::FindString(int which, const WYString& pattern, unsigned long options,
                                            WYStylizedText* run, unsigned long* offset) {
    if (!run || !offset) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        const std::u32string needle = searchForm(pattern, options);
        if (needle.empty()) return WYWARN_NOT_FOUND;
        const std::size_t n = needle.size();
        WYStylizedTextBody* start = nullptr;
        if (which == 3) {
            start = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(*run));
            if (!start) return wy::Report(WYERR_INVALID_PARAMETER);
            if (!ContainsBody(start)) return WYWARN_NOT_FOUND;
        } else {
            WYRTObject last;
            const unsigned long status = FindLast(WYRTTYPE_STYLIZED_TEXT, &last);
            if (status) return status;
            start = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(last));
        }
        std::vector<Node> window;
        std::u32string joined;
        auto textOf = [&](WYStylizedTextBody* body, std::u32string* out) -> unsigned long {
            WYString text;
            const unsigned long status = body->GetText(&text);
            if (!status) *out = searchForm(text, options);
            return status;
        };
        std::u32string first;
        unsigned long status = textOf(start, &first);
        if (status) return status;
        window.push_back({start, 0});
        joined = first;
        // The last index a match may start at (none: npos).
        std::size_t limit = joined.empty() ? std::u32string::npos : joined.size() - 1;
        if (which == 3) limit = *offset < 2 ? std::u32string::npos : std::min<std::size_t>(*offset - 2, limit);
        WYStylizedTextBody* right = start;  // the last run read on the right
        for (;;) {
            if (limit != std::u32string::npos) {
                // Enough text after the limit for a match that starts there.
                while (joined.size() < limit + n && right) {
                    WYRTObject following;
                    status = FindNext(handleOf(right), WYRTTYPE_STYLIZED_TEXT, &following);
                    if (status == WYWARN_NOT_FOUND) {
                        right = nullptr;
                        break;
                    }
                    if (status) return status;
                    right = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(following));
                    std::u32string more;
                    status = textOf(right, &more);
                    if (status) return status;
                    window.push_back({right, joined.size()});
                    joined += more;
                }
                const std::size_t found = joined.rfind(needle, limit);
                if (found != std::u32string::npos) return reportMatch(window, found, run, offset);
            }
            // The run before the window; of the window only what a match from it may reach.
            WYRTObject before;
            status = FindPrevious(handleOf(window.front().run), WYRTTYPE_STYLIZED_TEXT, &before);
            if (status) return status;
            auto* previous = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(before));
            std::u32string text;
            status = textOf(previous, &text);
            if (status) return status;
            const std::size_t need = std::min(joined.size(), n - 1);
            std::size_t keepEnd = 0;
            std::vector<Node> kept{{previous, 0}};
            for (std::size_t i = 0; i < window.size() && window[i].start < need; ++i) {
                kept.push_back({window[i].run, window[i].start + text.size()});
                keepEnd = i + 1 < window.size() ? window[i + 1].start : joined.size();
            }
            right = kept.back().run;
            window.swap(kept);
            joined = text + joined.substr(0, keepEnd);
            limit = text.empty() ? std::u32string::npos : text.size() - 1;
        }
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// A forward search keeps a window of consecutive runs and their joined text: runs are added
// at the end while too little text is left to hold the pattern, and the window is dropped (or
// cut to the runs that may still hold the start of a match) when it holds no match. A search
// thus reads each run once, from the start point on.
unsigned long WYRTContainerBody::FindForward(WYStylizedTextBody* start, unsigned long position,
                                             const WYString& pattern, unsigned long options, WYStylizedText* run,
                                             unsigned long* offset) {
    const std::u32string needle = searchForm(pattern, options);
    if (needle.empty()) return WYWARN_NOT_FOUND;
    std::vector<Node> window;
    std::u32string joined;
    auto append = [&](WYStylizedTextBody* body) -> unsigned long {
        WYString text;
        const unsigned long status = body->GetText(&text);
        if (status) return status;
        window.push_back({body, joined.size()});
        joined += searchForm(text, options);
        return 0;
    };
    auto nextRun = [&](WYStylizedTextBody* after, WYStylizedTextBody** out) -> unsigned long {
        WYRTObject found;
        const unsigned long status = FindNext(handleOf(after), WYRTTYPE_STYLIZED_TEXT, &found);
        *out = status ? nullptr : static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(found));
        return status;
    };
    unsigned long status = append(start);
    if (status) return status;
    std::size_t pos = position;
    const std::size_t n = needle.size();
    for (;;) {
        while (joined.size() < pos + n) {
            WYStylizedTextBody* following = nullptr;
            status = nextRun(window.back().run, &following);
            if (status) return status;
            status = append(following);
            if (status) return status;
        }
        const std::size_t found = joined.find(needle, pos);
        if (found != std::u32string::npos) return reportMatch(window, found, run, offset);
        // A match can only begin in the last n - 1 characters, at the pattern's first character.
        const std::size_t tail = joined.size() - n + 1;
        const std::size_t c0 = joined.find(needle[0], tail);
        if (c0 == std::u32string::npos) {
            WYStylizedTextBody* last = window.back().run;
            window.clear();
            joined.clear();
            pos = 0;
            WYStylizedTextBody* following = nullptr;
            status = nextRun(last, &following);
            if (status) return status;
            status = append(following);
            if (status) return status;
            continue;
        }
        // Keep the runs from the one holding that character on.
        std::size_t keep = 0;
        while (keep + 1 < window.size() && window[keep + 1].start <= c0) ++keep;
        const std::size_t cut = window[keep].start;
        window.erase(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(keep));
        for (Node& node : window) node.start -= cut;
        joined.erase(0, cut);
        pos = c0 - cut;
        WYStylizedTextBody* following = nullptr;
        status = nextRun(window.back().run, &following);
        if (status) return status;
        status = append(following);
        if (status) return status;
    }
}

unsigned long WYRTContainerBody::FindFirstString(const WYString& pattern, unsigned long options, WYStylizedText* run,
                                                 unsigned long* offset) {
    if (!run || !offset) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        WYRTObject first;
        const unsigned long status = FindFirst(WYRTTYPE_STYLIZED_TEXT, &first);
        if (status) return status;
        return FindForward(static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(first)), 0, pattern, options, run,
                           offset);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::FindLastString(const WYString& pattern, unsigned long options, WYStylizedText* run,
                                                unsigned long* offset) {
    return FindString(1, pattern, options, run, offset);
}

unsigned long WYRTContainerBody::FindNextString(const WYString& pattern, unsigned long options, WYStylizedText* run,
                                                unsigned long* offset) {
    if (!run || run->IsNull() || !offset) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        auto* start = static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(*run));
        if (!ContainsBody(start)) return WYWARN_NOT_FOUND;
        if (*offset > start->GetCharacterCount()) {
            WYRTObject following;
            const unsigned long status = FindNext(handleOf(start), WYRTTYPE_STYLIZED_TEXT, &following);
            if (status) return status;
            return FindForward(static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(following)), 0, pattern, options,
                               run, offset);
        }
        return FindForward(start, *offset, pattern, options, run, offset);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::FindPreviousString(const WYString& pattern, unsigned long options,
                                                    WYStylizedText* run, unsigned long* offset) {
    if (!run || run->IsNull()) return wy::Report(WYERR_INVALID_PARAMETER);
    return FindString(3, pattern, options, run, offset);
}

unsigned long WYRTContainerBody::FindChar(int which, const WYChar& c, unsigned long options, WYStylizedText* run,
                                          WYString* runText, unsigned long* offset) {
    if (!run || !offset || (which >= 2 && run->IsNull())) return wy::Report(WYERR_INVALID_PARAMETER);
    // Offset 0 stands on no character of the run: nothing lies before it to search from.
    if (which == 3 && *offset == 0) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        const WYString pattern(c);
        unsigned long status;
        switch (which) {
        case 0:
            status = FindFirstString(pattern, options, run, offset);
            break;
        case 1:
            status = FindLastString(pattern, options, run, offset);
            break;
        case 2:
            status = FindNextString(pattern, options, run, offset);
            break;
        default:
            status = FindPreviousString(pattern, options, run, offset);
            break;
        }
        if (!runText) return status;
        *runText = WYString("");
        if (status) return status;
        WYString text;
        const unsigned long read = wy::RTAccess::Body(*run)->GetText(&text);
        if (read) return read;
        if (!(options & WYRTSEARCH_CASE_SENSITIVE)) text.ToLower();
        if (!(options & WYRTSEARCH_ACCENT_SENSITIVE)) text.RemoveAccent();
        *runText = text;
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::FindFirstChar(const WYChar& c, unsigned long options, WYStylizedText* run,
                                               WYString* runText, unsigned long* offset) {
    return FindChar(0, c, options, run, runText, offset);
}

unsigned long WYRTContainerBody::FindLastChar(const WYChar& c, unsigned long options, WYStylizedText* run,
                                              WYString* runText, unsigned long* offset) {
    return FindChar(1, c, options, run, runText, offset);
}

unsigned long WYRTContainerBody::FindNextChar(const WYChar& c, unsigned long options, WYStylizedText* run,
                                              WYString* runText, unsigned long* offset) {
    return FindChar(2, c, options, run, runText, offset);
}

unsigned long WYRTContainerBody::FindPreviousChar(const WYChar& c, unsigned long options, WYStylizedText* run,
                                                  WYString* runText, unsigned long* offset) {
    return FindChar(3, c, options, run, runText, offset);
}

// ---- What a container accepts --------------------------------------------------------------------------

int WYRTContainerBody::CanInsertType(WYRTTYPE) { return TRUE; }
