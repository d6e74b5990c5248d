#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslKey>

namespace vt::test {

// A certificate authority that exists only for tests and a server
// certificate for 127.0.0.1 and localhost signed by it. Made once per test
// process with the openssl command, so nothing can expire in the repository.
struct TestCertificates {
    QSslCertificate authority;
    QSslCertificate server;
    QSslKey serverKey;

    static const TestCertificates& shared();
    // What a client adds to its trusted authorities to accept the server.
    static QList<QSslCertificate> trusted() { return {shared().authority}; }
};

} // namespace vt::test
