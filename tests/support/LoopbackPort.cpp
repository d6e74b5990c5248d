/*
 * Lets the system pick a free port for a probe listener, which closes on return.
 */
#include "LoopbackPort.h"

#include <QHostAddress>
#include <QTcpServer>

namespace vt::test {

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace vt::test
