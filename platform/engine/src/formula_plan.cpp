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
    nameViews_.clear();
    nodes_.clear();
    size_t root = 0;
    if (program.statements.size() != 1 || program.statements[0].kind != StatementKind::Select ||
        !program.statements[0].expr || !add(*program.statements[0].expr, &root)) {
        names_.clear();
        nodes_.clear();
        return false;
    }
    nameViews_.assign(names_.begin(), names_.end());
    items_.setNames(nameViews_.data(), nameViews_.size());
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
        node.comparison = true;
        node.op = n.ops[0];
        if (!operand(*n.kids[0], &node.a) || !operand(*n.kids[1], &node.b)) return false;
        nodes_[*index] = std::move(node);
        return true;
    }
    if (level != 1 && level != 2) return false;
    Node node;
    node.any = level == 1;  // the evaluator takes the first operator's level for the chain
    for (const auto& kid : n.kids) {
        size_t k = 0;
        if (!add(*kid, &k)) return false;
        node.kids.push_back(k);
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

SelectionPlan::Answer SelectionPlan::run(const uint8_t* bytes, size_t size) {
    items_.reset(bytes, size);
    return answer(0);
}

SelectionPlan::Answer SelectionPlan::answer(size_t index) {
    const Node& node = nodes_[index];
    if (!node.comparison) {
        Answer acc = Answer::NoMatch;
        for (size_t i = 0; i < node.kids.size(); ++i) {
            if (i > 0 && (node.any ? acc == Answer::Match : acc == Answer::NoMatch)) break;
            acc = answer(node.kids[i]);
            if (acc == Answer::Unknown) return acc;
        }
        return acc;
    }
    // Each operand as the evaluator reads it: a literal, a stored text or number, or the empty
    // text for an item the note does not have.
    struct Read {
        ValueType type;
        std::string_view text;
        double number;
    };
    Read side[2];
    const Operand* operands[2] = {&node.a, &node.b};
    for (int s = 0; s < 2; ++s) {
        const Operand& o = *operands[s];
        Read& r = side[s];
        if (o.item < 0) {
            r = Read{o.type, o.text, o.number};
            continue;
        }
        const ItemRef* found = items_.find(static_cast<size_t>(o.item));
        if (!found) {
            r = Read{ValueType::Text, std::string_view(), 0};
            continue;
        }
        const ItemRef& item = *found;
        const WORD type = readWord(item.value);
        if (type == TYPE_TEXT && item.length - 2 <= kMaxTextLength) {
            r = Read{ValueType::Text, std::string_view(reinterpret_cast<const char*>(item.value) + 2, item.length - 2), 0};
        } else if (type == TYPE_NUMBER && item.length == 10) {
            r = Read{ValueType::Number, std::string_view(), 0};
            std::memcpy(&r.number, item.value + 2, 8);
        } else {
            return Answer::Unknown;
        }
    }
    if (side[0].type != side[1].type) return Answer::Unknown;  // the evaluator fails on it
    const bool holds = side[0].type == ValueType::Text ? textComparisonHolds(node.op, side[0].text, side[1].text)
                                                       : numberComparisonHolds(node.op, side[0].number, side[1].number);
    return holds ? Answer::Match : Answer::NoMatch;
}

}  // namespace formula
}  // namespace eng
