#pragma once
// The product's and the maker's web pages.
#include <QString>

namespace rw::web {

inline QString productAddress()
{
    return QStringLiteral("https://www.rotawell.example.com/");
}
inline QString makerAddress()
{
    return QStringLiteral("https://www.quillon.example.com/");
}
// The maker's address as it is written for people to read.
inline QString makerDisplayAddress()
{
    return QStringLiteral("www.quillon.example.com");
}

} // namespace rw::web
