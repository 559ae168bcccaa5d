#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

// String raw values of the enumerations that cross the wire or reach storage.
//
// Each enumeration specialises RawValues with its cases in declaration order:
//
//     template <> struct RawValues<AudioInputKind> {
//         static constexpr std::array values{
//             std::pair{AudioInputKind::microphone, std::string_view{"microphone"}}, ...};
//     };
//
// Raw values are ASCII and matched exactly (case-sensitive).
template <typename E>
struct RawValues;

template <typename E>
[[nodiscard]] QString rawValue(E value)
{
    for (const auto &[e, raw] : RawValues<E>::values) {
        if (e == value)
            return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    }
    Q_UNREACHABLE();
    return {};
}

template <typename E>
[[nodiscard]] std::optional<E> fromRawValue(QStringView text)
{
    for (const auto &[e, raw] : RawValues<E>::values) {
        if (text == QLatin1StringView(raw.data(), qsizetype(raw.size())))
            return e;
    }
    return std::nullopt;
}

// Every case, in declaration order.
template <typename E>
[[nodiscard]] constexpr auto allCases()
{
    std::array<E, RawValues<E>::values.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = RawValues<E>::values[i].first;
    return cases;
}
