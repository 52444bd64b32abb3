// quillomar-admin teacher ...: the teacher's password kept with the players (players.db of the
// program folder, of the shared players folder, or the players' server that options.db names).

// own
#include "teacher.h"
#include "gamestores.h"
#include "modules/teacherlock.h"
// std
#include <iostream>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitUsage = 2;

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
        {"reset-password", "", "снять забытый пароль учителя",
         "Удаляет пароль учителя из базы данных игроков, с которой работает игра (players.db или\n"
         "сервер из options.db). После этого время игры, удаление и переименование игроков, «Мои\n"
         "задания», «Классы», «Сеть» и «Обновление» снова доступны без пароля; новый пароль задаётся\n"
         "в игре пунктом «Пароль учителя…» меню игрока.\n"
         "Код выхода: 0 пароль снят или не был задан, 1 ошибка базы данных.",
         ResetPassword},
    };
}
