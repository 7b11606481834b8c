#include "platform/ZARNScrpt/script.h"

#include "platform/ZARNScrpt/primitive.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <optional>

ScriptListener the_listener;

void ScriptListener::printf(const MCHAR* format, ...) {
    WStr text;
    va_list args;
    va_start(args, format);
    text.vprintf(format, args);
    va_end(args);
    puts(text);
}

void ScriptListener::puts(const WStr& text) {
    text_ += text;
    if (echo_)
        std::fputs(text.ToUTF8().c_str(), stderr);
}

namespace ZarnScript {

namespace {

std::vector<ExecutedScript>& Executed() {
    static std::vector<ExecutedScript> executed;
    return executed;
}

bool Same(std::u16string_view a, std::u16string_view b) {
    return ZarnSDK::Util::EqualsNoCase(a, b);
}

// --- Tokens ---

enum class Tok {
    Ident,
    Int,
    Float,
    String,
    Name,
    Node,
    LParen,
    RParen,
    HashParen,
    Comma,
    Dot,
    Colon,
    Equals,
    Sep,
    End
};

struct Token {
    Tok kind = Tok::End;
    std::u16string text;
    int line = 1;
    int column = 1;
};

[[noreturn]] void SyntaxError(int line, int column, const std::u16string& what) {
    throw ZarnScriptException(WStr::Format(u"-- Syntax error: at line %d, column %d: ", line, column) +
                              WStr(what));
}

bool IsIdentStart(MCHAR c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c > 0x7F;
}
bool IsIdentChar(MCHAR c) {
    return IsIdentStart(c) || (c >= u'0' && c <= u'9');
}
bool IsDigit(MCHAR c) {
    return c >= u'0' && c <= u'9';
}

std::vector<Token> Tokenize(std::u16string_view s) {
    std::vector<Token> tokens;
    int line = 1;
    size_t lineStart = 0;
    size_t i = 0;
    const auto column = [&](size_t at) { return static_cast<int>(at - lineStart) + 1; };
    const auto push = [&](Tok kind, std::u16string text, size_t at) {
        tokens.push_back({kind, std::move(text), line, column(at)});
    };
    while (i < s.size()) {
        const MCHAR c = s[i];
        if (c == u'\n' || c == u';') {
            push(Tok::Sep, u"", i);
            if (c == u'\n') {
                ++line;
                lineStart = i + 1;
            }
            ++i;
        } else if (c == u' ' || c == u'\t' || c == u'\r') {
            ++i;
        } else if (c == u'-' && i + 1 < s.size() && s[i + 1] == u'-') {
            while (i < s.size() && s[i] != u'\n')
                ++i;
        } else if (IsDigit(c) || ((c == u'-' || c == u'.') && i + 1 < s.size() && IsDigit(s[i + 1]))) {
            const size_t start = i++;
            bool isFloat = c == u'.';
            while (i < s.size() &&
                   (IsDigit(s[i]) || s[i] == u'.' || s[i] == u'e' || s[i] == u'E' ||
                    ((s[i] == u'-' || s[i] == u'+') && (s[i - 1] == u'e' || s[i - 1] == u'E')))) {
                isFloat = isFloat || !IsDigit(s[i]);
                ++i;
            }
            push(isFloat ? Tok::Float : Tok::Int, std::u16string(s.substr(start, i - start)), start);
        } else if (c == u'"' || (c == u'@' && i + 1 < s.size() && s[i + 1] == u'"')) {
            const size_t start = i;
            const bool verbatim = c == u'@';
            i += verbatim ? 2 : 1;
            std::u16string text;
            for (;;) {
                if (i >= s.size())
                    SyntaxError(line, column(start), u"string without its closing quote");
                MCHAR d = s[i++];
                if (d == u'"')
                    break;
                if (d == u'\n') {
                    ++line;
                    lineStart = i;
                }
                if (d == u'\\' && !verbatim) {
                    if (i >= s.size())
                        SyntaxError(line, column(start), u"string without its closing quote");
                    switch (d = s[i++]) {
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
                        SyntaxError(line, column(i - 2), u"unknown escape \\" + std::u16string(1, d));
                    }
                }
                text.push_back(d);
            }
            tokens.push_back({Tok::String, std::move(text), line, column(start)});
        } else if (c == u'#' && i + 1 < s.size() && s[i + 1] == u'(') {
            push(Tok::HashParen, u"", i);
            i += 2;
        } else if ((c == u'#' || c == u'$') && i + 1 < s.size() &&
                   (IsIdentChar(s[i + 1]) || s[i + 1] == u'\'')) {
            const size_t start = i++;
            std::u16string text;
            if (s[i] == u'\'') {
                const size_t close = s.find(u'\'', i + 1);
                if (close == std::u16string_view::npos)
                    SyntaxError(line, column(start), u"name without its closing quote");
                text = s.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                while (i < s.size() && IsIdentChar(s[i]))
                    text.push_back(s[i++]);
            }
            push(c == u'#' ? Tok::Name : Tok::Node, std::move(text), start);
        } else if (IsIdentStart(c)) {
            const size_t start = i;
            while (i < s.size() && IsIdentChar(s[i]))
                ++i;
            push(Tok::Ident, std::u16string(s.substr(start, i - start)), start);
        } else {
            Tok kind;
            switch (c) {
            case u'(':
                kind = Tok::LParen;
                break;
            case u')':
                kind = Tok::RParen;
                break;
            case u',':
                kind = Tok::Comma;
                break;
            case u'.':
                kind = Tok::Dot;
                break;
            case u':':
                kind = Tok::Colon;
                break;
            case u'=':
                kind = Tok::Equals;
                break;
            default:
                SyntaxError(line, column(i), u"unexpected character '" + std::u16string(1, c) + u"'");
            }
            push(kind, u"", i);
            ++i;
        }
    }
    tokens.push_back({Tok::End, u"", line, column(s.size())});
    return tokens;
}

// --- Syntax tree ---

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Arg {
    std::u16string key; // empty for a positional argument
    ExprPtr value;
};

struct Expr {
    enum class Kind { Int, Float, String, Name, Node, Ident, Member, Array, Call } kind;
    int line = 0;
    int column = 0;
    std::u16string text;   // literal text, identifier, or member name
    std::u16string target; // the interface of a member
    int i = 0;
    float f = 0;
    std::vector<Arg> args; // call arguments, array items
    ExprPtr callee;
};

struct Statement {
    ExprPtr expr;
    ExprPtr assigned; // for `Iface.prop = value`
};

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    std::vector<Statement> Script() {
        std::vector<Statement> statements;
        for (;;) {
            while (Peek().kind == Tok::Sep)
                ++pos_;
            if (Peek().kind == Tok::End)
                return statements;
            statements.push_back(StatementOf());
            if (Peek().kind != Tok::Sep && Peek().kind != Tok::End)
                Fail(Peek(), u"expected the end of the statement");
        }
    }

private:
    const Token& Peek(size_t ahead = 0) const { return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)]; }
    const Token& Next() { return tokens_[std::min(pos_++, tokens_.size() - 1)]; }
    [[noreturn]] static void Fail(const Token& t, const std::u16string& what) {
        SyntaxError(t.line, t.column, what);
    }
    void Expect(Tok kind, const char16_t* what) {
        if (Peek().kind != kind)
            Fail(Peek(), std::u16string(u"expected ") + what);
        ++pos_;
    }

    Statement StatementOf() {
        Statement st;
        if (Peek().kind == Tok::Ident && Peek(1).kind == Tok::Dot && Peek(2).kind == Tok::Ident &&
            Peek(3).kind == Tok::Equals) {
            st.expr = Head();
            ++pos_; // '='
            st.assigned = Operand();
            return st;
        }
        st.expr = CallOrOperand();
        return st;
    }

    // A function or member name, possibly with arguments.
    ExprPtr CallOrOperand() {
        if (Peek().kind != Tok::Ident)
            return Operand();
        ExprPtr head = Head();
        if (Peek().kind == Tok::LParen && Peek(1).kind == Tok::RParen) {
            pos_ += 2;
            return CallOf(std::move(head));
        }
        if (!StartsOperand(Peek()))
            return head;
        ExprPtr call = CallOf(std::move(head));
        while (StartsOperand(Peek())) {
            Arg arg;
            if (Peek().kind == Tok::Ident && Peek(1).kind == Tok::Colon) {
                arg.key = Next().text;
                ++pos_; // ':'
            }
            arg.value = Operand();
            call->args.push_back(std::move(arg));
        }
        return call;
    }

    static bool StartsOperand(const Token& t) {
        switch (t.kind) {
        case Tok::Ident:
        case Tok::Int:
        case Tok::Float:
        case Tok::String:
        case Tok::Name:
        case Tok::Node:
        case Tok::LParen:
        case Tok::HashParen:
            return true;
        default:
            return false;
        }
    }

    ExprPtr CallOf(ExprPtr head) {
        auto call = std::make_unique<Expr>();
        call->kind = Expr::Kind::Call;
        call->line = head->line;
        call->column = head->column;
        call->callee = std::move(head);
        return call;
    }

    ExprPtr Head() {
        const Token& t = Next();
        auto e = std::make_unique<Expr>();
        e->line = t.line;
        e->column = t.column;
        e->kind = Expr::Kind::Ident;
        e->text = t.text;
        if (Peek().kind == Tok::Dot) {
            ++pos_;
            if (Peek().kind != Tok::Ident)
                Fail(Peek(), u"expected a name after '.'");
            e->kind = Expr::Kind::Member;
            e->target = std::move(e->text);
            e->text = Next().text;
        }
        return e;
    }

    ExprPtr Operand() {
        const Token& t = Peek();
        auto e = std::make_unique<Expr>();
        e->line = t.line;
        e->column = t.column;
        switch (t.kind) {
        case Tok::Ident:
            return Head();
        case Tok::LParen: {
            ++pos_;
            ExprPtr inner = CallOrOperand();
            Expect(Tok::RParen, u"')'");
            return inner;
        }
        case Tok::HashParen:
            ++pos_;
            e->kind = Expr::Kind::Array;
            if (Peek().kind != Tok::RParen) {
                for (;;) {
                    e->args.push_back({u"", CallOrOperand()});
                    if (Peek().kind != Tok::Comma)
                        break;
                    ++pos_;
                }
            }
            Expect(Tok::RParen, u"')' to close the array");
            return e;
        case Tok::Int:
        case Tok::Float: {
            const std::string utf8 = WStr(t.text).ToUTF8();
            const char* end = utf8.data() + utf8.size();
            if (t.kind == Tok::Int) {
                e->kind = Expr::Kind::Int;
                const auto r = std::from_chars(utf8.data(), end, e->i);
                if (r.ec != std::errc() || r.ptr != end)
                    Fail(t, u"integer out of range: " + t.text);
            } else {
                e->kind = Expr::Kind::Float;
                const auto r = std::from_chars(utf8.data(), end, e->f);
                if (r.ec != std::errc() || r.ptr != end || !std::isfinite(e->f))
                    Fail(t, u"not a finite number: " + t.text);
            }
            ++pos_;
            return e;
        }
        case Tok::String:
        case Tok::Name:
        case Tok::Node:
            e->kind = t.kind == Tok::String ? Expr::Kind::String
                      : t.kind == Tok::Name ? Expr::Kind::Name
                                            : Expr::Kind::Node;
            e->text = t.text;
            ++pos_;
            return e;
        default:
            Fail(t, u"expected a value");
        }
    }

    std::vector<Token> tokens_;
    size_t pos_ = 0;
};

// --- Evaluation ---

[[noreturn]] void RuntimeError(const Expr& at, const WStr& what) {
    throw ZarnScriptException(what + WStr::Format(u" (line %d, column %d)", at.line, at.column));
}

FPInterfaceDesc* InterfaceOf(const Expr& member) {
    FPInterface* fpi = FindPublishedInterface(member.target.c_str());
    if (!fpi)
        RuntimeError(member, WStr(u"-- Unknown interface: ") + WStr(member.target));
    return fpi->GetDesc();
}

const FPEnum* EnumOf(const FPInterfaceDesc* desc, ParamType2 type, int enumID) {
    return BaseType(type) == TYPE_ENUM ? desc->GetEnum(enumID) : nullptr;
}

Value* Invoke(FPInterfaceDesc* desc, FunctionID fid, const Expr& at, FPParams* params, ParamType2 resultType,
              int enumID) {
    FPValue result;
    FPStatus status;
    try {
        status = desc->Invoke(fid, GetCOREInterface()->GetTime(), result, params);
    } catch (const ZarnScriptException&) {
        throw;
    } catch (const std::exception& e) {
        RuntimeError(at, WStr(u"-- ") + WStr::FromUTF8(e.what()));
    }
    if (status == FPS_NO_SUCH_FUNCTION)
        RuntimeError(at, WStr(u"-- ") + desc->internal_name + u"." + WStr(at.text) + u" is not handled");
    if (status != FPS_OK)
        RuntimeError(at, WStr(u"-- ") + desc->internal_name + u"." + WStr(at.text) + u" failed");
    if (BaseType(resultType) == TYPE_VOID && result.IsVoid())
        return &ok;
    return InterfaceFunction::FPValue_to_val(result, EnumOf(desc, resultType, enumID));
}

Value* Eval(const Expr& e);

Value* EvalIdent(const Expr& e) {
    if (Value* global = GetGlobalValue(e.text.c_str()))
        return global;
    if (Same(e.text, u"true"))
        return &true_value;
    if (Same(e.text, u"false"))
        return &false_value;
    if (Same(e.text, u"undefined"))
        return &undefined;
    if (Same(e.text, u"ok"))
        return &ok;
    if (Primitive* prim = FindPrimitive(e.text.c_str()))
        return prim;
    // A class name stands for the class, as in `using:` of the export command.
    if (ClassDirectory::Get().FindClassByName(e.text.c_str()))
        return new Name(WStr(e.text));
    RuntimeError(e, WStr(u"-- Undefined name: ") + WStr(e.text));
}

Value* EvalMember(const Expr& e) {
    FPInterfaceDesc* desc = InterfaceOf(e);
    const FPPropDef* prop = desc->GetPropDef(e.text.c_str());
    if (!prop)
        RuntimeError(e, WStr(u"-- Unknown property: ") + desc->internal_name + u"." + WStr(e.text));
    return Invoke(desc, prop->getter_ID, e, nullptr, prop->prop_type, prop->enumID);
}

Value* EvalCall(const Expr& e) {
    std::vector<Value*> positional;
    std::vector<std::pair<std::u16string, Value*>> keyed;
    for (const auto& arg : e.args) {
        Value* v = Eval(*arg.value);
        if (arg.key.empty())
            positional.push_back(v);
        else
            keyed.emplace_back(arg.key, v);
    }
    const Expr& callee = *e.callee;
    if (callee.kind == Expr::Kind::Member) {
        FPInterfaceDesc* desc = InterfaceOf(callee);
        const FPFunctionDef* fn = nullptr;
        for (const auto& f : desc->functions) {
            if (Same(f.internal_name.str(), callee.text))
                fn = &f;
        }
        if (!fn)
            RuntimeError(callee,
                         WStr(u"-- Unknown function: ") + desc->internal_name + u"." + WStr(callee.text));
        if (!keyed.empty())
            RuntimeError(callee, u"-- Interface functions take no keyword arguments");
        if (positional.size() > fn->params.size())
            RuntimeError(callee, WStr::Format(u"-- Argument count error: %s wanted %d, got %d",
                                              fn->internal_name.data(), static_cast<int>(fn->params.size()),
                                              static_cast<int>(positional.size())));
        FPParams params;
        for (size_t i = 0; i < positional.size(); ++i) {
            const FPParamDef& def = fn->params[i];
            params.params.append(InterfaceFunction::val_to_FPValue(positional[i], def.type,
                                                                   EnumOf(desc, def.type, def.enumID)));
        }
        return Invoke(desc, fn->ID, callee, &params, fn->result_type, fn->enumID);
    }
    Value* fn = Eval(callee);
    std::vector<Value*> args = positional;
    if (!keyed.empty()) {
        args.push_back(&keyarg_marker_value);
        for (const auto& [key, value] : keyed) {
            args.push_back(new Name(WStr(key)));
            args.push_back(value);
        }
    }
    try {
        return fn->apply(args.data(), static_cast<int>(args.size()));
    } catch (const ZarnScriptException&) {
        throw;
    } catch (const std::exception& ex) {
        RuntimeError(callee, WStr(u"-- ") + WStr::FromUTF8(ex.what()));
    }
}

Value* Eval(const Expr& e) {
    switch (e.kind) {
    case Expr::Kind::Int:
        return new Integer(e.i);
    case Expr::Kind::Float:
        return new Float(e.f);
    case Expr::Kind::String:
        return new String(WStr(e.text));
    case Expr::Kind::Name:
        return new Name(WStr(e.text));
    case Expr::Kind::Node: {
        INode* node = GetCOREInterface()->GetINodeByName(e.text.c_str());
        return node ? static_cast<Value*>(new NodeValue(node)) : &undefined;
    }
    case Expr::Kind::Ident:
        return EvalIdent(e);
    case Expr::Kind::Member:
        return EvalMember(e);
    case Expr::Kind::Array: {
        auto* array = new Array;
        for (const auto& item : e.args)
            array->append(Eval(*item.value));
        return array;
    }
    case Expr::Kind::Call:
        return EvalCall(e);
    }
    return &undefined;
}

Value* Run(const Statement& st) {
    if (!st.assigned)
        return Eval(*st.expr);
    const Expr& member = *st.expr;
    FPInterfaceDesc* desc = InterfaceOf(member);
    const FPPropDef* prop = desc->GetPropDef(member.text.c_str());
    if (!prop || prop->setter_ID == FP_NO_FUNCTION)
        RuntimeError(member,
                     WStr(u"-- No property to set: ") + desc->internal_name + u"." + WStr(member.text));
    Value* value = Eval(*st.assigned);
    FPParams params;
    params.params.append(InterfaceFunction::val_to_FPValue(value, prop->prop_type,
                                                           EnumOf(desc, prop->prop_type, prop->enumID)));
    Invoke(desc, prop->setter_ID, member, &params, TYPE_VOID, -1);
    return value;
}

// The published form of a script value, its type taken from the value.
FPValue ResultOf(Value* v) {
    switch (v->Kind()) {
    case ValueKind::Integer:
        return FPValue::Int(v->to_int());
    case ValueKind::Float:
        return FPValue::Float(v->to_float());
    case ValueKind::Boolean:
        return FPValue::Bool(v->to_bool() != FALSE);
    case ValueKind::String:
    case ValueKind::Name:
        return FPValue::String(v->to_string());
    case ValueKind::Node:
        return FPValue::Node(v->to_node());
    case ValueKind::Array: {
        auto* array = static_cast<Array*>(v);
        std::vector<FPValue> items;
        for (int i = 0; i < array->size(); ++i)
            items.push_back(ResultOf((*array)[i]));
        const ParamType2 type = items.empty() ? TYPE_VOID : BaseType(items[0].type);
        return FPValue::Tab(type, std::move(items));
    }
    default:
        return FPValue();
    }
}

} // namespace

const std::vector<ExecutedScript>& ExecutedScripts() {
    return Executed();
}
void ClearExecutedScripts() {
    Executed().clear();
}

WStr StringLiteral(const WStr& text) {
    std::u16string out = u"\"";
    for (MCHAR c : text.str()) {
        switch (c) {
        case u'"':
            out += u"\\\"";
            break;
        case u'\\':
            out += u"\\\\";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\r':
            out += u"\\r";
            break;
        case u'\t':
            out += u"\\t";
            break;
        default:
            out.push_back(c);
        }
    }
    return WStr(out + u"\"");
}

BOOL ExecuteScript(const MCHAR* text, ScriptSource source, BOOL quietErrors, FPValue* result,
                   BOOL logQuietErrors) {
    ExecutedScript record{WStr(text ? text : u""), source, false, WStr()};
    if (result)
        result->Free();
    try {
        ValueScope scope;
        const auto statements = Parser(Tokenize(record.text.str())).Script();
        Value* last = &ok;
        for (const auto& st : statements)
            last = Run(st);
        if (result)
            *result = ResultOf(last);
        record.succeeded = true;
    } catch (const ZarnSDK::Util::ZarnException& e) {
        record.error = WStr(e.GetMessage());
    } catch (const std::exception& e) {
        record.error = WStr(u"-- ") + WStr::FromUTF8(e.what());
    }
    if (!record.succeeded) {
        if (!quietErrors)
            the_listener.puts(record.error + u"\n");
        if (!quietErrors || logQuietErrors)
            GetCOREInterface()->Log()->LogEntry(quietErrors ? SYSLOG_WARN : SYSLOG_ERROR, 0, u"ZarnScript",
                                                u"%s", record.error.data());
    }
    const bool succeeded = record.succeeded;
    Executed().push_back(std::move(record));
    return succeeded ? TRUE : FALSE;
}

} // namespace ZarnScript

BOOL ExecuteZarnScriptScript(const MCHAR* text, ZarnScript::ScriptSource source, BOOL quietErrors,
                             FPValue* result, BOOL logQuietErrors) {
    return ZarnScript::ExecuteScript(text, source, quietErrors, result, logQuietErrors);
}

Value* InterfaceFunction::FPValue_to_val(const FPValue& value, const FPEnum* enumeration) {
    if (IsTabType(value.type)) {
        auto* array = new Array;
        for (const auto& item : value.AsTab())
            array->append(FPValue_to_val(item, enumeration));
        return array;
    }
    switch (BaseType(value.type)) {
    case TYPE_VOID:
        return &undefined;
    case TYPE_INT:
    case TYPE_DWORD:
    case TYPE_TIMEVALUE:
        return new Integer(value.AsInt());
    case TYPE_INDEX:
        return new Integer(value.AsInt() + 1);
    case TYPE_ENUM:
        if (enumeration) {
            for (const auto& item : enumeration->items) {
                if (item.code == value.AsInt())
                    return new Name(item.name);
            }
        }
        return new Integer(value.AsInt());
    case TYPE_FLOAT:
    case TYPE_ANGLE:
    case TYPE_PCNT_FRAC:
    case TYPE_WORLD:
        return new Float(value.AsFloat());
    case TYPE_BOOL:
    case TYPE_bool:
        return bool_result(value.AsBool());
    case TYPE_INODE:
        return value.AsNode() ? static_cast<Value*>(new NodeValue(value.AsNode())) : &undefined;
    case TYPE_POINT2: {
        const Point2 p = value.AsPoint2();
        return new PointValue({p.x, p.y});
    }
    case TYPE_POINT3:
    case TYPE_RGBA: {
        const Point3 p = value.AsPoint3();
        return new PointValue({p.x, p.y, p.z});
    }
    case TYPE_POINT4:
    case TYPE_FRGBA: {
        const Point4 p = value.AsPoint4();
        return new PointValue({p.x, p.y, p.z, p.w});
    }
    case TYPE_MATRIX3: {
        const Matrix3 m = value.AsMatrix3();
        std::vector<std::vector<float>> rows;
        for (int r = 0; r < 4; ++r)
            rows.push_back({m.GetRow(r).x, m.GetRow(r).y, m.GetRow(r).z});
        return new MatrixValue(std::move(rows));
    }
    default:
        if (IsStringType(value.type))
            return new String(value.AsString());
        throw ZarnScriptException(WStr::Format(u"-- A value of type %d has no script form", value.type));
    }
}

FPValue InterfaceFunction::val_to_FPValue(Value* value, ParamType2 type, const FPEnum* enumeration) {
    const ParamType2 base = BaseType(type);
    switch (base) {
    case TYPE_INT:
    case TYPE_DWORD:
    case TYPE_TIMEVALUE:
        return FPValue::Int(value->to_int(), base);
    case TYPE_INDEX:
        return FPValue::Int(value->to_int() - 1, TYPE_INDEX);
    case TYPE_ENUM:
        if (value->is_kind_of(ValueKind::Name)) {
            if (enumeration) {
                for (const auto& item : enumeration->items) {
                    if (ZarnSDK::Util::EqualsNoCase(item.name.str(), value->to_string()))
                        return FPValue::Int(item.code, TYPE_ENUM);
                }
            }
            throw ZarnScriptException(WStr(u"-- Unknown enumeration value: ") + value->Format());
        }
        return FPValue::Int(value->to_int(), TYPE_ENUM);
    case TYPE_FLOAT:
    case TYPE_ANGLE:
    case TYPE_PCNT_FRAC:
    case TYPE_WORLD:
        return FPValue::Float(value->to_float(), base);
    case TYPE_BOOL:
    case TYPE_bool:
        return FPValue::Bool(value->to_bool() != FALSE, base);
    case TYPE_INODE:
        return FPValue::Node(value->to_node());
    default:
        if (IsStringType(type))
            return FPValue::String(value->to_string(), type);
        throw ZarnScriptException(WStr::Format(u"-- No script value converts to type %d", type));
    }
}
