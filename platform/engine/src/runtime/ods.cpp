// Stored structures. The stored form of every structure is packed and little-endian, and so is
// its memory form, so a conversion is a copy of the structure's length; the table gives that
// length for each structure type. Services add their types to the table as they need them.
#include "engine.h"

#include <algorithm>
#include <cstring>
#include <iterator>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "stored structures are copied as they are");

namespace eng {
namespace {

struct OdsType {
    WORD type;
    WORD length;
};

// Sorted by type.
constexpr OdsType kTypes[] = {
    {_WORD, 2},
    {_DWORD, 4},
    {_NUMBER, 8},
    {_TIMEDATE, 8},
    {_LIST, 2},
    {_OBJECT_DESCRIPTOR, 6},  // WORD object type, DWORD object ID
    {_VIEW_TABLE_FORMAT, 10},
    {_VIEW_COLUMN_FORMAT, 32},
    {_IDTABLE_HEADER, 22},  // IDTABLE_HEADER: step, reserved, runs, flags, count, all runs, scan
    {_VIEW_TABLE_FORMAT2, 38},
    {_FILEOBJECT, 36},      // FILEOBJECT: descriptor, name length, host type, compression,
                            // attributes, flags, file size, created, modified
    {_COLLATION, 6},
    {_COLLATE_DESCRIPTOR, 7},
    {_CDLINK, 6},
    {_CDLINKEXPORT2, 44},
    {_CDPARAGRAPH, 2},
    {_CDPABDEFINITION, 70},
    {_CDPABREFERENCE, 4},
    {_CDFIELD_PRE_36, 34},
    {_CDTEXT, 8},
    {_CDDESIGNINFO, 24},
    {_CDFIELD, 36},
    {_CDFONTTABLE, 6},
    {_CDFACE, 34},
    {_CDBITMAPHEADER, 38},
    {_CDBITMAPSEGMENT, 18},
    {_CDCOLORTABLE, 6},
    {_CDPATTERNTABLE, 6},
    {_CDGRAPHIC, 28},
    {_CDPMMETAHEADER, 22},
    {_CDWINMETAHEADER, 22},
    {_CDMACMETAHEADER, 16},
    {_CDCGMMETA, 16},
    {_CDPMMETASEG, 10},
    {_CDWINMETASEG, 10},
    {_CDMACMETASEG, 10},
    {_CDTABLEBEGIN, 14},
    {_CDTABLECELL, 18},
    {_CDTABLEEND, 6},
    {_CDSTYLENAME, 44},
    {_CDOLEBEGIN, 18},
    {_CDOLEEND, 8},
    {_CDHOTSPOTBEGIN, 12},
    {_CDHOTSPOTEND, 2},
    {_CDBEGINRECORD_SECTION, 12},
    {_CDACTIONHEADER, 2},
    {_CDSAMODIFYFIELD, 12},
    {_CDSAREPLY, 10},
    {_CDSAFORMULA, 10},
    {_CDSASENDMAIL, 18},
    {_CDSADATABASE, 12},
    {_CDACTIONPLAIN, 6},
    {_CDSAFIELDSINFORM, 12},
    {_CDSAFIELDVALUE, 12},
    {_CDACTIONENTRY, 22},
    {_CDACTIONPLAIN2, 6},
    {_CDEXTFIELD, 20},
    {_PAGEDFILE_TABLE, 32},
    {_CDAUTOLAUNCH, 50},
    {_CDPABHIDE, 16},
    {_CDPABFORMULAREF, 6},
    {_CDACTIONBAR, 28},
    {_CDSAFOLDER, 12},
    {_CDSANEWSLETTER, 26},
    {_CDSARUNAGENT, 12},
    {_CDACTIONPLAIN3, 6},
    {_CDOLEOBJ_INFO, 48},
    {_VIEW_COLUMN_FORMAT2, 46},
    {_CDACTION, 16},
    {_CDEFFECTDATA, 8},
    {_VIEW_CALENDAR_FORMAT, 58},
    {_CDACTIVEOBJECT, 52},
    {_CDACTIVEOBJECTPARAM, 6},
    {_CDACTIVEOBJECTLINK, 8},
    {_CDTRANSPARENTTABLE, 10},
    {_CDANCHOR, 10},
    {_CDALTTEXT, 12},
};

// The structures of agents, sorted by type.
constexpr OdsType kAgentTypes[] = {
    {_CDQUERYHEADER, 6},
    {_CDQUERYTEXTTERMS, 48},
    {_ODS_ASSISTSTRUCT, 102},
    {_ODS_ASSISTRUNINFO, 40},
    {_CDACTIONSCRIPT, 12},
    {_CDQUERYFIELD, 48},
    {_CDQUERYFIELDSINFORM, 12},
    {_ODS_RUNINFOHEADER, 8},
    {_ODS_RUNINFOENTRY, 8},
    {_CDQUERYFOLDER, 10},
    {_CDQUERYFORMS, 8},
    {_CDACTIONJAVA, 18},
};

template <size_t N>
constexpr bool sorted(const OdsType (&table)[N]) {
    for (size_t i = 1; i < N; ++i)
        if (table[i - 1].type >= table[i].type) return false;
    return true;
}
static_assert(sorted(kTypes), "the structure table is sorted by type");
static_assert(sorted(kAgentTypes), "the agents' structure table is sorted by type");

template <size_t N>
const OdsType* find(const OdsType (&table)[N], WORD type) {
    auto it = std::lower_bound(std::begin(table), std::end(table), type,
                               [](const OdsType& t, WORD v) { return t.type < v; });
    if (it == std::end(table) || it->type != type) return nullptr;
    return it;
}

const OdsType* lookup(WORD type) {
    const OdsType* t = find(kTypes, type);
    return t ? t : find(kAgentTypes, type);
}

}  // namespace
}  // namespace eng

extern "C" {

WORD ODSLength(WORD type) try {
    const eng::OdsType* t = eng::lookup(type);
    return t ? t->length : 0;
} ENG_CATCH_RETURN(0)

WORD ODSMemoryLength(WORD type) try { return ODSLength(type); } ENG_CATCH_RETURN(0)

void EngOdsRead(void** cursor, WORD type, void* dest, WORD count) try {
    const eng::OdsType* t = eng::lookup(type);
    if (!t || !cursor || !*cursor || !dest || count == 0) return;
    size_t bytes = static_cast<size_t>(t->length) * count;
    std::memcpy(dest, *cursor, bytes);
    *cursor = static_cast<uint8_t*>(*cursor) + bytes;
} ENG_CATCH_VOID

void EngOdsWrite(void** cursor, WORD type, const void* src, WORD count) try {
    const eng::OdsType* t = eng::lookup(type);
    if (!t || !cursor || !*cursor || !src || count == 0) return;
    size_t bytes = static_cast<size_t>(t->length) * count;
    std::memcpy(*cursor, src, bytes);
    *cursor = static_cast<uint8_t*>(*cursor) + bytes;
} ENG_CATCH_VOID

}  // extern "C"
