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

namespace {

// Capital letters that look the same in the Latin and the Cyrillic alphabet, in pairs.
constexpr char16_t LookAlikes[][2] = {{u'A', u'А'}, {u'B', u'В'}, {u'C', u'С'}, {u'E', u'Е'},
                                      {u'H', u'Н'}, {u'K', u'К'}, {u'M', u'М'}, {u'O', u'О'},
                                      {u'P', u'Р'}, {u'T', u'Т'}, {u'X', u'Х'}, {u'Y', u'У'}};

// Calls AWord with the start and the end of every word (a run of letters) of AText.
template <typename Visit> void ForEachWord(const QString &AText, Visit AWord)
{
    qsizetype begin = 0;
    for (qsizetype i = 0; i <= AText.size(); ++i) {
        if (i < AText.size() && AText[i].isLetter())
            continue;
        if (i > begin)
            AWord(begin, i);
        begin = i + 1;
    }
}

// Whether the word [begin, end) has letters of both alphabets; cyrillicFirst: it has no fewer
// Cyrillic letters than Latin ones.
bool Mixed(const QString &AText, qsizetype begin, qsizetype end, bool &cyrillicFirst)
{
    int latin = 0, cyrillic = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const QChar::Script script = AText[i].script();
        latin += script == QChar::Script_Latin;
        cyrillic += script == QChar::Script_Cyrillic;
    }
    cyrillicFirst = cyrillic >= latin;
    return latin > 0 && cyrillic > 0;
}

QString FromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::string LookAlikeKey(const std::string &name)
{
    QString key = FromUtf8(NameKey(name));
    ForEachWord(key, [&](qsizetype begin, qsizetype end) {
        bool cyrillicFirst = true;
        if (!Mixed(key, begin, end, cyrillicFirst))
            return;
        for (qsizetype i = begin; i < end; ++i)
            for (const auto &pair : LookAlikes)
                if (key[i] == QChar(pair[cyrillicFirst ? 0 : 1]))
                    key[i] = QChar(pair[cyrillicFirst ? 1 : 0]);
    });
    return key.toStdString();
}

MixedLetters FindMixedLetters(const std::string &name)
{
    const QString text = FromUtf8(name);
    MixedLetters found;
    ForEachWord(text, [&](qsizetype begin, qsizetype end) {
        bool cyrillicFirst = true;
        if (!found.empty() || !Mixed(text, begin, end, cyrillicFirst))
            return;
        const QChar::Script fewer = cyrillicFirst ? QChar::Script_Latin : QChar::Script_Cyrillic;
        QString letters;
        for (qsizetype i = begin; i < end; ++i)
            if (text[i].script() == fewer && !letters.contains(text[i]))
                letters += text[i];
        found = {text.mid(begin, end - begin).toStdString(), letters.toStdString(), cyrillicFirst};
    });
    return found;
}

std::string Excerpt(const std::string &text, int maxChars)
{
    int chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (chars++ == maxChars)
            return text.substr(0, i) + "…";
    }
    return text;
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
