#pragma once

// std
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A task as a teacher keeps it in a spreadsheet: one line per pair, the question in the first
// column and its answer in the second. Reads what spreadsheets save (comma, semicolon or tab
// between the columns, quoted fields, UTF-8 with or without a byte-order mark or Windows-1251,
// a first line of column names such as "Вопрос;Ответ") and writes what they open at once (UTF-8
// with a byte-order mark, semicolons, CRLF). Blanks around a field are dropped unless it is quoted.
class TTaskFile
{
public:
    // Characters of one question or answer, as in the catalogue.
    static constexpr int64_t MaxTextChars = 200;
    // Pairs of one task.
    static constexpr int64_t MaxPairs = 100000;
    // A file far larger than the most pairs allowed is not a task.
    static constexpr int64_t MaxFileBytes = 64ll * 1024 * 1024;
    // Bytes of a line of a list of names (a row of a table with its other columns): a longer
    // line holds no name and is not read.
    static constexpr size_t MaxListLineBytes = 8192;

    struct Pair {
        std::string question;
        std::string answer;
        int line; // where the pair's line begins in the file, from 1
        int columns; // cells up to the last one not empty
        std::string extra; // the first cell after the answer, when there is one
    };
    // One reason a pair, or the file (line 0), cannot be taken.
    struct Problem {
        int line;
        std::string text;
    };
    // Whether the first line holds the names of the columns rather than a pair.
    enum class Header {
        Recognise, // when it reads as column names (LooksLikeHeader)
        Yes,
        No,
    };

    struct Result {
        std::vector<Pair> pairs; // every pair read: with problems, the header and those left out too
        std::vector<Problem> problems; // in line order; empty when the task can be stored
        char separator = 0; // the separator found, 0 when none
        std::string encoding; // "UTF-8" or "Windows-1251"
        bool headerFound = false; // the first line reads as column names
        bool header = false; // the first line is taken as column names, not as a pair
        std::vector<int> leftOut; // lines whose pairs the teacher left out, in order
        // What stopped the reading, if anything; a choice of pairs keeps it.
        std::vector<Problem> readingProblems;
        // A list of names: its lines longer than MaxListLineBytes, with their first characters
        // (ParseFirstColumn), in order.
        std::vector<Problem> longLines;
        bool ok() const { return problems.empty(); }
        // Whether a pair goes into the task: neither the header nor left out.
        bool Taken(const Pair &APair) const;
        bool IsHeader(const Pair &APair) const;
        size_t TakenCount() const;
        // The questions and the answers of the pairs taken, in order, as a task stores them.
        std::vector<std::string> Questions() const;
        std::vector<std::string> Answers() const;
    };

    // Tells whether a question or answer can be read on a target at the normal window size.
    using FitCheck = std::function<bool(const std::string &)>;

    // Reads the pairs of a file's bytes and marks every problem by its line. AFits, when given,
    // is asked about every text within MaxTextChars.
    static Result Parse(const std::string &ABytes, const FitCheck &AFits = {}, Header AHeader = Header::Recognise);

    // Marks the pairs whose question or answer AFits refuses, as Parse does with a check (for a
    // check that must run on the window's thread after the file was read on another).
    static void CheckFit(Result &AResult, const FitCheck &AFits);

    // Takes the first line as column names or as a pair, leaves out the pairs of the lines
    // ALeftOut, and finds the problems of the pairs taken afresh (with AFits, when given).
    static void Choose(Result &AResult, bool AHeader, const std::vector<int> &ALeftOut, const FitCheck &AFits = {});

    // Whether a line of two cells names the columns of a task ("Вопрос;Ответ", "Слово;Перевод",
    // "Term;Definition"): a word for questions in the first cell and one for answers in the
    // second, in any case.
    static bool LooksLikeHeader(const std::string &AFirst, const std::string &ASecond);

    // Reads the file at APath and parses it. A file that cannot be opened, is too large, or
    // changes while it is read (another program still writing it) gives one problem of line 0.
    // AAfterRead runs between reading the file and checking that it did not change.
    static Result Read(const std::string &APath, const FitCheck &AFits = {},
                       const std::function<void()> &AAfterRead = {}, Header AHeader = Header::Recognise);

    // The first cell of every line that has one (in each pair's question; answers empty): a
    // list of names, one a line, or the first column of a table saved as CSV; a cell in quotes
    // loses them, as in a table. The encodings and refusals are those of Parse; problems holds
    // only what stopped the reading. A line longer than MaxListLineBytes is not read: it is
    // in longLines.
    static Result ParseFirstColumn(const std::string &ABytes);
    static Result ReadFirstColumn(const std::string &APath);

    // The file of a task's questions and answers (pieces of equal number).
    static std::string Write(const std::vector<std::string> &AQuestions, const std::vector<std::string> &AAnswers);

    // A field of a file separated by ASeparator (a semicolon, or a comma as RFC 4180 has it),
    // quoted when it has to be: with the separator, a quote, a tab, a line end or blanks around. A text a spreadsheet would run as a formula (starting with
    // =, +, -, @, a tab or a line end, but not a negative number such as "-5") gets an apostrophe
    // in front, which Parse takes away again.
    static std::string CsvField(const std::string &AText, char ASeparator = ';');

    // The problems as lines of text: "Строка 12: пустой ответ".
    static std::string ProblemText(const Problem &AProblem);
    static std::string ProblemsText(const std::vector<Problem> &AProblems, size_t AMaxLines = 20);

    // Characters of UTF-8 text.
    static int64_t Utf8Length(const std::string &AText);
};
