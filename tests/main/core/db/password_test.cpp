// Stored passwords: salted digests that verify the right password only.
#include <gtest/gtest.h>

#include "main/core/password.h"

#include <QStringList>

namespace {

TEST(PasswordTest, HashVerifiesOnlyItsPassword)
{
    const QString h = HashPassword("秘密 pass", 1000);
    EXPECT_TRUE(h.startsWith("pbkdf2-sha256$1000$"));
    EXPECT_TRUE(IsPasswordHash(h));
    EXPECT_TRUE(VerifyPassword("秘密 pass", h));
    EXPECT_FALSE(VerifyPassword("秘密 pas", h));
    EXPECT_FALSE(VerifyPassword("", h));
    // a fresh salt every time
    EXPECT_NE(HashPassword("秘密 pass", 1000), h);
}

TEST(PasswordTest, OtherOrDamagedTextsNeverMatch)
{
    const QString h = HashPassword("abc", 1000);
    const QStringList parts = h.split('$');
    const QString damaged[] = {
        "abc",                                                             // a password kept in clear
        "",
        "md5$1000$" + parts[2] + "$" + parts[3],                          // another scheme
        parts[0] + "$999$" + parts[2] + "$" + parts[3],                   // too few iterations
        parts[0] + "$1000$" + parts[2] + "$" + parts[3].left(20),         // a short digest
        parts[0] + "$1000$" + parts[2] + "$" + QString(parts[3]).replace(0, 1, parts[3][0] == 'A' ? "B" : "A"),
        parts[0] + "$1000$!!$" + parts[3],
        h + "$x",
    };
    for (const QString& d : damaged)
        EXPECT_FALSE(VerifyPassword("abc", d)) << d.toStdString();
}

} // namespace
