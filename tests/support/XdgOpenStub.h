#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in "xdg-open" put first on PATH for as long as it lives: it records
// each argument it is given, one per line, and exits as the test tells it.
class XdgOpenStub
{
public:
    XdgOpenStub()
        : m_oldPath(qgetenv("PATH"))
    {
        if (!m_folder.isValid() || !answer(0))
            return;
        qputenv("PATH", QFile::encodeName(m_folder.path()) + ':' + m_oldPath);
        m_valid = true;
    }
    ~XdgOpenStub() { qputenv("PATH", m_oldPath); }
    XdgOpenStub(const XdgOpenStub&) = delete;
    XdgOpenStub& operator=(const XdgOpenStub&) = delete;

    bool isValid() const { return m_valid; }

    // Later runs wait `seconds`, then exit with `exitCode`; a negative code makes
    // them kill themselves with that signal instead.
    bool answer(int exitCode, int seconds = 0)
    {
        QFile script(m_folder.filePath(QStringLiteral("xdg-open")));
        if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray ending = exitCode < 0 ? "kill -" + QByteArray::number(-exitCode) + " $$\n"
                                               : "exit " + QByteArray::number(exitCode) + "\n";
        script.write("#!/bin/sh\n"
                     "for argument in \"$@\"; do printf '%s\\n' \"$argument\" >> '"
                     + QFile::encodeName(callsFile()) + "'; done\n" + "sleep " + QByteArray::number(seconds) + "\n"
                     + "echo >> '" + QFile::encodeName(endsFile()) + "'\n" + ending);
        script.close();
        return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Every argument of every run so far, in order.
    QStringList calls() const
    {
        QFile file(callsFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Runs that got to their end.
    int endedRuns() const
    {
        QFile file(endsFile());
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }

private:
    QString endsFile() const { return m_folder.filePath(QStringLiteral("ends")); }
    QString callsFile() const { return m_folder.filePath(QStringLiteral("calls")); }

    QTemporaryDir m_folder;
    QByteArray m_oldPath;
    bool m_valid = false;
};
