/*
 * Makes a small certificate chain by running openssl in a temporary folder and loading the results
 * into Qt types. shared() calls make() on first use; make() creates a self-signed authority, a
 * server key with its signing request, and the server certificate signed by that authority, in
 * this order because each signing step reads files of the earlier ones. A failure ends the process
 * through qFatal, so callers get no half-made set.
 */
#include "TestCertificates.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace vt::test {

namespace {

void runOpenssl(const QString& folder, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (program.isEmpty()) {
        qFatal("test certificates need the openssl command");
    }
    QProcess process;
    // The arguments name their files without a path, so they resolve inside this folder.
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // waitForFinished() is false for a program that could not start as well as for one that takes
    // over 30 seconds.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qFatal("openssl %s failed: %s", qPrintable(arguments.join(QLatin1Char(' '))), process.readAll().constData());
    }
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("cannot read %s", qPrintable(path));
    }
    return file.readAll();
}

TestCertificates make()
{
    // Removed with both private keys when make() returns; by then the certificates and the server
    // key are held in memory.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        qFatal("no temporary folder for test certificates");
    }
    const QString folder = dir.path();
    {
        // The inner scope closes the file, so its text is on disk before openssl reads it as
        // server.ext.
        QFile extensions(dir.filePath(QStringLiteral("server.ext")));
        if (!extensions.open(QIODevice::WriteOnly)) {
            qFatal("cannot write certificate extensions");
        }
        extensions.write("basicConstraints=critical,CA:FALSE\n"
                         "keyUsage=critical,digitalSignature\n"
                         "extendedKeyUsage=serverAuth\n"
                         "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    }
    // -nodes leaves the key files unencrypted: openssl asks for no passphrase and QSslKey needs
    // none.
    const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    runOpenssl(folder,
               QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
                   + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                 QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("30"),
                                 QStringLiteral("-subj"), QStringLiteral("/CN=Versetide Test Authority"),
                                 QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                 QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
    // Makes a key and a request only. The request carries no extensions; they come from server.ext
    // in the signing step below.
    runOpenssl(folder,
               QStringList{QStringLiteral("req")} + ecKey
                   + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                 QStringLiteral("server.csr"), QStringLiteral("-subj"),
                                 QStringLiteral("/CN=127.0.0.1")});
    runOpenssl(folder,
               {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
                QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-extfile"),
                QStringLiteral("server.ext")});

    TestCertificates certificates;
    certificates.authority = QSslCertificate(readFile(dir.filePath(QStringLiteral("ca.pem"))), QSsl::Pem);
    certificates.server = QSslCertificate(readFile(dir.filePath(QStringLiteral("server.pem"))), QSsl::Pem);
    // The algorithm has to match the key made above; with another one QSslKey would be null and
    // the check below would end the process.
    certificates.serverKey = QSslKey(readFile(dir.filePath(QStringLiteral("server.key"))), QSsl::Ec, QSsl::Pem);
    if (certificates.authority.isNull() || certificates.server.isNull() || certificates.serverKey.isNull()) {
        qFatal("openssl made certificates that Qt cannot read");
    }
    return certificates;
}

} // namespace

const TestCertificates& TestCertificates::shared()
{
    // A local static is initialised once, even when several threads arrive together.
    static const TestCertificates certificates = make();
    return certificates;
}

} // namespace vt::test
