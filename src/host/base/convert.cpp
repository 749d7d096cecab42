#include "host/base/convert.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace host {

namespace {
QString trimmed(const QString &t)
{
    return t.trimmed();
}

std::optional<double> toNumber(const QString &text)
{
    const QString t = trimmed(text);
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The user's locale wins and the C locale is only a fallback: where the comma is the decimal
    // sign and the dot groups digits, "1.500" reads as 1500.
    double v = QLocale().toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}
} // namespace

Currency Currency::fromDouble(double v)
{
    return Currency { std::int64_t(std::llround(v * 10000.0)) };
}

std::optional<float> toSingle(const QString &text)
{
    const auto v = toNumber(text);
    if (!v || std::fabs(*v) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return float(*v);
}

std::optional<std::int32_t> toLong(const QString &text)
{
    const auto v = toNumber(text);
    if (!v)
        return std::nullopt;
    const double r = std::nearbyint(*v);
    if (r < double(std::numeric_limits<std::int32_t>::min())
        || r > double(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return std::int32_t(r);
}

std::optional<std::int16_t> toInteger(const QString &text)
{
    const auto v = toLong(text);
    if (!v || *v < std::numeric_limits<std::int16_t>::min() || *v > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return std::int16_t(*v);
}

std::optional<bool> toBoolean(const QString &text)
{
    const QString t = trimmed(text);
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Numbers count too: "0" is false, "-1" is true.
    if (const auto v = toNumber(t))
        return *v != 0.0;
    return std::nullopt;
}

std::optional<Currency> toCurrency(const QString &text)
{
    const auto v = toNumber(text);
    // Scaling by 10000 gives at most 9.2e18, just inside the 64-bit range.
    if (!v || std::fabs(*v) > 9.2e14)
        return std::nullopt;
    return Currency::fromDouble(*v);
}

QString singleText(float v)
{
    return QLocale().toString(double(v), 'g', 7).remove(QLocale().groupSeparator());
}

QString longText(std::int32_t v)
{
    return QLocale().toString(v).remove(QLocale().groupSeparator());
}

QString booleanText(bool v)
{
    return v ? QStringLiteral("True") : QStringLiteral("False");
}

QString currencyText(Currency v)
{
    QString s = QLocale().toString(v.toDouble(), 'f', 4);
    s.remove(QLocale().groupSeparator());
    const QString point = QLocale().decimalPoint();
    if (s.contains(point)) {
        // 10.0000 shrinks to "10." and then "10"; 9.7500 stops at "9.75". Requiring the point
        // protects the zeros of a whole number.
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(point))
            s.chop(point.size());
    }
    return s;
}

} // namespace host
