// The registry trees and their file: one line per key ("K <path in hex>", the root's path "-")
// followed by one line per value of that key ("V <name in hex> <type> <data in hex>", "-" for
// nothing), after a first line "WYREG 1". The current user's keys come first; a line "R machine"
// starts the machine's keys (a file without that line has only the user's).
#pragma once

#include "win32base.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wy {
namespace reg {

struct Value {
    std::string name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct Node;
typedef std::shared_ptr<Node> NodePtr;

struct Node {
    std::string name;
    Node* parent = nullptr;
    std::map<std::string, NodePtr> children;  // by lower-case name
    std::vector<Value> values;                // in the order first set
    bool deleted = false;
    std::uint64_t lastWrite = 0;              // seconds since 1970
};

// The two roots a registry file holds.
struct Roots {
    Node* user;
    Node* machine;
};

// Reads the file into both roots (empty when there is no file); false when it cannot be read or
// is not a registry file.
bool LoadTree(const std::string& path, Roots roots);
// Writes both trees whole through a new file renamed over `path`.
bool SaveTree(const std::string& path, const Node& user, const Node& machine);

}  // namespace reg
}  // namespace wy
