#pragma once
// A text put into one of a check status record's fields: a length byte and at most 255
// bytes of UTF-8, cut before a character rather than through it.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>

namespace rw {

inline void putStatusText(uint8_t* dest, const QString& text)
{
    QByteArray b = text.toUtf8();
    if (b.size() > 255) {
        b.truncate(255);
        while (!b.isEmpty() && (uchar(b.back()) & 0xC0) == 0x80) // do not split a character
            b.chop(1);
        if (!b.isEmpty() && uchar(b.back()) >= 0xC0)
            b.chop(1);
    }
    dest[0] = uint8_t(b.size());
    std::memcpy(dest + 1, b.constData(), size_t(b.size()));
}

} // namespace rw
