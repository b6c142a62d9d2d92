// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class CopieDiSicurezza;
class ModuloDati;

// Putting a backup copy back in place of the archive.
namespace Ripristino {

// Checks `copia`, makes a copy of the archive as it is now ("prima del
// ripristino"), then replaces the archive's file with `copia` in one rename
// and opens it again. Throws Error; up to the rename the archive is
// untouched, and without the copy of the archive as it is nothing happens.
void ripristina(CopieDiSicurezza &copie, ModuloDati &dati, const QString &copia);

}
