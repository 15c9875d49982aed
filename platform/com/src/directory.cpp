// A storage's state bits and times patched into the directory of a written compound file:
// libgsf's writer does not carry them. The entries are walked by element (names matched as
// storages match them), each entry once, each storage's children found through one index.
#include "filetables.h"
#include "storagetree.h"

#include <unordered_map>

namespace com {

bool writeStorageDetails(std::vector<std::uint8_t>& file, const Element& root) {
    FileTables dir(file);
    if (dir.count() == 0 || dir.entry(0)[kType] != kRootEntry) return false;
    std::vector<bool> seen(dir.count());
    seen[0] = true;
    struct Pending {
        std::uint32_t entry;
        const Element* element;
        int depth;
    };
    std::vector<Pending> storages{{0, &root, 0}};
    while (!storages.empty()) {
        const Pending at = storages.back();
        storages.pop_back();
        std::uint8_t* own = dir.entry(at.entry);
        put32(own + kStateBits, at.element->stateBits);
        put64(own + kCreated, at.element->created);
        put64(own + kModified, at.element->modified);
        if (at.depth >= kMaxDepth) continue;
        // The storage's children by folded name (the first of a name, as find() takes it).
        std::unordered_map<std::u16string, const Element*> children;
        for (const auto& [name, element] : at.element->children)
            if (element->storage) children.emplace(foldedName(name), element.get());
        std::vector<std::uint32_t> pending{u32(own + kChild)};
        while (!pending.empty()) {
            const std::uint32_t index = pending.back();
            pending.pop_back();
            if (index >= dir.count() || seen[index]) continue;
            seen[index] = true;
            const std::uint8_t* entry = dir.entry(index);
            pending.push_back(u32(entry + kLeft));
            pending.push_back(u32(entry + kRight));
            const size_t bytes = size_t(entry[kNameLength] | entry[kNameLength + 1] << 8);
            if (bytes < 2 || bytes > 64 || entry[kType] != kStorageEntry) continue;
            std::u16string name;
            for (size_t i = 0; i + 2 < bytes; i += 2) name += char16_t(entry[i] | entry[i + 1] << 8);
            const auto child = children.find(foldedName(name));
            if (child != children.end()) storages.push_back({index, child->second, at.depth + 1});
        }
    }
    return true;
}

}  // namespace com
