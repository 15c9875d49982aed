// Action bars: the "$ACTIONS" item of a form or view design, its bar record and actions read on
// first use and rewritten whole after each change of the list, the six built-in actions of a new
// bar, and the bar handle with copy on write, load and save.
#include "wyactbar.h"
#include "wycoreint.h"
#include "wymblock.h"
#include "wynote.h"
#include "wynoteint.h"
#include "npendrel.h"

#include <cstring>
#include <vector>

namespace {

constexpr unsigned long kNewValueSize = 348;

struct BuiltIn {
    unsigned long command;
    unsigned short id;
    const char* title;
};

// Order matters: AddDefaultActions adds the rows as they stand here and loads the title of row i
// from string 2954 + i, so "_Forward", row 3, belongs to string 2957. Moving a row without its
// string would pair a command with another action's title.
constexpr BuiltIn kBuiltIns[] = {
    {1, 31822, "Categori_ze"},       {2, 2562, "_Edit Document"},     {3, 2563, "Send Docu_ment"},
    {4, 2564, "_Forward"},           {5, 31805, "_Move To Folder..."}, {6, 31806, "_Remove From Folder"},
};

WYItemBody* makeActionsBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size) {
    return new WYActionsBody(note, item, type, flags, value, size);
}

// Ties the item name to the factory above during static initialisation. WYActions::operator=
// refuses a body that is not a WYActionsBody, so Load relies on "$ACTIONS" items getting their
// body from here.
const wy::CompositeBodyRegistration g_actionsRegistration("$ACTIONS", &makeActionsBody);

void newBarRecord(WYActionBarRecord* bar) {
    *bar = WYActionBarRecord{};
    bar->Signature = 0xBD;
    bar->Length = static_cast<unsigned char>(ODSLength(_CDACTIONBAR));
    bar->BackgroundColor = 15;
    bar->LineStyle = 1;
    bar->LineType = 1;
}

struct ActionAccess : WYAction {
    explicit ActionAccess(WYActionBody* body) : WYAction(body) {}
};

const WYActionBody* actionBody(const WYAction& action) { return static_cast<const WYActionBody*>(action.GetBody()); }

}  // namespace

// ---- The body --------------------------------------------------------------------------------------------

WYActionsBody::WYActionsBody() : WYItemBody(nullptr, TYPE_COMPOSITE, kNewValueSize) {
    // Set first because AddDefaultActions and AddAction refuse an unread body, and because
    // GetSize, called from WriteValue, would otherwise start reading a value that has not been
    // written yet.
    IsRead = 1;
    newBarRecord(&Bar);
    unsigned long status = AddDefaultActions();
    if (!status) status = WriteValue();
    if (WYIsError(status)) wy::Throw(status);
}

WYActionsBody::WYActionsBody(WYActionsBody& other) : WYItemBody(nullptr, TYPE_COMPOSITE, kNewValueSize) {
    IsRead = 1;
    unsigned long status = other.Ready();
    if (status) wy::Throw(status);
    Bar = other.Bar;
    Actions = other.Actions;  // shares the action bodies
    status = WriteValue();
    if (WYIsError(status)) wy::Throw(status);
}

WYActionsBody::WYActionsBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size)
    : WYItemBody(note, item, type, flags, value, size) {
    WY_ASSERT_TEXT(type == TYPE_COMPOSITE && size >= ODSLength(_CDACTIONBAR) + 2u,
                   "(itemtype == TYPE_COMPOSITE) && (valuesize >= (WYINT) (ODSLength(_CDACTIONBAR) + sizeof(WORD)))",
                   "wyaction");
}

WYActionsBody::~WYActionsBody() { Actions.clear(); }

WYCLASSID WYActionsBody::GetClassID() const { return WYCLASSID_WYACTIONSBODY; }

unsigned long WYActionsBody::Ready() { return IsRead ? 0 : ReadActions(); }

unsigned long WYActionsBody::GetCount() {
    const unsigned long status = Ready();
    if (status) wy::Throw(status);
    return static_cast<unsigned long>(Actions.size());
}

unsigned long WYActionsBody::ReadActions() {
    // Set before the records are read, so a Ready call made meanwhile returns 0 instead of
    // starting a second read. The failure branch below takes it back.
    IsRead = 1;
    Actions.clear();
    const unsigned long status = wy::StatusOrThrown([&]() -> unsigned long {
        unsigned long status = ReadODS(2, _CDACTIONBAR, &Bar);
        if (status) return status;
        unsigned long at = 2 + ODSLength(_CDACTIONBAR);
        // Records lie end to end and no count is consulted: each read reports where the next one
        // starts, and the loop ends when that offset reaches the value size. A value with a bar
        // record alone gives an empty list.
        for (unsigned long i = 0; at < GetValueSize(); ++i) {
            unsigned long next = 0;
            const ActionAccess action(WYActionBody::ReadRecord(i, this, at, &next));
            // Without this check a record that reports no progress would keep the loop at the same
            // offset for ever, adding an entry each time round.
            if (next <= at) return WYERR_RT_INVALID;  // an action takes at least its record
            Actions.push_back(Entry{action});
            at = next;
        }
        return 0;
    });
    if (status) {
        // A failed read leaves the bar unread, to be read again on next use.
        Actions.clear();
        IsRead = 0;
        return WYCheckStatus(status);
    }
    return 0;
}

unsigned long WYActionsBody::GetSize() {
    const unsigned long status = Ready();
    if (status) wy::Throw(status);
    // Adds one byte when the record length is odd: 21 would count as 22, while 20 stays 20. The
    // two-byte type word in front is not included; WriteValue adds it.
    unsigned long size = ODSLength(_CDACTIONBAR) + (ODSLength(_CDACTIONBAR) & 1u);
    for (const Entry& entry : Actions) size += entry.action.GetSize();
    return size;
}

unsigned long WYActionsBody::WriteValue() {
    return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long {
        // GetSize can throw, which the surrounding StatusOrThrown turns into a status. The value
        // is resized only when the needed size differs, and before the first write, so that the
        // records fit.
        const unsigned long needed = GetSize() + 2;
        unsigned long status = needed != GetValueSize() ? SetValueSize(needed) : 0;
        if (status) return status;
        const WORD type = TYPE_COMPOSITE;
        status = Write(0, 2, &type);
        if (!status) status = WriteODS(2, _CDACTIONBAR, &Bar);
        unsigned long at = 2 + ODSLength(_CDACTIONBAR);
        for (unsigned long i = 0; !status && i < Actions.size(); ++i)
            status = actionBody(Actions[i].action)->Write(i, this, at, &at);
        return status;
    }));
}

// Object-code items are named by an action's place in the bar, so a change of the list shifts
// them. Take three actions with object code and delete the first: the others now own the names of
// places 0 and 1, the item of place 2 matches nothing and goes, and the last loop saves the
// remaining two under their new places.
unsigned long WYActionsBody::SaveObjectCode(WYNoteBody* note) {
    unsigned long status = Ready();
    if (status) return status;
    // Object-code items of places that hold no script with object code any more go first.
    WYItemArray items;
    if (note->GetItems(&items, 0xFFFFFFFFUL) == 0) {
        std::vector<WYString> stale;
        for (unsigned long i = 0; i < items.GetCount(); ++i) {
            const WYString name = items[i].GetName();
            if (std::strncmp(name.GetBuf(), "$SCRIPTOBJ_", 11) != 0) continue;
            bool kept = false;
            for (unsigned long a = 0; a < Actions.size() && !kept; ++a)
                kept = actionBody(Actions[a].action)->HasObjectCode() &&
                       std::strcmp(name.GetBuf(), WYActionBody::ObjectCodeItemName(a).GetBuf()) == 0;
            if (!kept) stale.push_back(name);
        }
        for (const WYString& name : stale)
            if ((status = note->DeleteItem(name)) != 0) return status;
    }
    for (unsigned long a = 0; a < Actions.size(); ++a) {
        const WYActionBody* action = actionBody(Actions[a].action);
        if (action->HasObjectCode() && (status = action->SaveObjectCode(a, note)) != 0) return status;
    }
    return 0;
}

// Rewrites just the bar record in place. The action records behind it keep their offsets, so no
// resize is needed. The body must have been read, or Bar would not hold the stored fields.
unsigned long WYActionsBody::WriteBarRecord() { return WYCheckStatus(WriteODS(2, _CDACTIONBAR, &Bar)); }

unsigned long WYActionsBody::AddDefaultActions() {
    if (!IsRead) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    for (unsigned long i = 0; i < sizeof kBuiltIns / sizeof kBuiltIns[0]; ++i) {
        char buffer[129] = {};
        const WORD length = EngMiscLoadString(0, static_cast<WORD>(2954 + i), buffer, sizeof buffer);
        const WYString title = length ? WYString(reinterpret_cast<const int*>(buffer), length) : WYString(kBuiltIns[i].title);
        const unsigned long status =
            AddAction(ActionAccess(new WYActionBody(title, kBuiltIns[i].command, kBuiltIns[i].id)));
        if (status) return status;
    }
    return 0;
}

// Changes the list in memory only. The caller writes the value afterwards, which lets the six
// built-in actions go in with a single WriteValue.
unsigned long WYActionsBody::AddAction(const WYAction& action) {
    if (!IsRead) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    Actions.push_back(Entry{action});
    return 0;
}

unsigned long WYActionsBody::Append(const WYAction& action) {
    unsigned long status = Ready();
    if (!status) status = AddAction(action);
    return status ? status : WriteValue();
}

// Positions past the end are clamped: index 10 in a bar of 6 actions becomes 6 and the action goes
// last. An unreadable bar throws here, where Append returns the status, so WYActions::Insert wraps
// the call.
unsigned long WYActionsBody::Insert(unsigned long index, const WYAction& action) {
    const unsigned long status = Ready();
    if (status) wy::Throw(status);
    index = std::min<unsigned long>(index, static_cast<unsigned long>(Actions.size()));
    Actions.insert(Actions.begin() + static_cast<long>(index), Entry{action});
    return WriteValue();
}

unsigned long WYActionsBody::Delete(unsigned long index, unsigned long count) {
    unsigned long status = Ready();
    if (status) return status;
    const unsigned long warning = wy::EraseRange(Actions, index, count, true);
    // WYWARN_END_OF_DATA does not stop the write: the list is stored and the warning returned
    // after it, unless writing fails. Other non-zero results leave before the value is touched.
    if (warning != 0 && warning != WYWARN_END_OF_DATA) return warning;
    status = WriteValue();
    return status ? status : warning;
}

// The reference points into the list itself, so it must not be kept across an Append, Insert or
// Delete, which can move or remove the entry.
WYAction& WYActionsBody::GetAt(unsigned long index) {
    const unsigned long status = Ready();
    if (status) wy::Throw(status);
    if (index >= Actions.size()) wy::Throw(WYERR_SUBSCRIPT);
    return Actions[index].action;
}

// ---- The handle ------------------------------------------------------------------------------------------

WYActions::WYActions() = default;
WYActions::WYActions(const WYActions& other) : WYItem(other) {}
WYActions::WYActions(const WYItem& item) : WYItem() { *this = item; }
WYActions::~WYActions() = default;

WYActions& WYActions::operator=(const WYActions& other) {
    WYItem::operator=(other);
    return *this;
}

WYActions& WYActions::operator=(const WYItem& item) {
    if (&item == this) return *this;
    const WYCLASSID kind = item.GetClassID();
    const WYBody* body = item.GetBody();
    // Both the handle and its body are checked: a plain WYItem passes when it is empty or holds an
    // actions body, and throws when it holds a body of another class. The unchecked cast in
    // GetActionsBody rests on this.
    if ((kind != WYCLASSID_WYACTIONS && kind != WYCLASSID_WYITEM) ||
        (body && body->GetClassID() != WYCLASSID_WYACTIONSBODY))
        wy::Throw(WYERR_ITEM_TYPE);
    WYItem::operator=(item);
    return *this;
}

WYCLASSID WYActions::GetClassID() const { return WYCLASSID_WYACTIONS; }

WYActionsBody* WYActions::GetActionsBody() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYActionsBody*>(Body);
}

WYActionsBody* WYActions::ReadBody() const {
    WYActionsBody* body = GetActionsBody();
    const unsigned long status = body->Ready();
    if (status) wy::Throw(status);
    return body;
}

// Call this before fetching the body, since it may put a new one in place. With two handles on one
// body RefCount is 2: the first change gives this handle a copy tied to no note, and the other
// handle keeps the old list. An empty handle gets a bar of built-in actions, or an error when
// create is 0.
unsigned long WYActions::PrepareToModify(int create) {
    return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long {
        if (!Body) {
            if (!create) return WYERR_OBJECT_NOT_INITIALIZED;
            Assign(nullptr, new WYActionsBody());
        } else if (Body->RefCount > 1) {
            Assign(nullptr, new WYActionsBody(*GetActionsBody()));
        }
        return 0;
    }));
}

WYAction& WYActions::operator[](unsigned long index) { return GetActionsBody()->GetAt(index); }
unsigned long WYActions::GetCount() const { return GetActionsBody()->GetCount(); }
unsigned long WYActions::GetSize() const { return GetActionsBody()->GetSize(); }

unsigned long WYActions::Append(const WYAction& action) {
    const unsigned long status = PrepareToModify(1);
    return status ? status : GetActionsBody()->Append(action);
}

unsigned long WYActions::Insert(unsigned long index, const WYAction& action) {
    const unsigned long status = PrepareToModify(1);
    if (status) return status;
    return WYCheckStatus(wy::StatusOrThrown([&] { return GetActionsBody()->Insert(index, action); }));
}

unsigned long WYActions::Delete(unsigned long index, unsigned long count) {
    const unsigned long status = PrepareToModify(0);
    return status ? status : GetActionsBody()->Delete(index, count);
}

template <class Change>
unsigned long WYActions::ChangeBar(Change change) {
    unsigned long status = PrepareToModify(1);
    // After PrepareToModify the body can still be unread, because a sole owner keeps its body. Bar
    // must be filled before it is changed, or WriteBarRecord would store fields that were not read
    // from the value.
    if (!status) status = GetActionsBody()->Ready();
    if (status) return status;
    change(GetActionsBody()->Bar);
    return GetActionsBody()->WriteBarRecord();
}

unsigned short WYActions::GetActionBarBackgroundColor() const { return ReadBody()->Bar.BackgroundColor; }
unsigned long WYActions::SetActionBarBackgroundColor(unsigned short color) {
    return ChangeBar([&](WYActionBarRecord& bar) { bar.BackgroundColor = color; });
}
unsigned short WYActions::GetActionBarLineColor() const { return ReadBody()->Bar.LineColor; }
unsigned long WYActions::SetActionBarLineColor(unsigned short color) {
    return ChangeBar([&](WYActionBarRecord& bar) { bar.LineColor = color; });
}
unsigned long WYActions::GetActionBarLineLength() const { return ReadBody()->Bar.LineLength; }
unsigned long WYActions::SetActionBarLineLength(unsigned long length) {
    return ChangeBar([&](WYActionBarRecord& bar) { bar.LineLength = static_cast<unsigned short>(length); });
}
WYACTIONBARLINESTYLE WYActions::GetActionBarLineStyle() const {
    const unsigned long style = ReadBody()->Bar.LineStyle;
    return style >= 1 && style <= 4 ? style : 0;
}
unsigned long WYActions::SetActionBarLineStyle(WYACTIONBARLINESTYLE style) {
    if (style < 1 || style > 4) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    return ChangeBar([&](WYActionBarRecord& bar) { bar.LineStyle = static_cast<unsigned short>(style); });
}
WYACTIONBARLINETYPE WYActions::GetActionBarLineType() const {
    const unsigned long type = ReadBody()->Bar.LineType;
    return type >= 1 && type <= 3 ? type : 0;
}
unsigned long WYActions::SetActionBarLineType(WYACTIONBARLINETYPE type) {
    if (type > 3) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    return ChangeBar([&](WYActionBarRecord& bar) { bar.LineType = static_cast<unsigned short>(type); });
}
// Bit 0 is stored the other way round: set means the system color is not used. With flags 0x5,
// turning the option on stores 0x4 and turning it off leaves 0x5; the other bits are kept.
int WYActions::GetActionBarUseSystemColor() const { return (ReadBody()->Bar.Flags & 0x1) ? 0 : 1; }
unsigned long WYActions::SetActionBarUseSystemColor(int use) {
    return ChangeBar([&](WYActionBarRecord& bar) {
        const std::uint32_t flags = bar.Flags;
        bar.Flags = use ? (flags & ~0x1u) : (flags | 0x1u);
    });
}

unsigned long WYActions::Load(WYNoteBody* note) {
    if (!note) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long {
        const WYString name("$ACTIONS");
        // A note without the item is no failure: the handle gets a new bar, which reaches the note
        // only through Save.
        if (!note->HasItem(name)) {
            Assign(nullptr, new WYActionsBody());
            return 0;
        }
        WYItem item;
        const unsigned long status = note->GetItem(name, &item);
        if (status) return status;
        *this = item;
        return 0;
    }));
}

unsigned long WYActions::Save(WYNoteBody* note) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!note) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long {
        // Compiled script objects of an older form of the design go.
        WYItemArray items;
        if (note->GetItems(&items, 20) == 0) {
            for (unsigned long i = 0; i < items.GetCount(); ++i) {
                const WYString itemName = items[i].GetName();
                if (std::strncmp(itemName.GetBuf(), "$LSOBJECT_", 10) == 0 && note->DeleteItem(itemName) != 0) break;
            }
        }
        WYActionsBody* body = GetActionsBody();
        // Must be taken before ReadBody, which sets IsRead on its way and would make an untouched
        // bar look used.
        const bool wasRead = body->IsRead != 0;
        body = ReadBody();
        // What the bar holds is stored, actions changed through operator[] included (they do not
        // rewrite the value): a fresh copy of the bar replaces "$ACTIONS". The note's own bar,
        // unread, has nothing changed in it and stays as it is.
        const bool own = body->GetNoteBody() == note && std::strcmp(body->GetName().GetBuf(), "$ACTIONS") == 0;
        if (!own || wasRead) {
            WYActions copy;
            // The copy constructor runs WriteValue on the list in memory, which is how edits made
            // through operator[] get into the bytes that CreateItem stores.
            copy.Assign(nullptr, new WYActionsBody(*body));
            const unsigned long status =
                note->CreateItem(WYString("$ACTIONS"), copy, 1, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            if (status) return status;
        }
        // Runs even when "$ACTIONS" stayed as it was, since object code lives in items of its own.
        return body->SaveObjectCode(note);
    }));
}
