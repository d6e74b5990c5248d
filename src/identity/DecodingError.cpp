/*
 * Gives every DecodingError the same fixed sentence for the user.
 */
#include "DecodingError.h"

namespace vt {

DecodingError::DecodingError()
    : UserError(QStringLiteral("The data couldn’t be read because it isn’t in the correct format."))
{
}

} // namespace vt
