// own
#include "taskfile.h"
#include "platform/text.h"
// third-party
#include <csv.h>
// std
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sys/stat.h>
#include <unordered_map>

namespace {

std::string Str(int64_t value)
{
    return std::to_string(value);
}

bool IsValidUtf8(const std::string &text)
{
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t code;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= n)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and code points past Unicode are not UTF-8.
        static constexpr uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (code < least[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

void AppendUtf8(std::string &out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-16 by its byte-order mark, or by its pattern: an even number of bytes, zero bytes on one
// side of the pairs and hardly any on the other, no control characters when read so, every
// line-end byte the low byte of a pair whose high byte is zero, and nearly every character
// Latin or Cyrillic (a high byte of 0 or 4), as this program's lists are. A text of single bytes
// with a stray zero byte fails the last two: its line ends and its letters fall on both sides.
bool LooksLikeUtf16(const std::string &bytes)
{
    if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)
        return true;
    if (bytes.size() % 2 != 0)
        return false;
    const size_t sample = std::min<size_t>(bytes.size(), 4096);
    std::array<size_t, 2> zeros{};
    for (size_t i = 0; i < sample; ++i)
        zeros[i % 2] += bytes[i] == '\0';
    const size_t high = zeros[1] >= zeros[0] ? 1 : 0; // 1: little-endian
    if (zeros[high] == 0 || zeros[1 - high] * 10 > zeros[high])
        return false;
    size_t lineEnds = 0, cyrillic = 0;
    for (size_t i = 0; i < sample; i += 2) {
        const auto low = static_cast<unsigned char>(bytes[i + 1 - high]);
        const char highByte = bytes[i + high];
        cyrillic += highByte == '\x04';
        if (highByte != '\0')
            continue;
        if ((low < 0x20 && low != '\t' && low != '\r' && low != '\n') || low == 0x7F)
            return false;
        lineEnds += low == '\n';
    }
    const auto lineEndBytes = static_cast<size_t>(std::count(bytes.begin(), bytes.begin() + sample, '\n'));
    return lineEnds == lineEndBytes && (zeros[high] + cyrillic) * 4 >= sample / 2 * 3;
}

// The first line of each kind in a text of valid UTF-8 lines and lines that are not: a file put
// together from pieces saved in different encodings. 0 when all its lines are of one kind.
std::pair<int, int> MixedEncodingLines(const std::string &text)
{
    int utf8 = 0, other = 0, line = 0;
    for (size_t at = 0; at < text.size() && !(utf8 && other);) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        ++line;
        const std::string bytes = text.substr(at, end - at);
        const bool plain = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
        if (!plain && IsValidUtf8(bytes))
            utf8 = utf8 ? utf8 : line;
        else if (!plain)
            other = other ? other : line;
        at = end + 1;
    }
    return utf8 && other ? std::make_pair(utf8, other) : std::make_pair(0, 0);
}

// Windows-1251 from 0x80 to 0xBF; 0xC0 to 0xFF are А to я in order. 0x98 is unassigned.
constexpr std::array<uint16_t, 64> Cp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

std::string FromCp1251(const std::string &bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xC0)
            AppendUtf8(out, Cp1251High[c - 0x80]);
        else
            AppendUtf8(out, 0x0410 + (c - 0xC0));
    }
    return out;
}

// Blanks around a field: spaces and tabs, and the no-break space a spreadsheet may leave.
std::string Trimmed(const std::string &text)
{
    size_t begin = 0, end = text.size();
    auto blankAt = [&](size_t i, bool back) -> size_t {
        if (!back) {
            if (text[i] == ' ' || text[i] == '\t')
                return 1;
            if (text.compare(i, 2, "\xC2\xA0") == 0)
                return 2;
        } else {
            if (text[i - 1] == ' ' || text[i - 1] == '\t')
                return 1;
            if (i >= 2 && text.compare(i - 2, 2, "\xC2\xA0") == 0)
                return 2;
        }
        return 0;
    };
    while (begin < end) {
        const size_t n = blankAt(begin, false);
        if (!n)
            break;
        begin += n;
    }
    while (end > begin) {
        const size_t n = blankAt(end, true);
        if (!n)
            break;
        end -= n;
    }
    return text.substr(begin, end - begin);
}

bool IsBlankText(const std::string &text)
{
    return Trimmed(text).empty();
}

// What a spreadsheet takes for the start of a formula when a cell begins with it.
bool StartsFormula(char c)
{
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// "-5", "-0,5": a negative number, which a spreadsheet shows as it is.
bool IsNegativeNumber(const std::string &text)
{
    const auto digitsFrom = [&](size_t i) {
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i;
    };
    if (text.size() < 2 || text[0] != '-')
        return false;
    size_t end = digitsFrom(1);
    if (end == 1)
        return false;
    if (end < text.size() && (text[end] == ',' || text[end] == '.')) {
        const size_t fraction = digitsFrom(end + 1);
        if (fraction == end + 1)
            return false;
        end = fraction;
    }
    return end == text.size();
}

// A cell that would start a formula gets an apostrophe in front, and so does one that starts with
// apostrophes before such a character, so that reading takes exactly one away.
bool NeedsApostrophe(const std::string &text)
{
    const size_t first = text.find_first_not_of('\'');
    if (first == std::string::npos || !StartsFormula(text[first]))
        return false;
    return first > 0 || !IsNegativeNumber(text);
}

// A field as written, without the apostrophe put before a formula's first character.
std::string WithoutApostrophe(std::string field)
{
    const size_t first = field.find_first_not_of('\'');
    if (first != std::string::npos && first > 0 && StartsFormula(field[first]))
        field.erase(0, 1);
    return field;
}

// Which fields of a record's text [begin, end) are quoted. A field is quoted when its first
// character after spaces is a quote; the text has been read without a mistake.
std::vector<bool> QuotedFields(const std::string &text, size_t begin, size_t end, char separator)
{
    std::vector<bool> quoted(1, false);
    bool begun = false, inside = false;
    for (size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (inside) {
            if (c == '"' && i + 1 < end && text[i + 1] == '"')
                ++i;
            else if (c == '"')
                inside = false;
        } else if (c == separator) {
            quoted.push_back(false);
            begun = false;
        } else if (c == '\n' || c == '\r') {
            break;
        } else if (begun || c != ' ') {
            if (!begun && c == '"')
                quoted.back() = inside = true;
            begun = true;
        }
    }
    return quoted;
}

// The separator is the one of tab, semicolon and comma that stands the same number of times,
// outside quotes, on each of the first lines; failing that, the one on most of them.
char DetectSeparator(const std::string &text)
{
    constexpr std::array<char, 3> candidates = {'\t', ';', ','};
    constexpr int SampleLines = 50;
    std::vector<std::array<int, 3>> lines;
    std::array<int, 3> counts{};
    bool quoted = false, blank = true;
    for (size_t i = 0; i <= text.size() && static_cast<int>(lines.size()) < SampleLines; ++i) {
        const char c = i < text.size() ? text[i] : '\n';
        if (c == '"') {
            quoted = !quoted;
            blank = false;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            if (!blank)
                lines.push_back(counts);
            counts = {};
            blank = true;
        } else if (!quoted) {
            for (size_t k = 0; k < candidates.size(); ++k)
                counts[k] += c == candidates[k];
            if (c != ' ')
                blank = false;
        }
    }
    for (size_t k = 0; k < candidates.size(); ++k) {
        const bool same = !lines.empty() && std::all_of(lines.begin(), lines.end(), [&](const auto &line) {
            return line[k] > 0 && line[k] == lines.front()[k];
        });
        if (same)
            return candidates[k];
    }
    int best = -1, bestLines = 0;
    for (size_t k = 0; k < candidates.size(); ++k) {
        const int n =
            static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto &line) { return line[k] > 0; }));
        if (n > bestLines) {
            best = static_cast<int>(k);
            bestLines = n;
        }
    }
    return best < 0 ? 0 : candidates[static_cast<size_t>(best)];
}

std::string Quote(const std::string &text)
{
    return "«" + text + "»";
}

// A text cut for a message.
std::string Shown(const std::string &text)
{
    constexpr size_t MaxShownBytes = 60;
    if (text.size() <= MaxShownBytes)
        return Quote(text);
    size_t cut = MaxShownBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return Quote(text.substr(0, cut) + "…");
}

std::string TooManyPairs()
{
    return "больше " + Str(TTaskFile::MaxPairs) + " пар в одном задании быть не может";
}

// Reads the records of the text with libcsv, one physical line at a time so that every record
// knows the line it begins on. Only what stops the reading is a problem here; the pairs are
// checked afterwards (Check), so that a choice of pairs can be checked again.
class RecordReader
{
public:
    // More than AMaxRecords records (one more than the pairs allowed by default: the first
    // may be the header) stop the reading.
    RecordReader(char separator, TTaskFile::Result &result, int64_t AMaxRecords = TTaskFile::MaxPairs + 1)
        : m_result(result)
        , m_separator(separator)
        , m_maxRecords(AMaxRecords)
    {
        csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL);
        csv_set_delim(&m_parser, static_cast<unsigned char>(separator));
        // Only spaces are blanks: a tab may be the separator.
        csv_set_space_func(&m_parser, [](unsigned char c) { return c == ' ' ? 1 : 0; });
    }
    ~RecordReader() { csv_free(&m_parser); }
    RecordReader(const RecordReader &) = delete;
    RecordReader &operator=(const RecordReader &) = delete;

    // False when a misplaced quote or too many lines stopped the reading.
    bool Read(const std::string &text)
    {
        m_text = &text;
        size_t at = 0;
        int line = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end + 1;
            ++line;
            const bool blank = text.find_first_not_of(" \t\r\n", at) >= end;
            if (!m_open && !blank)
                m_recordLine = line;
            if (!m_open)
                m_recordStart = at;
            m_parsedTo = end;
            m_ended = false;
            const size_t length = end - at;
            if (csv_parse(&m_parser, text.data() + at, length, OnField, OnRecord, this) != length) {
                Fail(line,
                     "кавычка не на месте: поле в кавычках должно начинаться и кончаться кавычкой, а "
                     "кавычка внутри него пишется дважды (\"\")");
                return false;
            }
            // Records end only at line ends; a line that ends none is inside a quoted field.
            if (m_ended)
                m_open = false;
            else if (!blank)
                m_open = true;
            if (m_stopped)
                return false;
            at = end;
        }
        if (csv_fini(&m_parser, OnField, OnRecord, this) != 0) {
            Fail(m_recordLine, "кавычка открыта и не закрыта до конца файла");
            return false;
        }
        return !m_stopped;
    }

private:
    static void OnField(void *data, size_t length, void *self)
    {
        auto *reader = static_cast<RecordReader *>(self);
        reader->m_fields.emplace_back(data ? static_cast<const char *>(data) : "", data ? length : 0);
    }
    static void OnRecord(int, void *self)
    {
        auto *reader = static_cast<RecordReader *>(self);
        reader->TakeRecord();
        reader->m_fields.clear();
        reader->m_ended = true;
    }

    void Fail(int line, const std::string &text)
    {
        m_result.readingProblems.push_back({line, text});
        m_stopped = true;
    }

    void TakeRecord()
    {
        if (m_stopped)
            return;
        const int line = m_recordLine;
        // Blanks around a field are dropped, but not those inside quotes.
        const std::vector<bool> quoted = QuotedFields(*m_text, m_recordStart, m_parsedTo, m_separator);
        std::vector<std::string> fields;
        fields.reserve(m_fields.size());
        for (size_t i = 0; i < m_fields.size(); ++i)
            fields.push_back(WithoutApostrophe(i < quoted.size() && quoted[i] ? m_fields[i] : Trimmed(m_fields[i])));
        while (!fields.empty() && IsBlankText(fields.back()) && fields.size() > 2)
            fields.pop_back();
        if (std::all_of(fields.begin(), fields.end(), IsBlankText))
            return; // an empty line, or a line of empty cells
        // The pairs taken are counted when they are checked.
        if (static_cast<int64_t>(m_result.pairs.size()) >= m_maxRecords) {
            Fail(line, TooManyPairs());
            return;
        }
        m_result.pairs.push_back({fields[0], fields.size() > 1 ? fields[1] : std::string(), line,
                                  static_cast<int>(fields.size()), fields.size() > 2 ? fields[2] : std::string()});
    }

    csv_parser m_parser{};
    TTaskFile::Result &m_result;
    const char m_separator;
    const int64_t m_maxRecords;
    const std::string *m_text = nullptr;
    size_t m_recordStart = 0; // where the record being read begins in the text
    size_t m_parsedTo = 0; // the end of the text given to the parser so far
    std::vector<std::string> m_fields;
    int m_recordLine = 1;
    bool m_open = false;
    bool m_ended = false;
    bool m_stopped = false;
};

void SortByLine(std::vector<TTaskFile::Problem> &problems)
{
    std::stable_sort(problems.begin(), problems.end(),
                     [](const TTaskFile::Problem &a, const TTaskFile::Problem &b) { return a.line < b.line; });
}

// The problems of the pairs taken, after those that stopped the reading.
void Check(TTaskFile::Result &result, const TTaskFile::FitCheck &fits)
{
    std::vector<TTaskFile::Problem> &problems = result.problems;
    problems = result.readingProblems;
    auto add = [&](int line, const std::string &text) { problems.push_back({line, text}); };
    auto checkText = [&](int line, const std::string &what, const std::string &text) {
        if (IsBlankText(text)) {
            add(line, "пустой " + what);
            return;
        }
        if (text.find('|') != std::string::npos)
            add(line, what + " " + Shown(text) + " содержит знак «|», он в задании недопустим");
        if (text.find_first_of("\r\n") != std::string::npos)
            add(line, what + " " + Shown(text) + " занимает несколько строк");
        if (TTaskFile::Utf8Length(text) > TTaskFile::MaxTextChars)
            add(line, what + " " + Shown(text) + " длиннее " + Str(TTaskFile::MaxTextChars) + " знаков");
        else if (fits && !fits(text))
            add(line, what + " " + Shown(text) + " слишком длинный: на мишени его не прочесть");
    };
    std::unordered_map<std::string, int> questionLines;
    std::vector<const std::string *> answers;
    int64_t taken = 0;
    for (const TTaskFile::Pair &pair : result.pairs) {
        if (!result.Taken(pair))
            continue;
        const int line = pair.line;
        if (++taken == TTaskFile::MaxPairs + 1)
            add(line, TooManyPairs());
        checkText(line, "вопрос", pair.question);
        if (pair.columns < 2)
            add(line, "нет ответа: у вопроса " + Shown(pair.question) + " только один столбец");
        else
            checkText(line, "ответ", pair.answer);
        if (pair.columns > 2)
            add(line, "лишние столбцы после ответа (" + Shown(pair.extra) + "): нужны два, вопрос и ответ");
        if (!IsBlankText(pair.question)) {
            const auto [it, added] = questionLines.emplace(pair.question, line);
            if (!added)
                add(line, "вопрос " + Shown(pair.question) + " уже есть в строке " + Str(it->second));
        }
        if (!IsBlankText(pair.answer))
            answers.push_back(&pair.answer);
    }
    if (result.readingProblems.empty()) {
        const bool twoAnswers =
            std::any_of(answers.begin(), answers.end(), [&](const std::string *a) { return *a != *answers.front(); });
        if (result.pairs.empty())
            add(0, "в файле нет ни одной пары вопрос — ответ");
        else if (taken == 0)
            add(0, "не взято ни одной пары вопрос — ответ");
        else if (!twoAnswers)
            add(0, "нужны хотя бы два разных ответа: из одного мишени не составить");
    }
    SortByLine(problems);
}

// A cell of a header as it is compared: without the colon or full stop a heading may end with.
std::string HeaderKey(const std::string &text)
{
    std::string key = platform::NameKey(text);
    while (!key.empty() && (key.back() == ':' || key.back() == '.' || key.back() == ' '))
        key.pop_back();
    return key;
}

} // namespace

int64_t TTaskFile::Utf8Length(const std::string &AText)
{
    int64_t n = 0;
    for (const char c : AText)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

namespace {

// The text without its lines longer than TTaskFile::MaxListLineBytes: each is left empty, so
// that the lines after it keep their numbers, and put in ALong with its first characters.
std::string WithoutLongLines(std::string AText, std::vector<TTaskFile::Problem> &ALong)
{
    std::string kept;
    size_t copied = 0;
    int line = 0;
    for (size_t at = 0; at < AText.size();) {
        size_t end = AText.find('\n', at);
        end = end == std::string::npos ? AText.size() : end;
        ++line;
        if (end - at > TTaskFile::MaxListLineBytes) {
            std::string start = platform::Excerpt(Trimmed(AText.substr(at, 400)), 40);
            if (start.size() < 3 || start.compare(start.size() - 3, 3, "…") != 0)
                start += "…";
            ALong.push_back({line, start});
            kept.append(AText, copied, at - copied);
            copied = end;
        }
        at = end + 1;
    }
    if (ALong.empty())
        return AText;
    kept.append(AText, copied, std::string::npos);
    return kept;
}

// The text of a file's bytes in UTF-8, its encoding in AResult; false, with the reason in
// AResult's problems, when the bytes are not text in an encoding taken.
bool Decode(const std::string &ABytes, TTaskFile::Result &AResult, std::string &AText, const std::string &AEmptyFile)
{
    auto stop = [&](int line, const std::string &text) {
        AResult.readingProblems.push_back({line, text});
        AResult.problems = AResult.readingProblems;
        return false;
    };
    if (LooksLikeUtf16(ABytes))
        return stop(0,
                    "файл в кодировке UTF-16, а нужен текст в UTF-8. Сохраните файл в кодировке UTF-8: в "
                    "таблице — «Сохранить как», тип «CSV UTF-8»; в Блокноте — «Сохранить как», кодировка "
                    "«UTF-8»");
    std::string text = ABytes;
    const bool bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    if (bom)
        text.erase(0, 3);

    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return stop(0, AEmptyFile);
    // A spreadsheet's text has no control characters but tab and line ends.
    int line = 1;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n')
            ++line;
        else if (c == 0)
            return stop(line,
                        "нулевой байт: это не текстовый файл, в нём двоичные данные (и на текст в UTF-16 он не "
                        "похож). Сохраните таблицу как CSV (текст с разделителями) в кодировке UTF-8");
        else if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F)
            return stop(line, "в файле двоичные данные, а не текст: сохраните таблицу как CSV (текст с разделителями)");
    }
    // Line ends of old Macs: a lone CR ends a line too.
    for (size_t i = 0; (i = text.find('\r', i)) != std::string::npos; ++i) {
        if (i + 1 >= text.size() || text[i + 1] != '\n')
            text[i] = '\n';
    }
    if (IsValidUtf8(text)) {
        AResult.encoding = "UTF-8";
    } else if (bom) {
        return stop(0, "файл помечен как UTF-8, но в нём есть байты не в UTF-8: он повреждён");
    } else if (const auto [utf8, other] = MixedEncodingLines(text); utf8) {
        return stop(0,
                    "в файле строки в разных кодировках: строка " + Str(utf8) + " в UTF-8, а строка " + Str(other)
                        + " — нет (видимо, в Windows-1251). Сохраните файл целиком в кодировке UTF-8");
    } else {
        AResult.encoding = "Windows-1251";
        text = FromCp1251(text);
    }
    AText = std::move(text);
    return true;
}

} // namespace

TTaskFile::Result TTaskFile::Parse(const std::string &ABytes, const FitCheck &AFits, Header AHeader)
{
    Result result;
    auto stop = [&](int line, const std::string &text) {
        result.readingProblems.push_back({line, text});
        result.problems = result.readingProblems;
        return result;
    };
    std::string text;
    if (!Decode(ABytes, result, text, "файл пуст: в нём нет ни одной пары вопрос — ответ"))
        return result;

    result.separator = DetectSeparator(text);
    if (result.separator == 0)
        return stop(0,
                    "в файле один столбец: нужны два, вопрос и ответ, через точку с запятой, запятую или "
                    "табуляцию");
    RecordReader(result.separator, result).Read(text);
    const Pair *first = result.pairs.empty() ? nullptr : &result.pairs.front();
    result.headerFound = first && first->columns == 2 && LooksLikeHeader(first->question, first->answer);
    result.header = AHeader == Header::Recognise ? result.headerFound : AHeader == Header::Yes;
    Check(result, AFits);
    return result;
}

void TTaskFile::CheckFit(Result &AResult, const FitCheck &AFits)
{
    if (!AFits)
        return;
    for (const Pair &pair : AResult.pairs) {
        if (!AResult.Taken(pair))
            continue;
        for (const auto &[what, text] :
             {std::make_pair("вопрос", &pair.question), std::make_pair("ответ", &pair.answer)}) {
            if (!text->empty() && Utf8Length(*text) <= MaxTextChars && !AFits(*text))
                AResult.problems.push_back(
                    {pair.line,
                     std::string(what) + " " + Shown(*text) + " слишком длинный: на мишени его не прочесть"});
        }
    }
    SortByLine(AResult.problems);
}

void TTaskFile::Choose(Result &AResult, bool AHeader, const std::vector<int> &ALeftOut, const FitCheck &AFits)
{
    AResult.header = AHeader;
    AResult.leftOut = ALeftOut;
    std::sort(AResult.leftOut.begin(), AResult.leftOut.end());
    AResult.leftOut.erase(std::unique(AResult.leftOut.begin(), AResult.leftOut.end()), AResult.leftOut.end());
    Check(AResult, AFits);
}

bool TTaskFile::LooksLikeHeader(const std::string &AFirst, const std::string &ASecond)
{
    // The words a heading uses for each column; a pair of words from one list ("слово;word") is
    // a pair of a task, not a heading.
    static const char *const questionWords[] = {"вопрос",  "вопросы",   "задание",  "задания",   "задача",  "пример",
                                                "примеры", "слово",     "слова",    "термин",    "термины", "понятие",
                                                "понятия", "выражение", "question", "questions", "task",    "term",
                                                "terms",   "word",      "words",    "prompt",    "front"};
    static const char *const answerWords[] = {"ответ",       "ответы",   "решение",     "перевод",     "переводы",
                                              "значение",    "значения", "определение", "определения", "answer",
                                              "answers",     "solution", "translation", "meaning",     "definition",
                                              "definitions", "back"};
    auto among = [](const std::string &text, const auto &words) {
        const std::string key = HeaderKey(text);
        return std::any_of(std::begin(words), std::end(words),
                           [&](const char *word) { return platform::NameKey(word) == key; });
    };
    return among(AFirst, questionWords) && among(ASecond, answerWords);
}

namespace {

// The bytes of the file at APath, read whole; false, with the reason in AResult's problems, when
// it cannot be opened, is too large, or changes while it is read.
bool ReadWhole(const std::string &APath, const std::function<void()> &AAfterRead, std::string &ABytes,
               TTaskFile::Result &AResult, const std::string &AWhat)
{
    auto fail = [&](const std::string &text) {
        AResult.readingProblems.push_back({0, text});
        AResult.problems = AResult.readingProblems;
        return false;
    };
    struct stat before {
    };
    if (::stat(APath.c_str(), &before) != 0)
        return fail("не удалось открыть файл " + Quote(APath) + ": " + std::strerror(errno));
    if (!S_ISREG(before.st_mode))
        return fail(Quote(APath) + " — не файл");
    if (before.st_size > TTaskFile::MaxFileBytes)
        return fail("файл " + Quote(APath) + " слишком велик для " + AWhat + " (больше "
                    + Str(TTaskFile::MaxFileBytes / (1024 * 1024)) + " МБ)");
    std::ifstream in(APath, std::ios::binary);
    if (!in)
        return fail("не удалось открыть файл " + Quote(APath) + ": " + std::strerror(errno));
    std::string &bytes = ABytes;
    bytes.resize(static_cast<size_t>(before.st_size));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    const bool more = in.peek() != std::char_traits<char>::eof();
    in.close();
    if (AAfterRead)
        AAfterRead();
    struct stat after {
    };
    const bool changed = ::stat(APath.c_str(), &after) != 0 || after.st_size != before.st_size
        || after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec;
    if (changed || more || static_cast<off_t>(bytes.size()) != before.st_size)
        return fail("файл " + Quote(APath)
                    + " менялся, пока его читали: другая программа ещё пишет его. Дождитесь, когда она "
                      "закончит (или закройте её), и повторите");
    return true;
}

} // namespace

TTaskFile::Result TTaskFile::Read(const std::string &APath, const FitCheck &AFits,
                                  const std::function<void()> &AAfterRead, Header AHeader)
{
    Result result;
    std::string bytes;
    if (!ReadWhole(APath, AAfterRead, bytes, result, "задания"))
        return result;
    return Parse(bytes, AFits, AHeader);
}

TTaskFile::Result TTaskFile::ParseFirstColumn(const std::string &ABytes)
{
    Result result;
    std::string text;
    if (!Decode(ABytes, result, text, "файл пуст: в нём нет ни одного имени"))
        return result;
    text = WithoutLongLines(std::move(text), result.longLines);
    result.separator = DetectSeparator(text);
    // One name a line is a table of one column: a unit separator, which the text cannot hold,
    // stands for the separator that is not there.
    const char separator = result.separator != 0 ? result.separator : '\x1F';
    RecordReader(separator, result, std::numeric_limits<int64_t>::max()).Read(text);
    for (Pair &pair : result.pairs)
        pair.answer.clear();
    result.problems = result.readingProblems;
    return result;
}

TTaskFile::Result TTaskFile::ReadFirstColumn(const std::string &APath)
{
    Result result;
    std::string bytes;
    if (!ReadWhole(APath, {}, bytes, result, "списка имён"))
        return result;
    return ParseFirstColumn(bytes);
}

std::string TTaskFile::Write(const std::vector<std::string> &AQuestions, const std::vector<std::string> &AAnswers)
{
    const auto field = [](const std::string &text) { return CsvField(text); };
    std::string out = "\xEF\xBB\xBF";
    for (size_t i = 0; i < AQuestions.size(); ++i)
        out += field(AQuestions[i]) + ";" + field(i < AAnswers.size() ? AAnswers[i] : AQuestions[i]) + "\r\n";
    return out;
}

std::string TTaskFile::CsvField(const std::string &AText, char ASeparator)
{
    const std::string text = NeedsApostrophe(AText) ? "'" + AText : AText;
    // Blanks around an unquoted field are dropped when it is read.
    if (text.find_first_of(std::string(1, ASeparator) + "\"\t\r\n") == std::string::npos && Trimmed(text) == text)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string TTaskFile::ProblemText(const Problem &AProblem)
{
    if (AProblem.line > 0)
        return "Строка " + Str(AProblem.line) + ": " + AProblem.text;
    // The first letter in upper case: a sentence of its own.
    const std::string &text = AProblem.text;
    size_t first = text.empty() ? 0 : 1;
    while (first < text.size() && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80)
        ++first;
    return platform::UpperCase(text.substr(0, first)) + text.substr(first);
}

std::string TTaskFile::ProblemsText(const std::vector<Problem> &AProblems, size_t AMaxLines)
{
    std::string text;
    for (size_t i = 0; i < AProblems.size() && i < AMaxLines; ++i)
        text += (i ? "\n" : "") + ProblemText(AProblems[i]);
    if (AProblems.size() > AMaxLines)
        text += "\n… и ещё " + Str(static_cast<int64_t>(AProblems.size() - AMaxLines));
    return text;
}

bool TTaskFile::Result::IsHeader(const Pair &APair) const
{
    return header && !pairs.empty() && APair.line == pairs.front().line;
}

bool TTaskFile::Result::Taken(const Pair &APair) const
{
    return !IsHeader(APair) && !std::binary_search(leftOut.begin(), leftOut.end(), APair.line);
}

size_t TTaskFile::Result::TakenCount() const
{
    return static_cast<size_t>(
        std::count_if(pairs.begin(), pairs.end(), [&](const Pair &pair) { return Taken(pair); }));
}

std::vector<std::string> TTaskFile::Result::Questions() const
{
    std::vector<std::string> questions;
    questions.reserve(pairs.size());
    for (const Pair &pair : pairs)
        if (Taken(pair))
            questions.push_back(pair.question);
    return questions;
}

std::vector<std::string> TTaskFile::Result::Answers() const
{
    std::vector<std::string> answers;
    answers.reserve(pairs.size());
    for (const Pair &pair : pairs)
        if (Taken(pair))
            answers.push_back(pair.answer);
    return answers;
}
