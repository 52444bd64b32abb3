#pragma once

// The update service's answers to a check: a status byte ("2" a newer catalogue, "1" none),
// then the message the game shows.

// std
#include <string>

namespace updateanswers {

// The answer when the service's catalogue, of version AVersion, is above the client's.
inline std::string Newer(long long AVersion)
{
    return "2Доступна новая версия каталога заданий: " + std::to_string(AVersion)
        + ".\nНажмите «Обновить», чтобы установить её.";
}

// The answer when the client has the service's catalogue or a newer one.
inline const std::string Newest = "1У вас самая новая версия каталога заданий.";

} // namespace updateanswers
