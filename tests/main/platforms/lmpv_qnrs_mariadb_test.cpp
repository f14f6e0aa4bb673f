// LMPV's tables and QNRS's sample keys on a MariaDB server reached through ODBC, as
// the platforms run them.
#include "main/platforms/lmpv_qnrs_fixture.h"
#include "main/platforms/probes.h"
#include "support/mariadb_server.h"

namespace {

const QString kPassword = QStringLiteral("Lm-7q-secret");

class LmpvQnrsMariaDbTest : public WithMariaDbServer<LmpvQnrsTest> {
protected:
    // Both links to a new database of the server.
    void LinkDatabase(const QString& name)
    {
        QString error;
        ASSERT_TRUE(server_->CreateDatabase(name, name, kPassword, &error)) << error.toStdString();
        const QString link = MsdasqlLink(
            QStringLiteral("DRIVER={%1};SOCKET=%2;DATABASE=%3").arg(MariaDbOdbcDriver(), server_->SocketPath(), name), name,
            kPassword);
        WriteUdl(UploadLinkPath(), link);
        WriteUdl(ReadLinkPath(), link);
    }
};

TEST_F(LmpvQnrsMariaDbTest, LmpvGroupOfThree)
{
    LinkDatabase("lmpv");
    CheckLmpvGroup();
}

TEST_F(LmpvQnrsMariaDbTest, QnrsGroupOfThree)
{
    LinkDatabase("qnrs");
    CheckQnrsGroup();
}

} // namespace
