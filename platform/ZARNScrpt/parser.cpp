/*
 * Turns script text into a syntax tree in two passes: Lexer cuts the whole text into a token list,
 * then Parser walks that list by recursive descent and builds one node tree per statement. The
 * parser looks ahead and steps forward by index without changing the list, so references to tokens
 * stay good throughout a parse. Each method handles one level of precedence and calls the next
 * tighter one, from Statement down to Primary. White space carries meaning: the lexer uses it to
 * tell a negative number from a subtraction, and the parser to tell an item from an argument. The
 * first error throws a CompileError with its line and column, and no partial tree is returned.
 */
#include "platform/ZARNScrpt/ast.h"
#include "platform/ZARNScrpt/exceptions.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zarnutil/wstr.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace ZarnScript {

namespace {

// Sep stands for a line end or a semicolon, and End closes the list. Op and Amp are separate kinds
// because & marks a reference and is not an operator. Most punctuation has empty text, while Op
// keeps its spelling so that the parser can compare it.
enum class Tok {
    Ident,
    Int,
    Float,
    String,
    Name,
    Node,
    LParen,
    RParen,
    HashParen, // #(
    HashBrace, // #{
    RBrace,
    LBracket,
    RBracket,
    Comma,
    Dot,
    DotDot,
    Colon,
    Equals,
    Op, // + - * / == != < > <= >=
    Amp,
    Sep,
    End
};

// Line and column count from 1 and point at the token's first character. Text holds the decoded
// content, so a String has neither its quotes nor its escapes.
struct Token {
    Tok kind = Tok::End;
    std::u16string text;
    int line = 1;
    int column = 1;
    bool spaceBefore = false; // white space (or the start) right before the token
};

// Deeper nesting than this is refused rather than recursed into.
constexpr int kMaxNesting = 200;

[[noreturn]] void SyntaxError(int line, int column, const std::u16string& what) {
    throw CompileError(line, column, WStr(what));
}

// Everything above 0x7F counts as a letter, so names may be written in other alphabets without any
// table of character classes.
bool IsIdentStart(MCHAR c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c > 0x7F;
}
bool IsIdentChar(MCHAR c) {
    return IsIdentStart(c) || (c >= u'0' && c <= u'9');
}
bool IsDigit(MCHAR c) {
    return c >= u'0' && c <= u'9';
}

// True for tokens after which a minus can be a subtraction. NegativeLiteral relies on it, so a new
// token kind that ends a value belongs here too.
bool EndsOperand(const Token& t) {
    switch (t.kind) {
    case Tok::Ident:
    case Tok::Int:
    case Tok::Float:
    case Tok::String:
    case Tok::Name:
    case Tok::Node:
    case Tok::RParen:
    case Tok::RBracket:
    case Tok::RBrace:
        return true;
    default:
        return false;
    }
}

class Lexer {
public:
    explicit Lexer(std::u16string_view s) : s_(s) {}

    // The closing End token is what lets the parser look ahead without bounds checks of its own,
    // even for empty text. The list is moved out, so a Lexer serves for one call.
    std::vector<Token> Tokens() {
        while (i_ < s_.size())
            Step();
        Push(Tok::End, u"", s_.size());
        return std::move(tokens_);
    }

private:
    int Column(size_t at) const { return static_cast<int>(at - lineStart_) + 1; }

    // The column is taken from the current line start, so a token must be pushed before NewLine
    // moves on. A token that may span lines cannot use this, which is why StringLiteral builds its
    // own.
    void Push(Tok kind, std::u16string text, size_t at) {
        const bool space = at == 0 || s_[at - 1] == u' ' || s_[at - 1] == u'\t' || s_[at - 1] == u'\n' ||
                           s_[at - 1] == u'\r' || s_[at - 1] == u';';
        tokens_.push_back({kind, std::move(text), line_, Column(at), space});
    }

    // Takes the index of the first character after the line end, which becomes column 1.
    void NewLine(size_t next) {
        ++line_;
        lineStart_ = next;
    }

    // Consumes one token, one blank or one comment. The order of the tests matters: -- must be
    // seen before a negative number, .5 before a lone dot, and #( and #{ before a name.
    void Step() {
        const MCHAR c = s_[i_];
        if (c == u'\n' || c == u';') {
            // Inside #( ), [ ] and #{ } a line end does not end a statement.
            if (c == u';' || brackets_.empty() || brackets_.back() == u'(')
                Push(Tok::Sep, u"", i_);
            // Comes after the Sep is pushed, so that the separator is placed on the line it ends.
            if (c == u'\n')
                NewLine(i_ + 1);
            ++i_;
        } else if (c == u' ' || c == u'\t' || c == u'\r') {
            ++i_;
        } else if (c == u'-' && Next(1) == u'-') {
            // Stops in front of the line end, so that the statement before the comment is still
            // closed by it.
            while (i_ < s_.size() && s_[i_] != u'\n')
                ++i_;
        } else if (IsDigit(c) || (c == u'.' && IsDigit(Next(1))) || (c == u'-' && NegativeLiteral())) {
            Number();
        } else if (c == u'"' || (c == u'@' && Next(1) == u'"')) {
            StringLiteral();
        } else if (c == u'#' && Next(1) == u'(') {
            Open(Tok::HashParen, u'#', 2);
        } else if (c == u'#' && Next(1) == u'{') {
            Open(Tok::HashBrace, u'{', 2);
        } else if ((c == u'#' || c == u'$') && (IsIdentChar(Next(1)) || Next(1) == u'\'')) {
            NameLiteral(c);
        } else if (c == u'$') {
            // A bare $: the selection (the node when one is selected).
            Push(Tok::Node, u"", i_++);
        } else if (IsIdentStart(c)) {
            const size_t start = i_;
            while (i_ < s_.size() && IsIdentChar(s_[i_]))
                ++i_;
            Push(Tok::Ident, std::u16string(s_.substr(start, i_ - start)), start);
        } else {
            Punctuation(c);
        }
    }

    // Gives 0 past the end of the text, which matches none of the characters tested for, so
    // callers need no length check.
    MCHAR Next(size_t ahead) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : MCHAR(0); }

    // "-5" after white space or an operator is a number; "x-5" and "x - 5" are subtractions.
    bool NegativeLiteral() const {
        // The minus must touch a digit, or a dot and a digit, so "- 5" and "-x" leave it as an
        // operator.
        if (!(IsDigit(Next(1)) || (Next(1) == u'.' && IsDigit(Next(2)))))
            return false;
        const bool spaceBefore = i_ == 0 || s_[i_ - 1] == u' ' || s_[i_ - 1] == u'\t' ||
                                 s_[i_ - 1] == u'\n' || s_[i_ - 1] == u'(' || s_[i_ - 1] == u';';
        // In "x-5" the last token is an operand with no space, so this is false. In "f -5" the
        // space makes it a number, which the parser then passes to f as an argument. In "key:-5"
        // the colon ends no operand, so it is a number as well.
        return tokens_.empty() || !EndsOperand(tokens_.back()) || spaceBefore;
    }

    // The bracket recorded here decides whether line ends inside it separate statements: u'('
    // keeps them, while the marks for #( and the others drop them.
    void Open(Tok kind, MCHAR bracket, size_t length) {
        brackets_.push_back(bracket);
        Push(kind, u"", i_);
        i_ += length;
    }

    // Pops whatever bracket is innermost without comparing kinds. A mismatch such as "(1]" is left
    // for the parser to report, since it expects a particular closing token.
    void Close(Tok kind) {
        if (!brackets_.empty())
            brackets_.pop_back();
        Push(kind, u"", i_);
        ++i_;
    }

    // Gathers the characters a number may contain and leaves the exact form to NumberLiteral, so
    // 1.2.3 passes here as one Float token and is refused there. A leading minus is part of the
    // token.
    void Number() {
        if (s_[i_] == u'0' && (Next(1) == u'x' || Next(1) == u'X')) {
            HexNumber();
            return;
        }
        const size_t start = i_++;
        bool isFloat = s_[start] == u'.';
        while (i_ < s_.size()) {
            const MCHAR d = s_[i_];
            // A sign belongs to the number directly after an exponent letter: 1e-5 is one token,
            // while 1-5 stops at the minus.
            const bool exponentSign =
                (d == u'-' || d == u'+') && i_ > start &&
                (s_[i_ - 1] == u'e' || s_[i_ - 1] == u'E' || s_[i_ - 1] == u'd' || s_[i_ - 1] == u'D');
            if (d == u'.' && Next(1) == u'.')
                break; // 1..5 in a bit array
            if (!(IsDigit(d) || d == u'.' || d == u'e' || d == u'E' || d == u'd' || d == u'D' ||
                  exponentSign))
                break;
            // A dot, an exponent letter or its sign makes the number a Float, so 1e3 is one
            // although it has no dot.
            isFloat = isFloat || !IsDigit(d);
            ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == u'L' || s_[i_] == u'l') && !isFloat)
            ++i_; // a 64-bit integer
        else if (i_ < s_.size() && IsIdentChar(s_[i_]))
            SyntaxError(line_, Column(i_),
                        u"unexpected character '" + std::u16string(1, s_[i_]) + u"' in a number");
        // The text includes a trailing L, by which NumberLiteral recognises a 64-bit integer.
        Push(isFloat ? Tok::Float : Tok::Int, std::u16string(s_.substr(start, i_ - start)), start);
    }

    // 0x34024111: an integer in hexadecimal, handed on in decimal.
    void HexNumber() {
        const size_t start = i_;
        i_ += 2;
        unsigned long long value = 0;
        size_t digits = 0;
        while (i_ < s_.size()) {
            const MCHAR d = s_[i_];
            int v = -1;
            if (d >= u'0' && d <= u'9')
                v = d - u'0';
            else if (d >= u'a' && d <= u'f')
                v = d - u'a' + 10;
            else if (d >= u'A' && d <= u'F')
                v = d - u'A' + 10;
            if (v < 0)
                break;
            // Sixteen digits fill 64 bits exactly, so the multiplication below cannot overflow.
            // Leading zeros count towards the limit.
            if (++digits > 16)
                SyntaxError(line_, Column(start), u"a hexadecimal number longer than 64 bits");
            value = value * 16 + static_cast<unsigned long long>(v);
            ++i_;
        }
        if (digits == 0 || (i_ < s_.size() && IsIdentChar(s_[i_])))
            SyntaxError(line_, Column(i_), u"a hexadecimal number needs its digits 0 to 9 and a to f");
        // Up to 32 bits an id like 0xEF9612CD keeps its bits as an integer; more make a 64-bit integer.
        const std::string text =
            value <= 0xFFFFFFFFull
                ? std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)))
                : std::to_string(static_cast<long long>(value)) + "L";
        // The value goes on as decimal text, so NumberLiteral needs no case for hexadecimal:
        // 0xFFFFFFFF becomes "-1" and 0x100000000 becomes "4294967296L".
        Push(Tok::Int, std::u16string(text.begin(), text.end()), start);
    }

    // A plain string decodes escapes, while @"..." keeps each backslash as it stands and so has no
    // way to hold a quote. Both may run over several lines.
    void StringLiteral() {
        const size_t start = i_;
        // Line and column are saved at the opening quote because line ends inside the string move
        // line_ and lineStart_. An unclosed string is then reported where it began rather than at
        // the end of the text.
        const int line = line_;
        const int column = Column(start);
        const bool verbatim = s_[i_] == u'@';
        i_ += verbatim ? 2 : 1;
        std::u16string text;
        for (;;) {
            if (i_ >= s_.size())
                SyntaxError(line, column, u"string without its closing quote");
            MCHAR d = s_[i_++];
            if (d == u'"')
                break;
            // Reading has already passed the line end, so i_ is the start of the next line.
            if (d == u'\n')
                NewLine(i_);
            if (d == u'\\' && !verbatim) {
                if (i_ >= s_.size())
                    SyntaxError(line, column, u"string without its closing quote");
                // Replaces d with the escaped character itself. A quote or a backslash stands for
                // itself, and an unknown letter is refused, so a path like "C:\maps" fails on \m
                // unless it is written with @ or doubled backslashes.
                switch (d = s_[i_++]) {
                case u'n':
                    d = u'\n';
                    break;
                case u't':
                    d = u'\t';
                    break;
                case u'r':
                    d = u'\r';
                    break;
                case u'"':
                case u'\\':
                    break;
                default:
                    SyntaxError(line_, Column(i_ - 2), u"unknown escape \\" + std::u16string(1, d));
                }
            }
            text.push_back(d);
        }
        tokens_.push_back({Tok::String, std::move(text), line, column, start == 0 || s_[start - 1] == u' '});
    }

    // #name, $name, #'any text', $'any text' ('' is a quote inside).
    void NameLiteral(MCHAR c) {
        // Step has checked that a quote or a name character follows, so reading s_[i_] next stays
        // inside the text.
        const size_t start = i_++;
        std::u16string text;
        if (s_[i_] == u'\'') {
            for (++i_;; ++i_) {
                if (i_ >= s_.size())
                    SyntaxError(line_, Column(start), u"name without its closing quote");
                if (s_[i_] == u'\'') {
                    // A quote followed by another is one quote of the text, and a single one ends
                    // the name: #'it''s' gives it's.
                    if (Next(1) != u'\'')
                        break;
                    ++i_;
                }
                if (s_[i_] == u'\n')
                    SyntaxError(line_, Column(start), u"name without its closing quote");
                text.push_back(s_[i_]);
            }
            ++i_;
        } else {
            while (i_ < s_.size() && IsIdentChar(s_[i_]))
                text.push_back(s_[i_++]);
        }
        Push(c == u'#' ? Tok::Name : Tok::Node, std::move(text), start);
    }

    // Handles what no other branch of Step claimed. A lone ! and a { without its # fall through to
    // the error at the end.
    void Punctuation(MCHAR c) {
        const MCHAR n = Next(1);
        switch (c) {
        case u'(':
            Open(Tok::LParen, u'(', 1);
            return;
        case u')':
            Close(Tok::RParen);
            return;
        case u'[':
            Open(Tok::LBracket, u'[', 1);
            return;
        case u']':
            Close(Tok::RBracket);
            return;
        case u'}':
            Close(Tok::RBrace);
            return;
        case u',':
            Push(Tok::Comma, u"", i_++);
            return;
        case u'.':
            // Two dots are taken together before one is tried, so 1..5 gives Int, DotDot, Int
            // rather than two member accesses.
            if (n == u'.') {
                Push(Tok::DotDot, u"", i_);
                i_ += 2;
            } else {
                Push(Tok::Dot, u"", i_++);
            }
            return;
        case u':':
            Push(Tok::Colon, u"", i_++);
            return;
        case u'&':
            Push(Tok::Amp, u"", i_++);
            return;
        case u'=':
        case u'!':
        case u'<':
        case u'>':
            // The two-character comparisons come first, so == is not read as two Equals tokens,
            // which would look like an assignment.
            if (n == u'=') {
                Push(Tok::Op, std::u16string{c, u'='}, i_);
                i_ += 2;
                return;
            }
            if (c == u'=') {
                Push(Tok::Equals, u"", i_++);
                return;
            }
            if (c != u'!') {
                Push(Tok::Op, std::u16string(1, c), i_++);
                return;
            }
            break;
        case u'+':
        case u'-':
        case u'*':
        case u'/':
            Push(Tok::Op, std::u16string(1, c), i_++);
            return;
        default:
            break;
        }
        SyntaxError(line_, Column(i_), u"unexpected character '" + std::u16string(1, c) + u"'");
    }

    // A view of the caller's text, which must stay alive while the lexer runs. Tokens own copies
    // of their text and do not depend on it.
    std::u16string_view s_;
    size_t i_ = 0;
    int line_ = 1;
    size_t lineStart_ = 0;
    std::vector<Token> tokens_;
    // Open brackets, innermost last. Step looks at the last one to decide what a line end means.
    std::vector<MCHAR> brackets_;
};

// Keywords match in any case, so AND and and are the same word.
bool IsKeyword(const std::u16string& word, const char16_t* keyword) {
    return ZarnSDK::Util::EqualsNoCase(word, keyword);
}

// These words cannot name a variable, a function or a parameter. "struct", "at" and "time" are
// absent because the parser recognises them by the tokens that follow, which leaves them usable as
// ordinary names.
bool IsReserved(const std::u16string& word) {
    for (const char16_t* k : {u"and", u"or", u"not", u"as", u"fn", u"zarn"})
        if (IsKeyword(word, k))
            return true;
    return false;
}

class Parser {
public:
    // The list must hold at least the End token, since Peek and Next fall back to the last
    // element.
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    std::shared_ptr<Program> Script() {
        auto program = std::make_shared<Program>();
        for (;;) {
            SkipSeps();
            if (Peek().kind == Tok::End)
                return program;
            // The depth is checked as soon as each statement is built, so a tree that is too deep
            // is refused before it reaches the result.
            program->statements.push_back(Statement());
            CheckDepth(*program->statements.back());
            if (Peek().kind != Tok::Sep && Peek().kind != Tok::End)
                Fail(Peek(), u"expected the end of the statement");
        }
    }

private:
    using NodeBox = std::shared_ptr<Node>;

    // The nesting limit above keeps the parser's own recursion short; the loops that read operators
    // and members build chains without recursing, so the tree's depth is counted here.
    static void CheckDepth(const Node& statement) {
        // An explicit stack replaces recursion, so measuring a very deep tree cannot itself
        // exhaust the call stack. The statement is at depth 1, and a+b+c reaches depth 3 because
        // the first sum is the left child of the second.
        std::vector<std::pair<const Node*, int>> pending{{&statement, 1}};
        while (!pending.empty()) {
            const auto [n, depth] = pending.back();
            pending.pop_back();
            if (depth > kMaxTreeDepth)
                SyntaxError(n->line, n->column, u"nested too deeply");
            // Covers the places where this parser stores children: a, b, the arguments and the
            // parameter defaults. A new kind of child must be pushed below as well, or its depth
            // goes uncounted.
            const auto push = [&, depth = depth](const NodePtr& child) {
                if (child)
                    pending.emplace_back(child.get(), depth + 1);
            };
            push(n->a);
            push(n->b);
            for (const Arg& arg : n->args)
                push(arg.value);
            for (const Param& param : n->params)
                push(param.keywordDefault);
        }
    }

    // Counts nesting while parsing one level deeper.
    class Nest {
    public:
        // One pair of parentheses costs three levels, for Statement, Expression and Primary. With
        // a limit of 200, a number inside 65 pairs uses 198 levels and parses, while 66 pairs
        // would need 201 and are refused. When this throws, depth_ is left one too high, which
        // does not matter because the exception ends the parse.
        Nest(Parser& p, const Token& at) : p_(p) {
            if (++p_.depth_ > kMaxNesting)
                Fail(at, u"nested too deeply");
        }
        ~Nest() { --p_.depth_; }

    private:
        Parser& p_;
    };

    // Looking past the end yields the End token again, so lookahead needs no length check.
    const Token& Peek(size_t ahead = 0) const { return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)]; }
    // The reference points into tokens_, which does not change during a parse, so callers may keep
    // it while they read on.
    const Token& Next() { return tokens_[std::min(pos_++, tokens_.size() - 1)]; }
    [[noreturn]] static void Fail(const Token& t, const std::u16string& what) {
        SyntaxError(t.line, t.column, what);
    }
    void Expect(Tok kind, const char16_t* what) {
        if (Peek().kind != kind)
            Fail(Peek(), std::u16string(u"expected ") + what);
        ++pos_;
    }
    // Called where a line break is harmless, such as after an operator or between the statements
    // of a block. An expression can therefore go on after a trailing +, but a line that starts
    // with + does not continue the one before.
    void SkipSeps() {
        while (Peek().kind == Tok::Sep)
            ++pos_;
    }
    bool PeekWord(const char16_t* keyword, size_t ahead = 0) const {
        return Peek(ahead).kind == Tok::Ident && IsKeyword(Peek(ahead).text, keyword);
    }

    // The node stays modifiable as a NodeBox while its children are filled in, then goes on as a
    // NodePtr. Its position comes from the token given, and some callers move it to the start of
    // the expression.
    static NodeBox Make(Node::Kind kind, const Token& at) {
        auto n = std::make_shared<Node>();
        n->kind = kind;
        n->line = at.line;
        n->column = at.column;
        return n;
    }

    // Definitions and zarn commands are known by their first word. Anything else is read as an
    // expression, which becomes an assignment when '=' follows.
    NodePtr Statement() {
        const Token& start = Peek();
        Nest nest(*this, start);
        if (PeekWord(u"fn"))
            return FunctionDefinition();
        // Three tokens are needed to see a definition, so a variable called struct still works in
        // "struct = 1".
        if (PeekWord(u"struct") && Peek(1).kind == Tok::Ident && Peek(2).kind == Tok::LParen)
            return StructDefinition();
        if (PeekWord(u"zarn")) {
            ++pos_;
            if (Peek().kind != Tok::Ident ||
                !(IsKeyword(Peek().text, u"undo") || IsKeyword(Peek().text, u"redo") ||
                  IsKeyword(Peek().text, u"select")))
                Fail(Peek(), u"expected undo, redo or select after zarn");
            NodeBox n = Make(Node::Kind::ZarnCommand, start);
            n->text = Next().text;
            return n;
        }
        NodePtr target = Expression();
        if (Peek().kind != Tok::Equals)
            return target;
        // The target was parsed as an ordinary expression, so its kind must be checked here: "f x
        // = 1" arrives as a call and is refused.
        if (target->kind != Node::Kind::Ident && target->kind != Node::Kind::Member &&
            target->kind != Node::Kind::Index)
            Fail(Peek(), u"only a variable, a property or an item can be assigned");
        NodeBox n = Make(Node::Kind::Assign, Next());
        n->line = target->line;
        n->column = target->column;
        SkipSeps();
        n->a = target;
        // The value is an Expression, not a Statement, so "a = b = 1" stops at the second '='.
        // Parentheses make the inner assignment a block: a = (b = 1).
        n->b = Expression();
        return n;
    }

    // fn name param... = body
    NodePtr FunctionDefinition() {
        NodeBox n = Make(Node::Kind::FnDef, Next());
        if (Peek().kind != Tok::Ident || IsReserved(Peek().text))
            Fail(Peek(), u"expected the function's name after fn");
        n->text = Next().text;
        // Runs until '='. Reaching the end of the line or of the text fails the name check below,
        // so the loop cannot run on.
        while (Peek().kind != Tok::Equals) {
            Param p;
            if (Peek().kind == Tok::Amp) {
                ++pos_;
                p.byRef = true;
            }
            if (Peek().kind != Tok::Ident || IsReserved(Peek().text))
                Fail(Peek(), u"expected a parameter name or '='");
            p.name = Next().text;
            // A parameter passed by reference takes no default: after &x a colon is left unread
            // and refused on the next round.
            if (!p.byRef && Peek().kind == Tok::Colon) {
                ++pos_;
                // An Operand and not an Expression, because a call would swallow the parameters
                // that follow: in "fn f a:x b = ..." the default would become the call x b.
                p.keywordDefault = Operand();
            }
            // Names are compared without case, so "fn f a A = ..." is refused.
            for (const Param& q : n->params)
                if (ZarnSDK::Util::EqualsNoCase(q.name, p.name))
                    Fail(Peek(), u"parameter named twice: " + p.name);
            n->params.push_back(std::move(p));
        }
        ++pos_;
        SkipSeps();
        // The body is one expression, so several statements or an assignment need parentheses
        // around them.
        n->a = Expression();
        return n;
    }

    // struct name (member, member = default, ...)
    NodePtr StructDefinition() {
        NodeBox n = Make(Node::Kind::StructDef, Next());
        if (IsReserved(Peek().text))
            Fail(Peek(), u"expected the structure's name after struct");
        n->text = Next().text;
        Expect(Tok::LParen, u"'('");
        for (;;) {
            // The member list opens with a plain parenthesis, inside which line ends still give
            // separators. They are skipped here and before the comma so that members may stand on
            // lines of their own.
            SkipSeps();
            if (Peek().kind == Tok::RParen)
                break;
            Param p;
            if (Peek().kind != Tok::Ident || IsReserved(Peek().text))
                Fail(Peek(), u"expected a member name");
            p.name = Next().text;
            if (Peek().kind == Tok::Equals) {
                ++pos_;
                SkipSeps();
                p.keywordDefault = Expression();
            }
            for (const Param& q : n->params)
                if (ZarnSDK::Util::EqualsNoCase(q.name, p.name))
                    Fail(Peek(), u"member named twice: " + p.name);
            n->params.push_back(std::move(p));
            SkipSeps();
            // A comma directly before the closing parenthesis is accepted, because the next round
            // sees the parenthesis first and leaves the loop.
            if (Peek().kind == Tok::Comma)
                ++pos_;
            else if (Peek().kind != Tok::RParen)
                Fail(Peek(), u"expected ',' or ')' after a member");
        }
        ++pos_;
        return n;
    }

    // The entry point for any full expression. "at" is special when "time" follows it, and is
    // otherwise an ordinary name.
    NodePtr Expression() {
        Nest nest(*this, Peek());
        // at time <frame> <expression>
        if (PeekWord(u"at") && PeekWord(u"time", 1)) {
            NodeBox n = Make(Node::Kind::AtTime, Next());
            ++pos_;
            // The time is an Operand, so that "at time t x" reads t as the time and x as the
            // expression instead of calling t with x. A computed time needs parentheses.
            n->a = Operand();
            n->b = Expression();
            return n;
        }
        return OrExpr();
    }

    // The loosest operator: "a or b and c" becomes Or(a, And(b, c)). The loop makes repeated ones
    // group to the left.
    NodePtr OrExpr() {
        NodePtr left = AndExpr();
        while (PeekWord(u"or")) {
            NodeBox n = Make(Node::Kind::Or, Next());
            SkipSeps();
            n->a = left;
            n->b = AndExpr();
            left = n;
        }
        return left;
    }

    NodePtr AndExpr() {
        NodePtr left = NotExpr();
        while (PeekWord(u"and")) {
            NodeBox n = Make(Node::Kind::And, Next());
            SkipSeps();
            n->a = left;
            n->b = NotExpr();
            left = n;
        }
        return left;
    }

    // Binds looser than a comparison, so "not a == b" negates the whole comparison. It recurses
    // for each further not, hence the Nest.
    NodePtr NotExpr() {
        if (PeekWord(u"not")) {
            Nest nest(*this, Peek());
            NodeBox n = Make(Node::Kind::Not, Next());
            n->a = NotExpr();
            return n;
        }
        return Comparison();
    }

    static bool IsOp(const Token& t, std::initializer_list<const char16_t*> ops) {
        if (t.kind != Tok::Op)
            return false;
        for (const char16_t* op : ops)
            if (t.text == op)
                return true;
        return false;
    }

    // The node takes the operator's position and text, so an error raised at it points at the
    // operator and not at the left operand.
    NodePtr Binary(const Token& op, NodePtr left, NodePtr right) {
        NodeBox n = Make(Node::Kind::Binary, op);
        n->text = op.text;
        n->a = std::move(left);
        n->b = std::move(right);
        return n;
    }

    // Takes at most one comparison. In "a < b < c" the second < is left over, and the caller
    // reports it.
    NodePtr Comparison() {
        NodePtr left = Additive();
        if (IsOp(Peek(), {u"==", u"!=", u"<", u">", u"<=", u">="})) {
            const Token& op = Next();
            SkipSeps();
            left = Binary(op, left, Additive());
        }
        return left;
    }

    // Each result becomes the left side of the next operator, so 5-3-1 is (5-3)-1, which is 1.
    NodePtr Additive() {
        NodePtr left = Term();
        while (IsOp(Peek(), {u"+", u"-"})) {
            const Token& op = Next();
            SkipSeps();
            left = Binary(op, left, Term());
        }
        return left;
    }

    NodePtr Term() {
        NodePtr left = Unary();
        while (IsOp(Peek(), {u"*", u"/"})) {
            const Token& op = Next();
            SkipSeps();
            left = Binary(op, left, Unary());
        }
        return left;
    }

    // Handles a minus the lexer left as an operator. It applies after calls and "as", so "-f 2"
    // negates the result of f 2, and before * and /, so "-x * y" is (-x) * y.
    NodePtr Unary() {
        if (IsOp(Peek(), {u"-"})) {
            Nest nest(*this, Peek());
            NodeBox n = Make(Node::Kind::Negate, Next());
            n->a = Unary();
            return n;
        }
        NodePtr value = CallExpr();
        // The conversion is stored as a Binary node whose text is the word as the script wrote it,
        // in whatever case.
        while (PeekWord(u"as")) {
            const Token& op = Next();
            value = Binary(op, value, CallExpr());
        }
        return value;
    }

    // Decides where an argument list goes on. An operator is not listed, so "f - 1" subtracts,
    // while the -1 of "f -1" is an Int token and becomes an argument. A separator ends the list.
    bool StartsArgument(const Token& t) const {
        switch (t.kind) {
        case Tok::Ident:
            return !IsReserved(t.text);
        case Tok::Int:
        case Tok::Float:
        case Tok::String:
        case Tok::Name:
        case Tok::Node:
        case Tok::LParen:
        case Tok::HashParen:
        case Tok::HashBrace:
        case Tok::LBracket:
        case Tok::Amp:
            return true;
        default:
            return false;
        }
    }

    // A name (possibly with members and items) followed by arguments is a call: f 1 "a" key:value.
    NodePtr CallExpr() {
        NodePtr head = Postfix();
        const bool callable = head->kind == Node::Kind::Ident || head->kind == Node::Kind::Member ||
                              head->kind == Node::Kind::Index;
        // A number, a string or a parenthesised block cannot be called, so whatever follows it is
        // left to the caller.
        if (!callable)
            return head;
        // An empty pair is a call without arguments and has to be tested first, because as an
        // argument it would be an empty block. The call returns at once, so a member of its result
        // needs parentheses: (f()).x.
        if (Peek().kind == Tok::LParen && Peek(1).kind == Tok::RParen) {
            NodeBox call = Make(Node::Kind::Call, Peek());
            pos_ += 2;
            call->line = head->line;
            call->column = head->column;
            call->a = head;
            return call;
        }
        if (!StartsArgument(Peek()))
            return head;
        NodeBox call = Make(Node::Kind::Call, Peek());
        call->line = head->line;
        call->column = head->column;
        call->a = head;
        // Arguments are operands and not calls: "f g 1" passes g and 1 to f, and "f (g 1)" passes
        // the result of g.
        while (StartsArgument(Peek())) {
            Arg arg;
            if (Peek().kind == Tok::Ident && Peek(1).kind == Tok::Colon) {
                arg.key = Next().text;
                ++pos_;
            }
            arg.value = Argument();
            call->args.push_back(std::move(arg));
        }
        return call;
    }

    NodePtr Argument() {
        if (Peek().kind == Tok::Amp)
            return Reference();
        return Operand();
    }

    // Takes a plain variable name and nothing after it, so &a.b fails at the dot.
    NodePtr Reference() {
        const Token& amp = Next();
        if (Peek().kind != Tok::Ident || IsReserved(Peek().text))
            Fail(Peek(), u"expected a variable name after '&'");
        NodeBox n = Make(Node::Kind::Reference, amp);
        n->text = Next().text;
        return n;
    }

    // An operand: a primary with its members and items.
    NodePtr Operand() { return Postfix(); }

    NodePtr Postfix() {
        NodePtr e = Primary();
        for (;;) {
            if (Peek().kind == Tok::Dot) {
                NodeBox n = Make(Node::Kind::Member, Next());
                // Reserved words are not refused here, so a property may be called "not" or "as".
                if (Peek().kind != Tok::Ident)
                    Fail(Peek(), u"expected a name after '.'");
                n->text = Next().text;
                n->line = e->line;
                n->column = e->column;
                n->a = e;
                e = n;
            } else if (Peek().kind == Tok::LBracket && !Peek().spaceBefore) {
                Nest nest(*this, Peek());
                NodeBox n = Make(Node::Kind::Index, Next());
                n->a = e;
                n->b = Expression();
                Expect(Tok::RBracket, u"']'");
                e = n;
            } else {
                return e;
            }
        }
    }

    // Items separated by commas up to the closing token.
    void Items(Node& n, Tok close, const char16_t* what, bool ranges) {
        // An empty list such as #() is allowed, but a comma before the closing token is not,
        // because another Expression is then expected.
        if (Peek().kind != close) {
            for (;;) {
                NodePtr item = Expression();
                // Ranges are read for bit arrays alone: #{1..5, 8} gives a Range of 1 and 5, then
                // 8. Elsewhere the two dots remain unread and Expect reports them.
                if (ranges && Peek().kind == Tok::DotDot) {
                    NodeBox range = Make(Node::Kind::Range, Next());
                    range->a = item;
                    range->b = Expression();
                    item = range;
                }
                n.args.push_back({u"", item});
                if (Peek().kind != Tok::Comma)
                    break;
                ++pos_;
            }
        }
        Expect(close, what);
    }

    // Parses the smallest complete value. The Nest here covers brackets of every kind, since their
    // contents lead back to this method.
    NodePtr Primary() {
        const Token& t = Peek();
        Nest nest(*this, t);
        switch (t.kind) {
        case Tok::Ident: {
            if (IsReserved(t.text))
                Fail(t, u"unexpected '" + t.text + u"'");
            NodeBox n = Make(Node::Kind::Ident, Next());
            n->text = t.text;
            return n;
        }
        case Tok::LParen: {
            NodeBox n = Make(Node::Kind::Block, Next());
            for (;;) {
                SkipSeps();
                if (Peek().kind == Tok::RParen)
                    break;
                // A block holds statements, so definitions and assignments can stand inside
                // parentheses. They are stored as arguments with an empty key, and an empty pair
                // gives a block with none.
                n->args.push_back({u"", Statement()});
                if (Peek().kind != Tok::Sep && Peek().kind != Tok::RParen)
                    Fail(Peek(), u"expected ')'");
            }
            ++pos_;
            return n;
        }
        case Tok::HashParen: {
            NodeBox n = Make(Node::Kind::Array, Next());
            Items(*n, Tok::RParen, u"')' to close the array", false);
            return n;
        }
        case Tok::HashBrace: {
            NodeBox n = Make(Node::Kind::BitArray, Next());
            Items(*n, Tok::RBrace, u"'}' to close the bit array", true);
            return n;
        }
        case Tok::LBracket: {
            NodeBox n = Make(Node::Kind::Point, Next());
            Items(*n, Tok::RBracket, u"']' to close the point", false);
            // The count is checked once the list is closed, and the error points at the opening
            // bracket.
            if (n->args.size() < 2 || n->args.size() > 4)
                Fail(t, u"a point has 2, 3 or 4 components");
            return n;
        }
        case Tok::Int:
        case Tok::Float:
            return NumberLiteral(Next());
        case Tok::String:
        case Tok::Name:
        case Tok::Node: {
            NodeBox n = Make(t.kind == Tok::String ? Node::Kind::String
                             : t.kind == Tok::Name ? Node::Kind::Name
                                                   : Node::Kind::NodeRef,
                             t);
            n->text = Next().text;
            return n;
        }
        default:
            Fail(t, u"expected a value");
        }
    }

    // Converts the token's text and checks that all of it was used, which is where malformed forms
    // such as 1e or 1.2.3 are caught. The work is done on UTF-8 because std::from_chars reads
    // char, and it ignores the locale.
    NodePtr NumberLiteral(const Token& t) {
        std::string utf8 = WStr(t.text).ToUTF8();
        NodeBox n = Make(Node::Kind::Int, t);
        if (t.kind == Tok::Int) {
            const bool wide = !utf8.empty() && (utf8.back() == 'L' || utf8.back() == 'l');
            if (wide)
                utf8.pop_back();
            const char* end = utf8.data() + utf8.size();
            if (wide) {
                n->kind = Node::Kind::Int64;
                const auto r = std::from_chars(utf8.data(), end, n->i);
                if (r.ec != std::errc() || r.ptr != end)
                    Fail(t, u"integer out of range: " + t.text);
            } else {
                // Without an L the value must fit an int: 2147483648 is out of range, but
                // 2147483648L is accepted. The minus is part of the literal, so -2147483648 fits.
                int v = 0;
                const auto r = std::from_chars(utf8.data(), end, v);
                if (r.ec != std::errc() || r.ptr != end)
                    Fail(t, u"integer out of range: " + t.text);
                n->i = v;
            }
            return n;
        }
        // A d exponent makes a Double: 1.5d0.
        bool isDouble = false;
        // std::from_chars knows e as the exponent letter but not d, so 1.5d0 is read as 1.5e0.
        for (char& c : utf8) {
            if (c == 'd' || c == 'D') {
                c = 'e';
                isDouble = true;
            }
        }
        const char* end = utf8.data() + utf8.size();
        n->kind = isDouble ? Node::Kind::Double : Node::Kind::Float;
        bool finite;
        if (isDouble) {
            const auto r = std::from_chars(utf8.data(), end, n->d);
            finite = r.ec == std::errc() && r.ptr == end && std::isfinite(n->d);
        } else {
            // Read as a float first and then widened, so n->d holds the value in single precision:
            // 0.1 is stored as about 0.10000000149. A literal like 1e39 is too large for a float
            // and fails, while 1d39 is accepted as a Double.
            float f = 0;
            const auto r = std::from_chars(utf8.data(), end, f);
            finite = r.ec == std::errc() && r.ptr == end && std::isfinite(f);
            n->d = f;
        }
        if (!finite)
            Fail(t, u"not a finite number: " + t.text);
        return n;
    }

    std::vector<Token> tokens_;
    size_t pos_ = 0;
    // Levels of Nest open at the moment, compared with kMaxNesting.
    int depth_ = 0;
};

} // namespace

// Throws CompileError for the first mistake, whether the lexer or the parser finds it. The lexer
// finishes before parsing starts, so a bad character near the end is reported ahead of a grammar
// error near the beginning. Empty text gives a program without statements, not null.
std::shared_ptr<const Program> Parse(std::u16string_view text) {
    return Parser(Lexer(text).Tokens()).Script();
}

} // namespace ZarnScript
