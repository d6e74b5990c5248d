/*
 * Implements a tagged value: a four-character type code beside a variant that holds the content.
 * The static factories pair each code with its payload, and the readers mostly test which
 * alternative the variant holds, consulting the code only where two kinds share a payload type. A
 * reading that does not fit gives none instead of an error. Lists and records own their nested
 * descriptors by value, so copying a descriptor copies its whole tree.
 */
#include "AppleEventDescriptor.h"

#include <type_traits>

namespace vt {

// Each byte moves the earlier ones up by eight bits, so "want" gives 0x77616E74. With more than
// four bytes the first ones are shifted out and the last four remain; an empty text gives 0.
FourCharCode fourCharCode(QStringView text)
{
    FourCharCode code = 0;
    for (const char byte : text.toUtf8()) {
        // The cast through uint8_t stops a byte above 0x7F from being sign-extended into the
        // higher bits.
        code = (code << 8) + FourCharCode(std::uint8_t(byte));
    }
    return code;
}

// Latin-1 maps each byte to one character, so the text always has four. Packing it again with
// fourCharCode() is certain to restore the code only for ASCII, as that function reads UTF-8.
QString fourCharText(FourCharCode code)
{
    const char bytes[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    return QString::fromLatin1(bytes, 4);
}

AppleEventDescriptor::AppleEventDescriptor() : m_type(typeNull), m_payload(std::monostate{})
{
}

// Does not check that type and payload agree; the factories are responsible for that.
AppleEventDescriptor::AppleEventDescriptor(FourCharCode type, Payload payload)
    : m_type(type), m_payload(std::move(payload))
{
}

AppleEventDescriptor AppleEventDescriptor::boolean(bool value)
{
    return {typeBoolean, value};
}

AppleEventDescriptor AppleEventDescriptor::int32(std::int32_t value)
{
    return {typeSInt32, value};
}

AppleEventDescriptor AppleEventDescriptor::number(double value)
{
    return {typeDouble, value};
}

AppleEventDescriptor AppleEventDescriptor::text(const QString& value)
{
    return {typeText, value};
}

AppleEventDescriptor AppleEventDescriptor::enumeration(FourCharCode code)
{
    return {typeEnumerated, code};
}

// Stores the same alternative as enumeration(), so only the type code tells the two apart.
AppleEventDescriptor AppleEventDescriptor::typeCode(FourCharCode code)
{
    return {typeType, code};
}

AppleEventDescriptor AppleEventDescriptor::data(const QByteArray& bytes, FourCharCode type)
{
    return {type, bytes};
}

AppleEventDescriptor AppleEventDescriptor::list(std::vector<AppleEventDescriptor> items)
{
    return {typeList, std::move(items)};
}

AppleEventDescriptor AppleEventDescriptor::record(std::vector<Field> fields)
{
    return {typeRecord, std::move(fields)};
}

std::optional<QString> AppleEventDescriptor::stringValue() const
{
    if (const auto* text = std::get_if<QString>(&m_payload)) {
        return *text;
    }
    if (const auto* value = std::get_if<std::int32_t>(&m_payload)) {
        return QString::number(*value);
    }
    if (const auto* value = std::get_if<double>(&m_payload)) {
        // Seventeen significant digits are enough to restore the exact double; 0.1 becomes
        // "0.10000000000000001".
        return QString::number(*value, 'g', 17);
    }
    // Raw data, flags, codes, lists and records do not coerce to text.
    return std::nullopt;
}

std::optional<double> AppleEventDescriptor::doubleValue() const
{
    if (const auto* value = std::get_if<double>(&m_payload)) {
        return *value;
    }
    if (const auto* value = std::get_if<std::int32_t>(&m_payload)) {
        return double(*value);
    }
    if (const auto* text = std::get_if<QString>(&m_payload)) {
        bool ok = false;
        // Parsing is in the C locale and takes the whole trimmed text: " 2.5 " gives 2.5, while
        // "2,5" and an empty text give none.
        const double value = text->trimmed().toDouble(&ok);
        if (ok) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<bool> AppleEventDescriptor::booleanValue() const
{
    if (const auto* value = std::get_if<bool>(&m_payload)) {
        return *value;
    }
    if (const auto* value = std::get_if<std::int32_t>(&m_payload)) {
        return *value != 0;
    }
    // The type is tested here because a type code has the same payload but is no truth value.
    // std::get relies on the FourCharCode that enumeration() stores and throws on another
    // alternative.
    if (m_type == typeEnumerated) {
        const FourCharCode code = std::get<FourCharCode>(m_payload);
        if (code == fourCharCode("true")) {
            return true;
        }
        if (code == fourCharCode("fals")) {
            return false;
        }
    }
    return std::nullopt;
}

// Answers for type codes as well as enumerations. An int32 is a different alternative, so a plain
// number is never taken for a code.
std::optional<FourCharCode> AppleEventDescriptor::enumCodeValue() const
{
    if (const auto* code = std::get_if<FourCharCode>(&m_payload)) {
        return *code;
    }
    return std::nullopt;
}

std::optional<QByteArray> AppleEventDescriptor::dataValue() const
{
    // The visitor is instantiated for each alternative, and the final branch gives none for the
    // null, list and record payloads. Text comes out as UTF-8 and a flag as one byte, 1 or 0.
    return std::visit(
        [](const auto& value) -> std::optional<QByteArray> {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, QByteArray>) {
                return value;
            } else if constexpr (std::is_same_v<T, QString>) {
                return value.toUtf8();
            } else if constexpr (std::is_same_v<T, bool>) {
                return QByteArray(1, value ? '\1' : '\0');
            } else if constexpr (std::is_same_v<
                                     T, std::int32_t> || std::is_same_v<T, FourCharCode> || std::is_same_v<T, double>) {
                // Scalars keep the host's byte order, as in memory.
                return QByteArray(reinterpret_cast<const char*>(&value), int(sizeof(value)));
            } else {
                return std::nullopt;
            }
        },
        m_payload);
}

// Counts record fields as well as list items, although atIndex() reads lists only; other payloads
// count as 0.
int AppleEventDescriptor::numberOfItems() const
{
    if (const auto* items = std::get_if<std::vector<AppleEventDescriptor>>(&m_payload)) {
        return int(items->size());
    }
    if (const auto* fields = std::get_if<std::vector<Field>>(&m_payload)) {
        return int(fields->size());
    }
    return 0;
}

std::optional<AppleEventDescriptor> AppleEventDescriptor::atIndex(int index) const
{
    if (const auto* items = std::get_if<std::vector<AppleEventDescriptor>>(&m_payload)) {
        // Index 1 is the first element; 0 and negative values fail the lower bound before the
        // subtraction.
        if (index >= 1 && index <= int(items->size())) {
            return (*items)[std::size_t(index - 1)];
        }
    }
    return std::nullopt;
}

std::optional<AppleEventDescriptor> AppleEventDescriptor::forKeyword(FourCharCode keyword) const
{
    if (const auto* list = std::get_if<std::vector<Field>>(&m_payload)) {
        for (const auto& [key, value] : *list) {
            // With duplicate keywords the first field wins.
            if (key == keyword) {
                return value;
            }
        }
    }
    return std::nullopt;
}

const std::vector<AppleEventDescriptor::Field>& AppleEventDescriptor::fields() const
{
    // Static, so that the returned reference stays valid when there are no fields to refer to.
    static const std::vector<Field> none;
    if (const auto* list = std::get_if<std::vector<Field>>(&m_payload)) {
        return *list;
    }
    return none;
}

std::optional<AppleEventDescriptor> AppleEventDescriptor::coercedToObjectSpecifier() const
{
    // An existing specifier is returned as it is, without a look at its keywords.
    if (m_type == typeObjectSpecifier) {
        return *this;
    }
    if (m_type != typeRecord) {
        return std::nullopt;
    }
    for (const FourCharCode key :
         {fourCharCode("want"), fourCharCode("form"), fourCharCode("seld"), fourCharCode("from")}) {
        // Only the presence of the keyword counts; its value may be of any type, even null.
        if (!forKeyword(key)) {
            return std::nullopt;
        }
    }
    // The payload stays a field vector, so forKeyword() and fields() work on the result as on the
    // record.
    return AppleEventDescriptor(typeObjectSpecifier, m_payload);
}

// Nothing is coerced: int32(1) and number(1.0) differ. Records compare in field order, so the same
// fields in another order are unequal.
bool AppleEventDescriptor::operator==(const AppleEventDescriptor& other) const
{
    return m_type == other.m_type && m_payload == other.m_payload;
}

} // namespace vt
