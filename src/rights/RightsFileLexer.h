#pragma once

// Private to the rights file's reader (RightsFile.cpp): the text read token by token.

#include <QByteArray>
#include <QString>
#include <optional>

namespace kestrel::rights::lexing {

// One token of a rights file: a word (an ASCII letter, then letters, digits, '_' and '$'), a name
// in double quotes, a number, one of ; , ( ), or the end of the text.
struct Token {
    enum class Kind { End, Word, Delimited, Number, Punctuation };
    Kind kind = Kind::End;
    QString text; // a word as written, a delimited name as it stands for, a number, a mark
    int line = 0;
};

// Throws Error("<file>:<line>: <what>").
[[noreturn]] void fail(const QString& file, int line, const QString& what);

// "U+202E".
QString codePoint(char32_t c);

// Reads the text token by token, blanks (space, tab, CR, LF, FF), -- and /* */ comments
// skipped, lines counted from 1. Refuses (fail) a character outside the grammar, a comment or
// a quoted name not closed, and a quoted name running past the end of its line. `text` and
// `file` must outlive it.
class Lexer {
public:
    Lexer(const QString& text, const QString& file) : text_(text), file_(file) {}
    // The next token, left to be read again.
    const Token& peek();
    // The next token, read.
    Token next();

private:
    QChar at(qsizetype i) const { return i < text_.size() ? text_[i] : QChar(); }
    void skipBlanksAndComments();
    Token read();

    const QString& text_;
    const QString& file_;
    qsizetype pos_ = 0;
    int line_ = 1;
    std::optional<Token> peeked_;
};

// The token as a message names it: "the end of the file", "the name \"x\"", "\"grant\"".
QString shown(const Token& token);
// Whether the token is that word (ASCII, any case) or that mark.
bool isWord(const Token& token, const char* word);
bool isMark(const Token& token, char mark);

// Where the first byte that is not UTF-8 stands (an overlong form, a surrogate, a sequence cut
// short); -1 when the bytes are UTF-8.
qsizetype firstInvalidUtf8(const QByteArray& bytes);

} // namespace kestrel::rights::lexing
