// SPDX-License-Identifier: GPL-3.0-or-later
// An electronic invoice as it comes from outside: the XML reader (no DTD,
// bounded depth) and the invoice read from its tree.
#include "FuzzInput.h"

#include "components/Errors.h"
#include "components/xml/XmlTree.h"
#include "fatture/FatturaPA.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const XmlElement root = XmlTree::parse(fuzzBytes(data, size));
        if (FatturaPA::eFattura(root))
            FatturaPA::leggi(root);
    } catch (const Error &) {
    }
    return 0;
}
