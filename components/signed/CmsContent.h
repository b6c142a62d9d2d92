// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// The content of a CMS (PKCS #7) SignedData envelope with the content
// inside, as signing tools write it: DER, or its base64 (with or without
// line breaks and PEM armour). The envelope is checked against the
// certificate it carries, so a damaged or altered file is told apart, but
// who signed it is not judged: the certificate chain is not verified.
namespace CmsContent {

// Whether `bytes` look like an envelope at all (DER or base64 of it).
bool looksSigned(const QByteArray &bytes);

// The signed content; throws Error with OpenSSL's reason when the envelope
// cannot be read or does not match its content.
QByteArray extract(const QByteArray &bytes);

}
