// The teacher's task files: what spreadsheets save is read, every problem is marked by its
// line, and what is written reads back the same.

// own
#include "modules/taskfile.h"
#include "testdata.h"
// Qt
#include <QTemporaryDir>
// third-party
#include <gtest/gtest.h>
// std
#include <algorithm>
#include <fstream>
#include <random>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs PairsOf(const TTaskFile::Result &result)
{
    Pairs pairs;
    for (const TTaskFile::Pair &pair : result.pairs)
        pairs.emplace_back(pair.question, pair.answer);
    return pairs;
}

std::string Problems(const TTaskFile::Result &result)
{
    return TTaskFile::ProblemsText(result.problems, 1000);
}

// ---- files that read well ----

struct GoodFile {
    const char *name;
    std::string bytes;
    char separator;
    const char *encoding;
    Pairs pairs;
};

class GoodFileTest : public ::testing::TestWithParam<GoodFile>
{
};

TEST_P(GoodFileTest, givesItsPairs)
{
    const TTaskFile::Result result = TTaskFile::Parse(GetParam().bytes);
    EXPECT_TRUE(result.ok()) << Problems(result);
    EXPECT_EQ(result.separator, GetParam().separator);
    EXPECT_EQ(result.encoding, GetParam().encoding);
    EXPECT_EQ(PairsOf(result), GetParam().pairs);
}

const Pairs CatDog = {{"кот", "cat"}, {"собака", "dog"}};

INSTANTIATE_TEST_SUITE_P(
    Spreadsheets, GoodFileTest,
    ::testing::Values(GoodFile{"semicolonsUtf8", "кот;cat\nсобака;dog\n", ';', "UTF-8", CatDog},
                      GoodFile{"commasWithBom", "\xEF\xBB\xBFкот,cat\nсобака,dog", ',', "UTF-8", CatDog},
                      GoodFile{"tabs", "кот\tcat\nсобака\tdog\n", '\t', "UTF-8", CatDog},
                      GoodFile{"windowsLineEnds", "кот;cat\r\nсобака;dog\r\n", ';', "UTF-8", CatDog},
                      GoodFile{"oldMacLineEnds", "кот;cat\rсобака;dog\r", ';', "UTF-8", CatDog},
                      GoodFile{"windows1251",
                               "\xCA\xEE\xF2\x3B\xEA\xEE\xF8\xEA\xE0\x0D\x0A\xA8\xE6\x3B\xB8\xE6\xE8\xEA\x0D\x0A", ';',
                               "Windows-1251", Pairs{{"Кот", "кошка"}, {"Ёж", "ёжик"}}},
                      // Commas inside the questions: the semicolon stands once on every line.
                      GoodFile{"semicolonBeatsCommasInText", "2,5 + 2,5;5\n1,5 + 1;2,5\n", ';', "UTF-8",
                               Pairs{{"2,5 + 2,5", "5"}, {"1,5 + 1", "2,5"}}},
                      GoodFile{"quotedFieldsAsTheRfcHasThem", "\"a;b\";\"он сказал \"\"да\"\"\"\n\"c\";d\n", ';',
                               "UTF-8", Pairs{{"a;b", "он сказал \"да\""}, {"c", "d"}}},
                      GoodFile{"blanksAroundAndEmptyLinesAndEmptyCells", "\n  кот ;  cat\n;;\n\nсобака;dog;;\n", ';',
                               "UTF-8", CatDog},
                      GoodFile{"blanksInsideQuotesAreKept", "\" кот\t\";  \"\tcat \"  \n\"собака\";dog\n", ';', "UTF-8",
                               Pairs{{" кот\t", "\tcat "}, {"собака", "dog"}}},
                      // The apostrophe before a formula's first character is the writer's, not the
                      // teacher's; any other apostrophe is text.
                      GoodFile{"apostropheBeforeAFormulaIsTakenAway",
                               "'=1+1;'-5\n\"'@a\";'+b\n''=x;'кот\n\"'\t=y\";'\n-5;-2+3\n", ';', "UTF-8",
                               Pairs{{"=1+1", "-5"}, {"@a", "+b"}, {"'=x", "'кот"}, {"\t=y", "'"}, {"-5", "-2+3"}}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- files with problems: each marked by its line ----

struct BadFile {
    const char *name;
    std::string bytes;
    std::vector<TTaskFile::Problem> problems; // line and a part of the text
};

class BadFileTest : public ::testing::TestWithParam<BadFile>
{
};

TEST_P(BadFileTest, marksEveryProblemByItsLine)
{
    const TTaskFile::Result result = TTaskFile::Parse(GetParam().bytes);
    ASSERT_EQ(result.problems.size(), GetParam().problems.size()) << Problems(result);
    for (size_t i = 0; i < result.problems.size(); ++i) {
        EXPECT_EQ(result.problems[i].line, GetParam().problems[i].line) << Problems(result);
        EXPECT_NE(result.problems[i].text.find(GetParam().problems[i].text), std::string::npos) << Problems(result);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, BadFileTest,
    ::testing::Values(
        BadFile{"emptyFile", "", {{0, "файл пуст"}}},
        BadFile{"onlyBomAndBlankLines", "\xEF\xBB\xBF\r\n  \r\n", {{0, "файл пуст"}}},
        BadFile{"oneColumn", "кот\nсобака\nмышь\n", {{0, "один столбец"}}},
        BadFile{"binaryJunk",
                std::string("PK\x03\x04\x14\x00\x06\x00\x08\x00", 10) + "\xFF\xFE\x00\x01",
                {{1, "двоичные данные"}}},
        BadFile{"nulOnTheThirdLine", std::string("a;b\nc;d\ne\0;f\n", 13), {{3, "двоичные данные"}}},
        // A zero byte before a line end, in UTF-8: no UTF-16, whose line ends all pair with one.
        BadFile{"aZeroByteInATextIsNoUtf16",
                std::string("кот;cat\0\nпёс;dog\n", 23),
                {{1, "нулевой байт: это не текстовый файл"}}},
        BadFile{"quoteNeverClosed", "кот;cat\n\"собака;dog\nмышь;mouse\n", {{2, "не закрыта"}}},
        BadFile{"quoteInsideAnUnquotedField", "кот;cat\nсо\"бака;dog\nмышь;mouse\n", {{2, "кавычка не на месте"}}},
        BadFile{"textAfterAClosingQuote", "кот;cat\n\"собака\"x;dog\n", {{2, "кавычка не на месте"}}},
        BadFile{"emptyQuestionAndEmptyAnswer",
                "кот;cat\n;dog\nмышь;\nслон;elephant\n",
                {{2, "пустой вопрос"}, {3, "пустой ответ"}}},
        BadFile{"questionTwice", "кот;cat\nсобака;dog\nкот;kitten\n", {{3, "уже есть в строке 1"}}},
        BadFile{"missingAnswerPiece", "кот;cat\nсобака\nмышь;mouse\n", {{2, "нет ответа"}}},
        BadFile{"fewerThanTwoDifferentAnswers", "кот;да\nсобака;да\n", {{0, "два разных ответа"}}},
        BadFile{"pipeInAText", "кот|кошка;cat\nсобака;dog\n", {{1, "«|»"}}},
        BadFile{"extraColumn", "кот;cat;кошка\nсобака;dog\n", {{1, "лишние столбцы"}}},
        BadFile{"textTooLong", "кот;cat\n" + std::string(201, 'a') + ";dog\n", {{2, "длиннее 200 знаков"}}},
        BadFile{"lineBreakInsideAQuotedAnswer", "кот;\"cat\nkitten\"\nсобака;dog\n", {{1, "несколько строк"}}},
        // A quoted field over two lines: the next pair still knows its own line.
        BadFile{"lineNumbersAfterAMultiLineField",
                "\"кот\nкошка\";cat\nсобака;dog\nсобака;hound\n",
                {{1, "несколько строк"}, {4, "уже есть в строке 3"}}},
        BadFile{"utf8MarkWithBrokenBytes", "\xEF\xBB\xBFкот;cat\n\xC0\xC1;dog\n", {{0, "повреждён"}}},
        BadFile{"blanksInQuotesAreAnEmptyText",
                "кот;\"  \"\n\" \t\";dog\nмышь;mouse\n",
                {{1, "пустой ответ"}, {2, "пустой вопрос"}}},
        // Windows-1251 «собака;dog» between lines of UTF-8.
        BadFile{"utf8AndWindows1251Lines",
                "cat;dog\nкот;cat\n\xF1\xEE\xE1\xE0\xEA\xE0;dog\nмышь;mouse\n",
                {{0, "строка 2 в UTF-8, а строка 3 — нет"}}},
        BadFile{"utf16LittleEndianWithAMark",
                std::string("\xFF\xFE:\x04;\x00"
                            "c\x00\r\x00\n\x00",
                            12),
                {{0, "в кодировке UTF-16"}}},
        BadFile{"utf16BigEndianWithAMark",
                std::string("\xFE\xFF\x04:\x00;\x00"
                            "c\x00\n",
                            10),
                {{0, "Сохраните файл в кодировке UTF-8"}}},
        // «кот;cat» and «пёс;dog» without a mark: zero bytes after every Latin character.
        BadFile{"utf16WithoutAMark",
                std::string("\x3A\x04\x3E\x04\x42\x04;\x00"
                            "c\x00"
                            "a\x00t\x00\r\x00\n\x00"
                            "\x3F\x04\x51\x04\x41\x04;\x00"
                            "d\x00o\x00g\x00\r\x00\n\x00",
                            36),
                {{0, "в кодировке UTF-16"}}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- a first line of column names ----

struct HeaderCase {
    const char *name;
    std::string bytes;
    TTaskFile::Header mode;
    bool found; // the first line reads as column names
    Pairs pairs; // the pairs taken
};

// The case's name in the test's output, in place of its bytes.
void PrintTo(const HeaderCase &header, std::ostream *out)
{
    *out << header.name;
}

class HeaderTest : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(HeaderTest, isTakenAsColumnNamesOrAsAPair)
{
    const TTaskFile::Result result = TTaskFile::Parse(GetParam().bytes, {}, GetParam().mode);
    EXPECT_TRUE(result.ok()) << Problems(result);
    EXPECT_EQ(result.headerFound, GetParam().found);
    Pairs taken;
    for (size_t i = 0; i < result.Questions().size(); ++i)
        taken.emplace_back(result.Questions()[i], result.Answers()[i]);
    EXPECT_EQ(taken, GetParam().pairs);
    EXPECT_EQ(result.TakenCount(), GetParam().pairs.size());
}

using Header = TTaskFile::Header;
const std::string CatDogLines = "кот;cat\r\nсобака;dog\r\n";

INSTANTIATE_TEST_SUITE_P(
    FirstLine, HeaderTest,
    ::testing::Values(
        HeaderCase{"questionAnswer", "Вопрос;Ответ\r\n" + CatDogLines, Header::Recognise, true, CatDog},
        HeaderCase{"anyCaseBlanksAndAColon", "ВОПРОС ;  ответ:\r\n" + CatDogLines, Header::Recognise, true, CatDog},
        HeaderCase{"wordAndTranslationWithAByteOrderMark", "\xEF\xBB\xBFСлово;Перевод\r\n" + CatDogLines,
                   Header::Recognise, true, CatDog},
        HeaderCase{"englishWithCommas", "Term,Definition\nкот,cat\nсобака,dog\n", Header::Recognise, true, CatDog},
        HeaderCase{"windows1251",
                   "\xC2\xEE\xEF\xF0\xEE\xF1;\xCE\xF2\xE2\xE5\xF2\r\n" + std::string("cat;dog\r\nc;d\r\n"),
                   Header::Recognise, true, Pairs{{"cat", "dog"}, {"c", "d"}}},
        HeaderCase{"emptyCellsAfterTheNames", "Question;Answer;;\r\n" + CatDogLines, Header::Recognise, true, CatDog},
        // Two words of one side are a pair of a vocabulary task.
        HeaderCase{"aWordAndItsTranslation", "слово;word\r\n" + CatDogLines, Header::Recognise, false,
                   Pairs{{"слово", "word"}, {"кот", "cat"}, {"собака", "dog"}}},
        HeaderCase{"theTeachersOwnWordsAreAPair", "Животное;Как говорит\r\nкошка;мяу\r\nсобака;гав\r\n",
                   Header::Recognise, false, Pairs{{"Животное", "Как говорит"}, {"кошка", "мяу"}, {"собака", "гав"}}},
        HeaderCase{"theTeachersOwnWordsMarkedAsAHeader", "Животное;Как говорит\r\nкошка;мяу\r\nсобака;гав\r\n",
                   Header::Yes, false, Pairs{{"кошка", "мяу"}, {"собака", "гав"}}},
        HeaderCase{"namesTakenAsAPairWhenAsked", "Вопрос;Ответ\r\n" + CatDogLines, Header::No, true,
                   Pairs{{"Вопрос", "Ответ"}, {"кот", "cat"}, {"собака", "dog"}}},
        HeaderCase{"onlyTheFirstLine", CatDogLines + "Вопрос;Ответ\r\n", Header::Recognise, false,
                   Pairs{{"кот", "cat"}, {"собака", "dog"}, {"Вопрос", "Ответ"}}},
        HeaderCase{"afterEmptyLines", "\r\n;;\r\nВопрос;Ответ\r\n" + CatDogLines, Header::Recognise, true, CatDog}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TaskFileTest, aTitleLineMarkedAsTheHeaderHasNoProblems)
{
    // A title over the table: one cell, a pair without an answer, until it is marked.
    const std::string bytes = "Словарные слова\nкорова;к_рова\nворона;в_рона\n";
    EXPECT_EQ(Problems(TTaskFile::Parse(bytes)),
              "Строка 1: нет ответа: у вопроса «Словарные слова» только один столбец");
    const TTaskFile::Result marked = TTaskFile::Parse(bytes, {}, TTaskFile::Header::Yes);
    EXPECT_TRUE(marked.ok()) << Problems(marked);
    EXPECT_EQ(marked.Questions(), (std::vector<std::string>{"корова", "ворона"}));
    ASSERT_EQ(marked.pairs.size(), 3u) << "the preview still shows the header";
    EXPECT_TRUE(marked.IsHeader(marked.pairs[0]));
}

TEST(TaskFileTest, leavingOutLinesFindsTheProblemsOfThePairsTakenAfresh)
{
    TTaskFile::Result result =
        TTaskFile::Parse("Животное;Как говорит\nкошка;мяу\n;пусто\nкошка;мур\nсобака;гав\nутка;кря;кря\n");
    EXPECT_EQ(Problems(result),
              "Строка 3: пустой вопрос\n"
              "Строка 4: вопрос «кошка» уже есть в строке 2\n"
              "Строка 6: лишние столбцы после ответа («кря»): нужны два, вопрос и ответ");

    // The header out, the empty question and the extra column left out: the same question now
    // stands twice among the pairs.
    TTaskFile::Choose(result, true, {6, 3});
    EXPECT_EQ(result.leftOut, (std::vector<int>{3, 6}));
    EXPECT_EQ(Problems(result), "Строка 4: вопрос «кошка» уже есть в строке 2");

    TTaskFile::Choose(result, true, {3, 6, 2});
    EXPECT_TRUE(result.ok()) << Problems(result);
    EXPECT_EQ(result.Questions(), (std::vector<std::string>{"кошка", "собака"}));
    EXPECT_EQ(result.Answers(), (std::vector<std::string>{"мур", "гав"}));
    EXPECT_EQ(result.pairs.size(), 6u);

    // The first line back among the pairs.
    TTaskFile::Choose(result, false, {3, 6, 2});
    EXPECT_EQ(result.Questions(), (std::vector<std::string>{"Животное", "кошка", "собака"}));

    TTaskFile::Choose(result, true, {2, 3, 4, 5, 6});
    EXPECT_EQ(Problems(result), "Не взято ни одной пары вопрос — ответ");
    TTaskFile::Choose(result, true, {2, 3, 4, 6});
    EXPECT_EQ(Problems(result), "Нужны хотя бы два разных ответа: из одного мишени не составить");
}

TEST(TaskFileTest, aChoiceKeepsWhatStoppedTheReading)
{
    TTaskFile::Result result = TTaskFile::Parse("кот;cat\n\"собака;dog\nмышь;mouse\n");
    ASSERT_EQ(result.problems.size(), 1u);
    TTaskFile::Choose(result, false, {1});
    ASSERT_EQ(result.problems.size(), 1u) << "a pair left out does not make an unread file whole";
    EXPECT_NE(result.problems[0].text.find("не закрыта"), std::string::npos);
}

TEST(TaskFileTest, aTextThatDoesNotFitTheTargetIsMarked)
{
    const auto fits = [](const std::string &text) { return text.size() <= 10; };
    const TTaskFile::Result result = TTaskFile::Parse("кот;cat\nгиппопотам;hippopotamus\n", fits);
    ASSERT_EQ(result.problems.size(), 2u) << Problems(result);
    EXPECT_EQ(TTaskFile::ProblemText(result.problems[0]),
              "Строка 2: вопрос «гиппопотам» слишком длинный: на мишени его не прочесть");
    EXPECT_EQ(result.problems[1].line, 2);

    // Neither the header nor a line left out is measured, nor again once the pairs are chosen.
    TTaskFile::Result header = TTaskFile::Parse("Term;Definition\nгиппопотам;hippopotamus\nкот;cat\nпёс;dog\n");
    TTaskFile::Choose(header, true, {2});
    TTaskFile::CheckFit(header, fits);
    EXPECT_TRUE(header.ok()) << Problems(header);
    TTaskFile::Choose(header, true, {}, fits);
    EXPECT_EQ(header.problems.size(), 2u) << Problems(header);
}

TEST(TaskFileTest, aHundredThousandLinesAreReadAndOneMoreIsRefused)
{
    std::string bytes;
    for (int i = 1; i <= TTaskFile::MaxPairs; ++i)
        bytes += "q" + std::to_string(i) + ";a" + std::to_string(i % 7) + "\r\n";
    const TTaskFile::Result result = TTaskFile::Parse(bytes);
    EXPECT_TRUE(result.ok()) << Problems(result);
    ASSERT_EQ(result.pairs.size(), static_cast<size_t>(TTaskFile::MaxPairs));
    EXPECT_EQ(result.pairs.back().line, TTaskFile::MaxPairs);
    EXPECT_EQ(result.pairs.back().question, "q100000");

    const TTaskFile::Result tooMany = TTaskFile::Parse(bytes + "q0;a0\r\n");
    ASSERT_FALSE(tooMany.ok());
    EXPECT_EQ(tooMany.problems.front().line, TTaskFile::MaxPairs + 1);

    // The column names over them are not a pair.
    const TTaskFile::Result withHeader = TTaskFile::Parse("Вопрос;Ответ\r\n" + bytes);
    EXPECT_TRUE(withHeader.ok()) << TTaskFile::ProblemsText(withHeader.problems, 3);
    EXPECT_EQ(withHeader.TakenCount(), static_cast<size_t>(TTaskFile::MaxPairs));
    const TTaskFile::Result tooManyWithHeader = TTaskFile::Parse("Вопрос;Ответ\r\n" + bytes + "q0;a0\r\nq;a\r\n");
    ASSERT_FALSE(tooManyWithHeader.ok());
    EXPECT_EQ(tooManyWithHeader.problems.front().line, TTaskFile::MaxPairs + 2);
    EXPECT_NE(tooManyWithHeader.problems.front().text.find("больше 100000 пар"), std::string::npos);
}

TEST(TaskFileTest, writtenFileReadsBackTheSamePairsAndIsWrittenTheSameAgain)
{
    const std::vector<std::string> questions = {"кот", "a;b", "он сказал \"да\"", "2,5", "  "};
    const std::vector<std::string> answers = {"cat", "c", "d", "e,f", "пробелы"};
    // The last pair is not one a file can give: blanks around are dropped; leave it out.
    const std::vector<std::string> q(questions.begin(), questions.end() - 1);
    const std::vector<std::string> a(answers.begin(), answers.end() - 1);
    const std::string file = TTaskFile::Write(q, a);
    EXPECT_EQ(file.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(file.find("\r\n"), std::string::npos);
    const TTaskFile::Result result = TTaskFile::Parse(file);
    ASSERT_TRUE(result.ok()) << Problems(result);
    std::vector<std::string> readQuestions, readAnswers;
    for (const TTaskFile::Pair &pair : result.pairs) {
        readQuestions.push_back(pair.question);
        readAnswers.push_back(pair.answer);
    }
    EXPECT_EQ(readQuestions, q);
    EXPECT_EQ(readAnswers, a);
    EXPECT_EQ(TTaskFile::Write(readQuestions, readAnswers), file);
}

// ---- cells as written ----

struct CellCase {
    const char *name;
    std::string text;
    std::string cell;
};

// The case's name in the test's output, in place of its bytes.
void PrintTo(const CellCase &cell, std::ostream *out)
{
    *out << cell.name;
}

class CsvFieldTest : public ::testing::TestWithParam<CellCase>
{
};

TEST_P(CsvFieldTest, isWrittenSoThatASpreadsheetShowsTheTextAndReadingGivesItBack)
{
    EXPECT_EQ(TTaskFile::CsvField(GetParam().text), GetParam().cell);
    const TTaskFile::Result read = TTaskFile::Parse(TTaskFile::CsvField(GetParam().text) + ";x\nq;y\n");
    ASSERT_FALSE(read.pairs.empty());
    EXPECT_EQ(read.pairs[0].question, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, CsvFieldTest,
    ::testing::Values(CellCase{"plain", "кот", "кот"}, CellCase{"formula", "=1+1", "'=1+1"},
                      CellCase{"hyperlink", "=HYPERLINK(\"http://x/?d=\"&B1,\"y\")",
                               "\"'=HYPERLINK(\"\"http://x/?d=\"\"&B1,\"\"y\"\")\""},
                      CellCase{"plus", "+7", "'+7"}, CellCase{"at", "@SUM(A1)", "'@SUM(A1)"},
                      CellCase{"minusBeforeAnExpression", "-2+3", "'-2+3"}, CellCase{"negativeNumber", "-5", "-5"},
                      CellCase{"negativeFraction", "-0,5", "-0,5"}, CellCase{"minusAlone", "-", "'-"},
                      CellCase{"dash", "-кот", "'-кот"}, CellCase{"teachersApostropheBeforeAFormula", "'=x", "''=x"},
                      CellCase{"teachersApostropheBeforeANumber", "'-5", "''-5"},
                      CellCase{"teachersApostropheBeforeText", "'кот", "'кот"},
                      CellCase{"equalsLater", "2+2=4", "2+2=4"}, CellCase{"tab", "кот\tрыжий", "\"кот\tрыжий\""},
                      CellCase{"leadingTab", "\t=1", "\"'\t=1\""}, CellCase{"trailingTab", "кот\t", "\"кот\t\""},
                      CellCase{"blanksAround", " кот ", "\" кот \""},
                      CellCase{"noBreakSpaceAround", "\xC2\xA0кот", "\"\xC2\xA0кот\""},
                      CellCase{"separatorAndQuote", "a;\"b\"", "\"a;\"\"b\"\"\""}, CellCase{"comma", "2,5", "2,5"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TaskFileTest, aTabInATextNoLongerTurnsIntoTheSeparator)
{
    const std::vector<std::string> questions = {"кот\tрыжий", "пёс\t"}, answers = {"cat", "dog"};
    const TTaskFile::Result read = TTaskFile::Parse(TTaskFile::Write(questions, answers));
    ASSERT_TRUE(read.ok()) << Problems(read);
    EXPECT_EQ(read.separator, ';');
    EXPECT_EQ(read.Questions(), questions);
    EXPECT_EQ(read.Answers(), answers);
}

// Any task the format allows reads back the same from the file written of it.
TEST(TaskFileTest, everyValidTaskReadsBackTheSameFromItsFile)
{
    const std::vector<std::string> alphabet = {";", ",", "\t", "\"", "'", "=", "+", "-", "@", " ", "\xC2\xA0",
                                               "к", "о", "т",  "Ё",  "я", "a", "Z", "5", "0", ".", "\\"};
    std::mt19937 random(20);
    const auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    const auto text = [&] {
        std::string t;
        const size_t length = below(4) == 0 ? TTaskFile::MaxTextChars : 1 + below(12);
        for (size_t i = 0; i < length; ++i)
            t += alphabet[below(alphabet.size())];
        return t;
    };
    const auto blank = [](const std::string &t) {
        return t.find_first_not_of(" \t") == std::string::npos || std::all_of(t.begin(), t.end(), [](char c) {
                   return c == ' ' || c == '\t' || c == '\xC2' || c == '\xA0';
               });
    };
    for (int task = 0; task < 300; ++task) {
        std::vector<std::string> questions, answers;
        const size_t pairs = 2 + below(6);
        while (questions.size() < pairs) {
            const std::string q = text(), a = text();
            if (blank(q) || blank(a) || std::find(questions.begin(), questions.end(), q) != questions.end())
                continue;
            questions.push_back(q);
            answers.push_back(a);
        }
        if (std::all_of(answers.begin(), answers.end(), [&](const std::string &a) { return a == answers[0]; }))
            answers[0] += "1";
        const std::string file = TTaskFile::Write(questions, answers);
        const TTaskFile::Result read = TTaskFile::Parse(file, {}, TTaskFile::Header::No);
        ASSERT_TRUE(read.ok()) << Problems(read) << "\n" << file;
        ASSERT_EQ(read.Questions(), questions) << file;
        ASSERT_EQ(read.Answers(), answers) << file;
    }
}

// ---- reading from a file ----

class TaskFileReadTest : public ::testing::Test
{
protected:
    std::string write(const std::string &bytes)
    {
        const std::string path = dir.path().toStdString() + "/words.csv";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(TaskFileReadTest, aFileIsReadLikeItsBytes)
{
    const TTaskFile::Result result = TTaskFile::Read(write("кот;cat\nсобака;dog\n"));
    EXPECT_TRUE(result.ok()) << Problems(result);
    EXPECT_EQ(PairsOf(result), CatDog);
}

TEST_F(TaskFileReadTest, aMissingFileOrAFolderIsNamed)
{
    for (const std::string &path : {dir.path().toStdString() + "/none.csv", dir.path().toStdString()}) {
        const TTaskFile::Result result = TTaskFile::Read(path);
        ASSERT_EQ(result.problems.size(), 1u);
        EXPECT_EQ(result.problems[0].line, 0);
        EXPECT_NE(result.problems[0].text.find(path), std::string::npos) << result.problems[0].text;
    }
}

TEST_F(TaskFileReadTest, aFileThatGrowsWhileItIsReadIsRefused)
{
    const std::string path = write("кот;cat\nсобака;dog\n");
    // Another program goes on writing the file while it is being read.
    const TTaskFile::Result result =
        TTaskFile::Read(path, {}, [&] { std::ofstream(path, std::ios::binary | std::ios::app) << "мышь;mo"; });
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_NE(result.problems[0].text.find("другая программа ещё пишет его"), std::string::npos);
    EXPECT_TRUE(result.pairs.empty());
}

} // namespace
