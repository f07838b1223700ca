#include "core/login/PasswordHash.h"

#include <sodium.h>

#include <QByteArray>

namespace twq::core::login::PasswordHash {

namespace {

void ensureLibrary()
{
    // sodium_init may be called again and again; only a negative answer is a failure.
    if (sodium_init() < 0)
        throw LoginError(QStringLiteral("The password library could not be started."));
}

// The bytes that are hashed: the upper-case form of the typed text, in UTF-8. The buffer is
// wiped when it goes.
class PasswordBytes
{
public:
    explicit PasswordBytes(const QString &typed) : m_bytes(typed.toUpper().toUtf8()) {}
    ~PasswordBytes() { sodium_memzero(m_bytes.data(), std::size_t(m_bytes.size())); }
    PasswordBytes(const PasswordBytes &) = delete;
    PasswordBytes &operator=(const PasswordBytes &) = delete;
    const char *data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

}  // namespace

static_assert(MaxLength == crypto_pwhash_STRBYTES - 1, "the hash text is at most STRBYTES - 1 characters");

QString hash(const QString &typed)
{
    ensureLibrary();
    const PasswordBytes bytes(typed);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.data(), bytes.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw LoginError(
            QStringLiteral("Not enough memory to protect the password. Close other programs and try again."));
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_STRPREFIX)) && stored.size() <= MaxLength;
}

bool verify(const QString &stored, const QString &typed)
{
    if (!isHash(stored))
        return false;
    ensureLibrary();
    const QByteArray hashText = stored.toLatin1();
    const PasswordBytes bytes(typed);
    return crypto_pwhash_str_verify(hashText.constData(), bytes.data(), bytes.size()) == 0;
}

}  // namespace twq::core::login::PasswordHash
