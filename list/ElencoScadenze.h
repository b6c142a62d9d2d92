// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class DataGridView;
class ModuloDati;

// The deadline list as the main window shows it: its columns, images, texts,
// group sums and colour rules, bound to the shared deadline cursor.
namespace ElencoScadenze {

void configura(DataGridView *grid, ModuloDati *data);

}
