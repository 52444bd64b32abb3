#pragma once

// std
#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>

namespace testdata {

// The IPv4 loopback address at port (0: any free port when bound).
inline sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace testdata
