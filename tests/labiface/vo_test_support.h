// Shared pieces of the library's in-process tests: a loaded data module in a
// temporary folder with a fixed clock, the messages it showed, its log, and
// helpers for GBK texts and records.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "labiface/data.h"
#include "labiface/messages.h"
#include "labiface/records.h"
#include "labiface/vo_standin.h"
#include "platform/codec.h"

// The messages the library showed, in order (UTF-8 texts).
class RecordedMessages : public vo::Messages {
public:
    bool Show(const std::string& text) override
    {
        shown.push_back(text);
        return true;
    }
    std::vector<std::string> shown;
};

inline std::tm FixedNow()
{
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 30;
    t.tm_sec = 0;
    return t;
}

inline std::string Gbk(const char* utf8) { return plat::EncodeGbk(QString::fromUtf8(utf8)).toStdString(); }

inline QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A TestResultRecord with the given texts (GBK) at their offsets.
struct ResultRecord {
    vo::Record<vo::test_result::kSize> bytes{};
    ResultRecord& Set(vo::Field f, const std::string& text)
    {
        std::memset(bytes.data() + f.offset, 0, f.width);
        std::memcpy(bytes.data() + f.offset, text.data(), std::min(text.size(), f.width));
        return *this;
    }
};

class VoModuleTest : public ::testing::Test {
protected:
    QString Folder() const { return dir_.path(); }
    QString PathOf(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

    void StartStandIn(const char* scriptJson)
    {
        standIn_ = std::make_unique<VoStandIn>(Folder(), QByteArray(scriptJson));
        ASSERT_TRUE(standIn_->Ready()) << standIn_->Error().toStdString();
    }
    void Load(vo::Timeouts limits = {})
    {
        dm_ = std::make_unique<vo::TDataModule1>(Folder().toStdString(), limits, FixedNow);
        dm_->SetMessages(&messages_);
    }
    QString Log() const { return QString::fromUtf8(FileBytes(PathOf("VoInterface.log"))); }
    QStringList Shown() const
    {
        QStringList out;
        for (const std::string& s : messages_.shown)
            out << QString::fromStdString(s);
        return out;
    }

    QTemporaryDir dir_;
    RecordedMessages messages_;
    std::unique_ptr<VoStandIn> standIn_;
    std::unique_ptr<vo::TDataModule1> dm_;
};
