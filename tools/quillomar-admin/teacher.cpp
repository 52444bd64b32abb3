// quillomar-admin teacher ...: the teacher's password kept with the players (players.db of the
// program folder, of the shared players folder, or the players' server that options.db names).

// own
#include "teacher.h"
#include "gamestores.h"
#include "modules/teacherlock.h"
#include "platform/dberror.h"
#include "platform/passwordhash.h"
#include "platform/pgsession.h"
#include "platform/sqlconnection.h"
// std
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// A line of standard input, without echo on a terminal; false at its end.
bool ReadPassword(const char *APrompt, std::string &APassword)
{
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::cerr << APrompt << std::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool read = static_cast<bool>(std::getline(std::cin, APassword));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::cerr << "\n";
    }
    return read;
}

int SetPassword(const std::vector<std::string> &args)
{
    if (args.size() > 1 || (args.size() == 1 && (args[0].empty() || args[0][0] == '-'))) {
        std::cerr << "quillomar-admin: укажите не больше одного адреса сервера: quillomar-admin teacher "
                     "set-password [URI]\n";
        return ExitUsage;
    }
    if (!args.empty() && platform::PgSession::HasPassword(args[0])) {
        std::cerr << "quillomar-admin: в адресе сервера есть пароль. Не пишите пароль в адрес: положите его в "
                     "~/.pgpass.\n";
        return ExitUsage;
    }
    std::string password;
    std::string repeat;
    if (!ReadPassword("Новый пароль учителя: ", password)) {
        std::cerr << "quillomar-admin: пароль не введён: ничего не изменено.\n";
        return ExitUsage;
    }
    // From a terminal the password is typed twice; a script gives it once, as the first line.
    if (isatty(STDIN_FILENO) && (!ReadPassword("Ещё раз: ", repeat) || repeat != password)) {
        std::cerr << "quillomar-admin: пароли не совпадают: ничего не изменено.\n";
        return ExitFailed;
    }
    size_t letters = 0;
    for (const char c : password)
        letters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (letters < static_cast<size_t>(TTeacherLock::MinPasswordLength)
        || password.size() > platform::passwordhash::MaxPasswordBytes) {
        std::cerr << "quillomar-admin: пароль должен быть не короче " << TTeacherLock::MinPasswordLength
                  << " знаков и не длиннее " << platform::passwordhash::MaxPasswordBytes
                  << " байт: ничего не изменено.\n";
        return ExitFailed;
    }
    const auto store = [&](platform::SqlConnection &players) {
        TTeacherLock lock(players);
        if (players.isServer() && !lock.ServerChecks()) {
            std::cerr << "quillomar-admin: сервер «" << players.databasePath()
                      << "» ещё не проверяет пароль учителя сам: выполните quillomar-admin server init для него "
                         "и повторите. Ничего не изменено.\n";
            return ExitFailed;
        }
        try {
            lock.Set(password);
        } catch (const platform::DbError &error) {
            if (error.serverFault() != platform::ServerFault::NoWriteRights)
                throw;
            std::cerr << "quillomar-admin: пароль учителя на сервере задаёт только его владелец: укажите адрес "
                         "сервера с именем учителя (quillomar-admin teacher set-password URI). Ничего не изменено.\n";
            return ExitFailed;
        }
        std::cout << "Пароль учителя задан в «" << players.databasePath()
                  << "»: время игры, удаление и переименование игроков, «Мои задания», «Классы», «Сеть» и "
                     "«Обновление» теперь спрашивают его.\n";
        return ExitOk;
    };
    if (!args.empty()) {
        platform::SqlConnection server;
        server.setServerUri(args[0]);
        server.open();
        return store(server);
    }
    TGameStores stores;
    if (!stores.players.HasSettings()) {
        std::cerr << "quillomar-admin: в базе данных игроков «" << stores.players.conPlayers.databasePath()
                  << "» негде хранить пароль учителя (она только для чтения). Ничего не изменено.\n";
        return ExitFailed;
    }
    return store(stores.players.conPlayers);
}

int ResetPassword(const std::vector<std::string> &args)
{
    if (!args.empty()) {
        std::cerr << "quillomar-admin: команда не принимает аргументов: quillomar-admin teacher reset-password\n";
        return ExitUsage;
    }
    TGameStores stores;
    if (stores.players.HasSettings() && TTeacherLock(stores.players.conPlayers).Remove())
        std::cout << "Пароль учителя снят: настройки игры снова меняются без пароля.\n";
    else
        std::cout << "Пароль учителя не был задан.\n";
    return ExitOk;
}

} // namespace

std::vector<TAdminCommand> TeacherCommands()
{
    return {
        {"set-password", "[URI]", "задать пароль учителя",
         "Задаёт пароль учителя (не короче 4 знаков) в базе данных игроков, с которой работает игра\n"
         "(players.db или сервер из options.db), или на сервере по адресу URI. С терминала пароль\n"
         "вводится дважды без отображения; из сценария — первой строкой стандартного ввода.\n"
         "На сервере первый пароль задаёт только учитель, владелец базы данных (в адресе — его имя):\n"
         "сервер сам проверяет пароль, и с компьютера ученика его не задать и не снять без старого.\n"
         "Хранится только медленный хеш с солью (bcrypt), не сам пароль.\n"
         "Код выхода: 0 пароль задан, 1 отказ или ошибка базы данных, 2 неверная командная строка.",
         SetPassword},
        {"reset-password", "", "снять забытый пароль учителя",
         "Удаляет пароль учителя из базы данных игроков, с которой работает игра (players.db или\n"
         "сервер из options.db). После этого время игры, удаление и переименование игроков, «Мои\n"
         "задания», «Классы», «Сеть» и «Обновление» снова доступны без пароля; новый пароль задаётся\n"
         "в игре пунктом «Пароль учителя…» меню игрока.\n"
         "Код выхода: 0 пароль снят или не был задан, 1 ошибка базы данных.",
         ResetPassword},
    };
}
