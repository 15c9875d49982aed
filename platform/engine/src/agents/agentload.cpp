// An agent read from its stored note, in the newer form ("$AssistInfo", "$AssistType",
// "$AssistAction", "$AssistQuery", "$AssistRunInfo") or the older macro form ("$Type", "$Scan",
// "$Operation", "$Formula", "$Formula2", "$Query").
#include "agent.h"

namespace eng {
namespace agent {
namespace {

constexpr long kFormulaCode = 65412, kScriptCode = 65413, kJavaCode = 65427;
constexpr WORD kFormulaRecord = 0xFF84;

const Item* item(const Note& note, std::string_view name, const uint8_t** value) {
    const Item* it = firstItemNamed(note, name);
    *value = it ? itemValue(*it) : nullptr;
    return *value ? it : nullptr;
}

// The records after a value's type word and its header record, padded to even.
STATUS recordsAfterHeader(const uint8_t* value, DWORD length, std::string* records) {
    if (length < 4 || value[2] != 0x81 || value[3] < 2 || value[3] > length - 2) return ERR_CORRUPT;
    records->assign(reinterpret_cast<const char*>(value) + 2 + value[3], length - 2 - value[3]);
    if (records->size() & 1) records->push_back('\0');
    return NOERROR;
}

// The digit of a one-character text item, or -1.
int digit(const Note& note, const char* name) {
    const uint8_t* v;
    const Item* it = item(note, name, &v);
    if (!it || it->length != 3 || readWord(v) != TYPE_TEXT || v[2] < '0' || v[2] > '9') return -1;
    return v[2] - '0';
}

// A formula record holding compiled code, with the flags of its kind.
std::string formulaRecord(const uint8_t* code, DWORD length, DWORD flags) {
    std::string r;
    putWord(r, kFormulaRecord);
    putWord(r, static_cast<WORD>(10 + length));
    putDword(r, flags);
    putWord(r, static_cast<WORD>(length));
    r.append(reinterpret_cast<const char*>(code), length);
    if (r.size() & 1) r.push_back('\0');
    return r;
}

STATUS loadMacro(const Note& note, Agent* agent) {
    agent->macro = true;
    agent->code = CodeKind::Formula;
    // Documents as the older form's run kind and scan say (the library reads them the same way).
    const int type = digit(note, "$Type");
    if (type == 1) {
        agent->documents = 3;
    } else if (type == 3) {
        agent->documents = 8;
    } else {
        switch (digit(note, "$Scan")) {
        case 5: agent->documents = 3; break;
        case 1: agent->documents = 6; break;
        case 2: agent->documents = 5; break;
        case 3: agent->documents = 4; break;
        default: agent->documents = 1; break;
        }
    }
    const uint8_t* v;
    const Item* formula = item(note, "$Formula2", &v);
    if (!formula) formula = item(note, "$Formula", &v);
    if (formula) {
        if (readWord(v) != TYPE_FORMULA || formula->length > 0xFFF0 + 2) return ERR_CORRUPT;
        const int operation = digit(note, "$Operation");
        agent->records = formulaRecord(v + 2, formula->length - 2, operation == 1 ? 1 : operation == 2 ? 2 : 0);
    }
    std::string query;
    for (const std::string& t : itemTexts(note, "$Query")) query += (query.empty() ? "" : " ") + t;
    agent->plainQuery = query;
    return NOERROR;
}

STATUS loadNewer(NOTEHANDLE h, const Note& note, Agent* agent) {
    const uint8_t* v;
    if (const Item* info = item(note, "$AssistInfo", &v)) {
        if (info->length < 2 + 6) return ERR_CORRUPT;
        agent->documents = readWord(v + 2 + 4);
    }
    const long code = EngItemGetNumber(h, "$AssistType", -1);
    if (code == kScriptCode) {
        agent->code = CodeKind::Script;
    } else if (code == kJavaCode) {
        agent->code = CodeKind::Java;
    } else if (const Item* action = item(note, "$AssistAction", &v)) {
        if (STATUS st = recordsAfterHeader(v, action->length, &agent->records)) return st;
        // A formula agent holds one formula record; a list that starts with one is a list.
        agent->code = CodeKind::Actions;
        const auto* r = reinterpret_cast<const uint8_t*>(agent->records.data());
        if (code == kFormulaCode && agent->records.size() >= 4 && readWord(r) == kFormulaRecord) {
            const size_t length = readWord(r + 2);
            if (length + (length & 1) >= agent->records.size()) agent->code = CodeKind::Formula;
        }
    }
    if (const Item* query = item(note, "$AssistQuery", &v))
        if (STATUS st = recordsAfterHeader(v, query->length, &agent->query)) return st;
    if (const Item* info = item(note, "$AssistRunInfo", &v)) {
        if (info->length < 8 || readWord(v) != TYPE_OBJECT) return ERR_CORRUPT;
        agent->runInfo = readDword(v + 4);
    }
    return NOERROR;
}

}  // namespace

std::vector<std::string> itemTexts(const Note& note, std::string_view name) {
    std::vector<std::string> out;
    const uint8_t* v;
    const Item* it = item(note, name, &v);
    std::vector<TextEntry> entries;
    if (it && valueTexts(v, it->length, &entries))
        for (const TextEntry& e : entries) out.emplace_back(e.text, e.length);
    return out;
}

STATUS loadAgent(DBHANDLE db, NOTEID id, Agent* agent) {
    OpenNote opened;
    if (STATUS st = EngNoteOpen(db, id, 0, &opened.h)) return st;
    const Note* note = findNote(opened.h);
    if (!note) return ERR_BAD_HANDLE;
    if ((note->noteClass & NOTE_CLASS_ALL & ~NOTE_CLASS_PRIVATE) != NOTE_CLASS_AGENT) return ERR_NOT_AN_AGENT;
    agent->db = db;
    agent->id = id;
    agent->noteClass = note->noteClass;
    agent->modified = timedateFromHundredths(note->modified);
    std::string title;
    if (titleText(*note, &title)) {
        title = title.substr(0, title.find('|'));
        if (title.size() >= 2 && title.front() == '(' && title.back() == ')') title = title.substr(1, title.size() - 2);
        agent->name = title;
    }
    // Without "$AssistInfo", the older form's items make a macro.
    const bool macro = !firstItemNamed(*note, "$AssistInfo") &&
                       (firstItemNamed(*note, "$Type") || firstItemNamed(*note, "$Scan") ||
                        firstItemNamed(*note, "$Formula") || firstItemNamed(*note, "$Formula2"));
    return macro ? loadMacro(*note, agent) : loadNewer(opened.h, *note, agent);
}

}  // namespace agent
}  // namespace eng
