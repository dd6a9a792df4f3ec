/*
 * Builds, once per process, a test CA, a server certificate that the CA signs for local names, and
 * a self-signed certificate with the same common name, each with a new P-256 key. make generates
 * them, converts them to PEM through memory BIOs, and writes the CA certificate to a temporary
 * file. testCertificates keeps the result in a function-local static, so every caller shares one
 * set and the file lasts until exit. trustTestCertificates points SSL_CERT_FILE at that file. Any
 * OpenSSL failure throws a runtime_error that names the step.
 */
#include "support/test_certificates.h"

#include <QDir>
#include <QTemporaryFile>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace lumetta::test {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

constexpr char kServerNames[] = "DNS:localhost,DNS:www.lumetta.com,DNS:lumetta.com,IP:127.0.0.1";
// Seven days: 7 × 24 × 3600 = 604800 seconds from creation.
constexpr long kValiditySeconds = 7L * 24 * 3600;

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

KeyPtr newKey()
{
    KeyPtr key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    check(key != nullptr, "key");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "extension");
    check(X509_add_ext(cert, extension, -1) == 1, "add extension");
    // X509_add_ext stores a copy, so the one made here is freed.
    X509_EXTENSION_free(extension);
}

// issuer/issuerKey null: the certificate signs itself.
CertPtr newCertificate(EVP_PKEY* key, const char* commonName, bool isCa, X509* issuer, EVP_PKEY* issuerKey)
{
    CertPtr cert(X509_new(), X509_free);
    check(cert != nullptr, "new");
    // The value 2 means an X.509 v3 certificate, the version that carries extensions.
    X509_set_version(cert.get(), 2);
    // Random serials, so that no two certificates look like the same one.
    uint32_t serial = 0;
    check(RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial) == 1, "serial");
    // The mask keeps the serial within a positive long, and the |1 makes it odd, so it is never
    // zero.
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), long(serial & 0x7fffffff) | 1);
    // Valid from an hour before now, so a clock running slightly behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValiditySeconds);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Lumetta tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509* signer = issuer != nullptr ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    // Must come after the subject key identifier: for a self-signed certificate the signer is this
    // certificate, and keyid:always takes the identifier added just before.
    addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (isCa) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        // These are the names the server certificate answers to when a hostname is checked.
        addExtension(cert.get(), signer, NID_subject_alt_name, kServerNames);
    }
    check(X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256()) > 0, "sign");
    return cert;
}

QByteArray fromBio(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The bytes are copied out before the BIO that owns them is freed.
    QByteArray bytes(data, qsizetype(size));
    BIO_free(bio);
    return bytes;
}

QByteArray certificatePem(X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    check(PEM_write_bio_X509(bio, cert) == 1, "write certificate");
    return fromBio(bio);
}

QByteArray keyPem(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    // The key is written with no cipher or passphrase.
    check(PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "write key");
    return fromBio(bio);
}

struct Made {
    TestCertificates certificates;
    std::unique_ptr<QTemporaryFile> caFile;
};

Made make()
{
    Made made;
    KeyPtr caKey = newKey();
    CertPtr ca = newCertificate(caKey.get(), "Lumetta Test CA", true, nullptr, nullptr);
    KeyPtr serverKey = newKey();
    CertPtr server = newCertificate(serverKey.get(), "localhost", false, ca.get(), caKey.get());
    KeyPtr rogueKey = newKey();
    // It has the same common name as the real server but signs itself, so only trust in the CA
    // tells the two apart.
    CertPtr rogue = newCertificate(rogueKey.get(), "localhost", false, nullptr, nullptr);

    TestCertificates& c = made.certificates;
    c.caCertificate = certificatePem(ca.get());
    c.server = {certificatePem(server.get()), keyPem(serverKey.get())};
    c.untrusted = {certificatePem(rogue.get()), keyPem(rogueKey.get())};

    made.caFile = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/lumetta-test-ca-XXXXXX.pem"));
    check(made.caFile->open(), "CA file");
    made.caFile->write(c.caCertificate);
    // Flushed so that a reader opening the file by name sees the certificate while it is still
    // open here.
    made.caFile->flush();
    c.caFile = made.caFile->fileName();
    return made;
}

}  // namespace

const TestCertificates& testCertificates()
{
    // Built on the first call only; C++ runs this initialisation once, even when threads race.
    static const Made made = make();
    return made.certificates;
}

void trustTestCertificates()
{
    // OpenSSL's default trust locations honour SSL_CERT_FILE, so code that loads them after this
    // call trusts the test CA.
    qputenv("SSL_CERT_FILE", testCertificates().caFile.toLocal8Bit());
}

}  // namespace lumetta::test
