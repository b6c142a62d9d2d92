// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/signed/CmsContent.h"

#include "components/Errors.h"

#include <QScopeGuard>
#include <QList>
#include <QString>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>

using namespace Qt::StringLiterals;

namespace CmsContent {

namespace {

// DER of a SEQUENCE, the outer shape of every envelope.
bool isDer(const QByteArray &bytes)
{
    // Only the first byte is tested. Base64 of such data starts with M, since the top six bits of
    // 0x30 are 12, so armoured text is not mistaken for DER.
    return !bytes.isEmpty() && static_cast<unsigned char>(bytes[0]) == 0x30;
}

// Drops the dashed BEGIN and END lines and joins the rest without line breaks, which the strict
// base64 decoding in der() would reject.
QByteArray withoutArmour(const QByteArray &bytes)
{
    QByteArray body;
    body.reserve(bytes.size());
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.trimmed().startsWith("-----"))
            continue;
        body += line.trimmed();
    }
    return body;
}

QByteArray der(const QByteArray &bytes)
{
    // Binary input must be returned before any line handling, which would remove bytes that happen
    // to look like line ends or spaces.
    if (isDer(bytes))
        return bytes;
    const auto decoded = QByteArray::fromBase64Encoding(withoutArmour(bytes), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !isDer(*decoded))
        throw Error(u"la busta firmata non è né DER né base64"_s);
    return *decoded;
}

QString openSslReason()
{
    // Takes the oldest queued error, then empties the queue so the rest cannot show up in a later
    // message.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return u"errore sconosciuto"_s;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    const char *reason = ERR_reason_error_string(code);
    return QString::fromLatin1(reason ? reason : text);
}

}

// True speaks only for the outer shape: a DER certificate passes too. Whether the data is a signed
// envelope is settled in extract().
bool looksSigned(const QByteArray &bytes)
{
    try {
        return isDer(der(bytes));
    } catch (const Error &) {
        return false;
    }
}

QByteArray extract(const QByteArray &bytes)
{
    // Errors left by earlier OpenSSL calls would otherwise be reported as the reason here.
    ERR_clear_error();
    const QByteArray envelope = der(bytes);
    // The BIO reads from `envelope` without copying, so the array must outlive it; the guard
    // declared below frees the BIO first.
    BIO *in = BIO_new_mem_buf(envelope.constData(), int(envelope.size()));
    BIO *out = BIO_new(BIO_s_mem());
    const auto release = qScopeGuard([&] {
        BIO_free(in);
        BIO_free(out);
    });
    CMS_ContentInfo *cms = d2i_CMS_bio(in, nullptr);
    if (!cms)
        throw Error(u"busta firmata illeggibile: %1"_s.arg(openSslReason()));
    const auto freeCms = qScopeGuard([cms] { CMS_ContentInfo_free(cms); });
    if (OBJ_obj2nid(CMS_get0_type(cms)) != NID_pkcs7_signed)
        throw Error(u"la busta non contiene dati firmati"_s);
    // The signature is checked against the content with the certificate the
    // envelope carries; the chain of trust is not (CMS_NO_SIGNER_CERT_VERIFY).
    const unsigned flags = CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY;
    // The null content argument means the content must be inside the envelope; it is written to
    // `out`.
    if (CMS_verify(cms, nullptr, nullptr, nullptr, out, flags) != 1)
        throw Error(u"busta firmata non valida: %1"_s.arg(openSslReason()));
    char *data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    // Copies the bytes, because `data` points into `out`, which the guard frees on return.
    return QByteArray(data, size);
}

}
