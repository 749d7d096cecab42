// The settings file's text, kept apart from the file so that what any text
// reads as, damaged or hand-edited, is decided here alone, and the store
// only reads, locks and replaces; nothing here touches a file. Lines are
// "[section]" and "key=value" in UTF-8. Escapes keep each value on one line
// and plain text, and keep a key line from reading as a section line or
// splitting too early: backslash, CR, LF and control characters but tab are
// escaped ("\\", "\r", "\n", "\x01"), in keys also '=' and a leading '['.
// On reading, an unknown escape keeps its backslash.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

namespace host::ini {

// A key and its value.
using Entry = QPair<QString, QString>;

struct Section {
    QString name;
    QList<Entry> entries;
    QHash<QString, qsizetype> index;

    // A key stored twice keeps its first position and takes the last value.
    void set(const QString &key, const QString &value)
    {
        const auto it = index.constFind(key);
        if (it != index.constEnd()) {
            entries[*it].second = value;
        } else {
            index.insert(key, entries.size());
            entries.append({ key, value });
        }
    }
};

// Sections in the order in which they first appear.
struct Document {
    QList<Section> sections;

    qsizetype indexOf(const QString &name) const
    {
        for (qsizetype i = 0; i < sections.size(); ++i) {
            if (sections[i].name == name)
                return i;
        }
        return -1;
    }
    const Section *find(const QString &name) const
    {
        const qsizetype i = indexOf(name);
        return i < 0 ? nullptr : &sections[i];
    }
    qsizetype obtain(const QString &name)
    {
        const qsizetype i = indexOf(name);
        if (i >= 0)
            return i;
        sections.append(Section { name, {}, {} });
        return sections.size() - 1;
    }
};

// What of bytes parses, in file order. A UTF-8 byte order mark at the start
// is skipped; lines end at LF, and one CR at the end of a line is dropped.
// A line that starts with '[' is a section line. Skipped are: a line that
// is not UTF-8 or holds a control character but tab, a key line without
// '=', and the keys that belong to no section: those before the first
// section line and those after a damaged one, up to the next good one. A
// section named twice is one section; a key given twice keeps its first
// place and its last value. Nothing is trimmed.
Document parse(QByteArrayView bytes);
// The text of doc: UTF-8 without a byte order mark, each line ended by LF,
// a blank line between sections. A section without entries is left out.
QByteArray serialize(const Document &doc);

} // namespace host::ini
