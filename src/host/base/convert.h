// Conversions between texts and numbers in the user's locale, as the
// settings store keeps them: numbers in locale notation, booleans as
// "True" and "False".
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace host {

// A fixed-point number with four decimal places (font sizes).
struct Currency {
    std::int64_t scaled = 0; // value * 10000

    static Currency fromDouble(double v);
    double toDouble() const { return double(scaled) / 10000.0; }
    friend bool operator==(Currency, Currency) = default;
};

std::optional<float> toSingle(const QString &text);
std::optional<std::int32_t> toLong(const QString &text);
std::optional<std::int16_t> toInteger(const QString &text);
std::optional<bool> toBoolean(const QString &text);
std::optional<Currency> toCurrency(const QString &text);

// Whole numbers without a decimal point (420), otherwise up to 7 digits.
QString singleText(float v);
QString longText(std::int32_t v);
QString booleanText(bool v);
// Up to four decimals, trailing zeros dropped (10, 9.75).
QString currencyText(Currency v);

} // namespace host
