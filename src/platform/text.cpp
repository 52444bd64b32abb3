// own
#include "text.h"
// Qt
#include <QString>

namespace platform {

std::string UpperCase(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUpper().toStdString();
}

std::string NameKey(const std::string &name)
{
    QString key = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).trimmed().toUpper();
    key.replace(QChar(0x0401), QChar(0x0415)); // Ё as Е
    return key.toStdString();
}

std::vector<std::string> SplitPieces(const std::string &text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.emplace_back(text, start);
            return pieces;
        }
        pieces.emplace_back(text, start, end - start);
        start = end + 1;
    }
}

std::string JoinPieces(const std::vector<std::string> &pieces, char separator)
{
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            text += separator;
        text += pieces[i];
    }
    return text;
}

} // namespace platform
