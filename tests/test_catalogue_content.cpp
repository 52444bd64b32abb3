// The teaching content of the delivered catalogue: its size and shape, every computed answer
// computed again, every fact looked up in a table of its own or in a spelling dictionary, and
// every answer pool searched for wrong answers that are in fact true.

// own
#include "catalogue_facts.h"
#include "catalogue_tasks.h"
#include "testdata.h"
// Qt
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
// third-party
#include <gtest/gtest.h>
// std
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace {

using catalogue::Task;
using Relation = std::map<std::string, std::set<std::string>>;

const std::vector<Task> &Tasks()
{
    static const std::vector<Task> tasks = catalogue::LoadTasks(testdata::appPath("tasks.db"));
    return tasks;
}

std::vector<std::string> Split(const std::string &text, char separator)
{
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, separator))
        if (!piece.empty())
            pieces.push_back(piece);
    return pieces;
}

// "key=a/b;key=c" as a relation from keys to their true values.
Relation ParseRelation(const char *text)
{
    Relation relation;
    for (const std::string &entry : Split(text, ';')) {
        const auto equals = entry.find('=');
        if (equals == std::string::npos)
            throw std::runtime_error("no '=' in " + entry);
        for (const std::string &value : Split(entry.substr(equals + 1), '/'))
            relation[entry.substr(0, equals)].insert(value);
    }
    return relation;
}

Relation Reversed(const Relation &relation)
{
    Relation reversed;
    for (const auto &[key, values] : relation)
        for (const std::string &value : values)
            reversed[value].insert(key);
    return reversed;
}

QString Q(const std::string &text)
{
    return QString::fromStdString(text);
}

std::string S(const QString &text)
{
    return text.toStdString();
}

int IndexOf(const std::vector<std::string> &list, const std::string &item)
{
    const auto found = std::find(list.begin(), list.end(), item);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

// ---- what a pair means ----

// Says whether answer a is true of question q; throws when q is not a question it knows.
using Truth = std::function<bool(const std::string &q, const std::string &a)>;

Truth ByRelation(const Relation &relation)
{
    return [relation](const std::string &q, const std::string &a) {
        const auto found = relation.find(q);
        if (found == relation.end())
            throw std::runtime_error("the table knows no \"" + q + "\"");
        return found->second.count(a) > 0;
    };
}

Truth ByTable(const char *table)
{
    return ByRelation(ParseRelation(table));
}

// Numbers and expressions: digits, + − · : and brackets, evaluated with the usual precedence;
// a division must come out whole.
class Expression
{
public:
    explicit Expression(const std::string &text)
        : m_text(Q(text))
    {
    }
    long long value()
    {
        const long long result = sum();
        skipBlanks();
        if (m_pos != m_text.size())
            throw std::runtime_error("not an expression: " + S(m_text));
        return result;
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char(' '))
            ++m_pos;
    }
    bool take(QChar c)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    long long sum()
    {
        long long result = product();
        for (;;) {
            if (take(QLatin1Char('+')))
                result += product();
            else if (take(QChar(0x2212)))
                result -= product();
            else
                return result;
        }
    }
    long long product()
    {
        long long result = factor();
        for (;;) {
            if (take(QChar(0x00B7))) {
                result *= factor();
            } else if (take(QLatin1Char(':'))) {
                const long long divisor = factor();
                if (divisor == 0 || result % divisor != 0)
                    throw std::runtime_error("inexact division in " + S(m_text));
                result /= divisor;
            } else {
                return result;
            }
        }
    }
    long long factor()
    {
        if (take(QLatin1Char('('))) {
            const long long result = sum();
            if (!take(QLatin1Char(')')))
                throw std::runtime_error("unclosed bracket in " + S(m_text));
            return result;
        }
        skipBlanks();
        const int start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos].isDigit() && m_text[m_pos].unicode() < 128)
            ++m_pos;
        if (m_pos == start)
            throw std::runtime_error("no number at " + std::to_string(start) + " in " + S(m_text));
        return m_text.mid(start, m_pos - start).toLongLong();
    }

    QString m_text;
    int m_pos = 0;
};

std::optional<long long> PlainNumber(const std::string &text)
{
    static const QRegularExpression digits(QStringLiteral("^(0|[1-9][0-9]*)$"));
    if (!digits.match(Q(text)).hasMatch())
        return std::nullopt;
    return std::stoll(text);
}

// Roman numerals written the usual way (the value must give back the same writing).
std::optional<long long> Roman(const std::string &text)
{
    static const std::vector<std::pair<int, std::string>> digits{
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
        {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    if (text.empty() || text.find_first_not_of("IVXLCDM") != std::string::npos)
        return std::nullopt;
    long long value = 0;
    size_t pos = 0;
    for (const auto &[digitValue, digit] : digits)
        while (text.compare(pos, digit.size(), digit) == 0) {
            value += digitValue;
            pos += digit.size();
        }
    if (pos != text.size())
        return std::nullopt;
    // Only the usual writing: IIII and VX are not numerals.
    std::string canonical;
    long long rest = value;
    for (const auto &[digitValue, digit] : digits)
        for (; rest >= digitValue; rest -= digitValue)
            canonical += digit;
    if (canonical != text)
        return std::nullopt;
    return value;
}

std::string Sign(long long a, long long b)
{
    return a < b ? "<" : a > b ? ">" : "=";
}

// Sums, differences, products, quotients, the order of operations, comparisons ("a … b"
// takes <, > or =) and Roman numerals.
bool ArithmeticTruth(const std::string &q, const std::string &a)
{
    for (const char *forbidden : {"-", "*", "×", "x", "/"})
        if (q.find(forbidden) != std::string::npos)
            throw std::runtime_error("write − for minus and · for times: " + q);
    const std::string gap = " … ";
    const auto at = q.find(gap);
    if (at != std::string::npos) {
        if (a != "<" && a != ">" && a != "=")
            return false;
        return a == Sign(Expression(q.substr(0, at)).value(), Expression(q.substr(at + gap.size())).value());
    }
    const auto number = PlainNumber(a);
    if (!number)
        return false;
    if (const auto roman = Roman(q))
        return *number == *roman;
    const long long value = Expression(q).value();
    if (value < 0)
        throw std::runtime_error("a negative result: " + q);
    return *number == value;
}

bool ParityTruth(const std::string &q, const std::string &a)
{
    const auto number = PlainNumber(q);
    if (!number)
        throw std::runtime_error("not a number: " + q);
    return a == (*number % 2 == 0 ? "чётное" : "нечётное");
}

// Amounts: "3 м 5 см", "250 г", "2 сут. 4 ч", in the smallest unit of their kind.
struct Amount {
    std::string kind;
    long long value = 0;
};

std::optional<Amount> ParseAmount(const std::string &text)
{
    static const std::map<std::string, std::pair<std::string, long long>> units{
        {"мм", {"length", 1}},       {"см", {"length", 10}}, {"дм", {"length", 100}}, {"м", {"length", 1000}},
        {"км", {"length", 1000000}}, {"г", {"mass", 1}},     {"кг", {"mass", 1000}},  {"ц", {"mass", 100000}},
        {"т", {"mass", 1000000}},    {"с", {"time", 1}},     {"мин", {"time", 60}},   {"ч", {"time", 3600}},
        {"сут.", {"time", 86400}}};
    std::istringstream in(text);
    Amount amount;
    std::string number, unit;
    std::string lastUnit;
    while (in >> number) {
        const auto value = PlainNumber(number);
        if (!value || !(in >> unit))
            return std::nullopt;
        const auto found = units.find(unit);
        if (found == units.end())
            return std::nullopt;
        if (!amount.kind.empty()
            && (amount.kind != found->second.first || units.at(lastUnit).second <= found->second.second))
            return std::nullopt; // a larger unit never follows a smaller one
        amount.kind = found->second.first;
        amount.value += *value * found->second.second;
        lastUnit = unit;
    }
    if (amount.kind.empty())
        return std::nullopt;
    return amount;
}

bool AmountTruth(const std::string &q, const std::string &a)
{
    const auto question = ParseAmount(q);
    if (!question)
        throw std::runtime_error("not an amount: " + q);
    const auto answer = ParseAmount(a);
    return answer && answer->kind == question->kind && answer->value == question->value;
}

// The time said in words, on a clock face: "без четверти три" is 2:45.
bool ClockTruth(const std::string &q, const std::string &a)
{
    static const QStringList hours{QString(),
                                   QStringLiteral("час"),
                                   QStringLiteral("два"),
                                   QStringLiteral("три"),
                                   QStringLiteral("четыре"),
                                   QStringLiteral("пять"),
                                   QStringLiteral("шесть"),
                                   QStringLiteral("семь"),
                                   QStringLiteral("восемь"),
                                   QStringLiteral("девять"),
                                   QStringLiteral("десять"),
                                   QStringLiteral("одиннадцать"),
                                   QStringLiteral("двенадцать")};
    static const QStringList ofHour{QString(),
                                    QStringLiteral("первого"),
                                    QStringLiteral("второго"),
                                    QStringLiteral("третьего"),
                                    QStringLiteral("четвёртого"),
                                    QStringLiteral("пятого"),
                                    QStringLiteral("шестого"),
                                    QStringLiteral("седьмого"),
                                    QStringLiteral("восьмого"),
                                    QStringLiteral("девятого"),
                                    QStringLiteral("десятого"),
                                    QStringLiteral("одиннадцатого"),
                                    QStringLiteral("двенадцатого")};
    static const std::map<QString, int> before{{QStringLiteral("без пяти"), 5},
                                               {QStringLiteral("без десяти"), 10},
                                               {QStringLiteral("без четверти"), 15},
                                               {QStringLiteral("без двадцати"), 20}};
    static const std::map<QString, int> past{{QStringLiteral("пять минут"), 5},
                                             {QStringLiteral("десять минут"), 10},
                                             {QStringLiteral("четверть"), 15},
                                             {QStringLiteral("двадцать минут"), 20},
                                             {QStringLiteral("половина"), 30}};
    const QString text = Q(q);
    int minutes = -1; // from 12:00
    const int lastSpace = text.lastIndexOf(QLatin1Char(' '));
    const QString head = text.left(lastSpace);
    const QString hourWord = text.mid(lastSpace + 1);
    if (before.count(head) && hours.indexOf(hourWord) > 0) {
        minutes = hours.indexOf(hourWord) * 60 - before.at(head);
    } else if (past.count(head) && ofHour.indexOf(hourWord) > 0) {
        minutes = (ofHour.indexOf(hourWord) - 1) * 60 + past.at(head);
    } else {
        // "пять часов", "два часа": the hour itself
        const QStringList words = text.split(QLatin1Char(' '));
        const int hour = words.size() == 2 ? hours.indexOf(words[0]) : -1;
        const QString form = hour >= 2 && hour <= 4 ? QStringLiteral("часа") : QStringLiteral("часов");
        if (hour < 2 || words[1] != form)
            throw std::runtime_error("not a time in words: " + q);
        minutes = hour * 60;
    }
    minutes = (minutes % 720 + 720) % 720;
    const int hour = minutes / 60 == 0 ? 12 : minutes / 60;
    return a == std::to_string(hour) + ":" + (minutes % 60 < 10 ? "0" : "") + std::to_string(minutes % 60);
}

// A number with its base as a subscript ("1A₁₆", "101₂"), a power of two ("2⁵") or a plain
// decimal number.
struct Based {
    int base = 10;
    long long value = 0;
};

std::optional<Based> ParseBased(const std::string &text)
{
    static const QString subscripts = QStringLiteral("₀₁₂₃₄₅₆₇₈₉");
    static const QString superscripts = QStringLiteral("⁰¹²³⁴⁵⁶⁷⁸⁹");
    QString digits = Q(text);
    QString base;
    while (!digits.isEmpty() && subscripts.contains(digits.back())) {
        base.prepend(QString::number(subscripts.indexOf(digits.back())));
        digits.chop(1);
    }
    if (base.isEmpty() && digits.size() >= 2 && digits[0] == QLatin1Char('2') && superscripts.contains(digits[1])) {
        QString power;
        for (int i = 1; i < digits.size(); ++i) {
            if (!superscripts.contains(digits[i]))
                return std::nullopt;
            power += QString::number(superscripts.indexOf(digits[i]));
        }
        return Based{10, 1LL << power.toInt()};
    }
    Based number;
    number.base = base.isEmpty() ? 10 : base.toInt();
    if (number.base != 2 && number.base != 10 && number.base != 16)
        return std::nullopt;
    const QString allowed = QStringLiteral("0123456789ABCDEF").left(number.base);
    if (digits.isEmpty() || (digits.size() > 1 && digits[0] == QLatin1Char('0')))
        return std::nullopt;
    for (QChar c : digits)
        if (!allowed.contains(c))
            return std::nullopt;
    bool ok = false;
    number.value = digits.toLongLong(&ok, number.base);
    if (!ok)
        return std::nullopt;
    return number;
}

bool NumberSystemTruth(const std::string &q, const std::string &a)
{
    const auto question = ParseBased(q);
    if (!question)
        throw std::runtime_error("not a number: " + q);
    const auto answer = ParseBased(a);
    return answer && answer->value == question->value;
}

// Russian words agreeing with a number: 1 бит, 2 бита, 5 бит.
std::string Agreeing(long long n, const std::string &one, const std::string &few, const std::string &many)
{
    if (n % 10 == 1 && n % 100 != 11)
        return one;
    if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14))
        return few;
    return many;
}

// Amounts of information in bits: "3 байта", "2 Кбайт", "16 бит".
std::optional<long long> ParseInformation(const std::string &text)
{
    std::istringstream in(text);
    std::string number, unit, rest;
    if (!(in >> number >> unit) || (in >> rest))
        return std::nullopt;
    const auto n = PlainNumber(number);
    if (!n)
        return std::nullopt;
    if (unit == Agreeing(*n, "бит", "бита", "бит"))
        return *n;
    if (unit == Agreeing(*n, "байт", "байта", "байт"))
        return *n * 8;
    if (unit == "Кбайт")
        return *n * 8 * 1024;
    if (unit == "Мбайт")
        return *n * 8 * 1024 * 1024;
    return std::nullopt;
}

bool InformationTruth(const std::string &q, const std::string &a)
{
    const auto question = ParseInformation(q);
    if (!question)
        throw std::runtime_error("not an amount of information (or a wrong word form): " + q);
    const auto answer = ParseInformation(a);
    return answer && *answer == *question;
}

// ---- Russian and English by the spelling dictionaries ----

// Looks words up in a hunspell dictionary; all words of a run are looked up at once.
class Speller
{
public:
    explicit Speller(const char *dictionary)
        : m_dictionary(dictionary)
    {
    }
    void lookUp(const std::set<std::string> &words)
    {
        QProcess process;
        process.start(QStringLiteral("hunspell"),
                      {QStringLiteral("-i"), QStringLiteral("utf-8"), QStringLiteral("-d"),
                       QString::fromLatin1(m_dictionary), QStringLiteral("-l")});
        if (!process.waitForStarted(10000))
            throw std::runtime_error("hunspell cannot be started: install hunspell (scripts/install-deps)");
        std::string input;
        for (const std::string &word : words)
            input += word + "\n";
        process.write(input.c_str(), static_cast<qint64>(input.size()));
        process.closeWriteChannel();
        process.waitForFinished(60000);
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            throw std::runtime_error("hunspell failed: " + process.readAllStandardError().toStdString());
        const QStringList unknown =
            QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const std::string &word : words)
            m_known[word] = !unknown.contains(Q(word));
    }
    bool known(const std::string &word) const
    {
        const auto found = m_known.find(word);
        if (found == m_known.end())
            throw std::runtime_error("not looked up: " + word);
        return found->second;
    }

private:
    const char *m_dictionary;
    std::map<std::string, bool> m_known;
};

// The word a gap question makes with a letter; "без ь" leaves the gap empty.
std::optional<std::string> FillGap(const std::string &q, const std::string &a)
{
    const auto gap = q.find('_');
    if (gap == std::string::npos || q.find('_', gap + 1) != std::string::npos)
        throw std::runtime_error("a gap word has one gap: " + q);
    if (a == "без ь")
        return q.substr(0, gap) + q.substr(gap + 1);
    if (Q(a).size() != 1 || !Q(a)[0].isLetter())
        return std::nullopt;
    return q.substr(0, gap) + a + q.substr(gap + 1);
}

// ---- which check each task takes ----

Truth LetterCase()
{
    return [](const std::string &q, const std::string &a) {
        if (Q(q).size() != 1 || Q(q) != Q(q).toUpper())
            throw std::runtime_error("not a capital letter: " + q);
        return Q(a) == Q(q).toLower();
    };
}

Truth VowelOrConsonant()
{
    return [](const std::string &q, const std::string &a) {
        const QString vowels = QString::fromUtf8(facts::RussianVowels);
        if (Q(q).size() != 1 || Q(q) == QStringLiteral("Ъ") || Q(q) == QStringLiteral("Ь"))
            throw std::runtime_error("not a vowel or consonant letter: " + q);
        return a == (vowels.contains(Q(q).toLower()) ? "гласная" : "согласная");
    };
}

Truth FirstLetter()
{
    return [](const std::string &q, const std::string &a) { return Q(a) == Q(q).left(1).toUpper(); };
}

Truth FirstSyllable()
{
    // Words of open syllables only: the first syllable ends with the first vowel.
    return [](const std::string &q, const std::string &a) {
        const QString vowels = QString::fromUtf8(facts::RussianVowels);
        const QString word = Q(q);
        for (int i = 0; i < word.size(); ++i)
            if (vowels.contains(word[i]))
                return Q(a) == word.left(i + 1);
        throw std::runtime_error("a word without a vowel: " + q);
    };
}

Truth SyllableCount()
{
    return [](const std::string &q, const std::string &a) {
        const QString vowels = QString::fromUtf8(facts::RussianVowels);
        int count = 0;
        for (QChar c : Q(q))
            count += vowels.contains(c) ? 1 : 0;
        return a == std::to_string(count) + " " + Agreeing(count, "слог", "слога", "слогов");
    };
}

Truth Gender()
{
    const Relation genders = ParseRelation(facts::NounGender);
    return [genders](const std::string &q, const std::string &a) {
        static const std::map<std::string, std::string> names{{"м", "мужской"}, {"ж", "женский"}, {"с", "средний"}};
        const auto found = genders.find(q);
        if (found == genders.end())
            throw std::runtime_error("no gender known for " + q);
        return a == names.at(*found->second.begin());
    };
}

Truth Synonyms()
{
    std::map<std::string, std::set<std::string>> groups;
    for (const std::string &group : Split(facts::SynonymGroups, ';')) {
        const std::vector<std::string> words = Split(group, '/');
        for (const std::string &word : words)
            groups[word].insert(words.begin(), words.end());
    }
    return [groups](const std::string &q, const std::string &a) {
        const auto found = groups.find(q);
        if (found == groups.end())
            throw std::runtime_error("no synonyms known for " + q);
        return a != q && found->second.count(a) > 0;
    };
}

// The next or the previous in a cycle: "после января" is февраль, "перед маем" апрель.
Truth CycleOrder(const char *names, const char *genitive, const char *instrumental)
{
    const std::vector<std::string> name = Split(names, ';');
    const std::vector<std::string> after = Split(genitive, ';');
    const std::vector<std::string> beforeForms = Split(instrumental, ';');
    return [=](const std::string &q, const std::string &a) {
        const int n = static_cast<int>(name.size());
        if (q.rfind("после ", 0) == 0) {
            const int i = IndexOf(after, q.substr(std::string("после ").size()));
            if (i >= 0)
                return a == name[static_cast<size_t>((i + 1) % n)];
        }
        if (q.rfind("перед ", 0) == 0) {
            const int i = IndexOf(beforeForms, q.substr(std::string("перед ").size()));
            if (i >= 0)
                return a == name[static_cast<size_t>((i + n - 1) % n)];
        }
        throw std::runtime_error("not an order question: " + q);
    };
}

Truth Seasons()
{
    const std::vector<std::string> months = Split(facts::MonthsInOrder, ';');
    return [months](const std::string &q, const std::string &a) {
        static const char *const seasons[] = {"зима", "весна", "лето", "осень"};
        const int i = IndexOf(months, q);
        if (i < 0)
            throw std::runtime_error("not a month: " + q);
        return a == seasons[(i + 1) % 12 / 3];
    };
}

Truth Planets()
{
    const std::vector<std::string> planets = Split(facts::PlanetsFromTheSun, ';');
    const std::vector<std::string> ofPlanet = Split(facts::PlanetsGenitive, ';');
    return [=](const std::string &q, const std::string &a) {
        const std::string place = "-я от Солнца";
        if (q.size() > place.size() && q.compare(q.size() - place.size(), place.size(), place) == 0) {
            const int n = std::stoi(q.substr(0, q.size() - place.size()));
            if (n < 1 || n > static_cast<int>(planets.size()))
                throw std::runtime_error("no such planet: " + q);
            return a == planets[static_cast<size_t>(n - 1)];
        }
        const int i = q.rfind("после ", 0) == 0 ? IndexOf(ofPlanet, q.substr(std::string("после ").size())) : -1;
        if (i < 0 || i + 1 >= static_cast<int>(planets.size()))
            throw std::runtime_error("not a planet question: " + q);
        return a == planets[static_cast<size_t>(i + 1)];
    };
}

// "3-й по площади материк": the place among the table's areas, the largest first.
Truth AreaRank()
{
    auto order = [](const char *table) {
        std::vector<std::pair<double, std::string>> areas;
        for (const auto &[name, values] : ParseRelation(table))
            areas.emplace_back(std::stod(*values.begin()), name);
        std::sort(areas.rbegin(), areas.rend());
        std::vector<std::string> names;
        for (const auto &area : areas)
            names.push_back(area.second);
        return names;
    };
    const std::map<std::string, std::vector<std::string>> ranked{{"материк", order(facts::ContinentAreas)},
                                                                 {"океан", order(facts::OceanAreas)}};
    return [ranked](const std::string &q, const std::string &a) {
        const std::string middle = "-й по площади ";
        const auto at = q.find(middle);
        if (at == std::string::npos || !ranked.count(q.substr(at + middle.size())))
            throw std::runtime_error("not an area question: " + q);
        const auto &names = ranked.at(q.substr(at + middle.size()));
        const int place = std::stoi(q.substr(0, at));
        return place >= 1 && place <= static_cast<int>(names.size()) && a == names[static_cast<size_t>(place - 1)];
    };
}

Truth ContinentOrOcean()
{
    const Relation continents = ParseRelation(facts::ContinentAreas);
    const Relation oceans = ParseRelation(facts::OceanAreas);
    return [=](const std::string &q, const std::string &a) {
        if (continents.count(q))
            return a == "материк";
        if (oceans.count(q))
            return a == "океан";
        throw std::runtime_error("neither a continent nor an ocean: " + q);
    };
}

Truth EnglishNumber()
{
    const Relation words = ParseRelation(facts::EnglishNumberWords);
    return [words](const std::string &q, const std::string &a) {
        long long value = 0;
        if (words.count(q)) {
            value = std::stoll(*words.at(q).begin());
        } else {
            // "forty-two": a ten and a unit
            const auto hyphen = q.find('-');
            if (hyphen == std::string::npos || !words.count(q.substr(0, hyphen)) || !words.count(q.substr(hyphen + 1)))
                throw std::runtime_error("not an English number: " + q);
            const long long ten = std::stoll(*words.at(q.substr(0, hyphen)).begin());
            const long long unit = std::stoll(*words.at(q.substr(hyphen + 1)).begin());
            if (ten < 20 || ten % 10 != 0 || unit < 1 || unit > 9)
                throw std::runtime_error("not an English number: " + q);
            value = ten + unit;
        }
        return PlainNumber(a) == value;
    };
}

Truth LetterNames()
{
    const Relation names = ParseRelation(facts::EnglishLetterNames);
    return [names](const std::string &q, const std::string &a) {
        if (!names.count(q))
            throw std::runtime_error("not an English letter: " + q);
        return a == "[" + *names.at(q).begin() + "]";
    };
}

Truth CapitalsOf(bool neighboursOnly)
{
    const Relation capitals = ParseRelation(facts::Capitals);
    const std::vector<std::string> neighbours = Split(facts::RussiasLandNeighbours, ';');
    return [=](const std::string &q, const std::string &a) {
        if (neighboursOnly && IndexOf(neighbours, q) < 0 && q != "Япония" && q != "США")
            throw std::runtime_error("not a neighbour of Russia: " + q);
        return ByRelation(capitals)(q, a);
    };
}

// Chemical elements: symbol, name, atomic number and kind.
struct Element {
    int number;
    std::string symbol, name, kind;
};

std::vector<Element> Elements()
{
    std::vector<Element> elements;
    for (const std::string &entry : Split(facts::Elements, ';')) {
        const std::vector<std::string> fields = Split(entry, ':');
        elements.push_back({std::stoi(fields.at(0)), fields.at(1), fields.at(2), fields.at(3)});
    }
    return elements;
}

// Symbol -> name, of elements numbered first to last and of the kind given ("" for any).
Truth ElementNames(int first, int last, const std::string &kind)
{
    const std::vector<Element> elements = Elements();
    return [=](const std::string &q, const std::string &a) {
        for (const Element &element : elements)
            if (element.symbol == q) {
                if (element.number < first || element.number > last || (!kind.empty() && element.kind != kind))
                    throw std::runtime_error(q + " does not belong to this task");
                return a == element.name;
            }
        throw std::runtime_error("no element " + q);
    };
}

Truth ElementSymbols()
{
    const std::vector<Element> elements = Elements();
    return [=](const std::string &q, const std::string &a) {
        for (const Element &element : elements)
            if (element.name == q)
                return a == element.symbol;
        throw std::runtime_error("no element " + q);
    };
}

Truth ElementNumbers()
{
    const std::vector<Element> elements = Elements();
    return [=](const std::string &q, const std::string &a) {
        for (const Element &element : elements)
            if (element.name == q)
                return PlainNumber(a) == element.number;
        throw std::runtime_error("no element " + q);
    };
}

enum class Kind { Computed, Fact, GapWord };

struct Check {
    Kind kind;
    Truth truth; // empty for gap words: the Russian dictionary decides
};

// Every task of the catalogue and how its pairs are judged. A task missing here fails the
// test that every task is checked.
const std::map<int, Check> &Checks()
{
    static const std::map<int, Check> checks = [] {
        std::map<int, Check> c;
        auto computed = [&](std::initializer_list<int> ids, Truth truth) {
            for (int id : ids)
                c[id] = {Kind::Computed, truth};
        };
        auto fact = [&](std::initializer_list<int> ids, Truth truth) {
            for (int id : ids)
                c[id] = {Kind::Fact, truth};
        };
        // reading
        computed({1}, LetterCase());
        computed({2}, VowelOrConsonant());
        computed({3}, FirstLetter());
        computed({4}, FirstSyllable());
        fact({5}, ByTable(facts::PairedConsonants));
        computed({6}, SyllableCount());
        // Russian
        for (int id : {68, 71, 72, 73, 74, 75, 76, 80, 81, 82, 83})
            c[id] = {Kind::GapWord, {}};
        fact({77}, Gender());
        fact({78}, Synonyms());
        fact({79}, ByTable(facts::Antonyms));
        // arithmetic, measures, number systems
        computed({7, 8, 9, 10, 11, 12, 13, 14, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 120},
                 ArithmeticTruth);
        computed({121}, ParityTruth);
        computed({51, 52, 53, 54, 55, 56, 57, 58}, AmountTruth);
        computed({59}, ClockTruth);
        computed({33, 34, 35, 36, 37, 60, 61, 62, 63, 64}, NumberSystemTruth);
        computed({65, 66, 67}, InformationTruth);
        // the world around us
        computed({95}, Seasons());
        computed({96}, CycleOrder(facts::MonthsInOrder, facts::MonthsGenitive, facts::MonthsInstrumental));
        computed({97}, CycleOrder(facts::DaysInOrder, facts::DaysGenitive, facts::DaysInstrumental));
        fact({98}, ByTable(facts::WildOrDomestic));
        fact({99}, ByTable(facts::AnimalHomes));
        fact({100}, ByTable(facts::AnimalYoung));
        fact({101}, ByTable(facts::MadeOf));
        fact({102}, ByTable(facts::AnimalGroups));
        fact({103}, ByTable(facts::AnimalFood));
        fact({104}, ByTable(facts::TreeKinds));
        fact({105}, ByTable(facts::FruitTrees));
        computed({106}, Planets());
        // English
        fact({15, 16, 17, 18, 19, 20, 21, 86, 87, 88, 89}, ByTable(facts::EnglishRussian));
        computed({85}, EnglishNumber());
        fact({90}, ByTable(facts::EnglishOpposites));
        computed({91}, LetterCase());
        fact({92}, LetterNames());
        fact({93, 94}, ByTable(facts::EnglishPhrases));
        // geography
        fact({28, 29, 108, 109}, CapitalsOf(false));
        fact({32}, CapitalsOf(true));
        fact({31}, ByRelation(Reversed(ParseRelation(facts::Capitals))));
        fact({30}, ByTable(facts::CountryContinents));
        fact({110}, ContinentOrOcean());
        computed({111}, AreaRank());
        fact({112}, ByTable(facts::SeaOceans));
        fact({113}, ByTable(facts::RiverContinents));
        fact({114}, ByTable(facts::RiverMouths));
        fact({115}, ByTable(facts::Tributaries));
        fact({116, 117, 118, 119}, ByTable(facts::RegionCentres));
        // chemistry
        fact({22}, ElementNames(1, 10, ""));
        fact({23}, ElementNames(11, 20, ""));
        fact({24}, ElementNames(21, 30, ""));
        fact({25}, ElementNames(1, 118, "m"));
        fact({26}, ElementNames(1, 118, "n"));
        fact({27}, ElementSymbols());
        fact({84}, ElementNumbers());
        return c;
    }();
    return checks;
}

std::vector<std::string> Pool(const Task &task)
{
    std::vector<std::string> pool;
    for (const std::string &answer : task.answers)
        if (IndexOf(pool, answer) < 0)
            pool.push_back(answer);
    return pool;
}

// The Russian dictionary, with every word that a gap question makes with an answer of its pool.
const Speller &RussianGapWords()
{
    static const Speller speller = [] {
        Speller s("ru_RU");
        std::set<std::string> words;
        for (const Task &task : Tasks()) {
            const auto check = Checks().find(task.id);
            if (check == Checks().end() || check->second.kind != Kind::GapWord)
                continue;
            for (const std::string &q : task.questions)
                for (const std::string &a : Pool(task))
                    if (const auto word = FillGap(q, a))
                        words.insert(*word);
        }
        s.lookUp(words);
        return s;
    }();
    return speller;
}

bool IsTrue(const Task &task, const std::string &q, const std::string &a)
{
    const Check &check = Checks().at(task.id);
    if (check.kind == Kind::GapWord) {
        const auto word = FillGap(q, a);
        return word && RussianGapWords().known(*word);
    }
    return check.truth(q, a);
}

// ---- the tests ----

TEST(CatalogueContent, isLargeEnoughForASchoolYear)
{
    std::set<int> subjects;
    size_t items = 0;
    for (const Task &task : Tasks()) {
        subjects.insert(task.categoryId);
        items += task.questions.size();
    }
    EXPECT_GE(subjects.size(), 12u);
    EXPECT_GE(Tasks().size(), 100u);
    EXPECT_GE(items, 3000u);
}

TEST(CatalogueContent, everyTaskIsWellFormed)
{
    for (const Task &task : Tasks()) {
        SCOPED_TRACE(task.name);
        EXPECT_GE(task.answers.size(), task.questions.size());
        const std::set<std::string> questions(task.questions.begin(), task.questions.end());
        EXPECT_EQ(questions.size(), task.questions.size()) << "a question repeats";
        EXPECT_GE(questions.size(), 8u);
        EXPECT_GE(Pool(task).size(), 2u);
        for (const auto *pieces : {&task.questions, &task.answers}) {
            for (const std::string &piece : *pieces) {
                EXPECT_FALSE(piece.empty());
                EXPECT_EQ(piece, S(Q(piece).trimmed())) << "blanks around \"" << piece << "\"";
                EXPECT_EQ(piece.find("  "), std::string::npos) << piece;
            }
        }
        for (size_t i = 0; i < task.questions.size(); ++i)
            EXPECT_NE(task.questions[i], task.answers[i]) << "a word paired with itself: " << task.questions[i];
    }
}

TEST(CatalogueContent, everyTaskStatesItsGradeAndASubjectListsItsTasksByGrade)
{
    std::map<int, std::vector<const Task *>> subjects;
    for (const Task &task : Tasks()) {
        SCOPED_TRACE(task.name);
        EXPECT_GE(task.grade, 1);
        EXPECT_LE(task.grade, 11);
        const std::string suffix = " (" + std::to_string(task.grade) + " кл.)";
        EXPECT_TRUE(task.name.size() > suffix.size()
                    && task.name.compare(task.name.size() - suffix.size(), suffix.size(), suffix) == 0)
            << "the name shows the grade as \"" << suffix << "\"";
        subjects[task.categoryId].push_back(&task);
    }
    for (const auto &[subject, tasks] : subjects)
        for (size_t i = 1; i < tasks.size(); ++i) {
            EXPECT_GT(tasks[i]->orderNumber, tasks[i - 1]->orderNumber) << tasks[i]->name;
            EXPECT_GE(tasks[i]->grade, tasks[i - 1]->grade) << tasks[i]->name << " comes after a higher grade";
        }
}

TEST(CatalogueContent, everyTaskIsCheckedByComputingOrByATableOfItsOwn)
{
    for (const Task &task : Tasks())
        EXPECT_TRUE(Checks().count(task.id)) << task.id << " " << task.name << " has no check in this test";
}

TEST(CatalogueContent, everyAnswerIsTrue)
{
    int checked = 0;
    for (const Task &task : Tasks()) {
        if (!Checks().count(task.id))
            continue;
        SCOPED_TRACE(task.name);
        for (size_t i = 0; i < task.questions.size(); ++i) {
            try {
                EXPECT_TRUE(IsTrue(task, task.questions[i], task.answers[i]))
                    << task.questions[i] << " → " << task.answers[i];
                ++checked;
            } catch (const std::exception &error) {
                ADD_FAILURE() << error.what();
            }
        }
    }
    EXPECT_GT(checked, 3000);
}

// The game shows wrong answers drawn from the other answers of the task: each of them must be
// wrong for the question it is shown with.
TEST(CatalogueContent, noWrongAnswerTheGameDrawsIsTrue)
{
    for (const Task &task : Tasks()) {
        if (!Checks().count(task.id))
            continue;
        SCOPED_TRACE(task.name);
        const std::vector<std::string> pool = Pool(task);
        for (size_t i = 0; i < task.questions.size(); ++i)
            for (const std::string &other : pool) {
                if (other == task.answers[i])
                    continue;
                try {
                    EXPECT_FALSE(IsTrue(task, task.questions[i], other))
                        << task.questions[i] << " → " << other << " is true as well as → " << task.answers[i];
                } catch (const std::exception &error) {
                    ADD_FAILURE() << error.what();
                }
            }
    }
}

// A board shows five questions, one with its own answer and four with answers drawn from the
// task's other answers (or the other way round). An answer that is right for every question it
// is shown with, and never drawn as a wrong one, marks the right target by itself: a child
// shoots the target showing "и" without reading "ж_раф". So every right answer of a task must
// also be a wrong answer the game draws for another of its questions.
TEST(CatalogueContent, noAnswerFindsTheRightTargetWithoutTheQuestion)
{
    for (const Task &task : Tasks()) {
        const std::vector<std::string> pool = Pool(task);
        std::set<std::string> drawnAsWrong;
        for (size_t i = 0; i < task.questions.size(); ++i)
            for (const std::string &other : pool)
                if (other != task.answers[i])
                    drawnAsWrong.insert(other);
        const std::set<std::string> right(task.answers.begin(),
                                          task.answers.begin() + static_cast<long>(task.questions.size()));
        for (const std::string &answer : right)
            EXPECT_TRUE(drawnAsWrong.count(answer))
                << task.name << ": \"" << answer << "\" is the right answer of every question";
    }
}

// On a board where the child hits the only wrong pair ("Неверная пара") the other four
// questions show their own answers and the target to hit shows one drawn from the task's
// answers. An answer that is never the right one of a question is then only ever seen on that
// target and marks it by itself: a child shoots the target showing "ы" without reading
// "ж_раф". So every answer the game draws must also be the right answer of a question.
TEST(CatalogueContent, noAnswerFindsTheWrongTargetWithoutTheQuestion)
{
    for (const Task &task : Tasks()) {
        const std::set<std::string> right(task.answers.begin(),
                                          task.answers.begin() + static_cast<long>(task.questions.size()));
        for (const std::string &answer : Pool(task))
            EXPECT_TRUE(right.count(answer))
                << task.name << ": \"" << answer << "\" is shown only on the wrong target of a board";
    }
}

// Topics the school programme takes up in a later grade than the first: a task that asks for
// one of them is not offered before that grade.
TEST(CatalogueContent, noTaskComesBeforeTheGradeItsTopicIsTaught)
{
    const std::vector<std::string> planets = Split(facts::PlanetsFromTheSun, ';');
    struct Topic {
        const char *name;
        int grade;
        std::function<bool(const Task &)> asksFor;
    };
    const std::vector<Topic> topics{
        {"the separating hard sign ъ", 3,
         [](const Task &task) {
             const auto check = Checks().find(task.id);
             return check != Checks().end() && check->second.kind == Kind::GapWord && IndexOf(Pool(task), "ъ") >= 0;
         }},
        {"the planets and their order", 4,
         [&](const Task &task) {
             for (const std::string &answer : task.answers)
                 if (IndexOf(planets, answer) >= 0)
                     return true;
             return false;
         }},
    };
    for (const Topic &topic : topics) {
        int tasks = 0;
        for (const Task &task : Tasks())
            if (topic.asksFor(task)) {
                ++tasks;
                EXPECT_GE(task.grade, topic.grade) << task.name << " asks for " << topic.name;
            }
        EXPECT_GT(tasks, 0) << "no task asks for " << topic.name;
    }
}

// The school programme counts to 20 in the first grade, to 100 in the second and to 1000 in
// the third: an arithmetic task of one of these grades writes no larger number in a question
// or an answer.
TEST(CatalogueContent, anArithmeticTaskCountsOnlyWithTheNumbersOfItsGrade)
{
    using TruthFunction = bool (*)(const std::string &, const std::string &);
    const std::map<int, long long> highest{{1, 20}, {2, 100}, {3, 1000}};
    const QRegularExpression number(QStringLiteral("[0-9]+"));
    std::set<int> grades;
    for (const Task &task : Tasks()) {
        const auto check = Checks().find(task.id);
        const auto *truth = check == Checks().end() ? nullptr : check->second.truth.target<TruthFunction>();
        const auto limit = highest.find(task.grade);
        if (!truth || (*truth != &ArithmeticTruth && *truth != &ParityTruth) || limit == highest.end())
            continue;
        grades.insert(task.grade);
        for (size_t i = 0; i < task.questions.size(); ++i)
            for (const std::string *piece : {&task.questions[i], &task.answers[i]})
                for (auto match = number.globalMatch(Q(*piece)); match.hasNext();)
                    EXPECT_LE(match.next().captured().toLongLong(), limit->second)
                        << task.name << ": " << task.questions[i] << " → " << task.answers[i];
    }
    EXPECT_EQ(grades.size(), highest.size()) << "the check saw no arithmetic task of some grade";
}

// A task that sorts things into kinds answers with adjectives that agree with the word they
// describe ("волк — хищное животное"): never a noun beside them ("хищник" beside "травоядное").
TEST(CatalogueContent, aTaskThatSortsIntoKindsAnswersInOneForm)
{
    const std::map<std::string, std::vector<std::string>> endings{
        {"masculine", {"ый", "ий", "ой"}}, {"feminine", {"ая", "яя"}}, {"neuter", {"ое", "ее"}}};
    struct Kinds {
        int task;
        const char *noun;
        const char *gender;
    };
    for (const Kinds &kinds :
         {Kinds{2, "буква", "feminine"}, Kinds{77, "род", "masculine"}, Kinds{98, "животное", "neuter"},
          Kinds{103, "животное", "neuter"}, Kinds{104, "дерево", "neuter"}, Kinds{121, "число", "neuter"}}) {
        const auto task =
            std::find_if(Tasks().begin(), Tasks().end(), [&](const Task &t) { return t.id == kinds.task; });
        ASSERT_NE(task, Tasks().end()) << kinds.task;
        for (const std::string &answer : Pool(*task)) {
            bool agrees = false;
            for (const std::string &ending : endings.at(kinds.gender))
                agrees = agrees
                    || (answer.size() > ending.size()
                        && answer.compare(answer.size() - ending.size(), ending.size(), ending) == 0);
            EXPECT_TRUE(agrees) << task->name << ": \"" << answer << "\" does not agree with \"" << kinds.noun << "\"";
        }
    }
}

// A question must not give its answer away: no answer repeats a word of its question
// ("Ханты-Мансийский АО → Ханты-Мансийск"), and an answer that is a common word ("стекло",
// "птица") does not have its stem in the question ("стеклянная банка → стекло"). A name of a
// place is often made from another ("Тверская область → Тверь", "Бразилия → Бразилиа"); that
// is what the task teaches, so for a name only a repeated word gives it away.
TEST(CatalogueContent, noQuestionGivesItsAnswerAway)
{
    const QRegularExpression letters(QStringLiteral("\\p{L}+"));
    const QString endings = QString::fromUtf8(facts::RussianVowels) + QStringLiteral("йьaeiouy");
    auto words = [&](const std::string &text) {
        QStringList found;
        for (auto match = letters.globalMatch(Q(text).toLower()); match.hasNext();)
            found << match.next().captured();
        return found;
    };
    auto stem = [&](QString word) {
        while (word.size() > 3 && endings.contains(word.back()))
            word.chop(1);
        return word;
    };
    int items = 0;
    for (const Task &task : Tasks()) {
        const auto check = Checks().find(task.id);
        if (check == Checks().end() || check->second.kind != Kind::Fact)
            continue; // computed pairs share their units ("2 ч 5 мин → 125 мин"); gap words are letters
        for (size_t i = 0; i < task.questions.size(); ++i) {
            ++items;
            const QString question = Q(task.questions[i]).toLower();
            const QStringList questionWords = words(task.questions[i]);
            const QString answer = Q(task.answers[i]);
            const auto firstLetter = std::find_if(answer.begin(), answer.end(), [](QChar c) { return c.isLetter(); });
            const bool name = firstLetter != answer.end() && firstLetter->isUpper();
            for (const QString &word : words(task.answers[i])) {
                if (word.size() < 3)
                    continue;
                EXPECT_FALSE(questionWords.contains(word))
                    << task.name << ": " << task.questions[i] << " → " << task.answers[i] << " repeats a word";
                EXPECT_TRUE(name || !question.contains(stem(word)))
                    << task.name << ": " << task.questions[i] << " → " << task.answers[i] << " shows the stem "
                    << S(stem(word));
            }
        }
    }
    EXPECT_GT(items, 500);
}

// A capitals task that names parts of the world in its title ("Столицы Азии, Австралии и
// Океании") holds only countries of those parts.
TEST(CatalogueContent, aCapitalsTaskHoldsOnlyCountriesOfThePartsItsTitleNames)
{
    const Relation partsOf = Reversed(ParseRelation(facts::PartsOfTheWorld));
    std::set<std::string> parts;
    for (const auto &[part, countries] : ParseRelation(facts::PartsOfTheWorld))
        parts.insert(part);
    int tasks = 0;
    for (const Task &task : Tasks()) {
        std::set<std::string> named;
        for (const std::string &part : parts)
            if (task.name.find(part) != std::string::npos)
                named.insert(part);
        if (task.name.rfind("Столицы ", 0) != 0 || named.empty())
            continue;
        ++tasks;
        for (const std::string &country : task.questions) {
            const auto found = partsOf.find(country);
            ASSERT_NE(found, partsOf.end()) << "the table knows no " << country;
            bool inTitle = false;
            for (const std::string &part : found->second)
                inTitle = inTitle || named.count(part);
            EXPECT_TRUE(inTitle) << task.name << " holds " << country << " (" << *found->second.begin() << ")";
        }
    }
    EXPECT_GE(tasks, 4);
}

TEST(CatalogueContent, noAnswerPoolHoldsACategoryBesideOneOfItsMembers)
{
    const Relation categories = ParseRelation(facts::Categories);
    for (const Task &task : Tasks()) {
        const std::vector<std::string> pool = Pool(task);
        for (const std::string &category : pool) {
            const auto members = categories.find(category);
            if (members == categories.end())
                continue;
            for (const std::string &answer : pool)
                EXPECT_EQ(members->second.count(answer), 0u)
                    << task.name << ": \"" << answer << "\" is a " << category << " too";
        }
    }
}

TEST(CatalogueContent, aComputedCheckKnowsAFalsePairWhenItSeesOne)
{
    // The checks must be able to say no: a few pairs that are wrong by one.
    EXPECT_FALSE(ArithmeticTruth("7 · 8", "54"));
    EXPECT_FALSE(ArithmeticTruth("2 + 3 · 4", "20"));
    EXPECT_TRUE(ArithmeticTruth("(2 + 3) · 4", "20"));
    EXPECT_FALSE(ArithmeticTruth("6 · 7 … 40", "<"));
    EXPECT_TRUE(ArithmeticTruth("XIV", "14"));
    EXPECT_THROW(ArithmeticTruth("IIII", "4"), std::runtime_error);
    EXPECT_THROW(ArithmeticTruth("9 - 3", "6"), std::runtime_error);
    EXPECT_FALSE(AmountTruth("1 м 5 см", "15 см"));
    EXPECT_TRUE(AmountTruth("1 м 5 см", "105 см"));
    EXPECT_FALSE(AmountTruth("2 кг", "2000 см"));
    EXPECT_TRUE(ClockTruth("без четверти три", "2:45"));
    EXPECT_TRUE(ClockTruth("половина первого", "12:30"));
    EXPECT_TRUE(ClockTruth("без пяти час", "12:55"));
    EXPECT_FALSE(ClockTruth("четверть третьего", "3:15"));
    EXPECT_TRUE(NumberSystemTruth("1A₁₆", "11010₂"));
    EXPECT_FALSE(NumberSystemTruth("10₁₆", "10000"));
    EXPECT_TRUE(NumberSystemTruth("2⁵", "32"));
    EXPECT_TRUE(InformationTruth("1 Кбайт", "1024 байта"));
    EXPECT_THROW(InformationTruth("2 байт", "16 бит"), std::runtime_error);
}

TEST(CatalogueContent, everyGapWordIsInTheRussianDictionaryAndTheDictionaryIsAsked)
{
    // The dictionary knows a misspelling from a word: without it the gap checks would pass
    // anything or nothing.
    Speller speller("ru_RU");
    speller.lookUp({"вода", "вада", "шишка", "шышка", "ночь"});
    EXPECT_TRUE(speller.known("вода"));
    EXPECT_FALSE(speller.known("вада"));
    EXPECT_TRUE(speller.known("шишка"));
    EXPECT_FALSE(speller.known("шышка"));
    EXPECT_TRUE(speller.known("ночь"));
}

// Proper names the Russian dictionary does not know, each checked by hand.
const char *const NamesNotInTheDictionary =
    "Абуджа;Алтайск;Башкортостан;Бельмопан;Берингово;Виндхук;Габороне;Додома;Донец;Зея;Кампала;Карачаево;"
    "Кигали;Куала;Лилонгве;Лумпур;Магас;Мар;Монровия;Нджамена;Нейпьидо;Ниамей;Парана;Пренс;Пясина;"
    "Рабат;Рияд;Бамако;Северский;Тегусигальпа;Томь;Черкесия;Эл;Ямало";

TEST(CatalogueContent, everyRussianWordIsSpeltAsTheDictionarySays)
{
    const std::vector<std::string> allowed = Split(NamesNotInTheDictionary, ';');
    const QRegularExpression word(QStringLiteral("[\\x{0400}-\\x{04FF}]{2,}"));
    std::map<std::string, std::string> found; // word -> the task it came from
    for (const Task &task : Tasks()) {
        const auto check = Checks().find(task.id);
        if ((check != Checks().end() && check->second.kind == Kind::GapWord) || task.id == 4)
            continue; // parts of words (gap words are looked up whole above, syllables are no words)
        for (const auto *pieces : {&task.questions, &task.answers})
            for (const std::string &piece : *pieces)
                for (auto match = word.globalMatch(Q(piece)); match.hasNext();)
                    found.emplace(S(match.next().captured()), task.name);
    }
    std::set<std::string> words;
    for (const auto &entry : found)
        words.insert(entry.first);
    Speller speller("ru_RU");
    speller.lookUp(words);
    for (const auto &[text, task] : found)
        EXPECT_TRUE(speller.known(text) || IndexOf(allowed, text) >= 0) << text << " in " << task;
}

TEST(CatalogueContent, everyEnglishWordIsBritishEnglish)
{
    const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z']+"));
    std::map<std::string, std::string> found;
    for (const Task &task : Tasks()) {
        const auto check = Checks().find(task.id);
        const bool english = task.id == 90 || task.id == 93 || task.id == 94 || task.id == 85
            || (check != Checks().end() && check->second.kind == Kind::Fact && task.categoryId == 3);
        if (!english)
            continue;
        for (const std::string &piece : task.questions)
            for (auto match = word.globalMatch(Q(piece)); match.hasNext();)
                found.emplace(S(match.next().captured()), task.name);
        if (task.id == 90)
            for (const std::string &piece : task.answers)
                found.emplace(piece, task.name);
    }
    std::set<std::string> words;
    for (const auto &entry : found)
        words.insert(entry.first);
    Speller british("en_GB");
    british.lookUp(words);
    for (const auto &[text, task] : found)
        EXPECT_TRUE(british.known(text)) << text << " in " << task;
    EXPECT_GT(found.size(), 150u);
}

// The Russian names of the countries of the world as the iso-codes package translates them
// (ISO 3166-1), read from its message catalogue.
std::set<std::string> IsoCountryNamesInRussian()
{
    const std::string data = testdata::readFile("/usr/share/locale/ru/LC_MESSAGES/iso_3166-1.mo");
    auto word = [&](size_t offset) -> uint32_t {
        if (offset + 4 > data.size())
            throw std::runtime_error("iso_3166-1.mo is cut short");
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(data[offset + static_cast<size_t>(i)]);
        return value;
    };
    if (word(0) != 0x950412deu)
        throw std::runtime_error("iso_3166-1.mo is not a little-endian message catalogue");
    const uint32_t count = word(8);
    const uint32_t translations = word(16);
    std::set<std::string> names;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t length = word(translations + 8 * i);
        const uint32_t offset = word(translations + 8 * i + 4);
        const std::string name = data.substr(offset, length);
        if (name.empty() || name.find("Project-Id-Version") != std::string::npos)
            continue;
        names.insert(name);
        const std::string republic = "Республика ";
        if (name.rfind(republic, 0) == 0)
            names.insert(name.substr(republic.size())); // "Республика Молдова": Молдова
    }
    return names;
}

// Short names that the iso-codes translation gives in a longer form, each checked by hand.
const char *const ShortCountryNames = "Россия;США;Великобритания;Лаос;Сирия;Турция";

TEST(CatalogueContent, everyCountryIsNamedAsInTheIsoCountryTable)
{
    const std::set<std::string> iso = IsoCountryNamesInRussian();
    ASSERT_GT(iso.size(), 200u);
    const std::vector<std::string> shortNames = Split(ShortCountryNames, ';');
    std::set<std::string> countries;
    for (const Task &task : Tasks()) {
        if (task.id == 31)
            countries.insert(task.answers.begin(), task.answers.end());
        else if (task.id == 28 || task.id == 29 || task.id == 30 || task.id == 32 || task.id == 108 || task.id == 109)
            countries.insert(task.questions.begin(), task.questions.end());
    }
    EXPECT_GT(countries.size(), 100u);
    for (const std::string &country : countries)
        EXPECT_TRUE(iso.count(country) || IndexOf(shortNames, country) >= 0) << country;
    // One name for one country: the table knows Молдова, and the catalogue never says Молдавия.
    EXPECT_TRUE(countries.count("Молдова"));
    EXPECT_FALSE(countries.count("Молдавия"));
}

} // namespace
