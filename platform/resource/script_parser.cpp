// Reading of resource scripts (see script_parser.h): a tokenizer that keeps
// the line of every token, and a recursive-descent reader of the MENU,
// DIALOG and ICON statements over those tokens.
#include "script_parser.h"

#include "../winapi.h"

#include <cctype>
#include <cstdint>
#include <optional>

namespace {

// A failure anywhere in the reading; caught once, at the top.
struct ScriptError {
    int Line;
    std::string Message;
};

enum class TokenKind { Word, String, Comma, Bar, EndOfText };

struct Token {
    TokenKind Kind;
    std::string Text;
    int Line;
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

// ---- Tokens ----------------------------------------------------------------

class Tokenizer {
  public:
    explicit Tokenizer(std::string_view text) : text_(text) {}

    std::vector<Token> ReadAll() {
        std::vector<Token> tokens;
        for (;;) {
            SkipBlanksAndComments();
            if (pos_ >= text_.size()) break;
            tokens.push_back(ReadToken());
        }
        tokens.push_back({TokenKind::EndOfText, "", line_});
        return tokens;
    }

  private:
    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
    bool atLineStart_ = true;

    bool StartsWith(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }

    void SkipToEndOfLine() {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    }

    // Preprocessor lines (#include and the like) carry nothing the layer
    // uses: identifiers in the script are plain numbers.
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
                SkipToEndOfLine();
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
        if (pos_ >= text_.size()) throw ScriptError{startLine, "unterminated comment"};
        pos_ += 2;
    }

    Token ReadToken() {
        atLineStart_ = false;
        char c = text_[pos_];
        if (c == '"') return ReadString();
        if (c == ',' || c == '|') {
            ++pos_;
            return {c == ',' ? TokenKind::Comma : TokenKind::Bar, std::string(1, c), line_};
        }
        if (c == '{' || c == '}') {
            ++pos_;
            return {TokenKind::Word, std::string(1, c), line_};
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
        return {TokenKind::Word, std::string(text_.substr(start, pos_ - start)), line_};
    }

    // A quote inside a string is written "" or \"; \\, \n and \t are the
    // other escapes. A string ends on its own line.
    Token ReadString() {
        int startLine = line_;
        std::string value;
        ++pos_;
        for (;;) {
            if (pos_ >= text_.size() || text_[pos_] == '\n')
                throw ScriptError{startLine, "unterminated string"};
            char c = text_[pos_++];
            if (c == '"') {
                if (pos_ < text_.size() && text_[pos_] == '"') {
                    value += '"';
                    ++pos_;
                    continue;
                }
                return {TokenKind::String, value, startLine};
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
            throw ScriptError{startLine, "unterminated string"};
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
            throw ScriptError{line_, std::string("unknown escape \\") + c + " in string"};
        }
    }
};

// ---- Names the script may use ---------------------------------------------

struct NamedValue {
    const char* Name;
    uint32_t Value;
};

// Values come from the layer's own header, so the script and the layer can
// never disagree about what a style means.
#define NAMED(name)                                                                                \
    { #name, name }
constexpr NamedValue StyleNames[] = {
    NAMED(WS_OVERLAPPED),    NAMED(WS_TABSTOP),  NAMED(WS_GROUP),
    NAMED(WS_THICKFRAME),    NAMED(WS_SYSMENU),  NAMED(WS_BORDER),
    NAMED(WS_DLGFRAME),      NAMED(WS_CAPTION),  NAMED(WS_MINIMIZEBOX),
    NAMED(WS_MAXIMIZEBOX),   NAMED(WS_DISABLED), NAMED(WS_VISIBLE),
    NAMED(WS_CHILD),         NAMED(WS_POPUP),    NAMED(WS_OVERLAPPEDWINDOW),
    NAMED(DS_MODALFRAME),    NAMED(SS_LEFT),     NAMED(SS_CENTER),
    NAMED(SS_RIGHT),         NAMED(SS_ICON),     NAMED(BS_PUSHBUTTON),
    NAMED(BS_DEFPUSHBUTTON), NAMED(ES_LEFT),     NAMED(ES_AUTOHSCROLL),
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

std::optional<uint32_t> FindStyleName(std::string_view name) {
    for (const NamedValue& style : StyleNames)
        if (name == style.Name) return style.Value;
    return std::nullopt;
}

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

// ---- Statements ------------------------------------------------------------

class Parser {
  public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    void ReadScript(ResourceScript& out) {
        while (Peek().Kind != TokenKind::EndOfText) ReadResource(out);
    }

  private:
    std::vector<Token> tokens_;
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
        throw ScriptError{token.Line, "expected " + wanted + ", found " + Describe(token)};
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

    int64_t ExpectNumber(const std::string& what, int64_t min, int64_t max) {
        const Token& token = Next();
        std::optional<int64_t> value;
        if (token.Kind == TokenKind::Word) value = ParseNumber(token.Text);
        if (!value) Unexpected(token, "a number (" + what + ")");
        if (*value < min || *value > max)
            throw ScriptError{token.Line, what + " " + token.Text + " is out of range"};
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

    // Opens a block and returns the line of its BEGIN, for the error when
    // the END is missing.
    int ExpectBegin() {
        const Token& token = Next();
        if (!IsBegin(token)) Unexpected(token, "BEGIN");
        return token.Line;
    }

    // Reads the next statement of a block; false at its END.
    bool NextInBlock(int beginLine, const Token*& statement) {
        statement = &Next();
        if (statement->Kind == TokenKind::EndOfText)
            throw ScriptError{beginLine, "missing END for the block that begins here"};
        return !IsEnd(*statement);
    }

    template <typename Item>
    static void CheckUnique(const std::vector<Item>& items, const std::string& name,
                            const char* kind, int line) {
        for (const Item& item : items)
            if (EqualsNoCase(item.Name, name))
                throw ScriptError{line, std::string("duplicate ") + kind + " name '" + name + "'"};
    }

    void ReadResource(ResourceScript& out) {
        int line = Peek().Line;
        std::string name = ExpectName("a resource name");
        const Token& type = Next();
        if (IsWord(type, "MENU")) {
            CheckUnique(out.Menus, name, "menu", line);
            out.Menus.push_back(ReadMenu(name));
        } else if (IsWord(type, "DIALOG")) {
            CheckUnique(out.Dialogs, name, "dialog", line);
            out.Dialogs.push_back(ReadDialog(name));
        } else if (IsWord(type, "ICON")) {
            CheckUnique(out.Icons, name, "icon", line);
            SkipLoadOptions();
            int fileLine = Peek().Line;
            std::string file = ExpectName("an icon file name");
            if (file.empty()) throw ScriptError{fileLine, "empty icon file name"};
            out.Icons.push_back({name, file, fileLine});
        } else if (type.Kind == TokenKind::Word) {
            throw ScriptError{type.Line, "unknown resource type '" + type.Text + "'"};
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
        int beginLine = ExpectBegin();
        const Token* statement = nullptr;
        while (NextInBlock(beginLine, statement)) {
            if (IsWord(*statement, "POPUP")) {
                if (depth + 1 >= MaxMenuDepth)
                    throw ScriptError{statement->Line, "pop-ups nested too deeply"};
                ScriptMenuItem popup;
                popup.Text = ExpectString("the pop-up's text");
                popup.Flags = MF_POPUP | ReadMenuOptions();
                ReadMenuItems(popup.Items, depth + 1);
                items.push_back(std::move(popup));
            } else if (IsWord(*statement, "MENUITEM")) {
                items.push_back(ReadMenuItem());
            } else {
                throw ScriptError{statement->Line,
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
                throw ScriptError{statement.Line,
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
            std::optional<uint32_t> value = FindStyleName(token.Text);
            if (!value) {
                std::optional<int64_t> number = ParseNumber(token.Text);
                if (number && *number >= 0) value = static_cast<uint32_t>(*number);
            }
            if (!value) {
                bool numeric = std::isdigit(static_cast<unsigned char>(token.Text[0])) ||
                               token.Text[0] == '-' || token.Text[0] == '+';
                throw ScriptError{token.Line, (numeric ? "bad number '" : "unknown style name '") +
                                                  token.Text + "'"};
            }
            style = remove ? style & ~*value : style | *value;
        } while (Accept(TokenKind::Bar));
        return style;
    }

    void ReadControls(std::vector<ScriptControl>& controls) {
        int beginLine = ExpectBegin();
        const Token* statement = nullptr;
        while (NextInBlock(beginLine, statement)) controls.push_back(ReadControl(*statement));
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
            throw ScriptError{statement.Line, "unknown control statement " + Describe(statement)};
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
            throw ScriptError{classToken.Line, "unknown control class '" + classToken.Text + "'"};
        ExpectComma();
        control.Style = ReadStyle(0);
        ExpectComma();
        ReadPlacement(control);
    }
};

} // namespace

bool ParseResourceScript(std::string_view text, const std::string& fileName, ResourceScript& out,
                         std::string& error) {
    try {
        ResourceScript script;
        Parser parser(Tokenizer(text).ReadAll());
        parser.ReadScript(script);
        out = std::move(script);
        return true;
    } catch (const ScriptError& failure) {
        error = fileName + ":" + std::to_string(failure.Line) + ": " + failure.Message;
        return false;
    }
}
