// Salted PBKDF2 digests of the users' passwords.
#include "main/core/password.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {

// First of four parts joined by '$': scheme, iterations, salt and digest, the last two in Base64.
// That alphabet has no '$', so the split is unambiguous.
const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;
// Bounds that keep a damaged or hostile stored text from costing minutes per check.
constexpr int kMinIterations = 1000;
constexpr int kMaxIterations = 10000000;

QByteArray Derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, kDigestBytes);
}

struct Parsed {
    int iterations = 0;
    QByteArray salt;
    QByteArray digest;
};

// On false `p` may be partly filled, since the iteration count is stored before its range is
// checked; use it only after true.
bool Parse(const QString& stored, Parsed& p)
{
    const QStringList parts = stored.trimmed().split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    p.iterations = parts[1].toInt(&ok);
    if (!ok || p.iterations < kMinIterations || p.iterations > kMaxIterations)
        return false;
    // With this option a stray character makes decoding fail instead of being skipped.
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto digest = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Derive returns kDigestBytes bytes, so a digest of another length could never match.
    if (!salt || !digest || salt.decoded.isEmpty() || digest.decoded.size() != kDigestBytes)
        return false;
    p.salt = salt.decoded;
    p.digest = digest.decoded;
    return true;
}

// Compares without an early exit, so the time taken says nothing about where the
// digests differ.
bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // Differences are gathered with OR: one differing bit anywhere leaves `diff` non-zero.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString HashPassword(const QString& password, int iterations)
{
    // Keeps the result within the range Parse accepts: a request for 500 iterations is hashed and
    // recorded with 1000.
    iterations = std::clamp(iterations, kMinIterations, kMaxIterations);
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // The generator fills whole 32-bit words, here four for 16 bytes, so kSaltBytes must stay a
    // multiple of 4.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(salt.data()),
                                         reinterpret_cast<quint32*>(salt.data() + kSaltBytes));
    const QByteArray digest = Derive(password, salt, iterations);
    return kScheme + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$')
         + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(digest.toBase64());
}

bool VerifyPassword(const QString& password, const QString& stored)
{
    Parsed p;
    if (!Parse(stored, p))
        return false;
    // Salt and iteration count come from the stored text, so hashes made with different counts
    // remain valid side by side.
    return SameBytes(Derive(password, p.salt, p.iterations), p.digest);
}

bool IsPasswordHash(const QString& stored)
{
    // Checks the form only; no digest is derived, so the call is cheap.
    Parsed p;
    return Parse(stored, p);
}
