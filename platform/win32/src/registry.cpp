// The registry: two trees, under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, kept together in a
// file named by PENDREL_REGISTRY (or in memory). Every change is written at once: the whole tree goes to a new file that is renamed
// over the old one, and a change that cannot be written is undone and answered with
// ERROR_CANTWRITE. A file that cannot be read or parsed is never written over: every call then
// answers ERROR_CANTREAD.
#include "win32registry.h"
#include "regfile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using wy::reg::Node;
using wy::reg::NodePtr;
using wy::reg::Value;

// What an HKEY other than the two roots points to. Sharing the node keeps a deleted key's record
// alive while a handle is open on it, so later calls can answer ERROR_KEY_DELETED.
struct WyKeyHandle {
    NodePtr node;
    REGSAM access = 0;
};

namespace {

// Guards state() and both trees. onKey holds it for a whole call, so an edit, its save and its
// undo look like one step to other threads.
std::recursive_mutex treeLock;

struct State {
    bool loaded = false;
    bool broken = false;  // the file could not be read: answer ERROR_CANTREAD, write nothing
    std::string file;     // "" = in memory
    NodePtr root;     // HKEY_CURRENT_USER
    NodePtr machine;  // HKEY_LOCAL_MACHINE
    // Owns the handles: a key is valid while its pointer is in this set, and RegCloseKey or
    // WyRegistryReset deletes it.
    std::set<WyKeyHandle*> open;
    // The name passed to onKey by the call that is to fail; empty when nothing is armed.
    std::string failFunction;
    DWORD failAfter = 0;
    LONG failStatus = 0;
};

State& state() {
    static State s;
    return s;
}

// The one folding behind key slots and value lookups, so spellings that differ only in case meet.
// The cast is needed because std::tolower is undefined for the negative values a plain char can
// hold.
std::string lower(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void touch(Node* node) { node->lastWrite = static_cast<std::uint64_t>(std::time(nullptr)); }

// Does its work once until WyRegistryReset clears `loaded`, so a change of the environment
// variable is not seen before a reset. An unset or empty variable leaves two empty trees in
// memory.
void load() {
    State& s = state();
    if (s.loaded)
        return;
    s.loaded = true;
    s.broken = false;
    s.root = std::make_shared<Node>();
    s.machine = std::make_shared<Node>();
    const char* file = std::getenv("PENDREL_REGISTRY");
    s.file = file ? file : "";
    if (s.file.empty())
        return;
    // With `broken` set, begin turns calls away before they can edit or save, so the file keeps
    // its contents.
    if (!wy::reg::LoadTree(s.file, wy::reg::Roots{s.root.get(), s.machine.get()}))
        s.broken = true;
}

// A call's common start: the tree loaded and usable, an armed failure counted.
LONG begin(const char* function) {
    load();
    State& s = state();
    if (s.broken)
        return ERROR_CANTREAD;
    // Calls count here even if they would fail later on a bad handle. With failAfter 3, two
    // matching calls pass and the third returns failStatus; the name is cleared first, so the
    // fourth works again.
    if (!s.failFunction.empty() && s.failFunction == function && s.failAfter > 0) {
        if (--s.failAfter == 0) {
            s.failFunction.clear();
            return s.failStatus;
        }
    }
    return ERROR_SUCCESS;
}

// Called after the tree has changed in memory. On false the caller must put the old state back, or
// memory and file would differ.
bool save() {
    State& s = state();
    if (s.file.empty())
        return true;
    return wy::reg::SaveTree(s.file, *s.root, *s.machine);
}

// The roots are fixed handle values, not pointers to a WyKeyHandle, so they must be sorted out
// before a key is dereferenced or deleted.
bool isRoot(HKEY key) { return key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE; }

// The node of an open handle (or of a root key); ERROR_INVALID_HANDLE for a bad handle.
LONG nodeOf(HKEY key, NodePtr* node, REGSAM* access) {
    State& s = state();
    if (isRoot(key)) {
        *node = key == HKEY_CURRENT_USER ? s.root : s.machine;
        *access = KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    // The pointer is looked up in the open set before anything is read through it.
    if (!key || !s.open.count(key))
        return ERROR_INVALID_HANDLE;
    if (key->node->deleted)
        return ERROR_KEY_DELETED;
    *node = key->node;
    *access = key->access;
    return ERROR_SUCCESS;
}

// Splits a key path at "\"; refuses empty parts and over-long names.
LONG splitPath(const char* path, std::vector<std::string>* parts) {
    parts->clear();
    // No path means the key itself: the empty list is a success, and a caller that needs a name,
    // such as RegDeleteKey, must refuse it.
    if (!path || !*path)
        return ERROR_SUCCESS;
    std::string all = path;
    size_t start = 0;
    for (;;) {
        size_t slash = all.find('\\', start);
        std::string part = all.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // A leading, trailing or doubled backslash yields an empty part and fails the whole path,
        // while "Software\App" gives two parts.
        if (part.empty() || part.size() > WY_REG_MAX_KEY_NAME)
            return ERROR_INVALID_PARAMETER;
        parts->push_back(part);
        if (slash == std::string::npos)
            return ERROR_SUCCESS;
        start = slash + 1;
    }
}

NodePtr child(const NodePtr& node, const std::string& name) {
    auto it = node->children.find(lower(name));
    return it == node->children.end() ? nullptr : it->second;
}

// A null name and an empty one mean the same unnamed value. The pointer leads into node->values
// and goes stale once that vector grows, shrinks or is replaced.
Value* findValue(Node* node, const char* name) {
    std::string wanted = lower(name ? name : "");
    for (Value& value : node->values)
        if (lower(value.name) == wanted)
            return &value;
    return nullptr;
}

// Puts the handle in the open set, without which nodeOf would refuse it. Each call makes a
// separate handle that needs its own RegCloseKey, even for the same key.
HKEY newHandle(const NodePtr& node, REGSAM access) {
    auto* handle = new WyKeyHandle;
    handle->node = node;
    handle->access = access;
    state().open.insert(handle);
    return handle;
}

bool isText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Copies a value's data out as RegQueryValueEx does: texts come with a terminating zero.
LONG copyData(const Value& value, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    // A copy, so that the zero added for the caller does not end up in the stored value.
    std::vector<BYTE> bytes = value.data;
    if (isText(value.type) && (bytes.empty() || bytes.back() != 0))
        bytes.push_back(0);
    if (type)
        *type = value.type;
    if (!dataSize)
        return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    // The needed size is written before the room is checked, so a caller can ask with null data
    // first or retry after ERROR_MORE_DATA. A REG_SZ stored as the two bytes "ab" needs 3: with
    // room for 2, nothing is copied and the size becomes 3.
    DWORD room = *dataSize;
    *dataSize = static_cast<DWORD>(bytes.size());
    if (!data)
        return ERROR_SUCCESS;
    if (room < bytes.size())
        return ERROR_MORE_DATA;
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

// Copies a name into a caller's buffer (size in: room with the zero; out: length).
LONG copyName(const std::string& name, LPSTR buffer, LPDWORD size) {
    if (!buffer || !size)
        return ERROR_INVALID_PARAMETER;
    // The zero needs room too: "Run" wants a size of 4 and then reports 3. On ERROR_MORE_DATA the
    // size stays as it was.
    if (*size < name.size() + 1)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// A call on an open key: guarded, counted, the handle looked up and the access it needs checked
// (0: none); the body gets the key's node.
template <typename F>
LONG onKey(const char* function, HKEY key, REGSAM need, F body) {
    // The callers are extern "C" functions, so no exception may leave here; whatever is thrown
    // becomes ERROR_OUTOFMEMORY.
    try {
        std::lock_guard<std::recursive_mutex> lock(treeLock);
        if (LONG status = begin(function))
            return status;
        NodePtr node;
        REGSAM access;
        if (LONG status = nodeOf(key, &node, &access))
            return status;
        // All bits of `need` must be granted, not just one of them.
        if ((access & need) != need)
            return ERROR_ACCESS_DENIED;
        return body(node, access);
    } catch (...) {
        return ERROR_OUTOFMEMORY;
    }
}

}  // namespace

extern "C" {

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, REGSAM access, HKEY* result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    return onKey("RegOpenKeyEx", key, 0, [&](NodePtr node, REGSAM) -> LONG {
        std::vector<std::string> parts;
        if (LONG status = splitPath(subKey, &parts))
            return status;
        // With an empty path the loop does not run, and the caller gets a second handle to the
        // same key with the access asked for now.
        for (const std::string& part : parts) {
            node = child(node, part);
            if (!node)
                return ERROR_FILE_NOT_FOUND;
        }
        *result = newHandle(node, access);
        return ERROR_SUCCESS;
    });
}

LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, const void*,
                    HKEY* result, LPDWORD disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    return onKey("RegCreateKeyEx", key, 0, [&](NodePtr node, REGSAM keyAccess) -> LONG {
        std::vector<std::string> parts;
        if (LONG status = splitPath(subKey, &parts))
            return status;
        // Walks down as far as the path exists. Afterwards `found` is the index of the first part
        // to create and `node` is its parent.
        size_t found = 0;
        for (; found < parts.size(); ++found) {
            NodePtr next = child(node, parts[found]);
            if (!next)
                break;
            node = next;
        }
        // The right to create matters only when a part is missing, so a handle without it can
        // still open existing keys through this call.
        if (found < parts.size() && !(keyAccess & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        // Parts to create plus the levels from `node` up to its root: two new keys under one three
        // levels down give 2 + 3 = 5. The check comes before anything is added, so a refusal
        // leaves the tree alone.
        size_t depth = parts.size() - found;
        for (const Node* above = node.get(); above->parent; above = above->parent)
            ++depth;
        if (depth > WY_REG_MAX_DEPTH)
            return ERROR_INVALID_PARAMETER;
        // The topmost new key is remembered because the others hang below it: erasing that one
        // entry undoes the whole chain.
        NodePtr firstNewParent = node, firstNew;
        for (size_t i = found; i < parts.size(); ++i) {
            NodePtr next = std::make_shared<Node>();
            next->name = parts[i];
            next->parent = node.get();
            touch(next.get());
            node->children[lower(parts[i])] = next;
            if (!firstNew)
                firstNew = next;
            node = next;
        }
        // When all parts existed nothing has changed, and the file is not written.
        if (firstNew && !save()) {
            firstNewParent->children.erase(lower(firstNew->name));
            return ERROR_CANTWRITE;
        }
        if (disposition)
            *disposition = firstNew ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        *result = newHandle(node, access);
        return ERROR_SUCCESS;
    });
}

LONG RegCloseKey(HKEY key) try {
    std::lock_guard<std::recursive_mutex> lock(treeLock);
    load();
    if (isRoot(key))
        return ERROR_SUCCESS;
    // The pointer is deleted only if it was in the set. nodeOf is bypassed, so a handle to a
    // deleted key can still be closed.
    if (!key || !state().open.erase(key))
        return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
} catch (...) {
    return ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                     LPDWORD dataSize) {
    return onKey("RegQueryValueEx", key, KEY_QUERY_VALUE, [&](const NodePtr& node, REGSAM) -> LONG {
        const Value* value = findValue(node.get(), valueName);
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        return copyData(*value, type, data, dataSize);
    });
}

LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data,
                   DWORD dataSize) {
    return onKey("RegSetValueEx", key, KEY_SET_VALUE, [&](const NodePtr& node, REGSAM) -> LONG {
        std::string name = valueName ? valueName : "";
        // Null data is accepted only with size 0, which stores an empty value.
        if (name.size() > WY_REG_MAX_VALUE_NAME || dataSize > WY_REG_MAX_DATA || (!data && dataSize))
            return ERROR_INVALID_PARAMETER;
        if ((type == REG_DWORD || type == REG_DWORD_BIG_ENDIAN) && dataSize != 4)
            return ERROR_INVALID_PARAMETER;
        // Copied before the edit, so that a failed save can restore values, types and order in one
        // move.
        std::vector<Value> before = node->values;
        std::vector<BYTE> bytes(data, data + dataSize);
        // An existing value keeps its place and the spelling of its name; only type and data
        // change. A new one goes to the end.
        if (Value* value = findValue(node.get(), valueName)) {
            value->type = type;
            value->data = std::move(bytes);
        } else {
            node->values.push_back(Value{name, type, std::move(bytes)});
        }
        if (!save()) {
            node->values = std::move(before);
            return ERROR_CANTWRITE;
        }
        // Comes after the save, so an undone change leaves the time alone.
        touch(node.get());
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValue(HKEY key, LPCSTR valueName) {
    return onKey("RegDeleteValue", key, KEY_SET_VALUE, [&](const NodePtr& node, REGSAM) -> LONG {
        Value* value = findValue(node.get(), valueName);
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        std::vector<Value> before = node->values;
        // The pointer's distance from data() is the index to erase. It still holds, since taking
        // the copy did not move node->values.
        node->values.erase(node->values.begin() + (value - node->values.data()));
        if (!save()) {
            node->values = std::move(before);
            return ERROR_CANTWRITE;
        }
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey) {
    return onKey("RegDeleteKey", key, 0, [&](const NodePtr& node, REGSAM) -> LONG {
        std::vector<std::string> parts;
        if (LONG status = splitPath(subKey, &parts))
            return status;
        if (parts.empty())
            return ERROR_INVALID_PARAMETER;
        NodePtr parent = node;
        // Stops one part short: the last part names the key to delete, those before it lead to its
        // parent.
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            parent = child(parent, parts[i]);
            if (!parent)
                return ERROR_FILE_NOT_FOUND;
        }
        NodePtr target = child(parent, parts.back());
        if (!target)
            return ERROR_FILE_NOT_FOUND;
        // Subkeys must be deleted first, from the leaves up. Values do not stand in the way and go
        // with the key.
        if (!target->children.empty())
            return ERROR_ACCESS_DENIED;
        std::string slot = lower(target->name);
        parent->children.erase(slot);
        if (!save()) {
            parent->children[slot] = target;
            return ERROR_CANTWRITE;
        }
        // Marked only once the save has succeeded, for the sake of handles still open on the key.
        // The raw parent pointer is cleared because the parent may be deleted and freed while such
        // a handle lives on.
        target->deleted = true;
        target->parent = nullptr;
        touch(parent.get());
        return ERROR_SUCCESS;
    });
}

LONG RegEnumValue(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPDWORD type,
                  LPBYTE data, LPDWORD dataSize) {
    return onKey("RegEnumValue", key, KEY_QUERY_VALUE, [&](const NodePtr& node, REGSAM) -> LONG {
        // The index is a position in the current list: once value 0 is deleted, the former value 1
        // is at 0, so a loop that deletes as it goes must not count up.
        if (index >= node->values.size())
            return ERROR_NO_MORE_ITEMS;
        const Value& value = node->values[index];
        if (LONG status = copyName(value.name, name, nameSize))
            return status;
        return copyData(value, type, data, dataSize);
    });
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPSTR keyClass,
                  LPDWORD classSize, FILETIME* lastWrite) {
    return onKey("RegEnumKeyEx", key, KEY_ENUMERATE_SUB_KEYS, [&](const NodePtr& node, REGSAM) -> LONG {
        if (index >= node->children.size())
            return ERROR_NO_MORE_ITEMS;
        // The order is that of the lower-case names, though the stored spelling is returned.
        // Creating or deleting a subkey can shift the indexes.
        auto it = node->children.begin();
        std::advance(it, index);
        if (LONG status = copyName(it->second->name, name, nameSize))
            return status;
        // The class is answered as an empty text, which still needs a size of at least 1 for its
        // zero.
        if (keyClass && classSize) {
            if (LONG status = copyName(std::string(), keyClass, classSize))
                return status;
        }
        // A lastWrite of 0 gives 116444736000000000 ticks, split into 0x019DB1DE (high) and
        // 0xD53E8000 (low).
        if (lastWrite) {
            // Seconds since 1970 as 100-nanosecond intervals since 1601.
            std::uint64_t ticks = (it->second->lastWrite + 11644473600ull) * 10000000ull;
            lastWrite->dwLowDateTime = static_cast<DWORD>(ticks);
            lastWrite->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
        }
        return ERROR_SUCCESS;
    });
}

LONG RegQueryInfoKey(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD, LPDWORD subKeys,
                     LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values,
                     LPDWORD maxValueNameLen, LPDWORD maxValueLen, LPDWORD securityDescriptor,
                     FILETIME* lastWrite) {
    return onKey("RegQueryInfoKey", key, 0, [&](const NodePtr& node, REGSAM) -> LONG {
        if (keyClass && classSize) {
            if (LONG status = copyName(std::string(), keyClass, classSize))
                return status;
        }
        // Name lengths leave out the zero, so a buffer for the enumerating calls needs one more.
        DWORD longestKey = 0, longestName = 0, longestData = 0;
        for (const auto& entry : node->children)
            longestKey = std::max<DWORD>(longestKey, static_cast<DWORD>(entry.second->name.size()));
        for (const Value& value : node->values) {
            longestName = std::max<DWORD>(longestName, static_cast<DWORD>(value.name.size()));
            // The zero is added for each text, even if the stored data already ends in one, so
            // this is an upper bound: "ab" stored with its zero counts 4 here, while copyData
            // returns 3.
            longestData = std::max<DWORD>(longestData, static_cast<DWORD>(value.data.size() + (isText(value.type) ? 1 : 0)));
        }
        if (subKeys)
            *subKeys = static_cast<DWORD>(node->children.size());
        if (maxSubKeyLen)
            *maxSubKeyLen = longestKey;
        if (maxClassLen)
            *maxClassLen = 0;
        if (values)
            *values = static_cast<DWORD>(node->values.size());
        if (maxValueNameLen)
            *maxValueNameLen = longestName;
        if (maxValueLen)
            *maxValueLen = longestData;
        if (securityDescriptor)
            *securityDescriptor = 0;
        if (lastWrite)
            *lastWrite = FILETIME{0, 0};
        return ERROR_SUCCESS;
    });
}

// Handles a caller still holds become invalid, an armed failure is dropped, and a tree kept only
// in memory is lost.
void WyRegistryReset(void) {
    std::lock_guard<std::recursive_mutex> lock(treeLock);
    State& s = state();
    for (WyKeyHandle* handle : s.open)
        delete handle;
    s.open.clear();
    s.loaded = false;
    s.failFunction.clear();
    s.failAfter = 0;
    try {
        load();
    } catch (...) {
        // Later calls then answer ERROR_CANTREAD instead of saving a half-loaded tree over the
        // file.
        s.broken = true;
    }
}

// Replaces a failure armed before; a null function or an n of 0 disarms it, and an n of 1 hits the
// next matching call. Only calls that go through onKey are counted, so naming RegCloseKey has no
// effect.
void WyRegistryFailCall(LPCSTR function, DWORD n, LONG status) {
    std::lock_guard<std::recursive_mutex> lock(treeLock);
    State& s = state();
    try {
        s.failFunction = function && n ? function : "";
    } catch (...) {
        s.failFunction.clear();
    }
    s.failAfter = n;
    s.failStatus = status;
}

// Two handles to one key count as two, and a handle to a deleted key counts until it is closed.
// The roots do not count.
DWORD WyRegistryOpenKeys(void) {
    std::lock_guard<std::recursive_mutex> lock(treeLock);
    return static_cast<DWORD>(state().open.size());
}

}  // extern "C"
