// own
#include "sqldialect.h"
// std
#include <cctype>
#include <cstring>

namespace platform {

namespace {

enum class Kind { Space, Word, Number, Param, Quoted, Punct };

struct Token {
    Kind kind;
    std::string text;
};

bool isWordStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || (static_cast<unsigned char>(c) & 0x80);
}

bool isWordChar(char c)
{
    return isWordStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

std::vector<Token> tokenize(const std::string &sql)
{
    std::vector<Token> tokens;
    size_t i = 0;
    const size_t n = sql.size();
    auto take = [&](Kind kind, size_t end) {
        tokens.push_back({kind, sql.substr(i, end - i)});
        i = end;
    };
    while (i < n) {
        const char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            size_t end = i;
            while (end < n && std::isspace(static_cast<unsigned char>(sql[end])))
                ++end;
            take(Kind::Space, end);
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const size_t end = sql.find('\n', i);
            take(Kind::Space, end == std::string::npos ? n : end);
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const size_t end = sql.find("*/", i + 2);
            take(Kind::Space, end == std::string::npos ? n : end + 2);
        } else if (c == '\'' || c == '"') {
            // A doubled quote inside stands for one.
            size_t end = i + 1;
            while (end < n) {
                if (sql[end] == c) {
                    if (end + 1 < n && sql[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
            take(Kind::Quoted, end);
        } else if (c == ':' && i + 1 < n && isWordStart(sql[i + 1]) && (i == 0 || sql[i - 1] != ':')) {
            size_t end = i + 1;
            while (end < n && isWordChar(sql[end]))
                ++end;
            take(Kind::Param, end);
        } else if (isWordStart(c)) {
            size_t end = i;
            while (end < n && isWordChar(sql[end]))
                ++end;
            take(Kind::Word, end);
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t end = i;
            while (end < n && (std::isdigit(static_cast<unsigned char>(sql[end])) || sql[end] == '.'))
                ++end;
            take(Kind::Number, end);
        } else {
            take(Kind::Punct, i + 1);
        }
    }
    return tokens;
}

bool isWord(const Token &token, const char *word)
{
    return token.kind == Kind::Word && token.text.size() == std::strlen(word)
        && strncasecmp(token.text.c_str(), word, token.text.size()) == 0;
}

bool isPunct(const Token &token, char c)
{
    return token.kind == Kind::Punct && token.text[0] == c;
}

// The index of the next token that is not blank, or tokens.size().
size_t nextSolid(const std::vector<Token> &tokens, size_t from)
{
    while (from < tokens.size() && tokens[from].kind == Kind::Space)
        ++from;
    return from;
}

// The index of the ')' that closes the '(' at open, or tokens.size().
size_t closingParen(const std::vector<Token> &tokens, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < tokens.size(); ++i) {
        if (isPunct(tokens[i], '('))
            ++depth;
        else if (isPunct(tokens[i], ')') && --depth == 0)
            return i;
    }
    return tokens.size();
}

void numberParams(std::vector<Token> &tokens, std::vector<std::string> &names)
{
    for (Token &token : tokens) {
        if (token.kind != Kind::Param)
            continue;
        const std::string name = token.text.substr(1);
        size_t number = 0;
        while (number < names.size()
               && !(names[number].size() == name.size()
                    && strncasecmp(names[number].c_str(), name.c_str(), name.size()) == 0))
            ++number;
        if (number == names.size())
            names.push_back(name);
        token.text = "$" + std::to_string(number + 1);
    }
}

// Words after a sub-select's ')' that begin the next clause: no alias follows there.
bool beginsClause(const Token &token)
{
    static const char *const words[] = {"WHERE",  "GROUP",     "ORDER",  "UNION",   "LIMIT", "OFFSET", "JOIN",
                                        "INNER",  "LEFT",      "RIGHT",  "FULL",    "CROSS", "ON",     "HAVING",
                                        "EXCEPT", "INTERSECT", "WINDOW", "NATURAL", "FETCH"};
    for (const char *word : words)
        if (isWord(token, word))
            return true;
    return false;
}

void aliasSubSelects(std::vector<Token> &tokens)
{
    int count = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!isWord(tokens[i], "FROM") && !isWord(tokens[i], "JOIN"))
            continue;
        const size_t open = nextSolid(tokens, i + 1);
        if (open >= tokens.size() || !isPunct(tokens[open], '('))
            continue;
        const size_t first = nextSolid(tokens, open + 1);
        if (first >= tokens.size() || !isWord(tokens[first], "SELECT"))
            continue;
        const size_t close = closingParen(tokens, open);
        if (close >= tokens.size())
            continue;
        const size_t after = nextSolid(tokens, close + 1);
        const bool hasAlias = after < tokens.size() && tokens[after].kind == Kind::Word && !beginsClause(tokens[after]);
        const bool quotedAlias = after < tokens.size() && tokens[after].kind == Kind::Quoted;
        if (!hasAlias && !quotedAlias)
            tokens[close].text += " AS subselect" + std::to_string(++count);
    }
}

void guardDivisions(std::vector<Token> &tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!isPunct(tokens[i], '/'))
            continue;
        const size_t first = nextSolid(tokens, i + 1);
        if (first >= tokens.size())
            continue;
        size_t last = first;
        if (isPunct(tokens[first], '(')) {
            last = closingParen(tokens, first);
            if (last >= tokens.size())
                continue;
        } else if (tokens[first].kind == Kind::Word || tokens[first].kind == Kind::Quoted) {
            // A qualified name: table.column.
            while (last + 2 < tokens.size() && isPunct(tokens[last + 1], '.')
                   && (tokens[last + 2].kind == Kind::Word || tokens[last + 2].kind == Kind::Quoted))
                last += 2;
        } else if (tokens[first].kind != Kind::Number && tokens[first].kind != Kind::Param) {
            continue;
        }
        tokens[i].text = "/ NULLIF(";
        for (size_t k = i + 1; k < first; ++k)
            tokens[k].text.clear();
        tokens[last].text += ", 0)";
    }
}

void placeNulls(std::vector<Token> &tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!isWord(tokens[i], "ORDER"))
            continue;
        const size_t by = nextSolid(tokens, i + 1);
        if (by >= tokens.size() || !isWord(tokens[by], "BY"))
            continue;
        // The items run to the end of the clause at this depth.
        int depth = 0;
        size_t lastSolid = by;
        bool descending = false;
        bool hasNulls = false;
        auto finishItem = [&] {
            if (lastSolid != by && !hasNulls)
                tokens[lastSolid].text += descending ? " NULLS LAST" : " NULLS FIRST";
            lastSolid = by;
            descending = hasNulls = false;
        };
        size_t k = by + 1;
        for (; k < tokens.size(); ++k) {
            const Token &token = tokens[k];
            if (token.kind == Kind::Space)
                continue;
            if (isPunct(token, '('))
                ++depth;
            else if (isPunct(token, ')')) {
                if (depth == 0)
                    break;
                --depth;
            } else if (depth == 0) {
                if (isPunct(token, ';') || isWord(token, "LIMIT") || isWord(token, "OFFSET") || isWord(token, "FETCH")
                    || isWord(token, "FOR"))
                    break;
                if (isPunct(token, ',')) {
                    finishItem();
                    continue;
                }
                if (isWord(token, "NULLS"))
                    hasNulls = true;
                descending = isWord(token, "DESC") ? true : isWord(token, "ASC") ? false : descending;
            }
            lastSolid = k;
        }
        finishItem();
        i = k;
    }
}

} // namespace

ServerStatement AdaptForServer(const std::string &sql)
{
    std::vector<Token> tokens = tokenize(sql);
    ServerStatement statement;
    numberParams(tokens, statement.paramNames);
    aliasSubSelects(tokens);
    guardDivisions(tokens);
    placeNulls(tokens);
    for (const Token &token : tokens)
        statement.text += token.text;
    return statement;
}

} // namespace platform
