#pragma once

#include <QByteArray>

#include <optional>

namespace vt::SecureRandom {

// `count` bytes from the kernel's cryptographic generator; nothing when it
// cannot give them.
std::optional<QByteArray> bytes(qsizetype count);

} // namespace vt::SecureRandom
