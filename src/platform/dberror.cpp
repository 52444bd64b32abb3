// own
#include "dberror.h"

namespace platform {

DbError::DbError(std::string fileName, std::string engineMessage, int code)
    : std::runtime_error("Ошибка базы данных «" + fileName + "»: " + engineMessage)
    , m_fileName(std::move(fileName))
    , m_engineMessage(std::move(engineMessage))
    , m_code(code)
{
}

} // namespace platform
