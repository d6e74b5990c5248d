#pragma once

#include "core/UserError.h"

namespace vt {

// A reply or stored value that is not the JSON shape it must have.
class DecodingError : public UserError {
public:
    DecodingError();
};

} // namespace vt
