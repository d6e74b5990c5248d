#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace vt {

// Each text-valued enumeration specialises EnumText with its cases in their
// declared order and their stored texts. The stored text is matched exactly:
// "Automatic" is not "automatic".
template <class E>
struct EnumText;

template <class E>
QString rawValue(E value)
{
    for (const auto& [c, text] : EnumText<E>::cases) {
        if (c == value) {
            return QString::fromUtf8(text);
        }
    }
    return {};
}

template <class E>
std::optional<E> fromRaw(QStringView text)
{
    for (const auto& [c, raw] : EnumText<E>::cases) {
        if (text == QLatin1StringView(raw)) {
            return c;
        }
    }
    return std::nullopt;
}

template <class E>
std::vector<E> allCases()
{
    std::vector<E> out;
    for (const auto& entry : EnumText<E>::cases) {
        out.push_back(entry.first);
    }
    return out;
}

} // namespace vt
