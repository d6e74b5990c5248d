/*
 * Fills a buffer from getrandom(), handing it out only once full.
 */
#include "SecureRandom.h"

#include <sys/random.h>

#include <cerrno>

namespace vt::SecureRandom {

std::optional<QByteArray> bytes(qsizetype count)
{
    if (count < 0) {
        return std::nullopt;
    }
    QByteArray out(count, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < count) {
        // A call may give fewer bytes than asked: after 200 of 300, the next asks for 100 at
        // offset 200.
        const ssize_t got = ::getrandom(out.data() + filled, size_t(count - filled), 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        filled += got;
    }
    return out;
}

} // namespace vt::SecureRandom
