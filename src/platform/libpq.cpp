// own
#include "libpq.h"
#include "dberror.h"
#include "runtimelibraries.h"
// std
#include <dlfcn.h>
#include <mutex>
#include <string>

namespace platform {

const LibPq &Pq()
{
    static std::mutex mutex;
    static LibPq api;
    static bool loaded = false;
    static std::string error;
    std::lock_guard<std::mutex> lock(mutex);
    if (!loaded && error.empty()) {
        // Kept open for the program's run: connections hold the library's state.
        void *library = ::dlopen(PqLibrary.soname, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char *message = ::dlerror();
            error = message ? message : PqLibrary.soname;
        } else {
            LibPq found;
            bool complete = true;
#define X(name)                                                                                                        \
    found.name = reinterpret_cast<decltype(found.name)>(::dlsym(library, #name));                                      \
    complete = complete && found.name != nullptr;
            QUILLOMAR_LIBPQ_FUNCTIONS
#undef X
            if (complete) {
                api = found;
                loaded = true;
            } else {
                error = std::string(PqLibrary.soname) + ": в библиотеке нет нужных функций, она слишком старая";
            }
        }
    }
    if (!loaded)
        throw DbError(PqLibrary.soname,
                      "Для работы с сервером игроков нужна библиотека " + std::string(PqLibrary.soname) + " (пакет "
                          + PqLibrary.package + "), но её не удалось открыть: " + error);
    return api;
}

} // namespace platform
