// The formula compiler: a lexer and a recursive-descent parser that build the syntax tree, which
// is then encoded into a code block. Errors carry the byte position and length of the text at
// fault; nesting is bounded so that no text can exhaust the stack.
#include "formula.h"

#include <algorithm>

#include <charconv>
#include <cmath>
#include <deque>

namespace eng {
namespace formula {

namespace {

// Thrown by the lexer and the parser on the first error, which ends the compilation, and turned
// into a CompileError in compile. pos and len are byte offsets into the formula text.
struct Failure {
    STATUS status;
    size_t pos, len;
};

// Select stands both for the bare word and for its form between double at signs. Ne likewise has
// two spellings, != and <>, so the parser needs no cases for them.
enum class Tok {
    End, Number, Text, Time, Name, Function, Builtin, Select, Field,
    Semi, LParen, RParen, Assign, Colon, Plus, Minus, Star, Slash,
    Eq, Ne, Lt, Gt, Le, Ge, And, Or, Not,
};

// pos and len cover the token as written, quotes and brackets included, so that errors can point
// at it. Of the other fields, just those that belong to the kind carry a value: a Number fills
// number, a Function fills fn, and so on.
struct Token {
    Tok kind = Tok::End;
    size_t pos = 0, len = 0;
    double number = 0;
    std::string text;  // text literal value or name
    TIMEDATE time{};
    uint16_t builtin = 0;
    const FnInfo* fn = nullptr;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads `count` (or between min and max) digits at text[*at].
bool digits(std::string_view s, size_t* at, size_t minCount, size_t maxCount, int64_t* value) {
    // Reading stops at maxCount even when more digits follow, so the caller has to look at the
    // next character itself. Both *at and *value may have changed when the result is false.
    size_t n = 0;
    *value = 0;
    while (*at < s.size() && isDigit(s[*at]) && n < maxCount) {
        *value = *value * 10 + (s[*at] - '0');
        ++*at;
        ++n;
    }
    return n >= minCount;
}

// Takes YYYY-MM-DD or MM/DD/YYYY with a four-digit year in both. The ranges of month and day are
// not tested here: the result is whatever ftime::dayOf answers for them.
bool parseDatePart(std::string_view s, int64_t* julianDay) {
    size_t at = 0;
    int64_t a, b, c;
    if (!digits(s, &at, 1, 4, &a)) return false;
    // The dash form needs exactly four digits before the first dash. "24-3-5" stops with at == 2,
    // falls through to the slash form and is refused there, while "2024-3-5" is read.
    if (at < s.size() && s[at] == '-' && at == 4) {  // YYYY-MM-DD
        ++at;
        if (!digits(s, &at, 1, 2, &b) || at >= s.size() || s[at] != '-') return false;
        ++at;
        if (!digits(s, &at, 1, 2, &c) || at != s.size()) return false;
        return ftime::dayOf(a, b, c, julianDay);
    }
    if (at > 2 || at >= s.size() || s[at] != '/') return false;  // MM/DD/YYYY
    ++at;
    if (!digits(s, &at, 1, 2, &b) || at >= s.size() || s[at] != '/') return false;
    ++at;
    size_t start = at;
    if (!digits(s, &at, 4, 4, &c) || at != s.size() || at - start != 4) return false;
    // The fields were read as month, day, year and are passed as year, month, day: "03/05/2024"
    // calls dayOf(2024, 3, 5).
    return ftime::dayOf(c, a, b, julianDay);
}

// Takes H:MM, H:MM:SS or H:MM:SS.hh on a 24-hour clock. Seconds and hundredths that are not
// written count as zero, and a fraction must have two digits.
bool parseTimePart(std::string_view s, int64_t* hundredths) {
    size_t at = 0;
    int64_t h, m, sec = 0, hs = 0;
    if (!digits(s, &at, 1, 2, &h) || at >= s.size() || s[at] != ':') return false;
    ++at;
    if (!digits(s, &at, 2, 2, &m)) return false;
    if (at < s.size() && s[at] == ':') {
        ++at;
        if (!digits(s, &at, 2, 2, &sec)) return false;
        if (at < s.size() && s[at] == '.') {
            ++at;
            if (!digits(s, &at, 2, 2, &hs)) return false;
        }
    }
    // Anything left over makes the text invalid. hs needs no range test, since two digits cannot
    // exceed 99. For "13:05:09.25" the sum is ((13 * 60 + 5) * 60 + 9) * 100 + 25 = 4710925.
    if (at != s.size() || h > 23 || m > 59 || sec > 59) return false;
    *hundredths = ((h * 60 + m) * 60 + sec) * 100 + hs;
    return true;
}

// Content of a [date], [time] or [date time] literal.
bool parseDateLiteral(std::string_view s, TIMEDATE* out) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (s.empty()) return false;
    // A part that is not written keeps kWild, so [10:30] reaches ftime::literal with a wild day
    // and [2024-03-05] with a wild time.
    int64_t day = ftime::kWild, time = ftime::kWild;
    size_t space = s.find(' ');
    // With a space inside, the date must come first and the time second; the reverse order fails
    // in parseDatePart. Without one, a colon tells a time from a date.
    if (space != std::string_view::npos) {
        std::string_view d = s.substr(0, space), t = s.substr(space);
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        if (!parseDatePart(d, &day) || !parseTimePart(t, &time)) return false;
    } else if (s.find(':') != std::string_view::npos) {
        if (!parseTimePart(s, &time)) return false;
    } else if (!parseDatePart(s, &day)) {
        return false;
    }
    *out = ftime::literal(day, time);
    return true;
}

// Turns the text into tokens on demand. The parser looks ahead with peek and consumes with take;
// lex makes one token and moves at_ past it. The text is held as a view, so it must outlive the
// lexer.
class Lexer {
public:
    explicit Lexer(std::string_view text) : s_(text) {}

    // The reference stays valid while further tokens are buffered, because push_back on a deque
    // does not move its elements; Parser::statement relies on this when it calls peek(1) while
    // holding peek(). It dies once take removes the token.
    const Token& peek(size_t ahead = 0) {
        while (buffered_.size() <= ahead) buffered_.push_back(lex());
        return buffered_[ahead];
    }
    Token take() {
        peek();
        Token t = std::move(buffered_.front());
        buffered_.pop_front();
        return t;
    }

private:
    [[noreturn]] void fail(STATUS status, size_t pos, size_t len) { throw Failure{status, pos, len}; }

    Token lex() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r' || s_[at_] == '\n'))
            ++at_;
        Token t;
        t.pos = at_;
        // at_ does not move at the end of the text, so each further call gives End again and
        // looking ahead past the end is harmless.
        if (at_ >= s_.size()) return t;
        char c = s_[at_];
        unsigned char uc = static_cast<unsigned char>(c);
        // A dot starts a number just when a digit follows it, as in ".5". The sign is not part of
        // the number: "-5" is a Minus token and a Number, joined later by Parser::unary.
        if (isDigit(c) || (c == '.' && at_ + 1 < s_.size() && isDigit(s_[at_ + 1]))) return number(t);
        if (c == '"') return text(t);
        if (c == '[') return date(t);
        if (c == '@') return at_ + 1 < s_.size() && s_[at_ + 1] == '@' ? builtin(t) : function(t);
        if (isNameStart(uc)) {
            size_t end = at_;
            while (end < s_.size() && isNameChar(static_cast<unsigned char>(s_[end]))) ++end;
            t.text.assign(s_.substr(at_, end - at_));
            t.len = end - at_;
            at_ = end;
            // The keywords are compared after the whole run of name characters has been read, so a
            // longer name that begins with SELECT remains a Name.
            t.kind = sameItemName(t.text, "SELECT") ? Tok::Select : sameItemName(t.text, "FIELD") ? Tok::Field : Tok::Name;
            return t;
        }
        auto two = [&](char second) { return at_ + 1 < s_.size() && s_[at_ + 1] == second; };
        Tok kind;
        size_t len = 1;
        switch (c) {
        case ';': kind = Tok::Semi; break;
        case '(': kind = Tok::LParen; break;
        case ')': kind = Tok::RParen; break;
        case ':':
            kind = two('=') ? Tok::Assign : Tok::Colon;
            len = two('=') ? 2 : 1;
            break;
        case '+': kind = Tok::Plus; break;
        case '-': kind = Tok::Minus; break;
        case '*': kind = Tok::Star; break;
        case '/': kind = Tok::Slash; break;
        case '=': kind = Tok::Eq; break;
        case '&': kind = Tok::And; break;
        case '|': kind = Tok::Or; break;
        case '!':
            kind = two('=') ? Tok::Ne : Tok::Not;
            len = two('=') ? 2 : 1;
            break;
        case '<':
            if (two('=')) kind = Tok::Le, len = 2;
            else if (two('>')) kind = Tok::Ne, len = 2;
            else kind = Tok::Lt;
            break;
        case '>':
            if (two('=')) kind = Tok::Ge, len = 2;
            else kind = Tok::Gt;
            break;
        default:
            // fail does not return, so kind is set on every path that leaves the switch.
            fail(ERR_FORMULA_SYNTAX, at_, 1);
        }
        t.kind = kind;
        t.len = len;
        at_ += len;
        return t;
    }

    Token number(Token t) {
        size_t end = at_;
        while (end < s_.size() && isDigit(s_[end])) ++end;
        if (end < s_.size() && s_[end] == '.') {
            ++end;
            while (end < s_.size() && isDigit(s_[end])) ++end;
        }
        // The exponent belongs to the number just when at least one digit follows the e and its
        // optional sign. In "2e+x" the number is "2" and lexing goes on at the "e".
        if (end < s_.size() && (s_[end] == 'e' || s_[end] == 'E')) {
            size_t e = end + 1;
            if (e < s_.size() && (s_[e] == '+' || s_[e] == '-')) ++e;
            if (e < s_.size() && isDigit(s_[e])) {
                while (e < s_.size() && isDigit(s_[e])) ++e;
                end = e;
            }
        }
        double d = 0;
        // from_chars does not depend on the locale, so the decimal point is a dot everywhere. It
        // has to consume exactly the range scanned above; a value outside the range of a double,
        // such as 1e999, is reported as a bad number.
        auto res = std::from_chars(s_.data() + at_, s_.data() + end, d);
        if (res.ec != std::errc() || res.ptr != s_.data() + end || !std::isfinite(d))
            fail(ERR_FORMULA_BAD_NUMBER, at_, end - at_);
        t.kind = Tok::Number;
        t.number = d;
        t.len = end - at_;
        at_ = end;
        return t;
    }

    // Reads up to the closing quote and resolves escapes on the way. A line break inside the
    // quotes is kept as part of the value, unlike in a bracketed literal, which must close on its
    // own line.
    Token text(Token t) {
        size_t i = at_ + 1;
        std::string value;
        for (;;) {
            if (i >= s_.size()) fail(ERR_FORMULA_UNTERMINATED, at_, s_.size() - at_);
            char c = s_[i];
            if (c == '"') break;
            if (c == '\\') {
                if (i + 1 >= s_.size()) fail(ERR_FORMULA_UNTERMINATED, at_, s_.size() - at_);
                switch (s_[i + 1]) {
                case '"': value += '"'; break;
                case '\\': value += '\\'; break;
                case 'n': value += '\n'; break;
                case 'r': value += '\r'; break;
                case 't': value += '\t'; break;
                default: fail(ERR_FORMULA_BAD_ESCAPE, i, 2);
                }
                i += 2;
                continue;
            }
            value += c;
            ++i;
        }
        t.kind = Tok::Text;
        t.text = std::move(value);
        // The length is that of the source, not of the value: a literal written as "a\nb" has len
        // 6 and a value of three characters.
        t.len = i + 1 - at_;
        at_ = i + 1;
        return t;
    }

    Token date(Token t) {
        size_t close = s_.find(']', at_);
        size_t line = s_.find('\n', at_);
        // A bracket that does not close before the line ends is reported at the bracket alone, so
        // that a forgotten one does not swallow text up to some later literal.
        if (close == std::string_view::npos || (line != std::string_view::npos && line < close))
            fail(ERR_FORMULA_UNTERMINATED, at_, 1);
        t.len = close + 1 - at_;
        // A word in brackets is a keyword ([OK] of @Prompt): it compiles as its text.
        const std::string_view inside = s_.substr(at_ + 1, close - at_ - 1);
        if (!inside.empty() && isNameStart(static_cast<unsigned char>(inside[0])) &&
            std::all_of(inside.begin(), inside.end(), [](char ch) { return isNameChar(static_cast<unsigned char>(ch)); })) {
            t.kind = Tok::Text;
            t.text.assign(inside);
            at_ = close + 1;
            return t;
        }
        if (!parseDateLiteral(s_.substr(at_ + 1, close - at_ - 1), &t.time))
            fail(ERR_FORMULA_BAD_DATE, at_, t.len);
        t.kind = Tok::Time;
        at_ = close + 1;
        return t;
    }

    Token builtin(Token t) {
        size_t i = at_ + 2;
        while (i < s_.size() && (isDigit(s_[i]) || (s_[i] >= 'A' && s_[i] <= 'Z') || (s_[i] >= 'a' && s_[i] <= 'z')))
            ++i;
        // Both closing at signs are required; the test of i + 1 keeps the reads of s_[i] and s_[i
        // + 1] inside the text.
        if (i + 1 >= s_.size() || s_[i] != '@' || s_[i + 1] != '@') fail(ERR_FORMULA_UNTERMINATED, at_, i - at_);
        std::string_view body = s_.substr(at_ + 2, i - at_ - 2);
        t.len = i + 2 - at_;
        at_ = i + 2;
        if (sameItemName(body, "SELECT")) {
            t.kind = Tok::Select;
            return t;
        }
        uint32_t n = 0;
        // Five digits at most keep n at 99999 or below. For a longer or non-numeric body n means
        // nothing, and the test of numeric below stops before it is looked up.
        bool numeric = !body.empty() && body.size() <= 5;
        for (char c : body) {
            if (!isDigit(c)) numeric = false;
            else n = n * 10 + static_cast<uint32_t>(c - '0');
        }
        // at_ has already moved past the token here, so the error takes its place from t.pos.
        if (!numeric || !knownBuiltin(n)) fail(ERR_FORMULA_UNKNOWN_BUILTIN, t.pos, t.len);
        t.kind = Tok::Builtin;
        t.builtin = static_cast<uint16_t>(n);
        return t;
    }

    Token function(Token t) {
        size_t end = at_ + 1;
        while (end < s_.size() && isNameChar(static_cast<unsigned char>(s_[end]))) ++end;
        if (end == at_ + 1) fail(ERR_FORMULA_SYNTAX, at_, 1);
        t.len = end - at_;
        // The name is looked up with its leading at sign, which the substring includes.
        t.fn = findFunction(s_.substr(at_, t.len));
        if (!t.fn) fail(ERR_FORMULA_UNKNOWN_FUNCTION, at_, t.len);
        t.kind = Tok::Function;
        at_ = end;
        return t;
    }

    std::string_view s_;
    size_t at_ = 0;
    std::deque<Token> buffered_;
};

// The operator that t stands for at one level of precedence, or 0 if it has none there, so no Op
// may itself have the value 0. Levels run from loosest to tightest: |, &, comparisons, + and -, *
// and /, then the list colon. Since the colon binds tighter than *, 1:2*3 multiplies the list 1:2
// by 3.
Op binaryOp(Tok t, int level) {
    switch (level) {
    case 1: if (t == Tok::Or) return Op::Or; break;
    case 2: if (t == Tok::And) return Op::And; break;
    case 3:
        switch (t) {
        case Tok::Eq: return Op::Eq;
        case Tok::Ne: return Op::Ne;
        case Tok::Lt: return Op::Lt;
        case Tok::Gt: return Op::Gt;
        case Tok::Le: return Op::Le;
        case Tok::Ge: return Op::Ge;
        default: break;
        }
        break;
    case 4:
        if (t == Tok::Plus) return Op::Add;
        if (t == Tok::Minus) return Op::Sub;
        break;
    case 5:
        if (t == Tok::Star) return Op::Mul;
        if (t == Tok::Slash) return Op::Div;
        break;
    case 6: if (t == Tok::Colon) return Op::List; break;
    }
    return static_cast<Op>(0);
}

// Recursive descent over the lexer's tokens: statement calls expression, level climbs through the
// six binary levels to unary and primary, and parentheses or arguments lead back to expression. A
// Parser serves one text; after a throw its state is not restored.
class Parser {
public:
    explicit Parser(std::string_view text) : lex_(text), size_(text.size()) {}

    Program program() {
        Program p;
        for (;;) {
            while (lex_.peek().kind == Tok::Semi) lex_.take();
            if (lex_.peek().kind == Tok::End) break;
            p.statements.push_back(statement());
            const Token& next = lex_.peek();
            if (next.kind != Tok::Semi && next.kind != Tok::End) unexpected(next);
            if (p.statements.size() > 0xFFFF) throw Failure{ERR_FORMULA_TOO_LARGE, 0, 0};
        }
        // enter counts parentheses, argument lists and unary operators, but not the chain nodes
        // that level puts between them. One parenthesis can hold several nested chains, so the
        // finished tree may be deeper than depth_ ever was, and it is measured again here.
        for (const Statement& s : p.statements) checkDepth(*s.expr, 1);
        return p;
    }

private:
    [[noreturn]] void unexpected(const Token& t) {
        // At the end of the text there is no token to mark, so the error stands just past the last
        // byte with length 0.
        if (t.kind == Tok::End) throw Failure{ERR_FORMULA_END, size_, 0};
        throw Failure{ERR_FORMULA_SYNTAX, t.pos, t.len};
    }

    Token expect(Tok kind) {
        if (lex_.peek().kind != kind) unexpected(lex_.peek());
        return lex_.take();
    }

    // Call it before descending and lower depth_ by hand afterwards. The limit has to act during
    // parsing, as the recursion itself uses the stack; checkDepth comes too late for that.
    void enter(const Token& at) {
        if (++depth_ > kMaxNesting) throw Failure{ERR_FORMULA_NESTING, at.pos, at.len};
    }

    Statement statement() {
        Statement s;
        const Token& t = lex_.peek();
        if (t.kind == Tok::Select) {
            lex_.take();
            s.kind = StatementKind::Select;
        } else if (t.kind == Tok::Field) {
            lex_.take();
            const Token& name = lex_.peek();
            if (name.kind == Tok::End) unexpected(name);
            if (name.kind != Tok::Name) throw Failure{ERR_FORMULA_NAME_EXPECTED, name.pos, name.len};
            s.kind = StatementKind::Field;
            s.name = lex_.take().text;
            // One more token of lookahead tells an assignment from an expression that begins with
            // a name: "a := 1" assigns, "a = 1" compares.
            expect(Tok::Assign);
        } else if (t.kind == Tok::Name && lex_.peek(1).kind == Tok::Assign) {
            s.kind = StatementKind::Assign;
            s.name = lex_.take().text;
            lex_.take();
        }
        s.expr = expression();
        return s;
    }

    std::unique_ptr<Node> expression() { return level(1); }

    // Parses one level of precedence by first parsing the next tighter one. Operators of the same
    // level go into one flat Chain, where ops[i] stands between kids[i] and kids[i + 1]: 1-2+3 has
    // kids 1, 2, 3 and ops Sub, Add. A long sum therefore adds no depth to the tree.
    std::unique_ptr<Node> level(int lvl) {
        if (lvl > 6) return unary();
        std::unique_ptr<Node> first = level(lvl + 1);
        Op op = binaryOp(lex_.peek().kind, lvl);
        // With no operator at this level the operand is passed up as it is, so a lone number does
        // not end up wrapped in six chains.
        if (op == static_cast<Op>(0)) return first;
        auto chain = std::make_unique<Node>();
        chain->kind = NodeKind::Chain;
        chain->pos = first->pos;
        chain->kids.push_back(std::move(first));
        while ((op = binaryOp(lex_.peek().kind, lvl)) != static_cast<Op>(0)) {
            Token t = lex_.take();
            if (chain->kids.size() >= 0xFFFF) throw Failure{ERR_FORMULA_TOO_LARGE, t.pos, t.len};
            chain->ops.push_back(op);
            chain->kids.push_back(level(lvl + 1));
        }
        const Node& last = *chain->kids.back();
        chain->len = static_cast<uint32_t>(last.pos + last.len - chain->pos);
        return chain;
    }

    // Binds tighter than every binary operator, the list colon included: -1:2 is the list of -1
    // and 2, and !a=b compares !a with b. Repeated signs recurse, hence the count through enter.
    std::unique_ptr<Node> unary() {
        const Token& t = lex_.peek();
        Op op;
        if (t.kind == Tok::Minus) op = Op::Neg;
        else if (t.kind == Tok::Plus) op = Op::Plus;
        else if (t.kind == Tok::Not) op = Op::Not;
        else return primary();
        Token opTok = lex_.take();
        enter(opTok);
        auto n = std::make_unique<Node>();
        n->kind = NodeKind::Unary;
        n->op = op;
        n->pos = static_cast<uint32_t>(opTok.pos);
        n->kids.push_back(unary());
        n->len = static_cast<uint32_t>(n->kids[0]->pos + n->kids[0]->len - n->pos);
        --depth_;
        return n;
    }

    std::unique_ptr<Node> leaf(const Token& t, NodeKind kind) {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->pos = static_cast<uint32_t>(t.pos);
        n->len = static_cast<uint32_t>(t.len);
        return n;
    }

    std::unique_ptr<Node> primary() {
        Token t = lex_.take();
        std::unique_ptr<Node> n;
        switch (t.kind) {
        case Tok::Number:
            n = leaf(t, NodeKind::Number);
            n->number = t.number;
            return n;
        case Tok::Text:
            n = leaf(t, NodeKind::Text);
            n->text = std::move(t.text);
            return n;
        case Tok::Time:
            n = leaf(t, NodeKind::Time);
            n->time = t.time;
            return n;
        case Tok::Name:
            n = leaf(t, NodeKind::Name);
            n->text = std::move(t.text);
            return n;
        case Tok::Builtin:
            n = leaf(t, NodeKind::Builtin);
            n->builtin = t.builtin;
            return n;
        case Tok::Function: return call(t);
        case Tok::LParen: {
            enter(t);
            n = expression();
            // Parentheses leave no node of their own; grouping shows in the shape of the tree, and
            // the position of n does not include them.
            expect(Tok::RParen);
            --depth_;
            return n;
        }
        default: unexpected(t);
        }
    }

    // Parses an optional argument list after a function name; a name alone and one with empty
    // parentheses both have no arguments. A semicolon must be followed by an expression, so "(1;)"
    // is a syntax error at the closing parenthesis.
    std::unique_ptr<Node> call(const Token& name) {
        auto n = leaf(name, NodeKind::Call);
        n->fn = name.fn->fn;
        if (lex_.peek().kind == Tok::LParen) {
            enter(lex_.take());
            if (lex_.peek().kind != Tok::RParen) {
                n->kids.push_back(expression());
                while (lex_.peek().kind == Tok::Semi) {
                    lex_.take();
                    n->kids.push_back(expression());
                    // Checked while reading, so that an overlong list is given up early; the exact
                    // count for the function is checked after the list.
                    if (n->kids.size() > kMaxArgs) throw Failure{ERR_FORMULA_ARG_COUNT, name.pos, name.len};
                }
            }
            Token close = expect(Tok::RParen);
            --depth_;
            n->len = static_cast<uint32_t>(close.pos + close.len - name.pos);
        }
        // The argument count is tested before kids[0] is read below. Swapping the two would index
        // an empty vector when the function is written without arguments.
        if (!validArgCount(n->fn, n->kids.size())) throw Failure{ERR_FORMULA_ARG_COUNT, name.pos, name.len};
        if (n->fn == Fn::IsAvailable && n->kids[0]->kind != NodeKind::Name)
            throw Failure{ERR_FORMULA_NAME_EXPECTED, n->kids[0]->pos, n->kids[0]->len};
        return n;
    }

    // The root counts as depth 1. The recursion is itself bounded, because enter has already
    // limited how far the parser could nest.
    void checkDepth(const Node& n, size_t depth) {
        if (depth > kMaxNesting) throw Failure{ERR_FORMULA_NESTING, n.pos, n.len};
        for (const auto& k : n.kids) checkDepth(*k, depth + 1);
    }

    Lexer lex_;
    size_t size_;
    size_t depth_ = 0;
};

// Line and column start at 1, and columns count UTF-8 characters, not bytes: continuation bytes
// (10xxxxxx) are skipped. For a two-byte letter followed by the faulty character, pos is 2 and the
// column is 2.
void locate(std::string_view text, size_t pos, CompileError* e) {
    uint32_t line = 1, column = 1;
    for (size_t i = 0; i < pos && i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    e->line = line;
    e->column = column;
}

}  // namespace

// Parses the text, encodes the tree and builds the code block. Just a fault in the text fills
// *error and returns ERR_FORMULA_COMPILE, with the precise status in error->status; size and
// memory failures return their own status and leave *error reset.
STATUS compile(std::string_view columnName, std::string_view text, std::vector<uint8_t>* code,
               CompileError* error) {
    *error = CompileError();
    // This bound also makes the narrowing of positions and lengths to 32 bits in the parser
    // lossless.
    if (text.size() > 0xFFFF || columnName.size() > 0xFFFF) return ERR_FORMULA_TOO_LARGE;
    Program program;
    try {
        program = Parser(text).program();
    } catch (const Failure& f) {
        if (f.status == ERR_FORMULA_TOO_LARGE) return f.status;
        error->status = f.status;
        error->position = static_cast<uint32_t>(f.pos);
        error->length = static_cast<uint32_t>(f.len);
        locate(text, f.pos, error);
        return ERR_FORMULA_COMPILE;
    } catch (const std::bad_alloc&) {
        return ERR_MEMORY;
    }
    Code c;
    c.flags = program.selects() ? kCodeSelection : 0;
    c.columnName.assign(columnName);
    c.program = encodeProgram(program);
    return buildCode(c, code);
}

}  // namespace formula
}  // namespace eng
