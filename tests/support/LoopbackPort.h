#pragma once

#include <QtGlobal>

namespace vt::test {

// A port on 127.0.0.1 that nothing listened on a moment ago, for a listener
// the code under test opens itself.
quint16 freeLoopbackPort();

} // namespace vt::test
