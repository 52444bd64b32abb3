// quillomar-admin class ...: the teacher's classes in the players database the game uses
// (players.db of the program folder, of the shared players folder, or the players' server that
// options.db names), for administrators and scripts.

// own
#include "classes.h"
#include "gamestores.h"
#include "modules/classes.h"
#include "platform/text.h"
// std
#include <algorithm>
#include <iostream>
#include <optional>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

using Args = std::vector<std::string>;

// The players database as the game finds it, with its classes.
struct Store : TGameStores {
    std::optional<TClasses> classes;

    Store() { classes.emplace(players); }

    // The live class called AName, or a refusal said on stderr.
    std::optional<TClasses::Class> Class(const std::string &AName)
    {
        std::optional<TClasses::Class> found = classes->Find(AName);
        if (!found)
            std::cerr << "quillomar-admin: класса «" << platform::Excerpt(AName, 40)
                      << "» нет. Список: quillomar-admin class list\n";
        return found;
    }
    // The listed player called AName, or a refusal said on stderr.
    std::optional<TClasses::Pupil> Pupil(const std::string &AName)
    {
        std::optional<TClasses::Pupil> found = classes->FindPupil(AName);
        if (!found)
            std::cerr << "quillomar-admin: игрока «" << platform::Excerpt(AName, 40) << "» нет.\n";
        return found;
    }
};

bool Plain(const Args &args, size_t count)
{
    if (args.size() != count)
        return false;
    for (const std::string &arg : args)
        if (!arg.empty() && arg[0] == '-')
            return false;
    return true;
}

int Add(const Args &args)
{
    if (!Plain(args, 1)) {
        std::cerr << "quillomar-admin: укажите название класса: quillomar-admin class add НАЗВАНИЕ\n";
        return ExitUsage;
    }
    const std::string name = TClasses::CheckedName(args[0]);
    Store store;
    store.classes->Add(name);
    std::cout << "Класс «" << name << "» добавлен.\n";
    return ExitOk;
}

int Rename(const Args &args)
{
    if (!Plain(args, 2)) {
        std::cerr << "quillomar-admin: укажите прежнее и новое название: quillomar-admin class rename СТАРОЕ НОВОЕ\n";
        return ExitUsage;
    }
    const std::string name = TClasses::CheckedName(args[1]);
    Store store;
    const std::optional<TClasses::Class> found = store.Class(args[0]);
    if (!found)
        return ExitFailed;
    store.classes->Rename(found->id, name);
    std::cout << "Класс «" << found->name << "» теперь называется «" << name << "».\n";
    return ExitOk;
}

int Remove(const Args &args)
{
    if (!Plain(args, 1)) {
        std::cerr << "quillomar-admin: укажите название класса: quillomar-admin class remove НАЗВАНИЕ\n";
        return ExitUsage;
    }
    Store store;
    const std::optional<TClasses::Class> found = store.Class(args[0]);
    if (!found)
        return ExitFailed;
    store.classes->Remove(found->id);
    std::cout << "Класс «" << found->name << "» удалён; его ученики (" << found->pupils
              << ") остались в игре без класса.\n";
    return ExitOk;
}

int List(const Args &args)
{
    if (!Plain(args, args.size()) || args.size() > 1) {
        std::cerr << "quillomar-admin: лишние аргументы: quillomar-admin class list [КЛАСС]\n";
        return ExitUsage;
    }
    Store store;
    std::vector<TClasses::Class> classes;
    if (args.empty()) {
        classes = store.classes->List();
    } else {
        const std::optional<TClasses::Class> found = store.Class(args[0]);
        if (!found)
            return ExitFailed;
        classes.push_back(*found);
    }
    if (classes.empty()) {
        std::cout << "Классов пока нет.\n";
        return ExitOk;
    }
    const std::vector<TClasses::Pupil> pupils = store.classes->Pupils();
    const auto listPupils = [&](int32_t classId) {
        for (const TClasses::Pupil &pupil : pupils)
            if (pupil.classId == classId)
                std::cout << "\t" << pupil.name << "\n";
    };
    std::cout << "Класс\tУчеников\n";
    for (const TClasses::Class &item : classes) {
        std::cout << item.name << "\t" << item.pupils << "\n";
        listPupils(item.id);
    }
    if (args.empty()) {
        const auto outside = std::count_if(pupils.begin(), pupils.end(),
                                           [](const TClasses::Pupil &pupil) { return pupil.classId == 0; });
        if (outside > 0) {
            std::cout << "(без класса)\t" << outside << "\n";
            listPupils(0);
        }
    }
    return ExitOk;
}

int Put(const Args &args)
{
    if (!Plain(args, 2)) {
        std::cerr << "quillomar-admin: укажите игрока и класс: quillomar-admin class put ИГРОК КЛАСС\n";
        return ExitUsage;
    }
    Store store;
    const std::optional<TClasses::Pupil> pupil = store.Pupil(args[0]);
    if (!pupil)
        return ExitFailed;
    const std::optional<TClasses::Class> found = store.Class(args[1]);
    if (!found)
        return ExitFailed;
    store.classes->Put(pupil->id, found->id);
    std::cout << "Игрок «" << pupil->name << "» теперь в классе «" << found->name << "».\n";
    return ExitOk;
}

int Leave(const Args &args)
{
    if (!Plain(args, 1)) {
        std::cerr << "quillomar-admin: укажите игрока: quillomar-admin class leave ИГРОК\n";
        return ExitUsage;
    }
    Store store;
    const std::optional<TClasses::Pupil> pupil = store.Pupil(args[0]);
    if (!pupil)
        return ExitFailed;
    if (pupil->classId == 0) {
        std::cout << "Игрок «" << pupil->name << "» и так не в классе.\n";
        return ExitOk;
    }
    store.classes->Put(pupil->id, 0);
    std::cout << "Игрок «" << pupil->name << "» больше не в классе; его успехи остались.\n";
    return ExitOk;
}

int Import(const Args &args)
{
    if (!Plain(args, 2)) {
        std::cerr << "quillomar-admin: укажите файл и класс: quillomar-admin class import FILE КЛАСС\n";
        return ExitUsage;
    }
    Store store;
    const std::optional<TClasses::Class> found = store.Class(args[1]);
    if (!found)
        return ExitFailed;
    const TClasses::ImportReport report = store.classes->Import(args[0], found->id);
    (report.problem.empty() ? std::cout : std::cerr)
        << (report.problem.empty() ? "" : "quillomar-admin: ") << "Класс «" << found->name << "», файл «" << args[0]
        << "»: " << report.Text() << "\n";
    return report.problem.empty() && report.added() > 0 ? ExitOk : ExitFailed;
}

} // namespace

std::vector<TAdminCommand> ClassCommands()
{
    return {
        {"add", "НАЗВАНИЕ", "добавить класс",
         "Добавляет класс (например «2 Б»). Название: одна строка до 40 знаков; пробелы по краям\n"
         "отбрасываются. Два живых класса с одним названием (без учёта регистра и ё/е) быть не может.\n"
         "Код выхода: 0 добавлен, 1 название не подходит или занято.",
         Add},
        {"rename", "СТАРОЕ НОВОЕ", "переименовать класс",
         "Даёт классу СТАРОЕ название НОВОЕ, по тем же правилам, что class add.\n"
         "Код выхода: 0 переименован, 1 класса нет или название не подходит.",
         Rename},
        {"remove", "НАЗВАНИЕ", "удалить класс, оставив его учеников",
         "Убирает класс из списков. Его ученики остаются в игре со всеми успехами, но без класса.\n"
         "Код выхода: 0 удалён, 1 такого класса нет.",
         Remove},
        {"list", "[КЛАСС]", "показать классы и их учеников",
         "Выводит классы через табуляцию: название и число учеников, а под каждым классом его\n"
         "учеников по алфавиту, по одному в строке, начатой табуляцией. В конце строкой «(без класса)»\n"
         "идут ученики, которые ни в одном классе. С названием КЛАСС выводит только этот класс.\n"
         "Код выхода: 0 выведено, 1 такого класса нет.",
         List},
        {"put", "ИГРОК КЛАСС", "перевести игрока в класс",
         "Переводит игрока с именем ИГРОК (без учёта регистра и ё/е) в класс КЛАСС; ученик бывает\n"
         "только в одном классе, прежний класс он покидает.\n"
         "Код выхода: 0 переведён, 1 нет такого игрока или класса.",
         Put},
        {"leave", "ИГРОК", "вывести игрока из класса",
         "Выводит игрока с именем ИГРОК из его класса: он остаётся в игре со всеми успехами, без\n"
         "класса, и выбирает задание сам.\n"
         "Код выхода: 0 выведен (или уже не был в классе), 1 нет такого игрока.",
         Leave},
        {"import", "FILE КЛАСС", "добавить в класс учеников из списка имён",
         "Читает имена из файла: по одному в строке или первый столбец таблицы, сохранённой как\n"
         "CSV; кодировка UTF-8 (с меткой BOM или без) или Windows-1251, файл в UTF-16 не принимается.\n"
         "Имя в кавычках теряет их, как в таблице. Первая строка «Имя», «ФИО» или «Ученик» считается\n"
         "заголовком. Каждое имя становится новым игроком в классе КЛАСС, если его примет окно\n"
         "«Добавить игрока»: имя, которое уже есть (без учёта регистра и ё/е, и латинских букв,\n"
         "похожих на русские, в русском слове), пустое, длиннее 255 букв или не в одну строку, не\n"
         "добавляется; строка длиннее 8 КБ не читается. Имя с латинскими буквами среди русских\n"
         "добавляется с предупреждением. Все имена записываются разом: прерванная загрузка не\n"
         "добавляет никого. Выводит, сколько добавлено, и каждое отказанное или сомнительное имя\n"
         "(его начало) с номером строки и причиной.\n"
         "Код выхода: 0 добавлен хотя бы один, 1 никто не добавлен или файл не читается.",
         Import},
    };
}
