#pragma once

#include <QByteArray>
#include <QString>

namespace lumetta::test {

// A key and the certificate for it, both PEM.
struct PemIdentity {
    QByteArray certificate;
    QByteArray key;
};

// Certificates made by this test process, once, in memory. The server
// certificate names localhost, 127.0.0.1, lumetta.com and www.lumetta.com and is signed by
// the test CA; the untrusted one names the same but signs itself.
struct TestCertificates {
    QByteArray caCertificate;
    PemIdentity server;
    PemIdentity untrusted;
    // The CA certificate as a PEM file, for SSL_CERT_FILE.
    QString caFile;
};

const TestCertificates& testCertificates();

// Points SSL_CERT_FILE at the test CA, so that requests of this process
// trust it and nothing else. Call before starting threads that make requests.
void trustTestCertificates();

}  // namespace lumetta::test
