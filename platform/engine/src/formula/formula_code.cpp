// Compiled formula code: the block layout, the encoded program, and the printer that turns a
// program back into source text. Code read from storage is untrusted: every length, offset,
// count, opcode and literal is checked before use.
#include "formula.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace eng {
namespace formula {

namespace {

// Bounds-checked reader over a byte range.
class Reader {
public:
    // Keeps the position at or below the size, so the remaining count n_ - at_ can't wrap. A
    // failed read leaves the position where it was.
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool byte(uint8_t* v) {
        if (n_ - at_ < 1) return false;
        *v = p_[at_++];
        return true;
    }
    bool word(WORD* v) {
        if (n_ - at_ < 2) return false;
        *v = readWord(p_ + at_);
        at_ += 2;
        return true;
    }
    bool dword(DWORD* v) {
        if (n_ - at_ < 4) return false;
        *v = readDword(p_ + at_);
        at_ += 4;
        return true;
    }
    bool bytes(size_t len, const uint8_t** v) {
        // Compares against what remains rather than adding to the position, so a huge length can't
        // overflow the check. The returned pointer refers into the source buffer and is valid only
        // as long as that buffer.
        if (n_ - at_ < len) return false;
        *v = p_ + at_;
        at_ += len;
        return true;
    }
    bool string(size_t len, std::string* v) {
        const uint8_t* b;
        if (!bytes(len, &b)) return false;
        v->assign(reinterpret_cast<const char*>(b), len);
        return true;
    }
    // Lets callers insist that the input was used up exactly, with no trailing bytes.
    bool done() const { return at_ == n_; }

private:
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
};

// ---- Program encoding -----------------------------------------------------------------------

void encodeNode(const Node& n, std::vector<uint8_t>& out) {
    // Writes the tree in prefix order: a kind byte, then the payload, then any children. The sum 1
    // + 2 takes 22 bytes: kind 1, count 2, the first number 1 + 8, the operator 1 and the second
    // number 1 + 8. decodeNode must read the fields in the same order.
    out.push_back(static_cast<uint8_t>(n.kind));
    switch (n.kind) {
    case NodeKind::Number: putBytes(out, &n.number, 8); break;
    case NodeKind::Text:
    case NodeKind::Name:
        putWord(out, static_cast<WORD>(n.text.size()));
        putBytes(out, n.text.data(), n.text.size());
        break;
    case NodeKind::Time:
        putDword(out, n.time.Innards[0]);
        putDword(out, n.time.Innards[1]);
        break;
    case NodeKind::Builtin: putWord(out, n.builtin); break;
    case NodeKind::Unary:
        out.push_back(static_cast<uint8_t>(n.op));
        encodeNode(*n.kids[0], out);
        break;
    case NodeKind::Chain:
        putWord(out, static_cast<WORD>(n.kids.size()));
        encodeNode(*n.kids[0], out);
        // Operators sit between operands, so ops[i - 1] goes before child i and there is one
        // operator fewer than there are children.
        for (size_t i = 1; i < n.kids.size(); ++i) {
            out.push_back(static_cast<uint8_t>(n.ops[i - 1]));
            encodeNode(*n.kids[i], out);
        }
        break;
    case NodeKind::Call:
        out.push_back(static_cast<uint8_t>(n.fn));
        out.push_back(static_cast<uint8_t>(n.kids.size()));
        for (const auto& k : n.kids) encodeNode(*k, out);
        break;
    }
}

bool validLiteralTime(const TIMEDATE& t) { return ftime::validLiteral(t); }

// Rebuilds one node and, recursively, its children. The output is assigned only on success, so a
// failure deep in the tree discards the partial node.
bool decodeNode(Reader& r, size_t depth, std::unique_ptr<Node>* out) {
    // Bounds the recursion, since nesting in stored code would otherwise decide how much stack is
    // used. A statement's root starts at depth 1.
    if (depth > kMaxNesting) return false;
    uint8_t kind;
    if (!r.byte(&kind)) return false;
    auto n = std::make_unique<Node>();
    n->kind = static_cast<NodeKind>(kind);
    WORD len;
    switch (n->kind) {
    case NodeKind::Number: {
        const uint8_t* b;
        if (!r.bytes(8, &b)) return false;
        std::memcpy(&n->number, b, 8);
        // Refuses infinities, NaN and anything with the sign bit set, including -0.0. A negative
        // value is expressed as a Neg operator applied to a positive number.
        if (!std::isfinite(n->number) || std::signbit(n->number)) return false;
        break;
    }
    case NodeKind::Text:
        if (!r.word(&len) || len > kMaxTextLength || !r.string(len, &n->text)) return false;
        break;
    case NodeKind::Name:
        // The name is checked because the printer later writes it without quotes.
        if (!r.word(&len) || !r.string(len, &n->text) || !isPlainName(n->text)) return false;
        break;
    case NodeKind::Time:
        if (!r.dword(&n->time.Innards[0]) || !r.dword(&n->time.Innards[1])) return false;
        if (!validLiteralTime(n->time)) return false;
        break;
    case NodeKind::Builtin:
        if (!r.word(&n->builtin) || !knownBuiltin(n->builtin)) return false;
        break;
    case NodeKind::Unary: {
        uint8_t op;
        // The byte is tested as an operator before it is stored, so a binary operator can't end up
        // in a unary node.
        if (!r.byte(&op) || !isUnaryOp(static_cast<Op>(op))) return false;
        n->op = static_cast<Op>(op);
        n->kids.emplace_back();
        if (!decodeNode(r, depth + 1, &n->kids[0])) return false;
        break;
    }
    case NodeKind::Chain: {
        WORD count;
        // A chain needs two operands, which also guarantees that ops[0] exists when the printer
        // asks for the chain's level.
        if (!r.word(&count) || count < 2) return false;
        n->kids.resize(count);
        if (!decodeNode(r, depth + 1, &n->kids[0])) return false;
        int level = 0;
        for (size_t i = 1; i < count; ++i) {
            uint8_t op;
            if (!r.byte(&op)) return false;
            int l = opLevel(static_cast<Op>(op));
            // All operators in a chain must share one precedence level. The printer takes the
            // level from the first operator alone, so a mixed chain would get wrong parentheses.
            if (l == 0 || (level != 0 && l != level)) return false;
            level = l;
            n->ops.push_back(static_cast<Op>(op));
            if (!decodeNode(r, depth + 1, &n->kids[i])) return false;
        }
        break;
    }
    case NodeKind::Call: {
        uint8_t id, argc;
        if (!r.byte(&id) || !r.byte(&argc)) return false;
        const FnInfo* f = functionInfo(id);
        // An unknown function id or an argument count the function doesn't accept is refused
        // before the argument list is sized.
        if (!f || !validArgCount(f->fn, argc)) return false;
        n->fn = f->fn;
        n->kids.resize(argc);
        for (size_t i = 0; i < argc; ++i)
            if (!decodeNode(r, depth + 1, &n->kids[i])) return false;
        // IsAvailable asks about a field, so its argument has to be a bare name and not a computed
        // value. Reading the first child relies on validArgCount refusing an empty list for it.
        if (n->fn == Fn::IsAvailable && n->kids[0]->kind != NodeKind::Name) return false;
        break;
    }
    default:
        return false;
    }
    *out = std::move(n);
    return true;
}

}  // namespace

// Writes a statement count and then, per statement, a kind byte, a length-prefixed name for Field
// and Assign, and the expression. An empty program is just the two count bytes.
std::vector<uint8_t> encodeProgram(const Program& program) {
    std::vector<uint8_t> out;
    putWord(out, static_cast<WORD>(program.statements.size()));
    for (const Statement& s : program.statements) {
        out.push_back(static_cast<uint8_t>(s.kind));
        if (s.kind == StatementKind::Field || s.kind == StatementKind::Assign) {
            putWord(out, static_cast<WORD>(s.name.size()));
            putBytes(out, s.name.data(), s.name.size());
        }
        encodeNode(*s.expr, out);
    }
    return out;
}

// Mirrors encodeProgram and reports any malformed input with the same status. The output is
// replaced only after the whole input has been accepted.
STATUS decodeProgram(const uint8_t* bytes, size_t length, Program* out) {
    Reader r(bytes, length);
    Program program;
    WORD count;
    if (!r.word(&count)) return ERR_FORMULA_BAD_CODE;
    for (size_t i = 0; i < count; ++i) {
        Statement s;
        uint8_t kind;
        // The range check comes before the cast, so later switches see only the four known
        // statement kinds.
        if (!r.byte(&kind) || kind < 1 || kind > 4) return ERR_FORMULA_BAD_CODE;
        s.kind = static_cast<StatementKind>(kind);
        if (s.kind == StatementKind::Field || s.kind == StatementKind::Assign) {
            WORD len;
            if (!r.word(&len) || !r.string(len, &s.name) || !isPlainName(s.name))
                return ERR_FORMULA_BAD_CODE;
        }
        if (!decodeNode(r, 1, &s.expr)) return ERR_FORMULA_BAD_CODE;
        program.statements.push_back(std::move(s));
    }
    // Leftover bytes mean the count and the contents disagree, so the program is refused.
    if (!r.done()) return ERR_FORMULA_BAD_CODE;
    *out = std::move(program);
    return NOERROR;
}

// ---- Code blocks ----------------------------------------------------------------------------

namespace {

// Reads the header, then column name, program, summary names and merged columns, in the order
// buildCode writes them. The available size may exceed the block's own length; the outputs are set
// only when everything checks out.
STATUS parseBlock(const uint8_t* bytes, size_t available, bool nested, Code* out, Program* program) {
    if (!bytes || available < kCodeHeaderLength) return ERR_FORMULA_BAD_CODE;
    Reader h(bytes, kCodeHeaderLength);
    DWORD magic, total, programLength;
    WORD version, flags, nameLength, summaries, merges, reserved;
    // The results of these reads are not tested because the size check above covers the entire
    // header. The fields take 24 bytes, with the total length at offset 8, where other functions
    // read it directly.
    h.dword(&magic);
    h.word(&version);
    h.word(&flags);
    h.dword(&total);
    h.word(&nameLength);
    h.word(&summaries);
    h.word(&merges);
    h.word(&reserved);
    h.dword(&programLength);
    // The column flag must be set exactly when there is a column name, and a nested block may not
    // hold merges, which limits the recursion below to one level.
    if (magic != kCodeMagic || version != kCodeVersion || reserved != 0 ||
        (flags & ~(kCodeSelection | kCodeColumn)) != 0 || total < kCodeHeaderLength ||
        total > available || total > kMaxCodeLength || (nested && merges != 0) ||
        ((flags & kCodeColumn) != 0) != (nameLength != 0))
        return ERR_FORMULA_BAD_CODE;

    // Bounded by the block's stated total, not by the available memory, so bytes after the block
    // are ignored and the final check covers just the block.
    Reader r(bytes + kCodeHeaderLength, total - kCodeHeaderLength);
    Code code;
    code.flags = flags;
    const uint8_t* p;
    if (!r.string(nameLength, &code.columnName) || !r.bytes(programLength, &p))
        return ERR_FORMULA_BAD_CODE;
    // Copied now, since the pointer is reused below for each merged column.
    code.program.assign(p, p + programLength);
    Program decoded;
    if (decodeProgram(p, programLength, &decoded) != NOERROR) return ERR_FORMULA_BAD_CODE;
    // The selection flag repeats what the program already says, so the two have to agree.
    if (decoded.selects() != ((flags & kCodeSelection) != 0)) return ERR_FORMULA_BAD_CODE;
    for (size_t i = 0; i < summaries; ++i) {
        WORD len;
        std::string name;
        if (!r.word(&len) || len == 0 || !r.string(len, &name)) return ERR_FORMULA_BAD_CODE;
        code.summaryNames.push_back(std::move(name));
    }
    for (size_t i = 0; i < merges; ++i) {
        DWORD len;
        if (!r.dword(&len) || !r.bytes(len, &p)) return ERR_FORMULA_BAD_CODE;
        Code column;
        // The merged column's program is decoded only to check it; the null argument drops the
        // result.
        if (parseBlock(p, len, true, &column, nullptr) != NOERROR) return ERR_FORMULA_BAD_CODE;
        // The length prefix and the nested header's total must match. The read at offset 8 is in
        // range because parseBlock has just confirmed a complete header.
        if (readDword(p + 8) != len) return ERR_FORMULA_BAD_CODE;
        code.merged.push_back(std::move(column));
    }
    if (!r.done()) return ERR_FORMULA_BAD_CODE;
    *out = std::move(code);
    if (program) *program = std::move(decoded);
    return NOERROR;
}

}  // namespace

STATUS parseCode(const uint8_t* bytes, size_t available, Code* out, Program* program) {
    return parseBlock(bytes, available, false, out, program);
}

// Works in two passes: it adds up all sizes and encodes the merged columns first, then writes.
// Limits are checked before the output is cleared, so a failure leaves it unchanged. A one-letter
// column name, a 12-byte program and the summary name "Sum" give 24 + 1 + 12 + (2 + 3) = 42 bytes.
STATUS buildCode(const Code& code, std::vector<uint8_t>* out) {
    std::vector<std::vector<uint8_t>> merged;
    size_t total = kCodeHeaderLength + code.columnName.size() + code.program.size();
    if (code.columnName.size() > 0xFFFF || code.summaryNames.size() > 0xFFFF ||
        code.merged.size() > 0xFFFF)
        return ERR_FORMULA_TOO_LARGE;
    for (const std::string& s : code.summaryNames) {
        if (s.size() > 0xFFFF) return ERR_FORMULA_TOO_LARGE;
        total += 2 + s.size();
    }
    for (const Code& c : code.merged) {
        merged.emplace_back();
        // Each merged column becomes a complete block with its own header, stored behind a 4-byte
        // length.
        STATUS st = buildCode(c, &merged.back());
        if (st != NOERROR) return st;
        total += 4 + merged.back().size();
    }
    if (total > kMaxCodeLength) return ERR_FORMULA_TOO_LARGE;
    std::vector<uint8_t>& o = *out;
    o.clear();
    o.reserve(total);
    putDword(o, kCodeMagic);
    putWord(o, kCodeVersion);
    // Only the selection flag is taken from the input. The column flag is derived from the name,
    // so the pair can't disagree with what parseBlock demands.
    WORD flags = static_cast<WORD>(code.flags & kCodeSelection);
    if (!code.columnName.empty()) flags |= kCodeColumn;
    putWord(o, flags);
    putDword(o, static_cast<DWORD>(total));
    putWord(o, static_cast<WORD>(code.columnName.size()));
    putWord(o, static_cast<WORD>(code.summaryNames.size()));
    putWord(o, static_cast<WORD>(code.merged.size()));
    // The reserved word, which parseBlock requires to be zero.
    putWord(o, 0);
    putDword(o, static_cast<DWORD>(code.program.size()));
    putBytes(o, code.columnName.data(), code.columnName.size());
    putBytes(o, code.program.data(), code.program.size());
    for (const std::string& s : code.summaryNames) {
        putWord(o, static_cast<WORD>(s.size()));
        putBytes(o, s.data(), s.size());
    }
    for (const auto& m : merged) {
        putDword(o, static_cast<DWORD>(m.size()));
        putBytes(o, m.data(), m.size());
    }
    return NOERROR;
}

// Accepts any address, including one in the middle of an engine memory block, where the available
// size comes from that block. For other memory the caller must ensure that the first 12 bytes are
// readable and, if the magic matches, the full stated length too.
STATUS parseCodeAt(const void* address, Code* out, Program* program) {
    if (!address) return ERR_BAD_PARAM;
    size_t available = 0;
    if (!findMemContaining(address, &available)) {
        // Outside engine memory nothing bounds the block but its own length.
        const auto* p = static_cast<const uint8_t*>(address);
        if (readDword(p) != kCodeMagic) return ERR_FORMULA_BAD_CODE;
        available = readDword(p + 8);
    }
    return parseCode(static_cast<const uint8_t*>(address), available, out, program);
}

// ---- Printer --------------------------------------------------------------------------------

namespace {

// Neg and Sub share a sign, as do Plus and Add. The printed text tells them apart by position:
// unary operators touch their operand, while binary ones stand between two operands with spaces
// around them.
const char* opText(Op op) {
    switch (op) {
    case Op::Neg: return "-";
    case Op::Plus: return "+";
    case Op::Not: return "!";
    case Op::Or: return "|";
    case Op::And: return "&";
    case Op::Eq: return "=";
    case Op::Ne: return "!=";
    case Op::Lt: return "<";
    case Op::Gt: return ">";
    case Op::Le: return "<=";
    case Op::Ge: return ">=";
    case Op::Add: return "+";
    case Op::Sub: return "-";
    case Op::Mul: return "*";
    case Op::Div: return "/";
    case Op::List: return ":";
    }
    return "?";
}

// Declared ahead because printOperand and printNode call each other.
void printNode(const Node& n, std::string& out);

void printNumber(double d, std::string& out) {
    char buf[64];
    // Without a format argument, to_chars writes the shortest digits that read back as the same
    // double, so 0.1 prints as 0.1. It adds no terminating null, hence the append up to the
    // returned pointer.
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, res.ptr);
}

// Quotes the text and escapes the characters that would end or alter the literal, so a"b is
// printed as "a\"b". Other bytes pass through unchanged.
void printText(const std::string& t, std::string& out) {
    out += '"';
    for (char c : t) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    out += '"';
}

// An operand inside a chain of `level` (or of a unary operator, level 7) needs parentheses when
// it is a chain that binds as loosely or looser.
void printOperand(const Node& n, int level, std::string& out) {
    // Equal levels need parentheses as well: a - (b - c) is a chain inside a chain, and without
    // them it would read as the single chain a - b - c, with a different value.
    bool paren = n.kind == NodeKind::Chain && opLevel(n.ops[0]) <= level;
    if (paren) out += '(';
    printNode(n, out);
    if (paren) out += ')';
}

void printNode(const Node& n, std::string& out) {
    switch (n.kind) {
    case NodeKind::Number: printNumber(n.number, out); break;
    case NodeKind::Text: printText(n.text, out); break;
    case NodeKind::Time:
        out += '[';
        out += ftime::literalText(n.time, true);
        out += ']';
        break;
    case NodeKind::Name: out += n.text; break;
    case NodeKind::Builtin:
        out += "@@";
        out += std::to_string(n.builtin);
        out += "@@";
        break;
    case NodeKind::Unary:
        out += opText(n.op);
        printOperand(*n.kids[0], 7, out);
        break;
    case NodeKind::Chain: {
        int level = opLevel(n.ops[0]);
        printOperand(*n.kids[0], level, out);
        for (size_t i = 1; i < n.kids.size(); ++i) {
            out += ' ';
            out += opText(n.ops[i - 1]);
            out += ' ';
            printOperand(*n.kids[i], level, out);
        }
        break;
    }
    case NodeKind::Call: {
        // The lookup result is used without a null check, so the node must hold a known function,
        // which decodeNode ensures for decoded programs.
        out += functionInfo(static_cast<uint8_t>(n.fn))->name;
        // A call without arguments is printed as the bare name, with no empty parentheses.
        if (n.kids.empty()) break;
        out += '(';
        for (size_t i = 0; i < n.kids.size(); ++i) {
            if (i) out += "; ";
            // Arguments are already delimited by the semicolons and the closing parenthesis, so
            // they need no parentheses of their own.
            printNode(*n.kids[i], out);
        }
        out += ')';
        break;
    }
    }
}

}  // namespace

// Joins the statements with semicolons and puts each kind's prefix before its expression, giving
// text such as FIELD X := 1; SELECT X = 1. Layout and comments aren't part of the program, so the
// output is a normalized form.
std::string print(const Program& program) {
    std::string out;
    for (size_t i = 0; i < program.statements.size(); ++i) {
        const Statement& s = program.statements[i];
        if (i) out += "; ";
        switch (s.kind) {
        case StatementKind::Select: out += "SELECT "; break;
        case StatementKind::Field: out += "FIELD " + s.name + " := "; break;
        case StatementKind::Assign: out += s.name + " := "; break;
        case StatementKind::Expr: break;
        }
        printNode(*s.expr, out);
    }
    return out;
}

}  // namespace formula
}  // namespace eng
