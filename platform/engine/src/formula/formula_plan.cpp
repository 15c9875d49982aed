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
        if (node.a.item < 0 && node.b.item >= 0) {
            // A constant on the left: the item goes left and the operator turns round, so that
            // each comparison of an item with a constant is read one way.
            std::swap(node.a, node.b);
            node.op = node.op == Op::Lt ? Op::Gt : node.op == Op::Gt ? Op::Lt : node.op == Op::Le ? Op::Ge
                    : node.op == Op::Ge ? Op::Le : node.op;
        }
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

namespace {

uint32_t load4(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// sameItemName for a stored name of the same length as the plan's: names are mostly stored
// as the formula spells them, so the same bytes (compared four at a time) settle it first.
inline bool sameName(const char* stored, size_t length, const std::string& name) {
    if (length >= 4 && length <= 8 && load4(stored) == load4(name.data()) &&
        load4(stored + length - 4) == load4(name.data() + length - 4))
        return true;
    return sameItemName(std::string_view(stored, length), name);
}

}  // namespace

struct SelectionPlan::Walk {
    const uint8_t* bytes;
    size_t size;
    size_t at = 0;
    DWORD left = 0;  // items not read yet
    bool stamped = false;
    bool summaryOnly = false;  // an item not found is not known to be missing
    uint32_t found = 0;  // bit i: values[i] and lengths[i] hold names_[i]'s first item
    const uint8_t* values[kMaxNames];
    DWORD lengths[kMaxNames];
};

SelectionPlan::Answer SelectionPlan::run(const uint8_t* bytes, size_t size, bool summaryOnly) const {
    Walk walk;
    walk.bytes = bytes;
    walk.size = size;
    walk.summaryOnly = summaryOnly;
    if (size == 0 || !readStoredStart(bytes, size, &walk.left, &walk.at, &walk.stamped)) walk.left = 0;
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
            if (!sameName(e.name, e.nameLength, names_[static_cast<size_t>(i)])) continue;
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

// One side of a comparison as the evaluator reads it: a literal, a stored text or number, or
// the empty text for an item the note does not have. False for an item the plan cannot read
// (and for one a summary lacks).
[[gnu::always_inline]] inline bool SelectionPlan::read(const Operand& o, Walk& walk, Side* side) const {
    if (o.item < 0) {
        side->type = o.type;
        side->text = o.text;
        side->number = o.number;
        return true;
    }
    const uint8_t* value = nullptr;
    DWORD length = 0;
    if (!find(o.item, walk, &value, &length)) {
        if (walk.summaryOnly) return false;
        side->type = ValueType::Text;
        side->text = std::string_view();
        return true;
    }
    const WORD stored = readWord(value);
    if (stored == TYPE_TEXT && length - 2 <= kMaxTextLength) {
        side->type = ValueType::Text;
        side->text = std::string_view(reinterpret_cast<const char*>(value) + 2, length - 2);
        return true;
    }
    if (stored == TYPE_NUMBER && length == 10) {
        side->type = ValueType::Number;
        std::memcpy(&side->number, value + 2, 8);
        return true;
    }
    return false;
}

[[gnu::always_inline]] inline SelectionPlan::Answer SelectionPlan::compare(const Node& node, Walk& walk) const {
    Side a, b;
    if (!read(node.a, walk, &a)) return Answer::Unknown;
    if (node.b.item < 0) {
        // An item against a constant: the constant as it stands.
        if (a.type != node.b.type) return Answer::Unknown;  // the evaluator fails on it
        const bool holds = a.type == ValueType::Text ? textComparisonHolds(node.op, a.text, node.b.text)
                                                     : numberComparisonHolds(node.op, a.number, node.b.number);
        return holds ? Answer::Match : Answer::NoMatch;
    }
    if (!read(node.b, walk, &b)) return Answer::Unknown;
    if (a.type != b.type) return Answer::Unknown;
    const bool holds = a.type == ValueType::Text ? textComparisonHolds(node.op, a.text, b.text)
                                                 : numberComparisonHolds(node.op, a.number, b.number);
    return holds ? Answer::Match : Answer::NoMatch;
}

}  // namespace formula
}  // namespace eng
