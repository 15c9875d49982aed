// Selection plans (formula_plan.h): made from the decoded program once per search, run on each
// note's stored items. Each step mirrors what the evaluator does for the same node (the order of
// the operands read, & and | stopping once the answer is known, the comparison of one text or
// one number on each side), so that where a plan answers, the evaluator answers the same.
#include "formula_plan.h"

#include <cstring>

namespace eng {
namespace formula {

bool SelectionPlan::make(const Program& program) {
    names_.clear();
    nodes_.clear();
    for (uint16_t& bits : byLength_) bits = 0;
    size_t root = 0;
    if (program.statements.size() != 1 || program.statements[0].kind != StatementKind::Select ||
        !program.statements[0].expr || !add(*program.statements[0].expr, &root)) {
        names_.clear();
        nodes_.clear();
        return false;
    }
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i].size() <= kMaxItemName) byLength_[names_[i].size()] |= static_cast<uint16_t>(1u << i);
    return true;
}

// A comparison of two operands (the evaluator's test), or a chain of & or | (its logic).
bool SelectionPlan::add(const formula::Node& n, size_t* index) {
    if (n.kind != NodeKind::Chain || n.ops.empty() || n.kids.size() != n.ops.size() + 1) return false;
    if (nodes_.size() >= kMaxNodes) return false;
    *index = nodes_.size();
    nodes_.emplace_back();
    const int level = opLevel(n.ops[0]);
    if (level == 3) {
        if (n.kids.size() != 2) return false;  // a = b = c compares a flag: the evaluator's
        Node node;
        node.kind = Kind::Compare;
        node.op = n.ops[0];
        if (!operand(*n.kids[0], &node.a) || !operand(*n.kids[1], &node.b)) return false;
        nodes_[*index] = std::move(node);
        return true;
    }
    if (level != 1 && level != 2) return false;
    Node node;
    node.kind = level == 1 ? Kind::Any : Kind::All;  // the evaluator takes the first operator's level
    for (const auto& kid : n.kids) {
        size_t k = 0;
        if (!add(*kid, &k)) return false;
        node.kids.push_back(static_cast<uint16_t>(k));
    }
    nodes_[*index] = std::move(node);
    return true;
}

bool SelectionPlan::operand(const formula::Node& n, Operand* out) {
    switch (n.kind) {
    case NodeKind::Number:
        out->type = ValueType::Number;
        out->number = n.number;
        return true;
    case NodeKind::Text:
        if (n.text.size() > kMaxTextLength) return false;  // the evaluator fails on it
        out->type = ValueType::Text;
        out->text = n.text;
        return true;
    case NodeKind::Name:
        for (size_t i = 0; i < names_.size(); ++i) {
            if (sameItemName(names_[i], n.text)) {
                out->item = static_cast<int>(i);
                return true;
            }
        }
        if (names_.size() >= kMaxNames || n.text.empty()) return false;
        out->item = static_cast<int>(names_.size());
        names_.push_back(n.text);
        return true;
    default: return false;
    }
}

struct SelectionPlan::Walk {
    const uint8_t* bytes;
    size_t size;
    size_t at = 0;
    DWORD left = 0;  // items not read yet
    bool stamped = false;
    bool started = false;
    uint32_t found = 0;  // bit i: values[i] and lengths[i] hold names_[i]'s first item
    const uint8_t* values[kMaxNames];
    DWORD lengths[kMaxNames];
};

SelectionPlan::Answer SelectionPlan::run(const uint8_t* bytes, size_t size) const {
    Walk walk;
    walk.bytes = bytes;
    walk.size = size;
    const Node& root = nodes_[0];
    return root.kind == Kind::Compare ? compare(root, walk) : logic(root, walk);
}

inline bool SelectionPlan::find(int item, Walk& walk, const uint8_t** value, DWORD* length) const {
    if (!(walk.found & (1u << item)) && !walkTo(item, walk)) return false;
    *value = walk.values[item];
    *length = walk.lengths[item];
    return true;
}

// Reads on until the item's name comes; every name of the plan met on the way is kept.
bool SelectionPlan::walkTo(int item, Walk& walk) const {
    if (!walk.started) {
        walk.started = true;
        if (walk.size == 0 || !readStoredStart(walk.bytes, walk.size, &walk.left, &walk.at, &walk.stamped))
            walk.left = 0;
    }
    const uint8_t* const bytes = walk.bytes;
    const size_t size = walk.size;
    size_t at = walk.at;
    DWORD left = walk.left;
    uint32_t found = walk.found;
    StoredEntry e;
    while (left > 0) {
        --left;
        if (!readStoredEntry(bytes, size, &at, walk.stamped, false, &e)) {
            left = 0;
            break;
        }
        for (uint32_t names = byLength_[e.nameLength] & ~found; names; names &= names - 1) {
            const int i = __builtin_ctz(names);
            const std::string& name = names_[static_cast<size_t>(i)];
            if (!sameItemName(std::string_view(e.name, e.nameLength), name)) continue;
            walk.values[i] = e.value;
            walk.lengths[i] = e.valueLength;
            found |= 1u << i;
        }
        if (found & (1u << item)) break;
    }
    walk.at = at;
    walk.left = left;
    walk.found = found;
    return (found & (1u << item)) != 0;
}

SelectionPlan::Answer SelectionPlan::answer(size_t index, Walk& walk) const {
    const Node& node = nodes_[index];
    return node.kind == Kind::Compare ? compare(node, walk) : logic(node, walk);
}

// & and |, left to right, stopping once the answer is known (the evaluator's logic).
SelectionPlan::Answer SelectionPlan::logic(const Node& node, Walk& walk) const {
    const Answer settles = node.kind == Kind::Any ? Answer::Match : Answer::NoMatch;
    Answer acc = Answer::NoMatch;
    for (uint16_t kid : node.kids) {
        const Node& k = nodes_[kid];
        acc = k.kind == Kind::Compare ? compare(k, walk) : answer(kid, walk);
        if (acc == settles || acc == Answer::Unknown) break;
    }
    return acc;
}

[[gnu::always_inline]] inline SelectionPlan::Answer SelectionPlan::compare(const Node& node, Walk& walk) const {
    // Each operand as the evaluator reads it: a literal, a stored text or number, or the empty
    // text for an item the note does not have.
    ValueType type[2];
    std::string_view text[2];
    double number[2] = {0, 0};
    const Operand* operands[2] = {&node.a, &node.b};
    for (int s = 0; s < 2; ++s) {
        const Operand& o = *operands[s];
        if (o.item < 0) {
            type[s] = o.type;
            text[s] = o.text;
            number[s] = o.number;
            continue;
        }
        const uint8_t* value = nullptr;
        DWORD length = 0;
        if (!find(o.item, walk, &value, &length)) {
            type[s] = ValueType::Text;
            continue;
        }
        const WORD stored = readWord(value);
        if (stored == TYPE_TEXT && length - 2 <= kMaxTextLength) {
            type[s] = ValueType::Text;
            text[s] = std::string_view(reinterpret_cast<const char*>(value) + 2, length - 2);
        } else if (stored == TYPE_NUMBER && length == 10) {
            type[s] = ValueType::Number;
            std::memcpy(&number[s], value + 2, 8);
        } else {
            return Answer::Unknown;
        }
    }
    if (type[0] != type[1]) return Answer::Unknown;  // the evaluator fails on it
    const bool holds = type[0] == ValueType::Text ? textComparisonHolds(node.op, text[0], text[1])
                                                  : numberComparisonHolds(node.op, number[0], number[1]);
    return holds ? Answer::Match : Answer::NoMatch;
}

}  // namespace formula
}  // namespace eng
