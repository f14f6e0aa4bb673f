#include "platform/ini.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("setup.ini")) const { return dir_.filePath(name); }

    void writeRaw(const QByteArray& bytes, const QString& name = QStringLiteral("setup.ini")) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray readRaw(const QString& name = QStringLiteral("setup.ini")) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

const QByteArray kSample =
    "stray=before any section\n"
    "; a comment\n"
    "[General]\n"
    "  Name =  Alpha  \n"
    "Empty=\n"
    "Count=42\n"
    "count=99\n"
    "Hex=$1F\n"
    "Hex2=0x10\n"
    "Bad=12abc\n"
    "Real= 2.5 \n"
    "Comma=1,5\n"
    "Flag=1\n"
    "NoValueLine\n"
    "\n"
    "[Other]\n"
    "Name=Beta\n"
    "[GENERAL]\n"
    "Late=hidden\n";

TEST_F(IniFileTest, ReadsWithProfileSemantics)
{
    writeRaw(kSample);
    const plat::IniFile ini(path());
    const QString def = QStringLiteral("<def>");

    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"General", "Name", "Alpha"},      // trimmed on both sides
        {"general", "NAME", "Alpha"},      // case-insensitive section and key
        {" General ", " Name ", "Alpha"},  // names given with blanks
        {"General", "Empty", ""},          // empty value is "", not the default
        {"General", "Missing", "<def>"},   // missing key gives the default
        {"General", "count", "42"},        // first match wins
        {"Other", "name", "Beta"},
        {"Nowhere", "Name", "<def>"},
        {"General", "stray", "<def>"},     // lines before the first section belong to none
        {"General", "NoValueLine", "<def>"},
        {"General", "Late", "<def>"},      // only the first section of a name is read
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, def), QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;

    struct IntCase {
        const char* key;
        int expected;
    };
    const IntCase ints[] = {
        {"Count", 42}, {"Hex", 31}, {"Hex2", 16}, {"Bad", -7}, {"Empty", -7}, {"Missing", -7}, {"Real", -7},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(ini.readInteger("General", c.key, -7), c.expected) << c.key;

    EXPECT_DOUBLE_EQ(ini.readFloat("General", "Real", -1), 2.5);
    EXPECT_DOUBLE_EQ(ini.readFloat("General", "Count", -1), 42);
    EXPECT_DOUBLE_EQ(ini.readFloat("General", "Comma", -1), -1);
    EXPECT_DOUBLE_EQ(ini.readFloat("General", "Empty", -1), -1);
    EXPECT_TRUE(ini.readBool("General", "Flag", false));
    EXPECT_FALSE(ini.readBool("General", "Bad", false));
    EXPECT_TRUE(ini.readBool("General", "Missing", true));

    EXPECT_TRUE(ini.sectionExists("other"));
    EXPECT_FALSE(ini.sectionExists("none"));
    EXPECT_TRUE(ini.valueExists("GENERAL", "empty"));
    EXPECT_FALSE(ini.valueExists("General", "Late"));
    EXPECT_EQ(ini.readSections(), (QStringList{"General", "Other"}));
    EXPECT_EQ(ini.readSection("general"),
              (QStringList{"Name", "Empty", "Count", "Hex", "Hex2", "Bad", "Real", "Comma", "Flag"}));
    EXPECT_EQ(ini.readSectionValues("Other"), QStringList{"Name=Beta"});
    EXPECT_TRUE(ini.readSection("none").isEmpty());
}

TEST_F(IniFileTest, MissingFileReadsDefaults)
{
    const plat::IniFile ini(path("none.ini"));
    EXPECT_FALSE(ini.exists());
    EXPECT_EQ(ini.readString("A", "b", "d"), "d");
    EXPECT_EQ(ini.readInteger("A", "b", 5), 5);
    EXPECT_TRUE(ini.readSections().isEmpty());
}

TEST_F(IniFileTest, WriteKeepsOtherLinesAndPlacesNewEntries)
{
    writeRaw("; header comment\n"
             "[A]\n"
             "x = 1\n"
             "; inside\n"
             "y=2\n"
             "\n"
             "[B]\n"
             "z=3\n");
    plat::IniFile ini(path());
    ASSERT_TRUE(ini.writeString("a", "X", "10"));     // in place, key spelling and blanks kept
    ASSERT_TRUE(ini.writeString("A", "new", "n"));    // end of its section, before the blank line
    ASSERT_TRUE(ini.writeString("C", "k", "v"));      // new section at the end
    ASSERT_TRUE(ini.writeInteger("B", "z", -4));
    EXPECT_EQ(readRaw(), QByteArray("; header comment\n"
                                    "[A]\n"
                                    "x = 10\n"
                                    "; inside\n"
                                    "y=2\n"
                                    "new=n\n"
                                    "\n"
                                    "[B]\n"
                                    "z=-4\n"
                                    "\n"
                                    "[C]\n"
                                    "k=v\n"));
}

TEST_F(IniFileTest, WriteKeepsCrLfAndEndsAnUnterminatedLastLine)
{
    writeRaw("[A]\r\nx=1\r\n[B]\r\ny=2");
    plat::IniFile ini(path());
    EXPECT_EQ(ini.readString("A", "x"), "1"); // no "\r" in the value
    EXPECT_EQ(ini.readString("B", "y"), "2");
    ASSERT_TRUE(ini.writeString("B", "z", "3"));
    ASSERT_TRUE(ini.writeString("A", "x", "one"));
    EXPECT_EQ(readRaw(), QByteArray("[A]\r\nx=one\r\n[B]\r\ny=2\r\nz=3\r\n"));
}

// A last line ended by a lone CR: a new entry goes on a line of its own, in the
// file's own line ending, and the old value stays as it was.
TEST_F(IniFileTest, NewEntryAfterALastLineEndedByABareCr)
{
    struct Case {
        QByteArray before, after;
    } cases[] = {
        {"[A]\r\nx=1\r", "[A]\r\nx=1\r\ny=2\r\n"},
        {"[A]\nx=1\r", "[A]\nx=1\ny=2\n"},
        {"[A]\r", "[A]\ny=2\n"},
    };
    for (const Case& c : cases) {
        writeRaw(c.before);
        plat::IniFile ini(path());
        ASSERT_TRUE(ini.writeString("A", "y", "2"));
        EXPECT_EQ(readRaw(), c.after) << c.before.toStdString();
        EXPECT_EQ(ini.readString("A", "y"), "2");
        if (c.before.contains("x=1"))
            EXPECT_EQ(ini.readString("A", "x"), "1");
    }
}

// Names holding a line break are stored with a blank in its place; reading, deleting
// and erasing by the same name reach what the write stored.
TEST_F(IniFileTest, NameWithALineBreakIsFoundByTheNameItWasWrittenWith)
{
    plat::IniFile ini(path());
    ASSERT_TRUE(ini.writeString("Sec\rtion", "ke\ry", "v"));
    EXPECT_EQ(ini.readSections(), QStringList{"Sec tion"});
    EXPECT_TRUE(ini.sectionExists("Sec\rtion"));
    EXPECT_EQ(ini.readString("Sec\rtion", "ke\ry"), "v");
    EXPECT_EQ(ini.readString("Sec\r\ntion", "ke\ny"), "v");
    ASSERT_TRUE(ini.writeString("Sec\rtion", "ke\ry", "w"));
    EXPECT_EQ(ini.readSection("Sec\rtion"), QStringList{"ke y"}) << "rewritten in place, not added again";
    ASSERT_TRUE(ini.deleteKey("Sec\rtion", "ke\ry"));
    EXPECT_FALSE(ini.valueExists("Sec tion", "ke y"));
    ASSERT_TRUE(ini.eraseSection("Sec\rtion"));
    EXPECT_FALSE(ini.sectionExists("Sec tion"));
}

// A file written elsewhere may hold a bare CR inside a section or key name (it ends
// no line). What the listings name is what a read by that name finds.
TEST_F(IniFileTest, NameHoldingABareCrReadsAsItIsListed)
{
    writeRaw("[Sec\rtion]\nke\ry=v\n[Other]\nx=1\n");
    const plat::IniFile ini(path());
    const QStringList sections = ini.readSections();
    ASSERT_EQ(sections, (QStringList{"Sec tion", "Other"}));
    for (const QString& s : sections) {
        EXPECT_TRUE(ini.sectionExists(s)) << s.toStdString();
        for (const QString& kv : ini.readSectionValues(s)) {
            const QString key = kv.left(kv.indexOf('='));
            EXPECT_TRUE(ini.valueExists(s, key)) << key.toStdString();
            EXPECT_EQ(ini.readString(s, key, "<missing>"), kv.mid(kv.indexOf('=') + 1));
        }
    }
    EXPECT_EQ(ini.readString("Sec\rtion", "ke\ry"), "v") << "the name as the file spells it finds it too";
}

TEST_F(IniFileTest, TypedWritesUseTheStoredNumberForms)
{
    plat::IniFile ini(path());
    ASSERT_TRUE(ini.writeFloat("S", "f", 0.1));
    ASSERT_TRUE(ini.writeFloat("S", "g", 1.5e20));
    ASSERT_TRUE(ini.writeBool("S", "b", true));
    EXPECT_EQ(readRaw(), QByteArray("[S]\nf=0.1\ng=1.5E20\nb=1\n"));
    EXPECT_DOUBLE_EQ(ini.readFloat("S", "g", 0), 1.5e20);
}

TEST_F(IniFileTest, DeleteKeyAndEraseSection)
{
    writeRaw("[A]\nk=1\nK=2\nm=3\n[B]\nk=4\n[a]\nq=5\n");
    plat::IniFile ini(path());
    ASSERT_TRUE(ini.deleteKey("A", "k"));
    EXPECT_FALSE(ini.valueExists("A", "k")); // a duplicate does not step in
    EXPECT_EQ(ini.readString("B", "k"), "4");
    ASSERT_TRUE(ini.eraseSection("a"));
    EXPECT_FALSE(ini.sectionExists("A"));
    EXPECT_EQ(readRaw(), QByteArray("[B]\nk=4\n"));
    // Nothing to delete: true, file untouched.
    EXPECT_TRUE(ini.deleteKey("None", "x"));
    EXPECT_TRUE(ini.eraseSection("None"));
    EXPECT_EQ(readRaw(), QByteArray("[B]\nk=4\n"));
}

TEST_F(IniFileTest, NewFileIsOwnerOnlyAndExistingKeepsItsMode)
{
    plat::IniFile fresh(path("new.ini"));
    ASSERT_TRUE(fresh.writeString("S", "k", "v"));
    struct stat st{};
    ASSERT_EQ(stat(QFile::encodeName(path("new.ini")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    writeRaw("[S]\nk=1\n", "old.ini");
    ASSERT_EQ(chmod(QFile::encodeName(path("old.ini")).constData(), 0644), 0);
    plat::IniFile old(path("old.ini"));
    ASSERT_TRUE(old.writeString("S", "k", "2"));
    ASSERT_EQ(stat(QFile::encodeName(path("old.ini")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // The replacement goes through a temporary file that does not stay behind.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"new.ini", "old.ini"}));
}

TEST_F(IniFileTest, DeletesOnMissingFileCreateNothing)
{
    plat::IniFile ini(path("none.ini"));
    EXPECT_TRUE(ini.deleteKey("A", "b"));
    EXPECT_TRUE(ini.eraseSection("A"));
    EXPECT_FALSE(QFile::exists(path("none.ini")));
}

TEST_F(IniFileTest, FailedWriteReportsFalse)
{
    plat::IniFile ini(dir_.filePath("no/such/folder/x.ini"));
    EXPECT_FALSE(ini.writeString("A", "b", "c"));
    // Names that could not be read back are refused.
    plat::IniFile ok(path());
    EXPECT_FALSE(ok.writeString("", "b", "c"));
    EXPECT_FALSE(ok.writeString("A", "", "c"));
    EXPECT_FALSE(ok.writeString("A", "b=c", "d"));
    EXPECT_FALSE(ok.writeString("A]", "b", "d"));
    EXPECT_FALSE(QFile::exists(path()));
}

// A value holding a line break is refused whole: written, its rest would stand in the
// file as entries of their own (a program path an outside uploader starts).
TEST_F(IniFileTest, LineBreakInValueIsRefusedAndWritesNothing)
{
    plat::IniFile ini(path());
    ASSERT_TRUE(ini.writeString("SC_Param", "note", "kept"));
    const QByteArray before = readRaw();
    for (const char* value : {"first\r\n[SC_Param]\nUpExePath=/tmp/x", "a\rUpExePath=/tmp/x", "a\nb"})
        EXPECT_FALSE(ini.writeString("SC_Param", "note", value)) << value;
    EXPECT_EQ(readRaw(), before);
    EXPECT_FALSE(ini.valueExists("SC_Param", "UpExePath"));
    EXPECT_EQ(ini.readString("SC_Param", "note"), "kept");
}

TEST_F(IniFileTest, WritesAreVisibleThroughAnotherObject)
{
    plat::IniFile writer(path());
    const plat::IniFile reader(path());
    ASSERT_TRUE(writer.writeString("LinkSet", "BaudRate", "9600"));
    EXPECT_EQ(reader.readInteger("linkset", "baudrate", 0), 9600);
    ASSERT_TRUE(writer.writeString("LinkSet", "BaudRate", "19200"));
    EXPECT_EQ(reader.readInteger("LinkSet", "BaudRate", 0), 19200);
}

TEST_F(IniFileTest, ReadsOlderEncodingsAndWritesUtf8)
{
    // "[试验]\n名称=拉伸\n" in GB18030, as files of an older installation are.
    writeRaw(QByteArray::fromHex("5b cad4 d1e9 5d 0a c3fb b3c6 3d c0ad c9ec 0a"), "gb.ini");
    plat::IniFile gb(path("gb.ini"));
    EXPECT_EQ(gb.readString(QStringLiteral("试验"), QStringLiteral("名称")), QStringLiteral("拉伸"));
    ASSERT_TRUE(gb.writeString(QStringLiteral("试验"), QStringLiteral("单位"), QStringLiteral("kN")));
    EXPECT_EQ(readRaw("gb.ini"), QStringLiteral("[试验]\n名称=拉伸\n单位=kN\n").toUtf8());

    writeRaw("\xEF\xBB\xBF[System]\nCaption=" + QStringLiteral("万能机").toUtf8() + "\n", "bom.ini");
    plat::IniFile bom(path("bom.ini"));
    EXPECT_EQ(bom.readSections(), QStringList{"System"}); // the BOM is not part of the name
    EXPECT_EQ(bom.readString("System", "Caption"), QStringLiteral("万能机"));
}

} // namespace
