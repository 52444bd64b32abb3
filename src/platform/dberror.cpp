// own
#include "dberror.h"
// third-party
#include <sqlite3.h>

namespace platform {

namespace {

// What happened to the file and what the user can do, for the failures people meet.
std::string explanation(const std::string &file, int code)
{
    const std::string name = "«" + file + "»";
    switch (code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "База данных " + name
            + " занята другой программой (например, игрой на другом компьютере). "
              "Подождите немного и повторите; если это не проходит, закройте другие копии игры.";
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return "В базу данных " + name
            + " нельзя записывать: файл или папка открыты только для чтения. "
              "Дайте пользователю право записи в них (или попросите об этом администратора).";
    case SQLITE_FULL:
        return "Для базы данных " + name + " не хватает места на диске. Освободите место и повторите.";
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return "Файл " + name
            + " повреждён или не является базой данных игры. "
              "Верните его из резервной копии или из новой копии программы.";
    case SQLITE_CANTOPEN:
        return "Базу данных " + name
            + " не удалось открыть: файла нет или он недоступен. "
              "Проверьте, что файл на месте и папка доступна.";
    case SQLITE_IOERR:
        return "Ошибка чтения или записи базы данных " + name
            + " (диск или сетевая папка недоступны). "
              "Проверьте диск или подключение и повторите.";
    default:
        return "Ошибка базы данных " + name + ".";
    }
}

} // namespace

DbError::DbError(std::string fileName, std::string engineMessage, int code)
    : std::runtime_error(explanation(fileName, code & 0xff) + "\n" + engineMessage)
    , m_fileName(std::move(fileName))
    , m_engineMessage(std::move(engineMessage))
    , m_code(code)
{
}

} // namespace platform
