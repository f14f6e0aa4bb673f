#include "main/app/keyring_qt.h"

#include <memory>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Kalmora");

struct Outcome {
    bool finished = false;
    bool ok = false;
    QString text;
};

// Starts a job that deletes itself when it finishes and waits for it, at most
// `waitMs`. A late answer lands in the shared outcome nobody reads any more.
std::shared_ptr<Outcome> RunJob(QKeychain::Job* job, int waitMs)
{
    auto out = std::make_shared<Outcome>();
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, job, [out, &loop](QKeychain::Job* j) {
        out->finished = true;
        out->ok = j->error() == QKeychain::NoError;
        if (auto* r = qobject_cast<QKeychain::ReadPasswordJob*>(j))
            out->text = r->textData();
        loop.quit();
    });
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    const QPointer<QKeychain::Job> guard(job);
    job->start();
    if (!out->finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Once this returns the loop is gone: a late finish must not touch it.
    if (guard) {
        QObject::disconnect(guard, &QKeychain::Job::finished, nullptr, nullptr);
        if (!out->finished)
            QObject::connect(guard, &QKeychain::Job::finished, guard, [out](QKeychain::Job*) { out->finished = true; });
    }
    return out;
}

} // namespace

DesktopKeyring::DesktopKeyring(int waitMs)
    : waitMs_(waitMs)
{
}

bool DesktopKeyring::Store(const QString& user, const QString& password)
{
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setKey(user);
    job->setTextData(password);
    const auto out = RunJob(job, waitMs_);
    return out->finished && out->ok;
}

std::optional<QString> DesktopKeyring::Read(const QString& user)
{
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(user);
    const auto out = RunJob(job, waitMs_);
    if (!out->finished || !out->ok)
        return std::nullopt;
    return out->text;
}

void DesktopKeyring::Remove(const QString& user)
{
    auto* job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(user);
    RunJob(job, waitMs_);
}
