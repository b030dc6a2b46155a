// Typing speed and accuracy against `xdotool type`, into the test target app.
//
//   scripts/test-env build/bench/tamso_typing_bench
//
// Types the same texts with our key synthesizer (in the pieces the insertion service
// sends) and with xdotool (its default delay), each into an emptied line edit of the
// target app, and times each from the first key until the target has all of it.
// Prints characters per second, the ratio, and every wrong character by position.
// Last, our typing alone into the target while it holds its event loop 1 s after every
// 10 keys, as a busy application reads its keys late: once a text that fits on the
// spare keys' levels, once one that does not (its levels are lent again as the
// target's answers to pings tell that it has read them).
#include "TargetApp.h"
#include "insertion/TypingChunks.h"
#include "platform/linux/desktop/QtScheduler.h"
#include "platform/linux/desktop/SystemClock.h"
#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/X11KeySynth.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QTextStream out(stdout);

struct Result
{
    double seconds = 0;
    QString arrived;
    bool complete = false;
};

// Every position where `arrived` differs from `expected`, and a missing or extra tail.
QStringList wrongCharacters(const QString& expected, const QString& arrived)
{
    const QList<uint> want = expected.toUcs4();
    const QList<uint> got = arrived.toUcs4();
    QStringList wrong;
    for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i) {
        const uint w = i < want.size() ? want[i] : 0;
        const uint g = i < got.size() ? got[i] : 0;
        if (w != g) {
            wrong.append(
                u"%1:%2→%3"_s.arg(i).arg(w ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&w), 1) : u"∅"_s,
                                         g ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&g), 1) : u"∅"_s));
        }
    }
    return wrong;
}

class Bench
{
public:
    bool start()
    {
        m_display = X11Display::open();
        if (!m_display) {
            out << "no X display: run inside scripts/test-env\n";
            return false;
        }
        m_keys = std::make_unique<X11KeySynth>(m_display.get(), m_clock, m_scheduler);
        if (!m_target.start()) {
            out << "the target app did not start\n";
            return false;
        }
        m_target.request(u"activate"_s);
        return m_target.waitForEvent([](const QJsonObject& e) { return e.value(u"active"_s).toBool(); });
    }

    Result ours(const QString& text)
    {
        prepare();
        QElapsedTimer timer;
        timer.start();
        for (QStringView chunk : typingChunks(text)) {
            if (!QCoro::waitFor(m_keys->typeText(chunk.toString(), {}))) {
                out << "  (our typing reported a failure)\n";
                break;
            }
        }
        return finish(text, timer);
    }

    // The target holds its event loop `ms` after every `keys` key presses (0: never).
    void holdEvery(int keys, int ms)
    {
        m_target.request(u"holdEvery"_s, {{u"keys"_s, keys}, {u"ms"_s, ms}});
        // A held target reads its backlog of keys in one go and tells of its text after it.
        m_quiet = keys > 0 ? 60s : 3s;
    }

    Result xdotool(const QString& text)
    {
        prepare();
        QProcess process;
        process.setProgram(u"xdotool"_s);
        process.setArguments({u"type"_s, u"--"_s, text});
        QElapsedTimer timer;
        timer.start();
        process.start();
        Result result = finish(text, timer);
        process.waitForFinished(120000);
        return result;
    }

private:
    void prepare()
    {
        m_target.request(u"setText"_s, {{u"field"_s, u"line"_s}, {u"text"_s, QString()}});
        m_target.request(u"focus"_s, {{u"field"_s, u"line"_s}});
        // Lent keys go back after a rest; let them, so each run starts from the same keymap.
        TargetApp::waitUntil([] { return false; }, X11KeySynth::lentKeyReturnDelay + 500ms);
    }

    // Until the target holds the whole text (or stops receiving for m_quiet).
    Result finish(const QString& text, const QElapsedTimer& timer)
    {
        Result result;
        qint64 lastChange = timer.elapsed();
        QString seen;
        while (timer.elapsed() - lastChange < m_quiet.count()) {
            TargetApp::waitUntil([&] { return m_target.text(u"line"_s) != seen; }, 50ms);
            const QString now = m_target.text(u"line"_s);
            if (now != seen) {
                seen = now;
                lastChange = timer.elapsed();
                result.seconds = double(lastChange) / 1000.0;
            }
            if (seen == text) {
                break;
            }
        }
        result.arrived = seen;
        result.complete = seen == text;
        return result;
    }

    std::unique_ptr<X11Display> m_display;
    SystemClock m_clock;
    QtScheduler m_scheduler;
    std::unique_ptr<X11KeySynth> m_keys;
    TargetApp m_target;
    std::chrono::milliseconds m_quiet {3s};
};

QString asciiText(int length)
{
    static const QStringList words = {u"The"_s,     u"quick"_s,  u"brown"_s,        u"fox"_s,  u"jumps"_s,  u"over"_s,
                                      u"the"_s,     u"lazy"_s,   u"dog,"_s,         u"and"_s,  u"42"_s,     u"GOATS"_s,
                                      u"(maybe)"_s, u"said:"_s,  u"\"hello!\""_s,   u"#tag"_s, u"x+y=z;"_s, u"100%"_s,
                                      u"[ok]"_s,    u"~{a|b}"_s, u"e-mail@host."_s, u"Why?"_s};
    QString text;
    for (int i = 0; text.size() < length; ++i) {
        text += words[(i * 7 + i / 3) % words.size()] + u' ';
    }
    return text.left(length);
}

// `theirs` may be missing: a row of ours alone.
void report(const QString& name, const QString& text, const Result& ours, const std::optional<Result>& theirs)
{
    const auto rate = [&](const Result& r) {
        return r.seconds > 0 ? double(text.toUcs4().size()) / r.seconds : 0.0;
    };
    out << u"%1 (%2 characters)\n"_s.arg(name).arg(text.toUcs4().size());
    QList<std::pair<QString, const Result*>> rows {{u"ours"_s, &ours}};
    if (theirs) {
        rows.append({u"xdotool"_s, &*theirs});
    }
    for (const auto& [who, result] : rows) {
        const QStringList wrong = wrongCharacters(text, result->arrived);
        out << u"  %1  %2 s  %3 chars/s  %4 wrong%5\n"_s.arg(who, -8)
                   .arg(result->seconds, 7, 'f', 3)
                   .arg(rate(*result), 8, 'f', 1)
                   .arg(wrong.size())
                   .arg(wrong.isEmpty()
                            ? QString()
                            : u"  ["_s + wrong.mid(0, 20).join(u", "_s) + (wrong.size() > 20 ? u", …]"_s : u"]"_s));
    }
    if (theirs && rate(*theirs) > 0) {
        out << u"  ratio ours/xdotool: %1×\n"_s.arg(rate(ours) / rate(*theirs), 0, 'f', 1);
    }
    out.flush();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Bench bench;
    if (!bench.start()) {
        return 1;
    }
    const QString ascii = asciiText(2000);
    const QString foreign = u"é€日本😀 Ærø ß ñ ü ö ç ł ž 中文 한국어 Ελληνικά Русский ✓★♥ "_s.repeated(4);

    const Result oursAscii = bench.ours(ascii);
    const Result xdotoolAscii = bench.xdotool(ascii);
    report(u"ASCII"_s, ascii, oursAscii, xdotoolAscii);

    const Result oursForeign = bench.ours(foreign);
    const Result xdotoolForeign = bench.xdotool(foreign);
    report(u"Not on the layout"_s, foreign, oursForeign, xdotoolForeign);

    // Everyday European text: a few characters off the layout, over and over.
    const QString european =
        u"Ça fait déjà très longtemps, à bientôt! Grüße aus Köln, schöne Straße, Señor Muñoz. "_s.repeated(6);
    const Result oursEuropean = bench.ours(european);
    const Result xdotoolEuropean = bench.xdotool(european);
    report(u"Mostly on the layout"_s, european, oursEuropean, xdotoolEuropean);

    // Chinese or Japanese: more distinct characters than the spare keys' levels hold.
    QString distinct;
    for (char32_t c = U'一'; distinct.size() < 200; c += 7) {
        distinct.append(QChar(c));
    }
    const Result oursDistinct = bench.ours(distinct);
    const Result xdotoolDistinct = bench.xdotool(distinct);
    report(u"Not on the layout, 200 distinct"_s, distinct, oursDistinct, xdotoolDistinct);

    bench.holdEvery(10, 1000);
    const Result oursLate = bench.ours(foreign);
    const Result oursDistinctLate = bench.ours(distinct);
    bench.holdEvery(0, 0);
    report(u"Not on the layout, into a target holding its event loop 1 s after every 10 keys"_s, foreign, oursLate,
           std::nullopt);
    report(u"Not on the layout, 200 distinct, into the same target"_s, distinct, oursDistinctLate, std::nullopt);
    return 0;
}
