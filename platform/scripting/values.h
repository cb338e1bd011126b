#pragma once

// The one place where a script's values become C++ values and back.
//
//   C++                          as an argument                               as a result or in an event
//   int32_t uint32_t int16_t     a number (rounded), boolean or numeric text  a number
//   float double                 the same, not rounded                        a number
//   bool                         true unless false, 0 or null                 a boolean
//   QString, std::string (UTF-8) a text, number or boolean; null is ""        a text, never null
//   std::optional of these       null is std::nullopt                         std::nullopt is null
//   std::pair, tuple, array      -                                            an array (out-arguments)
//   void                         -                                            undefined

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

/// Each throws std::invalid_argument for a value that cannot be converted. The two 32-bit
/// integers accept each other's range, so that 0xFFFFFFFF and -1 are the same argument.
void FromScript(const QJsonValue& value, bool& out);
void FromScript(const QJsonValue& value, int16_t& out);
void FromScript(const QJsonValue& value, int32_t& out);
void FromScript(const QJsonValue& value, uint32_t& out);
void FromScript(const QJsonValue& value, float& out);
void FromScript(const QJsonValue& value, double& out);
void FromScript(const QJsonValue& value, QString& out);
void FromScript(const QJsonValue& value, std::string& out);

template <class T>
void FromScript(const QJsonValue& value, std::optional<T>& out) {
    if (!value.isNull()) FromScript(value, out.emplace());
}

template <class T>
QJsonValue ToScript(const T& value) {
    if constexpr (std::same_as<T, bool> || std::same_as<T, QString> || std::same_as<T, QJsonValue>) {
        return value;
    } else if constexpr (std::integral<T> || std::is_enum_v<T>) {
        return static_cast<qint64>(value);
    } else if constexpr (std::floating_point<T>) {
        return static_cast<double>(value);
    } else if constexpr (std::same_as<T, std::nullptr_t>) {
        return QJsonValue::Null;
    } else if constexpr (std::convertible_to<const T&, std::string_view>) {
        const std::string_view text = value;
        // fromUtf8 drops a leading byte-order mark, which belongs to the text here.
        const QString mark = text.starts_with("\xEF\xBB\xBF") ? QString(QChar::ByteOrderMark) : QString();
        return mark + QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    } else if constexpr (requires { value.has_value(); }) {
        return value ? ToScript(*value) : QJsonValue::Null;
    } else {
        return std::apply([](const auto&... items) { return QJsonArray{ToScript(items)...}; }, value);
    }
}
