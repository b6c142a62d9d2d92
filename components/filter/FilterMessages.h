// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// How the filter's reader words its refusals, so that the lexer, the parser
// and the literal writer name problems alike.
namespace FilterMessages {

// Throws Error: "Filtro non valido: " followed by `detail`.
[[noreturn]] void fail(const QString &detail);
// Text as written, between «», cut short when long.
QString quoted(QStringView text);
// " alla posizione N", counting from 1.
QString position(qsizetype at);

}
