// LMPV's tables and QNRS's sample keys on a MariaDB server reached through ODBC, as
// the platforms run them.
#include "main/platforms/lmpv_qnrs_fixture.h"
#include "main/platforms/probes.h"
#include "support/mariadb_server.h"

namespace {

const QString kPassword = QStringLiteral("Lm-7q-secret");

class LmpvQnrsMariaDbTest : public LmpvQnrsTest {
protected:
    static void SetUpTestSuite()
    {
        server_ = new MariaDbServer;
        QString error;
        if (!server_->Start(&error))
            startError_ = error;
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override
    {
        LmpvQnrsTest::SetUp();
        ASSERT_TRUE(startError_.isEmpty()) << startError_.toStdString();
    }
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
    static MariaDbServer* server_;
    static QString startError_;
};
MariaDbServer* LmpvQnrsMariaDbTest::server_ = nullptr;
QString LmpvQnrsMariaDbTest::startError_;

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
