// Settings files come from other installations and other programs. The reader must
// take any bytes without crashing, and what its listings name must be found again
// by a read under that name, with the value the listing gave.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QFile>
#include <QTemporaryDir>

#include "platform/ini.h"

namespace {

QString FilePath()
{
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("fuzz.ini"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FilePath();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const plat::IniFile ini(path);
    for (const QString& section : ini.readSections()) {
        if (!ini.sectionExists(section))
            std::abort();
        for (const QString& kv : ini.readSectionValues(section)) {
            const qsizetype eq = kv.indexOf(u'=');
            const QString key = kv.left(eq);
            if (!ini.valueExists(section, key))
                std::abort();
            if (ini.readString(section, key, QStringLiteral("\x01missing")) != kv.mid(eq + 1))
                std::abort();
            (void)ini.readInteger(section, key, 0);
            (void)ini.readFloat(section, key, 0);
        }
    }
    return 0;
}
