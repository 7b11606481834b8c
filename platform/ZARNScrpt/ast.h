#pragma once
// The syntax tree of script text. Functions defined by a text keep its tree alive after the text ran.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZarnScript {

struct Node;
using NodePtr = std::shared_ptr<const Node>;

struct Arg {
    std::u16string key; // empty for a positional argument
    NodePtr value;
};

struct Param {
    std::u16string name;
    bool byRef = false;     // &name: the callee reads and assigns the caller's variable
    NodePtr keywordDefault; // name:default, a keyword parameter
};

struct Node {
    Node() = default;
    Node(const Node&) = default;
    Node& operator=(const Node&) = default;
    // Takes the children apart without recursing, so that a chain of any length goes.
    ~Node();

    enum class Kind {
        Int,         // i
        Int64,       // i, written with L
        Float,       // d
        Double,      // d, written with a d exponent
        String,      // text
        Name,        // #text
        NodeRef,     // $text
        Ident,       // text
        Member,      // a.text
        Index,       // a[b]
        Array,       // #(args)
        Point,       // [args]
        BitArray,    // #{args}, each a number or a Range
        Range,       // a..b inside a bit array
        Call,        // a args
        Negate,      // -a
        Not,         // not a
        Binary,      // a text b, text one of + - * / == != < > <= >= as
        And,         // a and b
        Or,          // a or b
        Block,       // (args; ...): the last statement's value
        Assign,      // a = b, a an Ident, Member or Index
        Reference,   // &text
        FnDef,       // fn text params = a
        ZarnCommand, // zarn text
        StructDef,   // struct text (params): the members with their defaults
        AtTime,      // at time a b: b evaluated at frame a
    } kind;
    int line = 0;
    int column = 0;
    std::u16string text;
    std::int64_t i = 0;
    double d = 0;
    NodePtr a, b;
    std::vector<Arg> args;
    std::vector<Param> params;
};

struct Program {
    std::vector<NodePtr> statements;
};

// The deepest syntax tree a text may build (a sum of that many terms, that many nested blocks): the
// evaluator recurses once per level.
inline constexpr int kMaxTreeDepth = 1000;

// Parses the whole text first: text that does not parse, or builds a tree deeper than kMaxTreeDepth,
// throws CompileError and runs nothing.
std::shared_ptr<const Program> Parse(std::u16string_view text);

} // namespace ZarnScript
