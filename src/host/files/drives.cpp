// The parts of the drive and path layer that every platform shares.
#include "host/files/drives.h"

#include <QDir>

#include <algorithm>

namespace host {

QString Drive::entry() const
{
    return QString(letter) + QStringLiteral(": [") + label + QLatin1Char(']');
}

// Reads the parts from left to right and keeps the first folder given for a letter. Each part is
// split at its first '=', so a folder's name may hold '=' but not ';'.
// "d=/media/usb;C=/srv/c/;d=/x" gives c on /srv/c and d on /media/usb, in that order.
QList<Drive> parseDriveMap(const QString &text)
{
    QList<Drive> map;
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // Letters are stored in lower case because driveIndex compares them exactly.
        const QString letter = part.left(eq).trimmed().toLower();
        const QString folder = part.mid(eq + 1).trimmed();
        if (letter.size() != 1 || letter.at(0) < QLatin1Char('a') || letter.at(0) > QLatin1Char('z')
            || folder.isEmpty())
            continue;
        const QChar l = letter.at(0);
        if (std::any_of(map.cbegin(), map.cend(), [l](const Drive &d) { return d.letter == l; }))
            continue;
        const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(folder));
        map.append({ l, clean, QDir::toNativeSeparators(clean) });
    }
    std::sort(map.begin(), map.end(), [](const Drive &a, const Drive &b) { return a.letter < b.letter; });
    return map;
}

// Tests the spelling alone, not whether such a drive exists. "c:x" is refused, since a third
// character has to be a separator.
bool isDrivePath(const QString &path)
{
    if (path.size() < 2 || path.at(1) != QLatin1Char(':'))
        return false;
    const QChar l = path.at(0).toLower();
    if (l < QLatin1Char('a') || l > QLatin1Char('z'))
        return false;
    return path.size() == 2 || path.at(2) == QLatin1Char('\\') || path.at(2) == QLatin1Char('/');
}

bool isHiddenName(const QString &name)
{
    return name.startsWith(QLatin1Char('.'));
}

// The second, exact comparison leaves only identical names equal: "A" comes before "a" instead of
// tying with it. DirListBox::childIndex does a binary search with this order, so a list sorted any
// other way would hide entries from it.
bool nameLess(QStringView a, QStringView b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.compare(b) < 0;
}

void sortByName(FolderEntries &entries)
{
    const auto byName = [](const QString &a, const QString &b) { return nameLess(a, b); };
    std::sort(entries.folders.begin(), entries.folders.end(), byName);
    std::sort(entries.files.begin(), entries.files.end(), byName);
}

int driveIndex(const QList<Drive> &map, QChar letter)
{
    const auto it
        = std::find_if(map.cbegin(), map.cend(), [letter](const Drive &d) { return d.letter == letter; });
    return it == map.cend() ? -1 : int(it - map.cbegin());
}

HostError deviceUnavailable()
{
    return HostError::standard(ErrDeviceUnavailable);
}

} // namespace host
