/*
 * Converts one JSON argument to the type of `out`, or throws std::invalid_argument. Numbers of
 * every type come from ToNumber; the integers and float then pass Within, so the range is checked
 * before a narrowing cast. `out` is assigned last, so a failure leaves it unchanged.
 */
#include "platform/scripting/values.h"

#include <QVariant>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

/// Qt would spend a tenth of a second on finding that a megabyte of text is no number.
constexpr qsizetype MAX_NUMBER_LENGTH = 400;

double ToNumber(const QJsonValue& value) {
    if (value.isDouble()) return value.toDouble();
    if (value.isBool()) return value.toBool();
    bool ok = false;
    QString text = value.toString().trimmed();
    // Emptied text fails to parse below, so it is refused like any other non-number.
    if (text.size() > MAX_NUMBER_LENGTH) text.clear();
    const double number =
        text.startsWith("0x", Qt::CaseInsensitive) ? double(text.toLongLong(&ok, 16)) : text.toDouble(&ok);
    // The parser accepts "inf" and "nan", hence the second test.
    if (!ok || !std::isfinite(number)) throw std::invalid_argument("an argument is not a number");
    return number;
}

double Within(double number, double lowest, double highest) {
    if (number < lowest || number > highest) throw std::invalid_argument("an argument is out of range");
    return number;
}

template <class Lowest, class Highest>
int64_t ToInteger(const QJsonValue& value) {
    // Rounding precedes the range check: for int16_t 32767.4 passes as 32767, while 32767.5
    // becomes 32768 and throws.
    return static_cast<int64_t>(Within(std::nearbyint(ToNumber(value)), std::numeric_limits<Lowest>::min(),
                                       std::numeric_limits<Highest>::max()));
}

}  // namespace

void FromScript(const QJsonValue& value, bool& out) {
    const QString word = value.toString().toLower();
    // A JSON boolean gives an empty word and is decided by ToNumber, as are "0" and "0x1"; other
    // words, and empty text, throw.
    out = word == "true" || (word != "false" && !value.isNull() && ToNumber(value) != 0);
}

void FromScript(const QJsonValue& value, int16_t& out) {
    out = static_cast<int16_t>(ToInteger<int16_t, int16_t>(value));
}

void FromScript(const QJsonValue& value, int32_t& out) {
    // 4294967295 passes the check and wraps to -1 here.
    out = static_cast<int32_t>(ToInteger<int32_t, uint32_t>(value));
}

void FromScript(const QJsonValue& value, uint32_t& out) {
    out = static_cast<uint32_t>(ToInteger<int32_t, uint32_t>(value));
}

void FromScript(const QJsonValue& value, float& out) {
    // The float min() is the smallest positive value, so the lower bound is the negated maximum.
    constexpr double largest = std::numeric_limits<float>::max();
    out = static_cast<float>(Within(ToNumber(value), -largest, largest));
}

void FromScript(const QJsonValue& value, double& out) {
    out = ToNumber(value);
}

void FromScript(const QJsonValue& value, QString& out) {
    if (value.isArray() || value.isObject()) throw std::invalid_argument("an argument is not a text");
    out = value.toVariant().toString();
}

void FromScript(const QJsonValue& value, std::string& out) {
    QString text;
    FromScript(value, text);
    out = text.toStdString();
}
