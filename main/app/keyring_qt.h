// The desktop keyring (Secret Service or KWallet through QtKeychain) as the place of
// a remembered password. Never falls back to storing the password in a file: when
// no keyring service answers, nothing is remembered.
#pragma once

#include "main/core/login.h"

class DesktopKeyring : public PasswordKeyring {
public:
    // `waitMs` bounds each call, so a keyring that never answers cannot hold the login.
    explicit DesktopKeyring(int waitMs = 3000);

    bool Store(const QString& user, const QString& password) override;
    std::optional<QString> Read(const QString& user) override;
    void Remove(const QString& user) override;

private:
    int waitMs_;
};
