// Reading and writing the registry's file (format in regfile.h), through the engine's file seam.
#include "regfile.h"
#include "win32registry.h"
#include "files.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace wy {
namespace reg {

namespace {

// Saves the registry's user and machine trees as lines of text and rebuilds them from it. SaveTree
// writes a header, the user's tree, a line that switches trees, then the machine's tree; each key
// line carries its full path and is followed by the lines of its values. LoadTree depends on that
// order, remembering the tree being filled and the key last named. Names and data are written in
// hex, so blanks, line breaks or zero bytes in them cannot split a line. The trees are filled in
// place, so a failed load can leave part of the file in them.
const char kDigits[] = "0123456789abcdef";

// An empty run becomes "-" because the reader splits fields at blanks and would not notice an
// empty one. The bytes 0x41 0x0f give "410f".
std::string hex(const void* bytes, size_t size) {
    if (size == 0)
        return "-";
    std::string out;
    out.reserve(size * 2);
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) {
        out += kDigits[p[i] >> 4];
        out += kDigits[p[i] & 15];
    }
    return out;
}

// Accepts just what hex writes, so capital letters are refused with -1.
int digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The output is cleared first, so one buffer can serve many calls, but after a failure it may hold
// the bytes decoded so far. "4a" gives 4 * 16 + 10 = 74.
bool unhex(const std::string& text, std::vector<unsigned char>* out) {
    out->clear();
    if (text == "-")
        return true;
    if (text.empty() || text.size() % 2)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out->push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return true;
}

// Folds ASCII letters only, whatever the locale, so the bytes of multi-byte characters stay as
// they are. LoadTree uses the result to index subkeys and to spot repeated value names.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Writes a tree key by key, parents before their subkeys, without recursion (a stack of the keys
// still to write, each with its path).
void writeTree(const Node& root, std::string* out) {
    std::vector<std::pair<const Node*, std::string>> pending{{&root, std::string()}};
    while (!pending.empty()) {
        const Node* node = pending.back().first;
        // Moved out before pop_back destroys the entry. The node pointers are borrowed, so the
        // tree must not change while it is being written.
        const std::string path = std::move(pending.back().second);
        pending.pop_back();
        *out += "K " + (path.empty() ? std::string("-") : hex(path.data(), path.size())) + "\n";
        for (const Value& value : node->values) {
            *out += "V " + hex(value.name.data(), value.name.size()) + " " + std::to_string(value.type) +
                    " " + hex(value.data.data(), value.data.size()) + "\n";
        }
        // Pushed in reverse so that subkeys come out by name.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            pending.emplace_back(it->second.get(), path.empty() ? it->second->name : path + "\\" + it->second->name);
    }
}

// A file that does not exist counts as success with `missing` set, which lets the caller tell a
// first start from a real read error.
bool readAll(const std::string& path, std::string* text, bool* missing) {
    *missing = false;
    eng::fs::File file;
    int error = file.open(path, O_RDONLY | O_CLOEXEC);
    if (error == ENOENT) {
        *missing = true;
        return true;
    }
    if (error)
        return false;
    text->clear();
    char buffer[65536];
    std::uint64_t offset = 0;
    for (;;) {
        size_t got = 0;
        if (file.readAt(buffer, sizeof buffer, offset, &got))
            return false;
        text->append(buffer, got);
        offset += got;
        // A short read marks the end of the file.
        if (got < sizeof buffer)
            break;
    }
    return file.close() == 0;
}

}  // namespace

bool LoadTree(const std::string& path, Roots roots) {
    // New files that processes ended while saving the registry left beside it hold nothing
    // that the file itself does not.
    eng::fs::removeLeftovers(path);
    Node* root = roots.user;
    std::string text;
    bool missing = false;
    if (!readAll(path, &text, &missing))
        return false;
    // No file yet means nothing was saved, so the trees stay as they were and the load succeeds.
    if (missing)
        return true;
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != "WYREG 1")
        return false;
    // Null until a key line is read, so a value line with no key before it is refused.
    Node* current = nullptr;
    std::vector<unsigned char> bytes;
    std::map<const Node*, std::set<std::string>> names;  // the value names of each key, lower case
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string kind, a, b, c, extra;
        fields >> kind;
        if (kind == "K") {
            // The attempt to read one more field rejects lines with trailing content.
            if (!(fields >> a) || (fields >> extra) || !unhex(a, &bytes))
                return false;
            std::string keyPath(bytes.begin(), bytes.end());
            current = root;
            size_t start = 0, depth = 0;
            // The path "-" decodes to nothing, skips the loop and leaves the root itself as the
            // current key. For "a\b" the parts are "a" from 0 and "b" from 2. The `<=` lets a
            // trailing backslash produce an empty part, which is then refused.
            while (!keyPath.empty() && start <= keyPath.size()) {
                size_t slash = keyPath.find('\\', start);
                std::string part = keyPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
                if (part.empty() || part.size() > WY_REG_MAX_KEY_NAME || part.find('\0') != std::string::npos ||
                    ++depth > WY_REG_MAX_DEPTH)
                    return false;
                // Indexing adds an empty pointer for an unknown name, which is filled in just
                // below. Parents not listed earlier are therefore created on the way, and the
                // first spelling read is the one kept.
                NodePtr& next = current->children[lower(part)];
                if (!next) {
                    next = std::make_shared<Node>();
                    next->name = part;
                    next->parent = current;
                }
                current = next.get();
                if (slash == std::string::npos)
                    break;
                start = slash + 1;
            }
        } else if (kind == "R") {
            // The machine's keys follow, once, after the user's.
            if (!(fields >> a) || (fields >> extra) || a != "machine" || root == roots.machine)
                return false;
            root = roots.machine;
            // Forces a new key line after the switch; otherwise a value could still land in the
            // last key of the user's tree.
            current = nullptr;
        } else if (kind == "V") {
            if (!current || !(fields >> a >> b >> c) || (fields >> extra))
                return false;
            Value value;
            if (!unhex(a, &bytes))
                return false;
            value.name.assign(bytes.begin(), bytes.end());
            if (value.name.size() > WY_REG_MAX_VALUE_NAME || value.name.find('\0') != std::string::npos)
                return false;
            // A name given twice in one key would leave a second value behind every change.
            if (!names[current].insert(lower(value.name)).second)
                return false;
            char* end = nullptr;
            unsigned long type = std::strtoul(b.c_str(), &end, 10);
            // The whole field must be used up by the number. The upper limit matters where
            // unsigned long has 64 bits, as the cast below would drop the high ones.
            if (!end || *end || type > 0xFFFFFFFFul)
                return false;
            value.type = static_cast<DWORD>(type);
            if (!unhex(c, &bytes))
                return false;
            if (bytes.size() > WY_REG_MAX_DATA)
                return false;
            value.data.assign(bytes.begin(), bytes.end());
            current->values.push_back(std::move(value));
        } else if (!line.empty()) {
            return false;
        }
    }
    return true;
}

// Builds the complete text in memory before the file is touched. The user's tree has to come
// first, because LoadTree starts there and changes over only at the "R machine" line.
bool SaveTree(const std::string& path, const Node& user, const Node& machine) {
    std::string text = "WYREG 1\n";
    writeTree(user, &text);
    text += "R machine\n";
    writeTree(machine, &text);
    return eng::fs::writeWhole(path, text.data(), text.size(), 0600, eng::fs::Place::Replace) == 0;
}

}  // namespace reg
}  // namespace wy
