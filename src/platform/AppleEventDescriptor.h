#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace vt {

using FourCharCode = std::uint32_t;

// Packs a four-character text into its code, the first character in the
// highest byte ("pPlS" is 0x70506C53).
constexpr FourCharCode fourCharCode(const char (&text)[5])
{
    return (FourCharCode(std::uint8_t(text[0])) << 24) | (FourCharCode(std::uint8_t(text[1])) << 16)
        | (FourCharCode(std::uint8_t(text[2])) << 8) | FourCharCode(std::uint8_t(text[3]));
}

// The same packing for a runtime text: its UTF-8 bytes folded in order.
FourCharCode fourCharCode(QStringView text);
QString fourCharText(FourCharCode code);

// A value carried by an Apple Event: a typed scalar, text, raw data, a list,
// or a keyed record (an object specifier is a record of type "obj ").
class AppleEventDescriptor {
public:
    static constexpr FourCharCode typeNull = fourCharCode("null");
    static constexpr FourCharCode typeBoolean = fourCharCode("bool");
    static constexpr FourCharCode typeSInt32 = fourCharCode("long");
    static constexpr FourCharCode typeDouble = fourCharCode("doub");
    static constexpr FourCharCode typeText = fourCharCode("utxt");
    static constexpr FourCharCode typeEnumerated = fourCharCode("enum");
    static constexpr FourCharCode typeType = fourCharCode("type");
    static constexpr FourCharCode typeData = fourCharCode("tdta");
    static constexpr FourCharCode typeList = fourCharCode("list");
    static constexpr FourCharCode typeRecord = fourCharCode("reco");
    static constexpr FourCharCode typeObjectSpecifier = fourCharCode("obj ");

    using Field = std::pair<FourCharCode, AppleEventDescriptor>;

    // The empty (null) descriptor.
    AppleEventDescriptor();

    static AppleEventDescriptor boolean(bool value);
    static AppleEventDescriptor int32(std::int32_t value);
    static AppleEventDescriptor number(double value);
    static AppleEventDescriptor text(const QString& value);
    static AppleEventDescriptor enumeration(FourCharCode code);
    static AppleEventDescriptor typeCode(FourCharCode code);
    static AppleEventDescriptor data(const QByteArray& bytes, FourCharCode type = typeData);
    static AppleEventDescriptor list(std::vector<AppleEventDescriptor> items);
    static AppleEventDescriptor record(std::vector<Field> fields);

    FourCharCode descriptorType() const { return m_type; }
    bool isNull() const { return m_type == typeNull; }

    // Coerced readings; each gives none where the system would refuse the
    // coercion.
    std::optional<QString> stringValue() const;
    std::optional<double> doubleValue() const;
    std::optional<bool> booleanValue() const;
    std::optional<FourCharCode> enumCodeValue() const;
    // The raw bytes of a scalar or data descriptor; none for null, lists and records.
    std::optional<QByteArray> dataValue() const;

    // Lists: 1-based items, none when out of range or not a list.
    int numberOfItems() const;
    std::optional<AppleEventDescriptor> atIndex(int index) const;

    // Records and object specifiers: the field under `keyword`.
    std::optional<AppleEventDescriptor> forKeyword(FourCharCode keyword) const;
    const std::vector<Field>& fields() const;

    // Retypes a record as an object specifier; none unless it is a record
    // with the "want", "form", "seld" and "from" keywords.
    std::optional<AppleEventDescriptor> coercedToObjectSpecifier() const;

    bool operator==(const AppleEventDescriptor& other) const;

private:
    using Payload = std::variant<std::monostate, bool, std::int32_t, double, QString, FourCharCode, QByteArray,
                                 std::vector<AppleEventDescriptor>, std::vector<Field>>;

    AppleEventDescriptor(FourCharCode type, Payload payload);

    FourCharCode m_type;
    Payload m_payload;
};

} // namespace vt
