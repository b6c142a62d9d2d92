// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <exception>

// Failures travel as exceptions. `Error` carries a message meant for the user
// (the engine's text, or one of ours); the application-wide handler shows it.
// `SilentAbort` ends an operation without any further message: a rule that
// refuses has already told the user why.
class Error : public std::exception
{
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

class SilentAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "operation aborted"; }
};
