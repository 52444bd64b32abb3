// quillomar-admin tasks ... and results export, run as an administrator runs them, on a program
// folder of the test's own.

// own
#include "admintool.h"
#include "testdata.h"
// Qt
#include <QByteArray>
#include <QProcess>
// third-party
#include <gtest/gtest.h>
// std
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testdata::execSql;
using testdata::queryInt;
using testdata::queryText;

using testdata::AdminRun;

class AdminTasksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::copy_file(QUILLOMAR_ADMIN_PATH, folder.path() + "quillomar-admin");
        execSql(folder.tasksDb(),
                "INSERT INTO tCategories (id, name, isDeleted, orderNumber) VALUES"
                " (1, 'Русский язык', 0, 1);"
                    + testdata::taskInsert(1, 1, 1, "Буквы", "а|б|в", ""));
    }
    AdminRun admin(const QStringList &arguments)
    {
        return testdata::runAdmin(QString::fromStdString(folder.path() + "quillomar-admin"), arguments);
    }
    QString file(const std::string &name, const std::string &bytes)
    {
        const std::string path = folder.path() + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return QString::fromStdString(path);
    }
    QString path(const std::string &name) const { return QString::fromStdString(folder.path() + name); }
    long long ownTasks() { return queryInt(folder.playersDb(), "SELECT count(*) FROM tOwnTasks"); }

    testdata::Folder folder;
};

TEST_F(AdminTasksTest, importListExportImportAgainAndRemove)
{
    // Windows-1251 with semicolons and Windows line ends, as a Russian spreadsheet saves it.
    const QString words =
        file("words.csv", "\xCA\xEE\xF2;cat\r\n\xD1\xEE\xE1\xE0\xEA\xE0;dog\r\n\"a;b\";\"c\"\"d\"\r\n");
    const AdminRun imported = admin({"tasks", "import", words, "--subject", "Английский", "--task", "Животные"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("Задание «Животные» добавлено в предмет «Английский»: 3 пар (Windows-1251), номер "
                                "1000001"),
              std::string::npos)
        << imported.out;

    const AdminRun listed = admin({"tasks", "list"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "Номер\tПредмет\tЗадание\tПар\n1000001\tАнглийский\tЖивотные\t3\n");

    ASSERT_EQ(admin({"tasks", "export", "1000001", path("out.csv")}).status, 0);
    const std::string exported = testdata::readFile(folder.path() + "out.csv");
    EXPECT_EQ(exported, "\xEF\xBB\xBFКот;cat\r\nСобака;dog\r\n\"a;b\";\"c\"\"d\"\r\n");

    // The exported file makes the same task, byte for byte, and exports the same again.
    ASSERT_EQ(admin({"tasks", "import", path("out.csv"), "--subject", "английский", "--task", "Звери"}).status, 0);
    const std::string sql = "SELECT questions || '#' || answers || '#' || categoryId FROM tOwnTasks WHERE id=";
    EXPECT_EQ(queryText(folder.playersDb(), sql + "1000001"), queryText(folder.playersDb(), sql + "1000002"));
    ASSERT_EQ(admin({"tasks", "export", "1000002", path("again.csv")}).status, 0);
    EXPECT_EQ(testdata::readFile(folder.path() + "again.csv"), exported);

    const AdminRun removed = admin({"tasks", "remove", "1000001"});
    ASSERT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(admin({"tasks", "list"}).out, "Номер\tПредмет\tЗадание\tПар\n1000002\tАнглийский\tЗвери\t3\n");
    EXPECT_EQ(ownTasks(), 2) << "a removed task stays in the file";
}

// Texts with tabs, blanks around and the first characters of formulas: the exported file keeps
// them from a spreadsheet's formulas and makes the same task again.
TEST_F(AdminTasksTest, anExportedTaskWithTabsAndFormulaLikeTextsImportsTheSame)
{
    const QString words =
        file("words.csv", "\"кот\tрыжий\";cat\n'=1+1;\" два \"\n-5;'-2+3\n\"@мышь\t\";'+mouse\n''=x;кот\n");
    ASSERT_EQ(admin({"tasks", "import", words, "--subject", "Разное", "--task", "Первое"}).status, 0);
    const std::string sql = "SELECT questions || '#' || answers FROM tOwnTasks WHERE id=";
    EXPECT_EQ(queryText(folder.playersDb(), sql + "1000001"),
              "кот\tрыжий|=1+1|-5|@мышь\t|'=x#cat| два |-2+3|+mouse|кот");

    ASSERT_EQ(admin({"tasks", "export", "1000001", path("out.csv")}).status, 0);
    const std::string exported = testdata::readFile(folder.path() + "out.csv");
    EXPECT_EQ(exported,
              "\xEF\xBB\xBF\"кот\tрыжий\";cat\r\n'=1+1;\" два \"\r\n-5;'-2+3\r\n\"'@мышь\t\";'+mouse\r\n"
              "''=x;кот\r\n");
    ASSERT_EQ(admin({"tasks", "import", path("out.csv"), "--subject", "Разное", "--task", "Второе"}).status, 0);
    EXPECT_EQ(queryText(folder.playersDb(), sql + "1000002"), queryText(folder.playersDb(), sql + "1000001"));
}

// An administrator's terminal shows the tool's own words only, also where no desktop session
// set XDG_RUNTIME_DIR (sudo, cron, ssh) and the tool measures words off screen.
TEST_F(AdminTasksTest, theToolPrintsNothingButItsOwnWordsOutsideADesktopSession)
{
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const QString words = file("words.csv", "кот;cat\nпёс;dog\n");
    const std::vector<std::pair<QStringList, std::string>> commands = {
        {{"tasks", "import", words, "--subject", "Английский", "--task", "Животные"}, "добавлено"},
        {{"tasks", "list"}, "Животные"},
        {{"tasks", "export", "1000001", path("out.csv")}, ""},
    };
    for (const auto &[arguments, said] : commands) {
        const AdminRun run = admin(arguments);
        EXPECT_EQ(run.status, 0) << arguments.join(' ').toStdString();
        EXPECT_NE(run.out.find(said), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "") << arguments.join(' ').toStdString();
    }
    if (!runtimeDir.isNull())
        qputenv("XDG_RUNTIME_DIR", runtimeDir);
}

struct Refusal {
    const char *name;
    std::string bytes; // the file imported, when the command imports words.csv
    QStringList arguments;
    int status;
    const char *message;
};

// The case's name in the test's output, in place of its bytes.
void PrintTo(const Refusal &refusal, std::ostream *out)
{
    *out << refusal.name;
}

class AdminRefusalTest : public AdminTasksTest, public ::testing::WithParamInterface<Refusal>
{
};

TEST_P(AdminRefusalTest, saysWhyAndAddsNothing)
{
    // One task is there already.
    file("first.csv", "кот;cat\nсобака;dog\n");
    ASSERT_EQ(admin({"tasks", "import", path("first.csv"), "--subject", "Английский", "--task", "Животные"}).status, 0);
    QStringList arguments;
    for (const QString &argument : GetParam().arguments)
        arguments << (argument == "FILE" ? file("words.csv", GetParam().bytes) : argument);
    const AdminRun run = admin(arguments);
    EXPECT_EQ(run.status, GetParam().status) << run.out << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_EQ(ownTasks(), 1);
    EXPECT_EQ(queryInt(folder.playersDb(), "SELECT count(*) FROM tOwnCategories"), 1);
}

const QStringList ImportNew = {"tasks", "import", "FILE", "--subject", "Новый предмет", "--task", "Новое"};

INSTANTIATE_TEST_SUITE_P(
    BadInput, AdminRefusalTest,
    ::testing::Values(
        Refusal{"emptyFile", "", ImportNew, 1, "Файл пуст"},
        Refusal{"oneColumn", "кот\nсобака\n", ImportNew, 1, "один столбец"},
        Refusal{"binaryJunk",
                std::string("\x7F"
                            "ELF\x02\x01\x01\x00\x00",
                            9),
                ImportNew, 1, "Строка 1: в файле двоичные данные"},
        Refusal{"unbalancedQuote", "кот;cat\nмышь;mouse\n\"собака;dog\nслон;elephant\n", ImportNew, 1,
                "Строка 3: кавычка открыта и не закрыта"},
        Refusal{
            "everyProblemWithItsLine", "кот;cat\n;dog\nкот;kitten\nмышь\n", ImportNew, 1,
            "ошибок: 3:\nСтрока 2: пустой вопрос\nСтрока 3: вопрос «кот» уже есть в строке 1\nСтрока 4: нет ответа"},
        Refusal{"textTooLongForATarget", "Шри-Ланка;Шри-Джаяварденепура-Котте\nФранция;Париж\n", ImportNew, 1,
                "Строка 1: ответ «Шри-Джаяварденепура-Котте» слишком длинный: на мишени его не прочесть"},
        Refusal{"existingTaskName",
                "мышь;mouse\nслон;elephant\n",
                {"tasks", "import", "FILE", "--subject", "английский", "--task", "ЖИВОТНЫЕ"},
                1,
                "В предмете «Английский» уже есть задание «ЖИВОТНЫЕ»"},
        Refusal{"subjectOf300Characters",
                "мышь;mouse\nслон;elephant\n",
                {"tasks", "import", "FILE", "--subject", QString(300, QChar(u'я')), "--task", "Новое"},
                1,
                "Название предмета длиннее 200 знаков (300)"},
        Refusal{"missingFile",
                "",
                {"tasks", "import", "/nonexistent/words.csv", "--subject", "A", "--task", "B"},
                1,
                "Не удалось открыть файл «/nonexistent/words.csv»"},
        Refusal{"titleLineTakenAsAPair", "Словарные слова\nкорова;к_рова\nворона;в_рона\n", ImportNew, 1,
                "Строка 1: нет ответа: у вопроса «Словарные слова» только один столбец\nПервая строка «Словарные "
                "слова» взята парой: на заголовок столбцов она не похожа (если это заголовок: --header)."},
        Refusal{"utf16",
                std::string("\xFF\xFE:\x04;\x00"
                            "c\x00\r\x00\n\x00",
                            12),
                ImportNew, 1, "Файл в кодировке UTF-16, а нужен текст в UTF-8. Сохраните файл в кодировке UTF-8"},
        Refusal{"linesInTwoEncodings", "кот;cat\n\xF1\xEE\xE1\xE0\xEA\xE0;dog\n", ImportNew, 1,
                "В файле строки в разных кодировках: строка 1 в UTF-8, а строка 2 — нет"},
        Refusal{"importWithoutTaskName", "", {"tasks", "import", "FILE", "--subject", "A"}, 2, "укажите файл"},
        Refusal{"headerAndNoHeader",
                "Вопрос;Ответ\nкот;cat\nсобака;dog\n",
                {"tasks", "import", "FILE", "--subject", "A", "--task", "B", "--header", "--no-header"},
                2,
                "[--header | --no-header]"},
        Refusal{"exportOfAnUnknownTask", "", {"tasks", "export", "1000005", "out.csv"}, 1, "нет"},
        Refusal{
            "exportOfACatalogueTaskId", "", {"tasks", "export", "1", "out.csv"}, 1, "своего задания с номером 1 нет"},
        Refusal{"removeOfANonNumber", "", {"tasks", "remove", "первое"}, 2, "укажите номер"}),
    [](const auto &info) { return std::string(info.param.name); });

struct HeaderImport {
    const char *name;
    std::string bytes;
    QStringList flags;
    const char *said; // the second line of the output
    const char *questions; // as stored
};

void PrintTo(const HeaderImport &import, std::ostream *out)
{
    *out << import.name;
}

class AdminHeaderTest : public AdminTasksTest, public ::testing::WithParamInterface<HeaderImport>
{
};

TEST_P(AdminHeaderTest, takesTheFirstLineAsAskedAndSaysWhich)
{
    const AdminRun run = admin(QStringList{"tasks", "import", file("words.csv", GetParam().bytes), "--subject",
                                           "Природа", "--task", "Животные"}
                               + GetParam().flags);
    ASSERT_EQ(run.status, 0) << run.err;
    const size_t secondLine = run.out.find('\n') + 1;
    EXPECT_EQ(run.out.substr(secondLine), std::string(GetParam().said) + "\n") << run.out;
    EXPECT_EQ(queryText(folder.playersDb(), "SELECT questions FROM tOwnTasks"), GetParam().questions);
}

const std::string Names = "Вопрос;Ответ\r\nкошка;мяу\r\nсобака;гав\r\n";
const std::string OwnNames = "Животное;Как говорит\r\nкошка;мяу\r\nсобака;гав\r\n";

INSTANTIATE_TEST_SUITE_P(
    FirstLine, AdminHeaderTest,
    ::testing::Values(
        HeaderImport{"recognised",
                     Names,
                     {},
                     "Первая строка «Вопрос;Ответ» похожа на заголовок столбцов и в задание не вошла (взять её "
                     "парой: --no-header).",
                     "кошка|собака"},
        HeaderImport{"takenAsAPairWhenAsked",
                     Names,
                     {"--no-header"},
                     "Первая строка «Вопрос;Ответ» взята парой (--no-header).",
                     "Вопрос|кошка|собака"},
        HeaderImport{"theTeachersOwnWordsArePairs",
                     OwnNames,
                     {},
                     "Первая строка «Животное;Как говорит» взята парой: на заголовок столбцов она не похожа (если "
                     "это заголовок: --header).",
                     "Животное|кошка|собака"},
        HeaderImport{"theTeachersOwnWordsAsAHeaderWhenAsked",
                     OwnNames,
                     {"--header"},
                     "Первая строка «Животное;Как говорит» — заголовок столбцов (--header), в задание не вошла.",
                     "кошка|собака"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AdminTasksTest, resultsExportHasEveryListedChildOnTheTasksBegunWithTheirSubjectAndGrade)
{
    execSql(folder.tasksDb(), "UPDATE tTasks SET grade = 1 WHERE id = 1;");
    file("words.csv", "cat;кошка\ndog;собака\nmouse;мышь\n");
    ASSERT_EQ(admin({"tasks", "import", path("words.csv"), "--subject", "Английский", "--task", "Животные"}).status, 0);
    execSql(folder.playersDb(),
            "INSERT INTO tPlayers (id, name, soundId) VALUES (2, 'Аня', 0), (3, 'Боря', 0),"
            " (5, '=HYPERLINK(\"http://x/?d=\"&B1,\"y\")', 0);"
            "INSERT INTO tPlayers (id, name, soundId, isDeleted) VALUES (4, 'Ушедший', 0, 1);"
            "INSERT INTO tTaskStates (playerId, taskId, rightItems, wrongItems, rightItemsCount, wrongItemsCount,"
            " totalItemsCount) VALUES (2, 1000001, 'cat', 'dog', 1, 1, 3), (3, 1, 'а|б|в', '', 3, 0, 3),"
            " (4, 1000001, 'cat|dog|mouse', '', 3, 0, 3), (5, 1, 'а', 'б', 1, 1, 3);");
    const AdminRun run = admin({"results", "export", path("results.csv")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(": 3 строк"), std::string::npos) << run.out;
    // A child's name that a spreadsheet would run as a formula is written as text.
    EXPECT_EQ(testdata::readFile(folder.path() + "results.csv"),
              "\xEF\xBB\xBF"
              "Ученик,Предмет,Задание,Класс,Верно,Неверно,Ещё не отвечено,Всего,Итог\r\n"
              "\"'=HYPERLINK(\"\"http://x/?d=\"\"&B1,\"\"y\"\")\",Русский язык,Буквы,1,1,1,1,3,1 из 3 верно\r\n"
              "Аня,Английский,Животные,,1,1,1,3,1 из 3 верно\r\n"
              "Боря,Русский язык,Буквы,1,3,0,0,3,3 из 3 верно\r\n");
    EXPECT_EQ(admin({"results", "export"}).status, 2);
}

// A file named .xlsx is written as a workbook, a sheet per class, that Gnumeric opens.
TEST_F(AdminTasksTest, resultsExportToAnXlsxFileWritesAWorkbookWithASheetPerClass)
{
    execSql(folder.playersDb(),
            "INSERT INTO tPlayers (id, name, soundId) VALUES (2, 'Аня', 0), (3, 'Боря', 0);"
            "INSERT INTO tClasses (id, name) VALUES (1, '1 А');"
            "INSERT INTO tClassMembers (playerId, classId) VALUES (2, 1);"
            "INSERT INTO tTaskStates (playerId, taskId, rightItems, wrongItems, rightItemsCount, wrongItemsCount,"
            " totalItemsCount) VALUES (2, 1, 'а', 'б', 1, 1, 4), (3, 1, 'а|б|в', '', 3, 0, 4);");
    const AdminRun run = admin({"results", "export", path("results.XLSX")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("лист на каждый класс"), std::string::npos) << run.out;
    QProcess ssconvert;
    ssconvert.start("ssconvert",
                    {"-S", "--export-type=Gnumeric_stf:stf_assistant", "-O",
                     "separator=| quoting-mode=never eol=unix format=preserve", path("results.XLSX"),
                     QString::fromStdString(folder.path() + "sheet%n.txt")});
    ASSERT_TRUE(ssconvert.waitForFinished(120000));
    ASSERT_EQ(ssconvert.exitCode(), 0) << ssconvert.readAllStandardError().toStdString();
    const std::string heading = "Класс|Ученик|Предмет|Задание|Для класса|Доля верных|Ходов|Последняя игра\n";
    EXPECT_EQ(testdata::readFile(folder.path() + "sheet0.txt"), heading + "1 А|Аня|Русский язык|Буквы||25%|0|\n");
    EXPECT_EQ(testdata::readFile(folder.path() + "sheet1.txt"), heading + "|Боря|Русский язык|Буквы||75%|0|\n");
}

} // namespace
