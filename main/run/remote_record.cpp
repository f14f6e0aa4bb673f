#include "main/run/remote_record.h"

#include <algorithm>
#include <cstring>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "main/core/prompt.h"
#include "main/core/state.h"
#include "main/core/workbench_model.h"
#include "platform/codec.h"
#include "platform/numtext.h"
#include "main/core/hook.h"

void* ActiveRemoteRecord = nullptr;

// The record is little-endian by definition; the machines this runs on are too, so
// the bytes are copied as they are.
static_assert(sizeof(float) == 4 && sizeof(int32_t) == 4);

int32_t RemoteRecord::Int(int offset) const
{
    int32_t v;
    std::memcpy(&v, base_ + offset, sizeof v);
    return v;
}

float RemoteRecord::Float(int offset) const
{
    float v;
    std::memcpy(&v, base_ + offset, sizeof v);
    return v;
}

void RemoteRecord::SetInt(int offset, int32_t value)
{
    std::memcpy(base_ + offset, &value, sizeof value);
}

void RemoteRecord::SetFloat(int offset, float value)
{
    std::memcpy(base_ + offset, &value, sizeof value);
}

QByteArray RemoteRecord::ResultBytes() const
{
    const int n = base_[remote::ResultText];
    return QByteArray(reinterpret_cast<const char*>(base_ + remote::ResultText + 1), n);
}

void RemoteRecord::SetResultBytes(const QByteArray& bytes)
{
    const int n = int(std::min<qsizetype>(bytes.size(), remote::ResultTextMax));
    std::memcpy(base_ + remote::ResultText + 1, bytes.constData(), size_t(n));
    base_[remote::ResultText] = static_cast<unsigned char>(n);
}

namespace {

const QString kSentenceEnds = QStringLiteral("。！？；!?;\n");

// A message in its sentences, each with the mark that ends it and the breaks after it.
QStringList Sentences(const QString& text)
{
    QStringList out;
    QString sentence;
    for (int i = 0; i < text.size(); ++i) {
        sentence += text[i];
        if (!kSentenceEnds.contains(text[i]))
            continue;
        while (i + 1 < text.size() && (text[i + 1].isSpace() || kSentenceEnds.contains(text[i + 1])))
            sentence += text[++i];
        out << sentence;
        sentence.clear();
    }
    if (!sentence.isEmpty())
        out << sentence;
    return out;
}

// Sentences that end a message: the last one ends as a sentence does, not as a clause
// that was followed by more.
QString Ended(const QStringList& sentences)
{
    QString text = sentences.join(QString()).trimmed();
    if (text.endsWith(QStringLiteral("；")) || text.endsWith(QLatin1Char(';')))
        text.replace(text.size() - 1, 1, QStringLiteral("。"));
    return text;
}

bool AsciiWord(QChar c)
{
    return c.unicode() < 0x80 && c.isPrint() && !c.isSpace();
}

// Whether a text may be cut before `text[at]`: never inside a character (a surrogate
// pair), a number or a word, nor between a figure and its unit ("52.49 kN").
bool CutAllowed(const QString& text, int at)
{
    const QChar a = text[at - 1], b = text[at];
    if (b.isLowSurrogate() || (AsciiWord(a) && AsciiWord(b)))
        return false;
    const auto unitAt = [&](int i) { return i < text.size() && text[i].unicode() < 0x80 && text[i].isLetter(); };
    if (b == QLatin1Char(' ') && a.isDigit() && unitAt(at + 1))
        return false;
    return !(a == QLatin1Char(' ') && at >= 2 && text[at - 2].isDigit() && unitAt(at));
}

} // namespace

QString JsonWithMessage(QJsonObject base, const QString& text)
{
    QString json;
    const auto fits = [&](const QString& message) {
        base.insert(QStringLiteral("message"), message);
        json = QString::fromUtf8(QJsonDocument(base).toJson(QJsonDocument::Compact));
        return plat::EncodeGbk(json).size() <= remote::ResultTextMax;
    };
    const QString message = text.trimmed();
    if (fits(message))
        return json;
    // The other program reads whole sentences only. The first says what happened and
    // the last what was measured (a force with its unit, how far past its proof load
    // a bolt went); those between them (what was kept on this computer, that there is
    // no result, which "失败" says already) give way first, from the front.
    QStringList sentences = Sentences(message);
    while (sentences.size() > 2) {
        sentences.removeAt(1);
        if (fits(Ended(sentences)))
            return json;
    }
    if (sentences.size() == 2 && fits(Ended({sentences.first()})))
        return json;
    // A first sentence too long by itself (an error text of the system) is cut after
    // as much of it as fits, and says that it was cut.
    const QString first = sentences.isEmpty() ? QString() : sentences.first().trimmed();
    for (int at = int(std::min<qsizetype>(first.size() - 1, remote::ResultTextMax)); at > 0; --at)
        if (CutAllowed(first, at) && fits(first.left(at).trimmed() + QStringLiteral("…")))
            return json;
    return fits(QString()) ? json : QString();
}

namespace {

const QString kSuccess = QStringLiteral("成功");
const QString kResults = QStringLiteral("results");
const QString kMessage = QStringLiteral("message");

// A start through the record was taken, and the specimen's result text is awaited:
// until a text is said again, a state's message waits.
bool specimenAwaited = false;
// The text said last is the awaited specimen's own.
bool specimenText = false;

// What was said since the record was last written, and into which record.
struct PendingText {
    const void* base = nullptr;
    QByteArray bytes;
};
PendingText pendingText;

// A state's message waiting for an empty result text, and whether it still holds.
struct WaitingState {
    QString text;
    std::function<bool()> lasts;
};
WaitingState waiting;

bool SaidInto(const RemoteRecord& rec)
{
    return pendingText.base && pendingText.base == rec.base();
}

QJsonObject TextObject(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(plat::DecodeGbk(bytes).toUtf8()).object();
}

// `text` after `was` in one message; nothing twice.
QString Joined(const QString& was, const QString& text)
{
    const QString w = was.trimmed(), t = text.trimmed();
    if (w.isEmpty())
        return t;
    if (w.contains(t))
        return w;
    return w + QStringLiteral("；") + t;
}

// A state's message is told once it can stand alone in an empty text; one that no
// longer holds is dropped.
void TellWaitingState(RemoteRecord& rec)
{
    if (waiting.text.isEmpty())
        return;
    if (waiting.lasts && !waiting.lasts()) {
        waiting = {};
        return;
    }
    if (!RemoteTextNow(rec).isEmpty() || specimenAwaited || RunState != 0)
        return;
    const QString told = JsonWithMessage(QJsonObject{}, waiting.text);
    waiting = {};
    if (!told.isEmpty())
        SayRemoteText(rec, plat::EncodeGbk(told));
}

// What the program has to say, into the result text. What was said earlier in this
// tick (the results at a specimen's end, or a failure) takes it as more of its
// message: the other program reads one text. The results of a finished specimen
// ("results" = "成功") stay there until the next start: what is said in a later tick
// (a protection stop of the controller just after the break, a refused command)
// becomes their message, and the other program still reads the results it was told.
// Any other text gives way to {"results": "失败", "message": text}, and no result
// field holds a value then.
void TellInRecord(RemoteRecord& rec, const QString& text)
{
    const bool thisTick = SaidInto(rec);
    const QJsonObject now = TextObject(RemoteTextNow(rec));
    QJsonObject base;
    QString message = text;
    if (thisTick && !now.isEmpty()) {
        base = now;
        message = Joined(now.value(kMessage).toString(), text);
    } else if (now.value(kResults).toString() == kSuccess) {
        base = now;
    }
    if (!base.contains(kResults))
        base.insert(kResults, QStringLiteral("失败"));
    if (base.value(kResults).toString() != kSuccess)
        ClearRemoteResults(rec);
    const QString told = JsonWithMessage(base, message);
    if (!told.isEmpty())
        SayRemoteText(rec, plat::EncodeGbk(told));
}

// What the program said while serving a command (a refusal), told to the other
// program in the result text; nothing when it said nothing.
void TellRefusal(RemoteRecord& rec, const PromptCapture& said)
{
    if (!said.Texts().isEmpty())
        TellInRecord(rec, said.Texts().join(QStringLiteral("；")));
}

// A start with a cross-section the run cannot take would pull the bar over an area
// that is not the one its results are divided by.
QString RefusedAreaText(float area)
{
    // (The text goes to the record in GBK, which has no superscript two.)
    return QStringLiteral("远程控制的试件截面积无效（%1平方毫米），应大于0且不超过%2平方毫米，试验未开始。")
        .arg(QString::number(double(area), 'g', 7), QString::number(bounds::Area, 'g', 7));
}

// A click whose messages and questions go to the other program, not to a box that
// nobody at the screen would answer.
void CallTelling(RemoteRecord& rec, const std::function<void()>& f)
{
    PromptCapture said;
    CallIfBound(f);
    TellRefusal(rec, said);
}

// Stop and quit, the two commands also served while the display tick is held up;
// true when the word held it.
bool ServeStop(RemoteRecord& rec, const RemoteCommandHooks& h)
{
    if (rec.Int(remote::Command) != remote::Stop)
        return false;
    rec.SetInt(remote::Command, 0);
    // The end of the specimen it stops tells the other program itself, once.
    CallTelling(rec, h.Stop);
    return true;
}

bool ServeQuit(RemoteRecord& rec, const RemoteCommandHooks& h)
{
    if (rec.Int(remote::Command) != remote::Quit)
        return false;
    rec.SetInt(remote::Command, 0);
    CallIfBound(h.Quit);
    // The program ends after this tick: what the stop of a running specimen said is
    // written now.
    FlushRemoteText();
    return true;
}

// The reset of the word after a start or a cylinder command: what the command said
// is in the result text by then, for the other program takes the reset as its answer.
void Acknowledge(RemoteRecord& rec)
{
    FlushRemoteText();
    rec.SetInt(remote::Command, 0);
}

// Tests the word in the fixed order, reading it again before each test; the first
// code found is served and resets the word, so one command runs per tick. A command
// whose click refuses is reset all the same, and the refusal is in the result text
// by then (start and the cylinders: before the reset).
void ServeCommand(RemoteRecord& rec, const RemoteCommandHooks& h)
{
    using namespace remote;
    if (rec.Int(Command) == Start) {
        if (RunState == 0 && h.StartWaits && h.StartWaits())
            return;
        SayRemoteText(rec, {});
        ClearRemoteResults(rec);
        if (RunState == 0) {
            // The specimen runs, and its results are divided, over the cross-section
            // written now (also when it came with the start, before this tick's
            // presets are read); one the run cannot take refuses the start.
            const float area = rec.Float(Area);
            if (!ValidArea(area)) {
                TellInRecord(rec, RefusedAreaText(area));
                Acknowledge(rec);
                return;
            }
            CurSeries.area = area;
            RunState = 1;
            PromptCapture said;
            specimenAwaited = true;
            if (!(h.Start && h.Start())) {
                specimenAwaited = false;
                RunState = 0;
                TellInRecord(rec, said.Texts().isEmpty() ? QStringLiteral("试验未能开始")
                                                         : said.Texts().join(QStringLiteral("；")));
            }
        }
        Acknowledge(rec);
        return;
    }
    if (ServeStop(rec, h))
        return;
    const std::pair<int, const std::function<void()>*> cylinder[] = {
        {CylinderUp, &h.CylinderUp}, {CylinderDown, &h.CylinderDown},
        {CylinderPause, &h.CylinderPause}, {CylinderReturn, &h.CylinderReturn}};
    for (const auto& [code, hook] : cylinder) {
        if (rec.Int(Command) == code) {
            if (RunState == 0)
                CallTelling(rec, *hook);
            Acknowledge(rec);
            return;
        }
    }
    if (rec.Int(Command) == SimulatedEnd) {
        rec.SetInt(Command, 0);
        CallTelling(rec, h.SimulatedEnd);
        return;
    }
    if (rec.Int(Command) == ZeroAll) {
        rec.SetInt(Command, 0);
        CallTelling(rec, h.ZeroAll);
        return;
    }
    ServeQuit(rec, h);
}

// A value the other program keeps writing would otherwise fill the log ten times a
// second; each kind is told once per process, with what it is held against.
enum RefusedKind { RefusedMode, RefusedSpeed, RefusedArea, RefusedKinds };
bool refusedTold[RefusedKinds] = {};

void Refused(RefusedKind kind, const QString& what)
{
    if (refusedTold[kind])
        return;
    refusedTold[kind] = true;
    qWarning("remote-control record: %s ignored", qUtf8Printable(what));
}

void WriteLiveValues(RemoteRecord& rec, Single L, Single P, Single E1)
{
    rec.SetFloat(remote::Load, L / 1000);
    rec.SetFloat(remote::Position, P);
    rec.SetFloat(remote::Extension, E1);
}

} // namespace

void ForgetRefusedPresets()
{
    std::fill(std::begin(refusedTold), std::end(refusedTold), false);
}

void ServeHeldRemoteRecord(RemoteRecord& rec, Single L, Single P, Single E1, const RemoteCommandHooks& hooks)
{
    if (!rec.valid())
        return;
    WriteLiveValues(rec, L, P, E1);
    if (!ServeStop(rec, hooks))
        ServeQuit(rec, hooks);
    FlushRemoteText();
}

void ServeRemoteRecord(RemoteRecord& rec, Single L, Single P, Single E1, const RemoteCommandHooks& hooks)
{
    if (!rec.valid())
        return;
    WriteLiveValues(rec, L, P, E1);
    ServeCommand(rec, hooks);

    WorkbenchModel& wb = Workbench();
    for (int i = 0; i < 3; ++i) {
        const int mode = rec.Int(remote::StepMode + 4 * i);
        if (!remote::ValidMode(mode)) {
            Refused(RefusedMode, QStringLiteral("control mode %1 of step %2 (not 0 to 4)").arg(mode).arg(i + 1));
            continue;
        }
        if (wb.steps[i].mode != mode) {
            wb.steps[i].mode = mode;
            wb.SetCtrlStepDefaults(i, CurExpType.TypeSign1);
        }
    }
    // After a mode change the record's speed overwrites the mode's default at once.
    // A speed is held against the mode the step runs in now: one the machine cannot
    // run at leaves the step's speed as it was, so the next start runs at that.
    for (int i = 0; i < 3; ++i) {
        const float speed = rec.Float(remote::StepSpeed + 4 * i);
        const int mode = wb.steps[i].mode;
        if (!remote::ValidSpeed(mode, speed)) {
            Refused(RefusedSpeed, QStringLiteral("control speed %1 of step %2 (beyond 0 to %3 %4)")
                                      .arg(double(speed))
                                      .arg(i + 1)
                                      .arg(remote::MaxSpeed(mode))
                                      .arg(QLatin1String(remote::SpeedUnit(mode))));
            continue;
        }
        if (Single(plat::StrToFloatDef(wb.steps[i].rate.trimmed(), 0)) != speed)
            wb.steps[i].rate = QString::asprintf("%.5f", double(speed));
    }
    // One cross-section for a specimen's run and its results: one written while a
    // specimen runs (the next bar's, say) is taken once the specimen has ended.
    const float area = rec.Float(remote::Area);
    if (!remote::ValidArea(area))
        Refused(RefusedArea, QStringLiteral("cross-section %1 mm² (beyond 0 to %2 mm²)").arg(double(area)).arg(bounds::Area));
    else if (RunState == 0 && area != CurSeries.area)
        CurSeries.area = area;
    // A state's message that waited for the text to be emptied.
    TellWaitingState(rec);
}

QString RemoteRefusalJson(const QString& text)
{
    return JsonWithMessage(QJsonObject{{QStringLiteral("results"), QStringLiteral("失败")}}, text);
}

QByteArray RemoteTextNow(const RemoteRecord& rec)
{
    return SaidInto(rec) ? pendingText.bytes : rec.ResultBytes();
}

void SayRemoteText(RemoteRecord& rec, const QByteArray& bytes)
{
    if (pendingText.base && !SaidInto(rec))
        FlushRemoteText();
    if (!pendingText.base && QCoreApplication::instance()) {
        // An orderly end after this tick's last turn writes what was said then.
        static const bool flushedAtQuit =
            bool(QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
                if (pendingText.base && pendingText.base == ActiveRemoteRecord)
                    FlushRemoteText();
            }));
        (void)flushedAtQuit;
    }
    pendingText.base = rec.base();
    pendingText.bytes = bytes;
    specimenText = false;
    if (bytes.isEmpty())
        return;
    specimenText = specimenAwaited;
    specimenAwaited = false;
    // A state's message that the text carries has been told.
    if (!waiting.text.isEmpty() && plat::DecodeGbk(bytes).contains(waiting.text.trimmed()))
        waiting = {};
}

void FlushRemoteText()
{
    if (!pendingText.base)
        return;
    RemoteRecord(const_cast<void*>(pendingText.base)).SetResultBytes(pendingText.bytes);
    pendingText = {};
}

void ForgetRemoteText()
{
    pendingText = {};
    waiting = {};
    specimenAwaited = false;
    specimenText = false;
}

void ClearRemoteResults(RemoteRecord& rec)
{
    for (int at : {remote::Fm, remote::FeH, remote::FeL, remote::ReH, remote::ReL})
        rec.SetFloat(at, 0);
}

bool TellRemoteState(const QString& text, std::function<bool()> lasts)
{
    waiting = {text.trimmed(), std::move(lasts)};
    if (!ActiveRemoteRecord)
        return false;
    RemoteRecord rec(ActiveRemoteRecord);
    TellWaitingState(rec);
    return true;
}

bool TellRemote(const QString& text)
{
    if (!ActiveRemoteRecord)
        return false;
    RemoteRecord rec(ActiveRemoteRecord);
    // One text per specimen: what comes up unasked in a later tick (a protection stop
    // of a machine that no specimen drives any more) belongs to no specimen, and the
    // other program has read its text already.
    if (specimenText && !SaidInto(rec) && !rec.ResultBytes().isEmpty() && !PromptCapture::Active()) {
        qWarning("remote-control record: \"%s\" not written over the specimen's result text", qUtf8Printable(text));
        return true;
    }
    TellInRecord(rec, text);
    return true;
}
