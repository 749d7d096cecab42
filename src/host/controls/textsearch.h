// A text to find in UTF-8 bytes, either exactly or with case ignored.
//
// Case is ignored by comparing the upper case of each character on both
// sides, one character at a time by the simple one-to-one mapping, so a
// match is always as many UTF-16 units long as the text searched for. A
// character whose only upper case is longer (ß) stays itself.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace host {

// The simple upper case of a character; the character itself when it has
// none, or when its upper case would need another number of UTF-16 units.
char32_t simpleUpper(char32_t c);

class TextPattern {
public:
    TextPattern(const QString &text, bool matchCase);

    bool isEmpty() const { return folded_.empty(); }
    // The most bytes one match can take in UTF-8.
    qsizetype maxMatchBytes() const { return qsizetype(folded_.size()) * 4; }

    // The first match that starts in [from, to) of bytes, or -1. Bytes past
    // `to` are read to finish a match.
    qsizetype findForward(QByteArrayView bytes, qsizetype from, qsizetype to) const;
    // The last match that starts in [from, to), or -1.
    qsizetype findBackward(QByteArrayView bytes, qsizetype from, qsizetype to) const;

private:
    bool matchesAt(QByteArrayView bytes, qsizetype at) const;
    // Bytes that may stand at one fixed offset of every match.
    struct ByteSet {
        std::array<bool, 256> member {};
        std::vector<unsigned char> values;
        bool any = false; // every byte may
        void add(unsigned char b);
    };

    bool matchCase_;
    QByteArray exact_; // the text in UTF-8, for Match Case
    std::vector<char32_t> folded_; // its characters, upper-cased unless Match Case
    ByteSet first_; // at offset 0 of a match
    ByteSet second_; // at offset secondOffset_
    qsizetype secondOffset_ = 0;
};

} // namespace host
