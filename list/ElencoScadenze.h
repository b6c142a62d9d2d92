#pragma once

class DataGridView;
class TDataModule1;

// The deadline list as the main window shows it: its columns, images, texts,
// group sums and colour rules, bound to the shared deadline cursor.
namespace ElencoScadenze {

void configura(DataGridView *grid, TDataModule1 *data);

}
