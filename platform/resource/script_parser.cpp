// Reading of resource scripts (see script_parser.h): a tokenizer that keeps
// the file and line of every token and reads the directives (#include,
// #define) as it goes, and a recursive-descent reader of the MENU, DIALOG
// and ICON statements over those tokens.
#include "script_parser.h"

#include "../winapi.h"

#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

namespace {

// A failure anywhere in the reading, in file `File` (an index into the
// preprocessor's file names) at `Line`; caught once, at the top.
struct ScriptError {
    int File;
    int Line;
    std::string Message;
};

enum class TokenKind { Word, String, Comma, Bar, EndOfText };

struct Token {
    TokenKind Kind;
    std::string Text;
    int File;
    int Line;
    // A word's number: its value when it is written as one, or the value of
    // the name #define gave it (or the layer gives it) when it was read.
    std::optional<int64_t> Value;
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string UpperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A decimal or 0x-hexadecimal number with an optional sign, within the
// range of a 32-bit unsigned value in magnitude.
std::optional<int64_t> ParseNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        if (value > UINT32_MAX) return std::nullopt;
    }
    return negative ? -value : value;
}

bool IsNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// ---- Names the script may use ---------------------------------------------

struct NamedValue {
    const char* Name;
    uint32_t Value;
};

// Values come from the layer's own header, so the script and the layer can
// never disagree about what a style or a button's identifier means. A
// script uses them without including anything.
#define NAMED(name)                                                                                \
    { #name, name }
constexpr NamedValue LayerNames[] = {
    NAMED(WS_OVERLAPPED),
    NAMED(WS_TABSTOP),
    NAMED(WS_GROUP),
    NAMED(WS_THICKFRAME),
    NAMED(WS_SYSMENU),
    NAMED(WS_BORDER),
    NAMED(WS_DLGFRAME),
    NAMED(WS_CAPTION),
    NAMED(WS_MINIMIZEBOX),
    NAMED(WS_MAXIMIZEBOX),
    NAMED(WS_DISABLED),
    NAMED(WS_VISIBLE),
    NAMED(WS_CHILD),
    NAMED(WS_POPUP),
    NAMED(WS_OVERLAPPEDWINDOW),
    NAMED(DS_MODALFRAME),
    NAMED(SS_LEFT),
    NAMED(SS_CENTER),
    NAMED(SS_RIGHT),
    NAMED(SS_ICON),
    NAMED(BS_PUSHBUTTON),
    NAMED(BS_DEFPUSHBUTTON),
    NAMED(ES_LEFT),
    NAMED(ES_AUTOHSCROLL),
    NAMED(IDOK),
    NAMED(IDCANCEL),
};

constexpr NamedValue MenuOptions[] = {
    {"CHECKED", MF_CHECKED},
    {"GRAYED", MF_GRAYED},
    {"INACTIVE", MF_DISABLED},
};
#undef NAMED

// Memory options of the 16-bit format; they mean nothing to the layer.
constexpr const char* LoadOptions[] = {"PRELOAD", "LOADONCALL", "FIXED",  "MOVEABLE", "DISCARDABLE",
                                       "PURE",    "IMPURE",     "SHARED", "NONSHARED"};

std::optional<uint16_t> FindMenuOption(std::string_view word) {
    for (const NamedValue& option : MenuOptions)
        if (EqualsNoCase(word, option.Name)) return static_cast<uint16_t>(option.Value);
    return std::nullopt;
}

bool IsLoadOption(std::string_view word) {
    for (const char* option : LoadOptions)
        if (EqualsNoCase(word, option)) return true;
    return false;
}

// ---- Preprocessing ----------------------------------------------------------

// What the files of one script share: their names (for errors), the names
// defined so far, and the files read once.
struct Preprocessor {
    const IncludeReader* Reader;
    std::vector<std::string> Files;
    std::map<std::string, int64_t, std::less<>> Defines;
    std::set<std::string> ReadOnce; // files that said #pragma once
    std::vector<std::string> Included;

    explicit Preprocessor(const IncludeReader* reader) : Reader(reader) {
        for (const NamedValue& name : LayerNames) Defines.emplace(name.Name, name.Value);
    }
};

// Includes nest by recursion; the bound stops a file that includes itself
// without #pragma once, far above any real nesting.
constexpr int MaxIncludeDepth = 16;

// ---- Tokens ----------------------------------------------------------------

// Reads one file's tokens into a list shared with the files it includes. A
// header (a .h file) is C or C++: only its directives count, as resource
// compilers read headers.
class Tokenizer {
  public:
    Tokenizer(std::string_view text, int file, bool header, int depth, Preprocessor& pre,
              std::vector<Token>& tokens)
        : text_(text), file_(file), header_(header), depth_(depth), pre_(pre), tokens_(tokens) {}

    // The line the text ends on.
    int ReadAll() {
        for (;;) {
            SkipBlanksAndComments();
            if (pos_ >= text_.size()) return line_;
            if (header_)
                SkipCodeLine();
            else
                tokens_.push_back(ReadToken());
        }
    }

  private:
    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
    bool atLineStart_ = true;
    const int file_;
    const bool header_;
    const int depth_;
    Preprocessor& pre_;
    std::vector<Token>& tokens_;

    [[noreturn]] void Fail(const std::string& message) const {
        throw ScriptError{file_, line_, message};
    }

    bool StartsWith(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }

    void SkipToEndOfLine() {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    }

    void SkipBlanksAndComments() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
                atLineStart_ = true;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos_;
            } else if (c == '#' && atLineStart_) {
                ReadDirective();
            } else if (StartsWith("//")) {
                SkipToEndOfLine();
            } else if (StartsWith("/*")) {
                SkipBlockComment();
            } else {
                return;
            }
        }
    }

    void SkipBlockComment() {
        int startLine = line_;
        pos_ += 2;
        while (pos_ < text_.size() && !StartsWith("*/")) {
            if (text_[pos_] == '\n') ++line_;
            ++pos_;
        }
        if (pos_ >= text_.size()) throw ScriptError{file_, startLine, "unterminated comment"};
        pos_ += 2;
    }

    // A line of a header's code, up to a comment (which the caller skips)
    // or its end; its strings and characters may hold comment marks.
    void SkipCodeLine() {
        atLineStart_ = false;
        while (pos_ < text_.size() && text_[pos_] != '\n' && !StartsWith("//") &&
               !StartsWith("/*")) {
            const char c = text_[pos_++];
            if (c != '"' && c != '\'') continue;
            while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != c)
                pos_ += text_[pos_] == '\\' && pos_ + 1 < text_.size() ? 2 : 1;
            if (pos_ < text_.size() && text_[pos_] == c) ++pos_;
        }
    }

    // ---- Directives

    void SkipSpaces() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\r' || text_[pos_] == '\v'))
            ++pos_;
    }

    std::string_view ReadDirectiveName() {
        size_t start = pos_;
        while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // The rest of a directive's line must be blank or a comment.
    void ExpectLineEnd(const std::string& after) {
        SkipSpaces();
        if (pos_ < text_.size() && text_[pos_] != '\n' && !StartsWith("//") && !StartsWith("/*"))
            Fail("unexpected text after " + after);
    }

    // #include, #define and #undef are read; #pragma once keeps a file from
    // being read again, and other pragmas pass. Anything else would need a
    // preprocessor of C, which no script here needs.
    void ReadDirective() {
        ++pos_;
        SkipSpaces();
        const std::string_view directive = ReadDirectiveName();
        if (directive == "include") {
            ReadInclude();
        } else if (directive == "define") {
            ReadDefine();
        } else if (directive == "undef") {
            SkipSpaces();
            const std::string name(ReadDirectiveName());
            if (name.empty()) Fail("#undef needs a name");
            ExpectLineEnd("#undef " + name);
            if (auto at = pre_.Defines.find(name); at != pre_.Defines.end()) pre_.Defines.erase(at);
        } else if (directive == "pragma") {
            SkipSpaces();
            if (ReadDirectiveName() == "once") pre_.ReadOnce.insert(pre_.Files[file_]);
            SkipToEndOfLine();
        } else {
            Fail("unsupported directive '#" + std::string(directive) + "'");
        }
    }

    // #include "file" is read where the reader finds it; #include <file> names
    // a header of the C or C++ library, which holds nothing for a script.
    void ReadInclude() {
        SkipSpaces();
        if (pos_ < text_.size() && text_[pos_] == '<') {
            SkipToEndOfLine();
            return;
        }
        if (pos_ >= text_.size() || text_[pos_] != '"')
            Fail("#include needs a file name in quotes");
        const size_t start = ++pos_;
        while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\n') ++pos_;
        if (pos_ >= text_.size() || text_[pos_] != '"') Fail("unterminated file name in #include");
        const std::string name(text_.substr(start, pos_ - start));
        ++pos_;
        ExpectLineEnd("#include \"" + name + "\"");
        if (name.empty()) Fail("#include of an empty file name");
        if (!*pre_.Reader) return; // the text alone: nothing to include from
        IncludeFile file;
        if (!(*pre_.Reader)(name, pre_.Files[file_], file))
            Fail("cannot open include file '" + name + "'");
        if (pre_.ReadOnce.count(file.Path)) return;
        if (depth_ + 1 >= MaxIncludeDepth) Fail("includes nested too deeply");
        pre_.Included.push_back(file.Path);
        pre_.Files.push_back(file.Path);
        const bool header =
            file.Path.size() >= 2 && file.Path.compare(file.Path.size() - 2, 2, ".h") == 0;
        Tokenizer(file.Text, static_cast<int>(pre_.Files.size()) - 1, header, depth_ + 1, pre_,
                  tokens_)
            .ReadAll();
    }

    // #define NAME value, the value a number or a name defined before it,
    // optionally in parentheses. A name may be defined again only to the
    // same value.
    void ReadDefine() {
        SkipSpaces();
        if (pos_ >= text_.size() || !IsNameStart(text_[pos_])) Fail("#define needs a name");
        const std::string name(ReadDirectiveName());
        if (pos_ < text_.size() && text_[pos_] == '(')
            Fail("#define " + name + ": macros with arguments are not supported");
        SkipSpaces();
        const bool parenthesized = pos_ < text_.size() && text_[pos_] == '(';
        if (parenthesized) {
            ++pos_;
            SkipSpaces();
        }
        const size_t start = pos_;
        while (pos_ < text_.size() &&
               (IsNameChar(text_[pos_]) || text_[pos_] == '-' || text_[pos_] == '+'))
            ++pos_;
        const std::string written(text_.substr(start, pos_ - start));
        if (written.empty() && !parenthesized) Fail("#define " + name + " has no value");
        std::optional<int64_t> value = ValueOf(written);
        if (!value)
            Fail("#define " + name + ": '" + written + "' is neither a number nor a defined name");
        if (parenthesized) {
            SkipSpaces();
            if (pos_ >= text_.size() || text_[pos_] != ')')
                Fail("#define " + name + ": missing ')'");
            ++pos_;
        }
        ExpectLineEnd("the value of " + name);
        auto [at, added] = pre_.Defines.emplace(name, *value);
        if (!added && at->second != *value)
            Fail(name + " is defined already, as " + std::to_string(at->second));
    }

    std::optional<int64_t> ValueOf(std::string_view word) const {
        if (std::optional<int64_t> number = ParseNumber(word)) return number;
        if (auto at = pre_.Defines.find(word); at != pre_.Defines.end()) return at->second;
        return std::nullopt;
    }

    // ---- Statements' tokens

    Token ReadToken() {
        atLineStart_ = false;
        char c = text_[pos_];
        if (c == '"') return ReadString();
        if (c == ',' || c == '|') {
            ++pos_;
            return {c == ',' ? TokenKind::Comma : TokenKind::Bar, std::string(1, c), file_, line_,
                    std::nullopt};
        }
        if (c == '{' || c == '}') {
            ++pos_;
            return {TokenKind::Word, std::string(1, c), file_, line_, std::nullopt};
        }
        return ReadWord();
    }

    Token ReadWord() {
        size_t start = pos_;
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == '|' || c == '"' ||
                c == '{' || c == '}' || StartsWith("//") || StartsWith("/*"))
                break;
            ++pos_;
        }
        const std::string_view word = text_.substr(start, pos_ - start);
        return {TokenKind::Word, std::string(word), file_, line_, ValueOf(word)};
    }

    // A quote inside a string is written "" or \"; \\, \n and \t are the
    // other escapes. A string ends on its own line.
    Token ReadString() {
        int startLine = line_;
        std::string value;
        ++pos_;
        for (;;) {
            if (pos_ >= text_.size() || text_[pos_] == '\n')
                throw ScriptError{file_, startLine, "unterminated string"};
            char c = text_[pos_++];
            if (c == '"') {
                if (pos_ < text_.size() && text_[pos_] == '"') {
                    value += '"';
                    ++pos_;
                    continue;
                }
                return {TokenKind::String, value, file_, startLine, std::nullopt};
            }
            if (c == '\\') {
                value += ReadEscape(startLine);
                continue;
            }
            value += c;
        }
    }

    char ReadEscape(int startLine) {
        if (pos_ >= text_.size() || text_[pos_] == '\n')
            throw ScriptError{file_, startLine, "unterminated string"};
        char c = text_[pos_++];
        switch (c) {
        case '"':
            return '"';
        case '\\':
            return '\\';
        case 'n':
            return '\n';
        case 't':
            return '\t';
        default:
            Fail(std::string("unknown escape \\") + c + " in string");
        }
    }
};

// ---- Statements ------------------------------------------------------------

class Parser {
  public:
    Parser(std::vector<Token> tokens, const std::vector<std::string>& files)
        : tokens_(std::move(tokens)), files_(files) {}

    void ReadScript(ResourceScript& out) {
        while (Peek().Kind != TokenKind::EndOfText) ReadResource(out);
    }

  private:
    std::vector<Token> tokens_;
    const std::vector<std::string>& files_;
    size_t pos_ = 0;

    const Token& Peek() const { return tokens_[pos_]; }

    const Token& Next() {
        const Token& token = tokens_[pos_];
        if (token.Kind != TokenKind::EndOfText) ++pos_;
        return token;
    }

    static std::string Describe(const Token& token) {
        switch (token.Kind) {
        case TokenKind::Word:
            return "'" + token.Text + "'";
        case TokenKind::String:
            return "a string";
        case TokenKind::Comma:
            return "','";
        case TokenKind::Bar:
            return "'|'";
        case TokenKind::EndOfText:
            return "the end of the file";
        }
        return "";
    }

    [[noreturn]] static void Unexpected(const Token& token, const std::string& wanted) {
        throw ScriptError{token.File, token.Line,
                          "expected " + wanted + ", found " + Describe(token)};
    }

    static bool IsWord(const Token& token, std::string_view keyword) {
        return token.Kind == TokenKind::Word && EqualsNoCase(token.Text, keyword);
    }

    static bool IsBegin(const Token& token) { return IsWord(token, "BEGIN") || IsWord(token, "{"); }
    static bool IsEnd(const Token& token) { return IsWord(token, "END") || IsWord(token, "}"); }

    bool Accept(TokenKind kind) {
        if (Peek().Kind != kind) return false;
        Next();
        return true;
    }

    void ExpectComma() {
        if (!Accept(TokenKind::Comma)) Unexpected(Peek(), "','");
    }

    std::string ExpectString(const std::string& what) {
        const Token& token = Next();
        if (token.Kind != TokenKind::String) Unexpected(token, what);
        return token.Text;
    }

    // Names and file names may be written bare or quoted.
    std::string ExpectName(const std::string& what) {
        const Token& token = Next();
        if (token.Kind != TokenKind::String &&
            (token.Kind != TokenKind::Word || IsBegin(token) || IsEnd(token)))
            Unexpected(token, what);
        return token.Text;
    }

    // A number, or a name that #define or the layer gives a value.
    int64_t ExpectNumber(const std::string& what, int64_t min, int64_t max) {
        const Token& token = Next();
        std::optional<int64_t> value;
        if (token.Kind == TokenKind::Word) value = token.Value;
        if (!value) Unexpected(token, "a number (" + what + ")");
        if (*value < min || *value > max)
            throw ScriptError{token.File, token.Line, what + " " + token.Text + " is out of range"};
        return *value;
    }

    int16_t ExpectCoordinate(const std::string& what) {
        return static_cast<int16_t>(ExpectNumber(what, INT16_MIN, INT16_MAX));
    }

    // Control identifiers are 16 bits; 65535 is another spelling of -1.
    int16_t ExpectControlId() {
        int64_t id = ExpectNumber("control identifier", INT16_MIN, UINT16_MAX);
        return static_cast<int16_t>(static_cast<uint16_t>(id & 0xFFFF));
    }

    void SkipLoadOptions() {
        while (Peek().Kind == TokenKind::Word && IsLoadOption(Peek().Text)) Next();
    }

    // Opens a block and returns its BEGIN, for the error when the END is
    // missing.
    const Token& ExpectBegin() {
        const Token& token = Next();
        if (!IsBegin(token)) Unexpected(token, "BEGIN");
        return token;
    }

    // Reads the next statement of a block; false at its END.
    bool NextInBlock(const Token& begin, const Token*& statement) {
        statement = &Next();
        if (statement->Kind == TokenKind::EndOfText)
            throw ScriptError{begin.File, begin.Line, "missing END for the block that begins here"};
        return !IsEnd(*statement);
    }

    template <typename Item>
    static void CheckUnique(const std::vector<Item>& items, const std::string& name,
                            const char* kind, const Token& at) {
        for (const Item& item : items)
            if (EqualsNoCase(item.Name, name))
                throw ScriptError{at.File, at.Line,
                                  std::string("duplicate ") + kind + " name '" + name + "'"};
    }

    void ReadResource(ResourceScript& out) {
        const Token& first = Peek();
        std::string name = ExpectName("a resource name");
        const Token& type = Next();
        if (IsWord(type, "MENU")) {
            CheckUnique(out.Menus, name, "menu", first);
            out.Menus.push_back(ReadMenu(name));
        } else if (IsWord(type, "DIALOG")) {
            CheckUnique(out.Dialogs, name, "dialog", first);
            out.Dialogs.push_back(ReadDialog(name));
        } else if (IsWord(type, "ICON")) {
            CheckUnique(out.Icons, name, "icon", first);
            SkipLoadOptions();
            const Token& fileToken = Peek();
            std::string file = ExpectName("an icon file name");
            if (file.empty())
                throw ScriptError{fileToken.File, fileToken.Line, "empty icon file name"};
            out.Icons.push_back({name, file, fileToken.Line, files_[fileToken.File]});
        } else if (type.Kind == TokenKind::Word) {
            throw ScriptError{type.File, type.Line, "unknown resource type '" + type.Text + "'"};
        } else {
            Unexpected(type, "a resource type after '" + name + "'");
        }
    }

    // ---- Menus

    ScriptMenu ReadMenu(const std::string& name) {
        ScriptMenu menu{name, {}};
        SkipLoadOptions();
        ReadMenuItems(menu.Items, 0);
        return menu;
    }

    // Pop-ups nest by recursion; the bound keeps a hostile script from
    // exhausting the stack, far above any menu a person would use.
    static constexpr int MaxMenuDepth = 16;

    void ReadMenuItems(std::vector<ScriptMenuItem>& items, int depth) {
        const Token& begin = ExpectBegin();
        const Token* statement = nullptr;
        while (NextInBlock(begin, statement)) {
            if (IsWord(*statement, "POPUP")) {
                if (depth + 1 >= MaxMenuDepth)
                    throw ScriptError{statement->File, statement->Line,
                                      "pop-ups nested too deeply"};
                ScriptMenuItem popup;
                popup.Text = ExpectString("the pop-up's text");
                popup.Flags = MF_POPUP | ReadMenuOptions();
                ReadMenuItems(popup.Items, depth + 1);
                items.push_back(std::move(popup));
            } else if (IsWord(*statement, "MENUITEM")) {
                items.push_back(ReadMenuItem());
            } else {
                throw ScriptError{statement->File, statement->Line,
                                  "unknown menu statement " + Describe(*statement)};
            }
        }
    }

    ScriptMenuItem ReadMenuItem() {
        ScriptMenuItem item;
        if (IsWord(Peek(), "SEPARATOR")) {
            Next();
            item.Flags = MF_SEPARATOR;
            return item;
        }
        item.Text = ExpectString("the item's text or SEPARATOR");
        ExpectComma();
        item.Id = static_cast<uint16_t>(ExpectNumber("item identifier", 0, UINT16_MAX));
        item.Flags = ReadMenuOptions();
        return item;
    }

    // Options follow the item, each after a comma or a space.
    uint16_t ReadMenuOptions() {
        uint16_t flags = 0;
        for (;;) {
            std::optional<uint16_t> option;
            if (Accept(TokenKind::Comma)) {
                const Token& token = Next();
                option = token.Kind == TokenKind::Word ? FindMenuOption(token.Text) : std::nullopt;
                if (!option) Unexpected(token, "a menu option (CHECKED, GRAYED or INACTIVE)");
            } else if (Peek().Kind == TokenKind::Word) {
                option = FindMenuOption(Peek().Text);
                if (!option) return flags;
                Next();
            } else {
                return flags;
            }
            flags |= *option;
        }
    }

    // ---- Dialogs

    // Without a STYLE statement a dialog is a bordered pop-up with a system
    // menu, and a caption when it has one; a STYLE is taken as written.
    ScriptDialog ReadDialog(const std::string& name) {
        ScriptDialog dialog;
        dialog.Name = name;
        SkipLoadOptions();
        dialog.X = ExpectCoordinate("x position");
        ExpectComma();
        dialog.Y = ExpectCoordinate("y position");
        ExpectComma();
        dialog.Width = ExpectCoordinate("width");
        ExpectComma();
        dialog.Height = ExpectCoordinate("height");
        bool hasStyle = false;
        while (!IsBegin(Peek())) {
            const Token& statement = Next();
            if (IsWord(statement, "CAPTION")) {
                dialog.Caption = ExpectString("the caption");
            } else if (IsWord(statement, "STYLE")) {
                dialog.Style = ReadStyle(0);
                hasStyle = true;
            } else if (IsWord(statement, "FONT")) {
                dialog.FontPoints = static_cast<int16_t>(ExpectNumber("font size", 1, INT16_MAX));
                ExpectComma();
                dialog.FontName = ExpectString("the font's name");
            } else if (statement.Kind == TokenKind::Word) {
                throw ScriptError{statement.File, statement.Line,
                                  "unknown dialog statement '" + statement.Text + "'"};
            } else {
                Unexpected(statement, "BEGIN");
            }
        }
        if (!hasStyle)
            dialog.Style =
                WS_POPUP | WS_BORDER | WS_SYSMENU | (dialog.Caption.empty() ? 0 : WS_CAPTION);
        ReadControls(dialog.Controls);
        return dialog;
    }

    // Names and numbers joined with '|'; NOT takes a style's bits away, so
    // that a control statement can drop one of its defaults.
    uint32_t ReadStyle(uint32_t style) {
        do {
            bool remove = IsWord(Peek(), "NOT");
            if (remove) Next();
            const Token& token = Next();
            if (token.Kind != TokenKind::Word) Unexpected(token, "a style");
            std::optional<uint32_t> value;
            if (token.Value && *token.Value >= 0) value = static_cast<uint32_t>(*token.Value);
            if (!value) {
                bool numeric = std::isdigit(static_cast<unsigned char>(token.Text[0])) ||
                               token.Text[0] == '-' || token.Text[0] == '+';
                throw ScriptError{token.File, token.Line,
                                  (numeric ? "bad number '" : "unknown style name '") + token.Text +
                                      "'"};
            }
            style = remove ? style & ~*value : style | *value;
        } while (Accept(TokenKind::Bar));
        return style;
    }

    void ReadControls(std::vector<ScriptControl>& controls) {
        const Token& begin = ExpectBegin();
        const Token* statement = nullptr;
        while (NextInBlock(begin, statement)) controls.push_back(ReadControl(*statement));
    }

    void ReadPlacement(ScriptControl& control) {
        control.X = ExpectCoordinate("x position");
        ExpectComma();
        control.Y = ExpectCoordinate("y position");
        ExpectComma();
        control.Width = ExpectCoordinate("width");
        ExpectComma();
        control.Height = ExpectCoordinate("height");
    }

    // Every statement but CONTROL makes a visible child and adds its own
    // defaults, which a style written after the placement extends.
    void ReadOptionalStyle(ScriptControl& control, uint32_t defaults) {
        control.Style = WS_CHILD | WS_VISIBLE | defaults;
        if (Accept(TokenKind::Comma)) control.Style = ReadStyle(control.Style);
    }

    ScriptControl ReadControl(const Token& statement) {
        struct TextStatement {
            const char* Keyword;
            const char* ClassName;
            uint32_t Defaults;
        };
        static constexpr TextStatement TextStatements[] = {
            {"LTEXT", "STATIC", SS_LEFT | WS_GROUP},
            {"CTEXT", "STATIC", SS_CENTER | WS_GROUP},
            {"RTEXT", "STATIC", SS_RIGHT | WS_GROUP},
            {"PUSHBUTTON", "BUTTON", BS_PUSHBUTTON | WS_TABSTOP},
            {"DEFPUSHBUTTON", "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP},
        };
        ScriptControl control;
        for (const TextStatement& form : TextStatements) {
            if (!IsWord(statement, form.Keyword)) continue;
            control.ClassName = form.ClassName;
            control.Text = ExpectString("the control's text");
            ExpectComma();
            control.Id = ExpectControlId();
            ExpectComma();
            ReadPlacement(control);
            ReadOptionalStyle(control, form.Defaults);
            return control;
        }
        if (IsWord(statement, "EDITTEXT")) {
            control.ClassName = "EDIT";
            control.Id = ExpectControlId();
            ExpectComma();
            ReadPlacement(control);
            ReadOptionalStyle(control, ES_LEFT | WS_BORDER | WS_TABSTOP);
        } else if (IsWord(statement, "ICON")) {
            ReadIconControl(control);
        } else if (IsWord(statement, "CONTROL")) {
            ReadGeneralControl(control);
        } else {
            throw ScriptError{statement.File, statement.Line,
                              "unknown control statement " + Describe(statement)};
        }
        return control;
    }

    // ICON "name", id, x, y [, width, height [, style]]: the size is
    // optional because the layer sizes an icon from its image.
    void ReadIconControl(ScriptControl& control) {
        control.ClassName = "STATIC";
        control.Text = ExpectName("the icon's resource name");
        ExpectComma();
        control.Id = ExpectControlId();
        ExpectComma();
        control.X = ExpectCoordinate("x position");
        ExpectComma();
        control.Y = ExpectCoordinate("y position");
        control.Style = WS_CHILD | WS_VISIBLE | SS_ICON;
        if (!Accept(TokenKind::Comma)) return;
        control.Width = ExpectCoordinate("width");
        ExpectComma();
        control.Height = ExpectCoordinate("height");
        ReadOptionalStyle(control, SS_ICON);
    }

    // CONTROL "text", id, class, style, x, y, width, height: the style is
    // exactly what is written.
    void ReadGeneralControl(ScriptControl& control) {
        control.Text = ExpectString("the control's text");
        ExpectComma();
        control.Id = ExpectControlId();
        ExpectComma();
        const Token& classToken = Next();
        if (classToken.Kind != TokenKind::String && classToken.Kind != TokenKind::Word)
            Unexpected(classToken, "a control class");
        control.ClassName = UpperCase(classToken.Text);
        if (control.ClassName != "BUTTON" && control.ClassName != "STATIC" &&
            control.ClassName != "EDIT")
            throw ScriptError{classToken.File, classToken.Line,
                              "unknown control class '" + classToken.Text + "'"};
        ExpectComma();
        control.Style = ReadStyle(0);
        ExpectComma();
        ReadPlacement(control);
    }
};

} // namespace

bool ParseResourceScript(std::string_view text, const std::string& fileName, ResourceScript& out,
                         std::string& error, const IncludeReader& readInclude) {
    Preprocessor pre(&readInclude);
    pre.Files.push_back(fileName);
    try {
        std::vector<Token> tokens;
        const int lastLine = Tokenizer(text, 0, false, 0, pre, tokens).ReadAll();
        tokens.push_back({TokenKind::EndOfText, "", 0, lastLine, std::nullopt});
        ResourceScript script;
        Parser(std::move(tokens), pre.Files).ReadScript(script);
        script.IncludedFiles = std::move(pre.Included);
        out = std::move(script);
        return true;
    } catch (const ScriptError& failure) {
        error =
            pre.Files[failure.File] + ":" + std::to_string(failure.Line) + ": " + failure.Message;
        return false;
    }
}
