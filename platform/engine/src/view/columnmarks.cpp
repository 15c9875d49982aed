// Special values of constant column values: the byte 0x7F followed by a code byte stands for a
// value of the entry shown (its document number, level, counts, unread marks, note ID) or of its
// view and database (their titles); EngCollectionTranslateSpecial puts each one's text in its
// place. A mark with an unknown code, or at the very end, stays as it is.
#include "notes.h"

#include <cstdio>
#include <cstring>

namespace eng {
namespace {

STATUS translate(std::string_view source, NOTEID noteId, const COLLECTIONPOSITION* position,
                 const COLLECTION_COUNTS* counts, DHANDLE unreadTable, const char* dbTitle, const char* viewTitle,
                 std::string* out) {
    auto unread = [&](bool* is) -> STATUS {
        *is = false;
        if (unreadTable == NULLHANDLE || (noteId & NOTEID_CATEGORY)) return NOERROR;
        return idTableHas(unreadTable, noteId, is);
    };
    for (size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (static_cast<unsigned char>(c) != SPECIAL_MARK || i + 1 == source.size()) {
            out->push_back(c);
            continue;
        }
        const char code = source[++i];
        switch (code) {
        case SPECIAL_DOC_NUMBER:
        case SPECIAL_DOC_LEVEL:
            if (!position || position->Level > COLLECTION_MAX_LEVEL) return ERR_BAD_PARAM;
            if (code == SPECIAL_DOC_LEVEL) {
                *out += std::to_string(position->Level + 1);
                break;
            }
            for (unsigned level = 0; level <= position->Level; ++level) {
                if (level) out->push_back('.');
                *out += std::to_string(position->SiblingNumbers[level]);
            }
            break;
        case SPECIAL_CHILDREN:
        case SPECIAL_DESCENDANTS:
        case SPECIAL_SIBLINGS:
            if (!counts) return ERR_BAD_PARAM;
            *out += std::to_string(code == SPECIAL_CHILDREN      ? counts->Children
                                   : code == SPECIAL_DESCENDANTS ? counts->Descendants
                                                                 : counts->Siblings);
            break;
        case SPECIAL_IS_UNREAD:
        case SPECIAL_ANY_UNREAD: {
            bool is = false;
            if (STATUS st = unread(&is)) return st;
            if (code == SPECIAL_ANY_UNREAD && counts && counts->AnyUnread) is = true;
            out->push_back(is ? '1' : '0');
            break;
        }
        case SPECIAL_DB_TITLE:
            if (dbTitle) *out += dbTitle;
            break;
        case SPECIAL_VIEW_TITLE:
            if (viewTitle) *out += viewTitle;
            break;
        case SPECIAL_NOTE_ID: {
            char hex[9];
            std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(noteId));
            *out += hex;
            break;
        }
        default:
            out->push_back(c);
            out->push_back(code);
            break;
        }
    }
    return NOERROR;
}

}  // namespace
}  // namespace eng

extern "C" STATUS EngCollectionTranslateSpecial(const char* source, WORD sourceLength, char* dest, WORD destSize,
                                                NOTEID noteId, const COLLECTIONPOSITION* position,
                                                const COLLECTION_COUNTS* counts, DHANDLE unreadTable, DHANDLE,
                                                const char* dbTitle, const char* viewTitle, WORD* resultLength) try {
    ENG_ENTRY("EngCollectionTranslateSpecial");
    if (resultLength) *resultLength = 0;
    if ((!source && sourceLength) || (!dest && destSize) || !resultLength) return ERR_BAD_PARAM;
    std::string out;
    STATUS st = eng::translate(std::string_view(source ? source : "", sourceLength), noteId, position, counts,
                               unreadTable, dbTitle, viewTitle, &out);
    if (st) return st;
    if (out.size() > destSize) return ERR_RESULT_TOO_LONG;
    if (!out.empty()) std::memcpy(dest, out.data(), out.size());
    *resultLength = static_cast<WORD>(out.size());
    return NOERROR;
} ENG_CATCH
