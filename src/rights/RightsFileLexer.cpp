/*
 * Cuts the text of a rights file into words, numbers, delimited names and punctuation marks, one
 * token at a time as the caller asks for them. Peeking and taking share a single slot of
 * lookahead, filled by the reader, which first skips blanks and comments and keeps the line count
 * as it goes. Text that fits no token ends in an Error carrying the file name and line. The free
 * functions below the lexer test a token or phrase it for a message; the UTF-8 check stands apart
 * and works on raw bytes.
 */
#include "rights/RightsFileLexer.h"

#include "core/Error.h"

namespace kestrel::rights::lexing {

namespace {

// Compares ranges instead of asking Qt for a letter, so an accented letter outside double quotes
// is refused, not read as part of a name.
bool asciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool identifierPart(QChar c) {
    return asciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$';
}

} // namespace

void fail(const QString& file, int line, const QString& what) {
    throw Error(QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(what));
}

// Pads to four hex digits and lets longer values grow: 0xA0 gives U+00A0, 0x1F600 gives U+1F600.
QString codePoint(char32_t c) {
    return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

// Reads at most once per token, so a lexical error is thrown here, at the first look. The
// reference holds only until next() empties the slot.
const Token& Lexer::peek() {
    if (!peeked_)
        peeked_ = read();
    return *peeked_;
}

Token Lexer::next() {
    Token token = peek();
    peeked_.reset();
    return token;
}

void Lexer::skipBlanksAndComments() {
    while (pos_ < text_.size()) {
        const QChar c = text_[pos_];
        if (c == u'\n') {
            ++line_;
            ++pos_;
        } else if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\f') {
            ++pos_;
        } else if (c == u'-' && at(pos_ + 1) == u'-') {
            // Stops on the newline without taking it, so that the outer loop counts the line.
            while (pos_ < text_.size() && text_[pos_] != u'\n')
                ++pos_;
        } else if (c == u'/' && at(pos_ + 1) == u'*') {
            const int opened = line_;
            pos_ += 2;
            for (;;) {
                if (pos_ >= text_.size())
                    fail(file_, opened,
                         QStringLiteral("the comment opened here is not closed "
                                        "(no \"*/\" before the end of the file)"));
                if (text_[pos_] == u'*' && at(pos_ + 1) == u'/') {
                    pos_ += 2;
                    break;
                }
                if (text_[pos_] == u'\n')
                    ++line_;
                ++pos_;
            }
        } else {
            return;
        }
    }
}

Token Lexer::read() {
    skipBlanksAndComments();
    Token token;
    // Set after the skipping, so it is the line the token begins on.
    token.line = line_;
    if (pos_ >= text_.size())
        return token;
    const QChar c = text_[pos_];
    if (asciiLetter(c)) {
        const qsizetype start = pos_;
        while (pos_ < text_.size() && identifierPart(text_[pos_]))
            ++pos_;
        token.kind = Token::Kind::Word;
        token.text = text_.mid(start, pos_ - start);
        return token;
    }
    if (c >= u'0' && c <= u'9') {
        const qsizetype start = pos_;
        // Letters are taken too: "3x" is one Number token, not a number followed by a word.
        while (pos_ < text_.size() && identifierPart(text_[pos_]))
            ++pos_;
        token.kind = Token::Kind::Number;
        token.text = text_.mid(start, pos_ - start);
        return token;
    }
    if (c == u'"') {
        token.kind = Token::Kind::Delimited;
        // Taken whole up to each doubled quote, which stands for one.
        qsizetype start = ++pos_;
        for (;; ++pos_) {
            if (pos_ >= text_.size())
                fail(file_, token.line,
                     QStringLiteral("the name in double quotes opened here is not closed"));
            const QChar inside = text_[pos_];
            if (inside == u'"') {
                // Copies the run with its quote included. If a second quote follows, that one
                // stays as the name's own character; otherwise it was the closing quote and is
                // chopped. So "a""b" gathers a" and then b", and ends as a"b.
                token.text += QStringView(text_).mid(start, pos_ - start + 1);
                if (at(pos_ + 1) != u'"') {
                    token.text.chop(1);
                    ++pos_;
                    break;
                }
                // Moves to the second quote of the pair; the loop's own step then lands on the new
                // start.
                start = ++pos_ + 1;
            } else if (inside == u'\n') {
                fail(file_, token.line,
                     QStringLiteral("the name in double quotes opened here runs past the end "
                                    "of its line"));
            }
        }
        return token;
    }
    if (c == u';' || c == u',' || c == u'(' || c == u')') {
        token.kind = Token::Kind::Punctuation;
        token.text = c;
        ++pos_;
        return token;
    }
    // A character beyond U+FFFF fills two UTF-16 units; both are taken so that the message names
    // the whole character.
    const char32_t shown = QStringView(text_).mid(pos_, c.isHighSurrogate() ? 2 : 1).toUcs4()[0];
    fail(file_, line_,
         QStringLiteral("the character %1 (%2) has no meaning in a rights file")
             .arg(QChar::isPrint(shown)
                      ? QStringLiteral("'") + QString::fromUcs4(&shown, 1) + QStringLiteral("'")
                      : QStringLiteral("no one sees"),
                  codePoint(shown)));
}

QString shown(const Token& token) {
    switch (token.kind) {
    case Token::Kind::End:
        return QStringLiteral("the end of the file");
    case Token::Kind::Delimited:
        return QStringLiteral("the name \"%1\"").arg(token.text);
    default:
        return QStringLiteral("\"%1\"").arg(token.text);
    }
}

// A delimited name never matches, so "grant" in double quotes stays a name and is not taken for
// the keyword.
bool isWord(const Token& token, const char* word) {
    return token.kind == Token::Kind::Word &&
           token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isMark(const Token& token, char mark) {
    return token.kind == Token::Kind::Punctuation && token.text == QLatin1Char(mark);
}

// Where the first byte that is not UTF-8 stands (an overlong form, a surrogate, a sequence cut
// short); -1 when the bytes are UTF-8.
qsizetype firstInvalidUtf8(const QByteArray& bytes) {
    const auto byte = [&](qsizetype i) { return uchar(bytes.at(i)); };
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar lead = byte(i);
        int length = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07;
        } else {
            // A continuation byte with no lead before it, or a byte from 0xF8 up.
            return i;
        }
        if (i + length > bytes.size())
            return i;
        for (int k = 1; k < length; ++k) {
            // The index returned is that of the sequence's lead byte, not of the byte that breaks
            // it.
            if ((byte(i + k) & 0xC0) != 0x80)
                return i;
            c = (c << 6) | (byte(i + k) & 0x3F);
        }
        // The smallest value that needs each length, indexed by length. The bytes C0 AF decode to
        // 0x2F, below 0x80, and so are refused as overlong.
        static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return i;
        i += length;
    }
    return -1;
}

} // namespace kestrel::rights::lexing
