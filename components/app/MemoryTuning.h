// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keeps memory the program frees for its own reuse instead of handing it back
// to the system at once. Tables are re-read whole on every refresh; giving the
// pages back and faulting them in again costs more than the reading itself.
void keepFreedMemoryForReuse();
