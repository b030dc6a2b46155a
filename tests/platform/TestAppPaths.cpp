/*
 * Checks how the application's folders follow from a given root, from the XDG variables and from
 * the user-dirs.dirs file. Since AppPaths::fromEnvironment() depends on the process environment,
 * init() first saves and clears the variables concerned, then points HOME at a new temporary
 * folder. Each test sets what it needs on top of that, and cleanup() puts the saved values back.
 */
#include "TestMain.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

class TestAppPaths : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void underRoot();
    void xdgVariables_data();
    void xdgVariables();
    void videosFolderFromUserDirs();

private:
    // An empty optional records that the variable was unset, which differs from being set to an
    // empty value.
    QHash<QByteArray, std::optional<QByteArray>> m_savedEnvironment;
    std::optional<QTemporaryDir> m_home;
};

namespace {

// cleanup() restores only what is listed here, so a test that sets another variable must add it.
const QList<QByteArray> variables {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"};

} // namespace

void TestAppPaths::init()
{
    for (const QByteArray& name : variables) {
        if (qEnvironmentVariableIsSet(name.constData()))
            m_savedEnvironment.insert(name, qgetenv(name.constData()));
        else
            m_savedEnvironment.insert(name, std::nullopt);
        qunsetenv(name.constData());
    }
    m_home.emplace();
    QVERIFY(m_home->isValid());
    qputenv("HOME", QFile::encodeName(m_home->path()));
}

void TestAppPaths::cleanup()
{
    for (auto saved = m_savedEnvironment.cbegin(); saved != m_savedEnvironment.cend(); ++saved) {
        if (saved.value())
            qputenv(saved.key().constData(), *saved.value());
        else
            qunsetenv(saved.key().constData());
    }
    m_savedEnvironment.clear();
    m_home.reset();
}

void TestAppPaths::underRoot()
{
    const AppPaths paths = AppPaths::underRoot(u"/r"_s);

    QCOMPARE(paths.applicationSupport(), u"/r/data"_s);
    QCOMPARE(paths.logs(), u"/r/state"_s);
    QCOMPARE(paths.configHome(), u"/r/config"_s);
    QCOMPARE(paths.movies(), u"/r/videos"_s);
    QCOMPARE(paths.configFolder(), u"/r/config/tamso-rorev"_s);
    QCOMPARE(paths.defaultsFile(), u"/r/config/tamso-rorev/defaults.json"_s);
}

void TestAppPaths::xdgVariables_data()
{
    QTest::addColumn<QByteArray>("variable");
    // Null for unset.
    QTest::addColumn<QByteArray>("value");
    // "~" stands for $HOME.
    QTest::addColumn<QString>("expected");

    const struct
    {
        const char* variable;
        QString fallback;
    } homes[] = {
        {"XDG_DATA_HOME", u"~/.local/share"_s},
        {"XDG_STATE_HOME", u"~/.local/state"_s},
        {"XDG_CONFIG_HOME", u"~/.config"_s},
    };
    for (const auto& home : homes) {
        // Fills the first column and hands back the row, so each call below streams just the value
        // and the expected path.
        auto row = [&](const char* what) -> QTestData& {
            return QTest::addRow("%s %s", home.variable, what) << QByteArray(home.variable);
        };
        row("absolute") << "/srv/xdg"_ba << u"/srv/xdg"_s;
        row("absolute with trailing slash") << "/srv/xdg/"_ba << u"/srv/xdg"_s;
        // A null array leaves the variable unset, while the ""_ba of the next row is not null and
        // sets it to an empty value.
        row("unset") << QByteArray() << home.fallback;
        row("empty") << ""_ba << home.fallback;
        row("relative") << "relative/xdg"_ba << home.fallback;
    }
}

void TestAppPaths::xdgVariables()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    if (!value.isNull())
        qputenv(variable.constData(), value);
    // The "~" is replaced only here because the data function runs before init() has made the
    // temporary home.
    expected.replace(u"~"_s, m_home->path());

    const AppPaths paths = AppPaths::fromEnvironment();

    // The last branch takes whatever is left, so a new variable in the rows needs its own case.
    const QString actual = variable == "XDG_DATA_HOME"    ? paths.applicationSupport()
                           : variable == "XDG_STATE_HOME" ? paths.logs()
                                                          : paths.configHome();
    QCOMPARE(actual, expected);
}

void TestAppPaths::videosFolderFromUserDirs()
{
    const QString configHome = m_home->filePath(u"config"_s);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));

    // The config folder does not exist yet, so this is the fallback without a user-dirs.dirs.
    QCOMPARE(AppPaths::fromEnvironment().movies(), m_home->filePath(u"Videos"_s));

    QVERIFY(QDir().mkpath(configHome));
    QFile userDirs(configHome + u"/user-dirs.dirs"_s);
    QVERIFY(userDirs.open(QIODevice::WriteOnly));
    // $HOME is written literally; the expected Clips path shows that reading the file expands it.
    userDirs.write("# written by xdg-user-dirs-update\nXDG_VIDEOS_DIR=\"$HOME/Clips\"\n");
    userDirs.close();

    QCOMPARE(AppPaths::fromEnvironment().movies(), m_home->filePath(u"Clips"_s));
}

TAMSO_TEST_GUILESS_MAIN(TestAppPaths)
#include "TestAppPaths.moc"
