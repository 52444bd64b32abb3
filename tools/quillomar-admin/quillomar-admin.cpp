// quillomar-admin: the administrator's tool for the files of the program folder it lies in.
//
//   quillomar-admin catalogue check FILE     is FILE a catalogue the game can use?
//   quillomar-admin catalogue update [URL]   the newest catalogue from the update service
//   quillomar-admin catalogue keygen|sign ...  the keys and signatures of a school's own catalogues
//   quillomar-admin server init|import|export URI ...   the players database on a server (server.cpp)
//   quillomar-admin tasks import|export|list|remove ...   the teacher's own tasks (tasks.cpp)
//   quillomar-admin results export FILE      every child's results on the tasks begun (tasks.cpp)
//   quillomar-admin class add|rename|remove|list|put|import ...   the teacher's classes (classes.cpp)
//
// Commands come in groups; every group and command answers --help. Exit status: 0 done, 1 refused or
// failed, 2 a command line it does not understand.

// own
#include "classes.h"
#include "teacher.h"
#include "server.h"
#include "tasks.h"
#include "modules/cataloguecheck.h"
#include "modules/dboptions.h"
#include "modules/dbtasks.h"
#include "modules/setup.h"
#include "platform/appdir.h"
#include "platform/signature.h"
#include "platform/wholefile.h"
// Qt
#include <QtGlobal>
// std
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

using Args = std::vector<std::string>;

using Command = TAdminCommand;

struct Group {
    const char *name;
    const char *summary;
    std::vector<Command> commands;
};

bool WantsHelp(const Args &args)
{
    for (const std::string &arg : args)
        if (arg == "--help" || arg == "-h")
            return true;
    return false;
}

int CatalogueCheck(const Args &args)
{
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        std::cerr << "quillomar-admin: укажите один файл каталога: quillomar-admin catalogue check FILE\n";
        return ExitUsage;
    }
    const std::vector<std::string> reasons = TCatalogueCheck(TCatalogueCheck::DefaultPicturesDir()).Check(args[0]);
    if (reasons.empty()) {
        std::cout << "Каталог «" << args[0] << "» подходит для игры.\n";
        return ExitOk;
    }
    std::cout << "Каталог «" << args[0] << "» не подходит для игры:\n" << TCatalogueCheck::JoinReasons(reasons) << "\n";
    return ExitFailed;
}

// The version of the catalogue in place, as the game shows it; empty when it cannot be read.
std::string InstalledVersion(const std::string &tasksDb)
{
    try {
        TTasksDataModule tasks;
        tasks.ConnectTo(tasksDb);
        return tasks.qryVersion.asString("dbVersion");
    } catch (const std::exception &) {
        return {};
    }
}

int CatalogueUpdate(const Args &args)
{
    if (args.size() > 1 || (!args.empty() && (args[0].empty() || args[0][0] == '-'))) {
        std::cerr << "quillomar-admin: лишние аргументы: quillomar-admin catalogue update [URL]\n";
        return ExitUsage;
    }
    // Beside the program, or the user's own copy of an installed program's catalogue.
    const std::string tasksDb = platform::UpdatedTasksDbPath();
    const std::string newDb = platform::DownloadedTasksDbPath();

    std::string address;
    std::string trustedKeys;
    try {
        TdtmOptions options;
        options.Connect();
        if (args.empty())
            address = options.GetStringSetting(TSetupDataModule::ServiceUrlSetting);
        try {
            trustedKeys = options.GetStringSetting(TSetupDataModule::TrustedKeysSetting);
        } catch (const std::exception &) {
            trustedKeys.clear(); // an options file made before the option: the publisher's key alone
        }
    } catch (const std::exception &error) {
        if (args.empty()) {
            std::cerr << "quillomar-admin: не удалось прочитать адрес сервиса обновления из options.db: "
                      << error.what() << "\nУкажите адрес сами: quillomar-admin catalogue update URL\n";
            return ExitFailed;
        }
    }
    address = TSetupDataModule::ServiceAddressFrom(args.empty() ? address : args[0]);
    if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
        std::cerr << "quillomar-admin: адрес сервиса должен начинаться с https:// или http://: «" << address << "»\n";
        return ExitUsage;
    }

    TSetupDataModule setup;
    const std::string version = InstalledVersion(tasksDb);
    const TSetupDataModule::CheckAnswer answer = setup.CheckService(address, version);
    if (answer.body.empty()) {
        std::cerr << "quillomar-admin: сервис обновления " << address << " не ответил"
                  << (answer.error.empty() ? std::string(".") : ": " + answer.error) << "\n";
        return ExitFailed;
    }
    if (!answer.newer()) {
        std::cout << "Обновление не требуется (версия каталога " << version << "). " << answer.message() << "\n";
        return ExitOk;
    }

    setup.InstalledVersion = version;
    setup.OfferedVersion = answer.offeredVersion;
    setup.TrustedKeys = TSetupDataModule::TrustedKeysFrom(trustedKeys);
    const TSetupDataModule::Outcome outcome = setup.DownloadTasksDbFrom(address, newDb);
    if (!outcome.ok) {
        std::cerr << "quillomar-admin: каталог заданий не обновлён. " << outcome.message << "\n";
        if (!outcome.reasons.empty())
            std::cerr << TCatalogueCheck::JoinReasons(outcome.reasons) << "\n";
        return ExitFailed;
    }

    std::string error;
    TTasksDataModule tasks;
    const TSetupDataModule::InstallResult result = TSetupDataModule::InstallTasksDb(
        newDb, tasksDb, [&] { tasks.conTasks.close(); }, [&] { tasks.ConnectTo(tasksDb); },
        TSetupDataModule::ReplaceFile, error);
    switch (result) {
    case TSetupDataModule::InstallResult::Installed:
        std::cout << "Каталог заданий обновлён: версия " << tasks.qryVersion.asString("dbVersion") << ".\n";
        return ExitOk;
    case TSetupDataModule::InstallResult::NotReplaced:
        std::cerr << "quillomar-admin: не удалось заменить " << tasksDb
                  << " (нет прав на запись в папку программы, или файл занят другой программой). Прежний каталог "
                     "остался на месте.\n";
        break;
    case TSetupDataModule::InstallResult::RestoredOld:
        std::cerr << "quillomar-admin: новый каталог не читается, прежний возвращён на место: " << error << "\n";
        break;
    case TSetupDataModule::InstallResult::Broken:
        std::cerr << "quillomar-admin: каталог заданий " << tasksDb << " не читается: " << error << "\n";
        break;
    }
    return ExitFailed;
}

// A key file as read: its first line, and what the file tells about itself.
struct KeyFile {
    std::string line; // empty when there is none
    bool tooLarge = false; // more bytes than a key file holds: not read to its end
    mode_t mode = 0; // the permissions of a regular file; 0 for a pipe or a device
};

// Reads no more than a key file can hold: a device (/dev/zero) or a pipe that never ends is not
// read to its end. A pipe the shell hands over (--key <(...)) is read as it comes.
KeyFile ReadKeyFile(const std::string &path)
{
    constexpr size_t MaxKeyFileBytes = 4096;
    KeyFile key;
    // Opening a pipe without a writer would wait for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return key;
    struct stat info {
    };
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        key.mode = info.st_mode & 07777;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string bytes;
    char buffer[1024];
    while (bytes.size() <= MaxKeyFileBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    key.tooLarge = bytes.size() > MaxKeyFileBytes;
    if (!key.tooLarge)
        key.line = bytes.substr(0, bytes.find('\n'));
    return key;
}

// Writes ALine to a new file APath readable by AMode only; never over an existing file.
bool WriteNewFile(const std::string &path, const std::string &line, mode_t mode, std::string &error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const std::string text = line + "\n";
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok) {
        error = std::strerror(errno);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

int CatalogueKeygen(const Args &args)
{
    if (args.size() != 2 || args[0].empty() || args[1].empty() || args[0][0] == '-' || args[1][0] == '-') {
        std::cerr << "quillomar-admin: укажите два файла: quillomar-admin catalogue keygen SECRET PUBLIC\n";
        return ExitUsage;
    }
    const platform::signature::KeyPair pair = platform::signature::NewKeyPair();
    std::string error;
    if (!WriteNewFile(args[0], pair.secretKey, 0600, error)) {
        std::cerr << "quillomar-admin: не удалось создать файл секретного ключа «" << args[0] << "»: " << error
                  << " (существующий файл не перезаписывается)\n";
        return ExitFailed;
    }
    if (!WriteNewFile(args[1], pair.publicKey, 0644, error)) {
        ::unlink(args[0].c_str());
        std::cerr << "quillomar-admin: не удалось создать файл открытого ключа «" << args[1] << "»: " << error
                  << " (существующий файл не перезаписывается)\n";
        return ExitFailed;
    }
    std::cout << "Секретный ключ: " << args[0] << " (храните его у себя, никому не передавайте).\n"
              << "Открытый ключ: " << pair.publicKey << "\n"
              << "Добавьте открытый ключ в параметр " << TSetupDataModule::TrustedKeysSetting
              << " файла options.db на каждом компьютере, который берёт каталоги с вашего сервиса.\n";
    return ExitOk;
}

int CatalogueSign(const Args &args)
{
    if (args.size() != 3 || args[1] != "--key" || args[0].empty() || args[0][0] == '-') {
        std::cerr << "quillomar-admin: quillomar-admin catalogue sign FILE --key SECRET\n";
        return ExitUsage;
    }
    const std::string &file = args[0];
    const std::vector<std::string> reasons = TCatalogueCheck(TCatalogueCheck::DefaultPicturesDir()).Check(file);
    if (!reasons.empty()) {
        std::cerr << "quillomar-admin: каталог «" << file << "» не подписан, он не подходит для игры:\n"
                  << TCatalogueCheck::JoinReasons(reasons) << "\n";
        return ExitFailed;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const KeyFile key = ReadKeyFile(args[2]);
    if (key.tooLarge) {
        std::cerr << "quillomar-admin: в файле «" << args[2]
                  << "» нет секретного ключа: он больше, чем бывает файл ключа (ключ — одна короткая строка)\n";
        return ExitFailed;
    }
    // As ssh warns of a private key others can read: whoever reads it signs catalogues as the school.
    if ((key.mode & (S_IRGRP | S_IROTH)) != 0) {
        char mode[12];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(key.mode));
        std::cerr << "quillomar-admin: ВНИМАНИЕ: файл секретного ключа «" << args[2]
                  << "» могут читать другие пользователи (права " << mode
                  << "). Любой, кто прочтёт ключ, сможет подписывать каталоги, которым доверяют компьютеры "
                     "школы. Закройте доступ: chmod 600 "
                  << args[2] << "\n";
    }
    std::string signature;
    try {
        signature = platform::signature::Sign(bytes.str(), key.line);
    } catch (const std::invalid_argument &) {
        std::cerr << "quillomar-admin: в файле «" << args[2]
                  << "» нет секретного ключа (его делает quillomar-admin catalogue keygen)\n";
        return ExitFailed;
    }
    // A service never serves half a signature.
    const std::string target = file + ".sig";
    std::string why;
    if (!platform::WriteWhole(target, signature + "\n", &why)) {
        std::cerr << "quillomar-admin: не удалось записать подпись «" << target << "»: " << why << "\n";
        return ExitFailed;
    }
    std::cout << "Подпись каталога записана в " << target << ".\n";
    return ExitOk;
}

const std::vector<Group> &Groups()
{
    static const std::vector<Group> groups = {
        {"catalogue",
         "каталог заданий tasks.db",
         {
             {"check", "FILE", "проверить, подходит ли файл FILE как каталог заданий",
              "Проверяет файл так же, как игра при запуске и при обновлении: открывает его, читает\n"
              "все списки и сверяет их с пределами (число заданий, длина текстов, длительность игры,\n"
              "картинки цветовых тем в папке images рядом с программой).\n"
              "Выводит причины, по которым файл не подходит. Код выхода: 0 подходит, 1 не подходит.",
              CatalogueCheck},
             {"update", "[URL]", "скачать новый каталог с сервиса обновления и установить его",
              "Спрашивает сервис обновления, есть ли каталог новее, скачивает его с подписью, проверяет\n"
              "и ставит на место tasks.db в папке программы, как это делает окно «Обновление» игры.\n"
              "Каталог ставится, только если его подпись сходится с ключом издателя или ключом из\n"
              "UpdateTrustedKeys, а версия выше установленной и не выше той, что назвал сервис.\n"
              "URL: адрес сервиса (например https://192.0.2.10:8443); без него берётся параметр\n"
              "UpdateServiceUrl из options.db рядом с программой.\n"
              "Код выхода: 0 каталог обновлён или обновление не нужно, 1 ошибка.",
              CatalogueUpdate},
             {"keygen", "SECRET PUBLIC", "сделать пару ключей для подписи своих каталогов",
              "Делает пару ключей Ed25519: секретный в файл SECRET (читать может только владелец),\n"
              "открытый в файл PUBLIC. Существующие файлы не перезаписываются.\n"
              "Открытый ключ школа добавляет в параметр UpdateTrustedKeys файла options.db, чтобы\n"
              "игра принимала каталоги, подписанные секретным.",
              CatalogueKeygen},
             {"sign", "FILE --key SECRET", "подписать каталог FILE секретным ключом",
              "Проверяет каталог FILE, как catalogue check, и записывает его подпись в FILE.sig.\n"
              "Сервис обновления отдаёт FILE.sig рядом с каталогом; игра устанавливает только\n"
              "каталог, подпись которого сходится с ключом издателя или ключом из UpdateTrustedKeys.\n"
              "Предупреждает, если файл SECRET могут читать другие пользователи.\n"
              "Код выхода: 0 подписан, 1 каталог не подходит или ключ не читается.",
              CatalogueSign},
         }},
        {adminserver::GroupName, adminserver::GroupSummary, adminserver::Commands()},
        {"tasks", "свои задания учителя в players.db", TasksCommands()},
        {"results", "результаты детей по заданиям", ResultsCommands()},
        {"class", "классы учеников в базе данных игроков", ClassCommands()},
        {"teacher", "пароль учителя в базе данных игроков", TeacherCommands()},
    };
    return groups;
}

// The tool says only its own words. Qt's remarks on a desktop the tool does not use (no
// XDG_RUNTIME_DIR under sudo, cron or ssh when the words are measured off screen) are no news
// to an administrator; a failure that stops Qt is still said.
void QtMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg)
        std::cerr << "quillomar-admin: " << message.toStdString() << "\n";
}

void PrintUsage(std::ostream &out)
{
    out << "Использование: quillomar-admin ГРУППА КОМАНДА [АРГУМЕНТЫ]\n\nГруппы и команды:\n";
    for (const Group &group : Groups()) {
        out << "  " << group.name << " — " << group.summary << "\n";
        for (const Command &command : group.commands)
            out << "    " << group.name << " " << command.name << " " << command.arguments << "\n        "
                << command.summary << "\n";
    }
    out << "\nПодробнее: quillomar-admin ГРУППА КОМАНДА --help\n";
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(QtMessage);
    const Args args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage(std::cerr);
        return ExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        PrintUsage(std::cout);
        return ExitOk;
    }
    for (const Group &group : Groups()) {
        if (args[0] != group.name)
            continue;
        if (args.size() < 2 || args[1] == "--help" || args[1] == "-h") {
            std::ostream &out = args.size() < 2 ? std::cerr : std::cout;
            out << "Использование: quillomar-admin " << group.name << " КОМАНДА\n\nКоманды:\n";
            for (const Command &command : group.commands)
                out << "  " << command.name << " " << command.arguments << "\n      " << command.summary << "\n";
            return args.size() < 2 ? ExitUsage : ExitOk;
        }
        for (const Command &command : group.commands) {
            if (args[1] != command.name)
                continue;
            const Args rest(args.begin() + 2, args.end());
            if (WantsHelp(rest)) {
                std::cout << "Использование: quillomar-admin " << group.name << " " << command.name << " "
                          << command.arguments << "\n\n"
                          << command.help << "\n";
                return ExitOk;
            }
            try {
                return command.run(rest);
            } catch (const std::exception &error) {
                std::cerr << "quillomar-admin: " << error.what() << "\n";
                return ExitFailed;
            }
        }
        std::cerr << "quillomar-admin: неизвестная команда «" << args[1] << "» в группе " << group.name
                  << ". Список команд: quillomar-admin " << group.name << " --help\n";
        return ExitUsage;
    }
    std::cerr << "quillomar-admin: неизвестная группа команд «" << args[0] << "». Список: quillomar-admin --help\n";
    return ExitUsage;
}
