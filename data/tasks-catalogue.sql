-- Task catalogue of tasks.db: subjects (tCategories) and their tasks (tTasks).
-- Load after tasks-schema.sql.
--
-- A task is a list of question/answer pairs. questions and answers are pieces
-- joined by '|' with no blanks around it; answer piece N is the true answer of
-- question piece N, so both lists must have the same number of pieces. The
-- wrong answers shown on the targets are taken from the other answers of the
-- same task, so keep the answers of a task alike (all letters, all numbers...).
-- Long lists are split with || over several lines; each line of answers holds
-- the answers of the same line of questions, and every line but the last ends
-- with '|'. A piece must not be empty, must not contain '|' and should stay
-- short (about 20 characters) to fit on a target. Write an apostrophe as ''.
--
-- To add a subject: insert a tCategories row with a new id and the next
-- orderNumber. To add a task: insert a tTasks row with the next free id, the
-- categoryId of its subject and the next orderNumber within that subject;
-- give it at least 8 different questions. Task 1 is the default task of a new
-- player, so keep it in subject 1 and easy.
-- Subject 2 is checked by a program: questions are "a + b", "a - b", "a × b"
-- or "a : b" and answers the plain decimal result. So is subject 6: questions
-- are upper-case hexadecimal numbers, answers their binary form.

INSERT INTO tCategories (id, name, isDeleted, orderNumber) VALUES
  (1, 'Чтение', 0, 1),
  (2, 'Счёт в уме', 0, 2),
  (3, 'Английские слова', 0, 3),
  (4, 'Химические элементы', 0, 4),
  (5, 'География', 0, 5),
  (6, 'Шестнадцатеричные числа', 0, 6);

-- ==== 1. Чтение (Reading) ====

-- Заглавные и строчные буквы: capital letter -> its lowercase form.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (1, 'Заглавные и строчные буквы', 1, 0, 1,
  -- questions
   'А|Б|В|Г|Д|Е|Ё|Ж|З|И|Й|К|Л|М|Н|О|П|' ||
   'Р|С|Т|У|Ф|Х|Ц|Ч|Ш|Щ|Ъ|Ы|Ь|Э|Ю|Я',
  -- answers
   'а|б|в|г|д|е|ё|ж|з|и|й|к|л|м|н|о|п|' ||
   'р|с|т|у|ф|х|ц|ч|ш|щ|ъ|ы|ь|э|ю|я');

-- Гласные и согласные: letter -> vowel or consonant (Ъ and Ь are neither, so they are
--    left out).
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (2, 'Гласные и согласные', 1, 0, 2,
  -- questions
   'А|Б|В|Г|Д|Е|' ||
   'Ё|Ж|З|И|Й|К|' ||
   'Л|М|Н|О|П|Р|' ||
   'С|Т|У|Ф|Х|Ц|' ||
   'Ч|Ш|Щ|Ы|Э|Ю|Я',
  -- answers
   'гласная|согласная|согласная|согласная|согласная|гласная|' ||
   'гласная|согласная|согласная|гласная|согласная|согласная|' ||
   'согласная|согласная|согласная|гласная|согласная|согласная|' ||
   'согласная|согласная|гласная|согласная|согласная|согласная|' ||
   'согласная|согласная|согласная|гласная|гласная|гласная|гласная');

-- Первая буква слова: word -> its first letter.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (3, 'Первая буква слова', 1, 0, 3,
  -- questions
   'арбуз|банан|волк|гусь|дом|ель|ёжик|жук|заяц|игла|' ||
   'йогурт|кот|лиса|мяч|нос|окно|паук|рыба|сова|тигр|' ||
   'утка|флаг|хлеб|цапля|чашка|шар|щука|эхо|юла|яблоко',
  -- answers
   'А|Б|В|Г|Д|Е|Ё|Ж|З|И|' ||
   'Й|К|Л|М|Н|О|П|Р|С|Т|' ||
   'У|Ф|Х|Ц|Ч|Ш|Щ|Э|Ю|Я');

-- Первый слог слова: word -> its first syllable (only words made of open syllables).
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (4, 'Первый слог слова', 1, 0, 4,
  -- questions
   'машина|корова|рыба|луна|лиса|рука|ваза|вода|' ||
   'сани|зима|каша|мыло|ракета|пила|туча|лапа|дети|' ||
   'гора|река|поле|дорога|папа|лето|бусы|роза',
  -- answers
   'ма|ко|ры|лу|ли|ру|ва|во|' ||
   'са|зи|ка|мы|ра|пи|ту|ла|де|' ||
   'го|ре|по|до|па|ле|бу|ро');

-- Парные звонкие и глухие: consonant -> its voiced or voiceless partner, both ways.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (5, 'Парные звонкие и глухие', 1, 0, 5,
  -- questions
   'Б|В|Г|Д|Ж|З|П|Ф|К|Т|Ш|С',
  -- answers
   'П|Ф|К|Т|Ш|С|Б|В|Г|Д|Ж|З');

-- Сколько слогов в слове: word -> number of syllables (as many as vowels).
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (6, 'Сколько слогов в слове', 1, 0, 6,
  -- questions
   'кот|дом|лес|мяч|кит|слон|гриб|стол|' ||
   'рыба|мама|зима|лиса|луна|утка|шапка|' ||
   'корова|машина|собака|ракета|молоко|яблоко|самолёт|' ||
   'карандаш|черепаха|поросёнок|пирамида|велосипед|кукуруза',
  -- answers
   '1 слог|1 слог|1 слог|1 слог|1 слог|1 слог|1 слог|1 слог|' ||
   '2 слога|2 слога|2 слога|2 слога|2 слога|2 слога|2 слога|' ||
   '3 слога|3 слога|3 слога|3 слога|3 слога|3 слога|3 слога|' ||
   '3 слога|4 слога|4 слога|4 слога|4 слога|4 слога');

-- ==== 2. Счёт в уме (Mental arithmetic: exact division, no negative results) ====

-- Сложение до 10: sums up to 10.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (7, 'Сложение до 10', 2, 0, 1,
  -- questions
   '1 + 1|2 + 1|2 + 2|3 + 1|3 + 2|3 + 3|4 + 1|4 + 2|4 + 3|4 + 4|' ||
   '5 + 1|5 + 2|5 + 3|5 + 4|5 + 5|6 + 1|6 + 2|6 + 3|6 + 4|7 + 1|' ||
   '7 + 2|7 + 3|8 + 1|8 + 2|9 + 1|1 + 8|2 + 7|3 + 6|2 + 5|4 + 6',
  -- answers
   '2|3|4|4|5|6|5|6|7|8|' ||
   '6|7|8|9|10|7|8|9|10|8|' ||
   '9|10|9|10|10|9|9|9|7|10');

-- Вычитание до 10: subtraction within 10.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (8, 'Вычитание до 10', 2, 0, 2,
  -- questions
   '10 - 1|10 - 2|10 - 3|10 - 4|10 - 5|10 - 6|10 - 7|' ||
   '10 - 8|10 - 9|9 - 2|9 - 4|9 - 6|9 - 8|8 - 1|' ||
   '8 - 3|8 - 5|8 - 7|7 - 2|7 - 4|7 - 6|6 - 1|6 - 3|' ||
   '6 - 5|5 - 2|5 - 4|4 - 1|4 - 3|3 - 2|5 - 5|6 - 6',
  -- answers
   '9|8|7|6|5|4|3|' ||
   '2|1|7|5|3|1|7|' ||
   '5|3|1|5|3|1|5|3|' ||
   '1|3|1|3|1|1|0|0');

-- Сложение до 20: sums from 11 to 20, mostly across ten.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (9, 'Сложение до 20', 2, 0, 3,
  -- questions
   '9 + 2|9 + 3|9 + 4|9 + 5|9 + 6|9 + 7|9 + 8|9 + 9|' ||
   '8 + 3|8 + 4|8 + 5|8 + 6|8 + 7|8 + 8|7 + 4|7 + 5|' ||
   '7 + 6|7 + 7|6 + 5|6 + 6|2 + 9|3 + 8|4 + 7|5 + 6|' ||
   '3 + 9|10 + 7|12 + 5|13 + 6|11 + 9|15 + 5|14 + 4',
  -- answers
   '11|12|13|14|15|16|17|18|' ||
   '11|12|13|14|15|16|11|12|' ||
   '13|14|11|12|11|11|11|11|' ||
   '12|17|17|19|20|20|18');

-- Вычитание до 20: subtraction from numbers 11 to 20.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (10, 'Вычитание до 20', 2, 0, 4,
  -- questions
   '11 - 2|11 - 3|11 - 4|11 - 5|11 - 6|11 - 7|11 - 8|11 - 9|' ||
   '12 - 3|12 - 5|12 - 7|12 - 9|13 - 4|13 - 6|13 - 8|14 - 5|' ||
   '14 - 7|14 - 9|15 - 6|15 - 8|16 - 7|16 - 9|17 - 8|17 - 9|' ||
   '18 - 9|15 - 5|17 - 4|19 - 6|20 - 10|18 - 7|20 - 8',
  -- answers
   '9|8|7|6|5|4|3|2|' ||
   '9|7|5|3|9|7|5|9|' ||
   '7|5|9|7|9|7|9|8|' ||
   '9|10|13|13|10|11|12');

-- Таблица умножения на 2–5: multiplication table, first factor 2 to 5.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (11, 'Таблица умножения на 2–5', 2, 0, 5,
  -- questions
   '2 × 2|2 × 3|2 × 4|2 × 5|2 × 6|2 × 7|2 × 8|2 × 9|' ||
   '3 × 2|3 × 3|3 × 4|3 × 5|3 × 6|3 × 7|3 × 8|3 × 9|' ||
   '4 × 2|4 × 3|4 × 4|4 × 5|4 × 6|4 × 7|4 × 8|4 × 9|' ||
   '5 × 2|5 × 3|5 × 4|5 × 5|5 × 6|5 × 7|5 × 8|5 × 9',
  -- answers
   '4|6|8|10|12|14|16|18|' ||
   '6|9|12|15|18|21|24|27|' ||
   '8|12|16|20|24|28|32|36|' ||
   '10|15|20|25|30|35|40|45');

-- Таблица умножения на 6–9: multiplication table, first factor 6 to 9.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (12, 'Таблица умножения на 6–9', 2, 0, 6,
  -- questions
   '6 × 2|6 × 3|6 × 4|6 × 5|6 × 6|6 × 7|6 × 8|6 × 9|' ||
   '7 × 2|7 × 3|7 × 4|7 × 5|7 × 6|7 × 7|7 × 8|7 × 9|' ||
   '8 × 2|8 × 3|8 × 4|8 × 5|8 × 6|8 × 7|8 × 8|8 × 9|' ||
   '9 × 2|9 × 3|9 × 4|9 × 5|9 × 6|9 × 7|9 × 8|9 × 9',
  -- answers
   '12|18|24|30|36|42|48|54|' ||
   '14|21|28|35|42|49|56|63|' ||
   '16|24|32|40|48|56|64|72|' ||
   '18|27|36|45|54|63|72|81');

-- Деление на 2–5: exact division by 2 to 5, quotients 2 to 9.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (13, 'Деление на 2–5', 2, 0, 7,
  -- questions
   '4 : 2|6 : 2|8 : 2|10 : 2|12 : 2|14 : 2|16 : 2|18 : 2|' ||
   '6 : 3|9 : 3|12 : 3|15 : 3|18 : 3|21 : 3|24 : 3|27 : 3|' ||
   '8 : 4|12 : 4|16 : 4|20 : 4|24 : 4|28 : 4|32 : 4|36 : 4|' ||
   '10 : 5|15 : 5|20 : 5|25 : 5|30 : 5|35 : 5|40 : 5|45 : 5',
  -- answers
   '2|3|4|5|6|7|8|9|' ||
   '2|3|4|5|6|7|8|9|' ||
   '2|3|4|5|6|7|8|9|' ||
   '2|3|4|5|6|7|8|9');

-- Деление на 6–9: exact division by 6 to 9, quotients 2 to 9.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (14, 'Деление на 6–9', 2, 0, 8,
  -- questions
   '12 : 6|18 : 6|24 : 6|30 : 6|36 : 6|42 : 6|48 : 6|54 : 6|' ||
   '14 : 7|21 : 7|28 : 7|35 : 7|42 : 7|49 : 7|56 : 7|63 : 7|' ||
   '16 : 8|24 : 8|32 : 8|40 : 8|48 : 8|56 : 8|64 : 8|72 : 8|' ||
   '18 : 9|27 : 9|36 : 9|45 : 9|54 : 9|63 : 9|72 : 9|81 : 9',
  -- answers
   '2|3|4|5|6|7|8|9|' ||
   '2|3|4|5|6|7|8|9|' ||
   '2|3|4|5|6|7|8|9|' ||
   '2|3|4|5|6|7|8|9');

-- ==== 3. Английские слова (English words: English word -> most common Russian translation) ====

-- Животные: english word -> Russian word.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (15, 'Животные', 3, 0, 1,
  -- questions
   'cat|dog|cow|horse|pig|sheep|goat|duck|mouse|rabbit|' ||
   'fox|wolf|bear|frog|fish|bird|lion|tiger|monkey|elephant',
  -- answers
   'кошка|собака|корова|лошадь|свинья|овца|коза|утка|мышь|кролик|' ||
   'лиса|волк|медведь|лягушка|рыба|птица|лев|тигр|обезьяна|слон');

-- Цвета
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (16, 'Цвета', 3, 0, 2,
  -- questions
   'red|blue|green|yellow|black|white|' ||
   'orange|pink|brown|grey|purple',
  -- answers
   'красный|синий|зелёный|жёлтый|чёрный|белый|' ||
   'оранжевый|розовый|коричневый|серый|фиолетовый');

-- Числа от 1 до 12
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (17, 'Числа от 1 до 12', 3, 0, 3,
  -- questions
   'one|two|three|four|five|six|seven|eight|' ||
   'nine|ten|eleven|twelve',
  -- answers
   'один|два|три|четыре|пять|шесть|семь|восемь|' ||
   'девять|десять|одиннадцать|двенадцать');

-- Семья
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (18, 'Семья', 3, 0, 4,
  -- questions
   'mother|father|sister|brother|grandmother|grandfather|son|' ||
   'daughter|aunt|uncle|baby|family|parents|wife|husband',
  -- answers
   'мама|папа|сестра|брат|бабушка|дедушка|сын|' ||
   'дочь|тётя|дядя|малыш|семья|родители|жена|муж');

-- Еда
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (19, 'Еда', 3, 0, 5,
  -- questions
   'bread|milk|apple|banana|orange|egg|cheese|' ||
   'butter|tea|water|juice|soup|meat|cake|sweets|' ||
   'ice cream|carrot|potato|tomato|porridge',
  -- answers
   'хлеб|молоко|яблоко|банан|апельсин|яйцо|сыр|' ||
   'масло|чай|вода|сок|суп|мясо|торт|конфеты|' ||
   'мороженое|морковь|картофель|помидор|каша');

-- Школа
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (20, 'Школа', 3, 0, 6,
  -- questions
   'school|teacher|pupil|book|pen|pencil|ruler|eraser|' ||
   'pencil case|schoolbag|desk|chair|board|lesson|copybook|map',
  -- answers
   'школа|учитель|ученик|книга|ручка|карандаш|линейка|ластик|' ||
   'пенал|портфель|парта|стул|доска|урок|тетрадь|карта');

-- Части тела
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (21, 'Части тела', 3, 0, 7,
  -- questions
   'head|face|eye|ear|nose|mouth|tooth|hair|' ||
   'neck|back|hand|finger|leg|knee',
  -- answers
   'голова|лицо|глаз|ухо|нос|рот|зуб|волосы|' ||
   'шея|спина|рука|палец|нога|колено');

-- ==== 4. Химические элементы (Chemical elements) ====

-- Элементы 1–10: symbol -> Russian name, atomic numbers 1 to 10.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (22, 'Элементы 1–10', 4, 0, 1,
  -- questions
   'H|He|Li|Be|B|' ||
   'C|N|O|F|Ne',
  -- answers
   'Водород|Гелий|Литий|Бериллий|Бор|' ||
   'Углерод|Азот|Кислород|Фтор|Неон');

-- Элементы 11–20: atomic numbers 11 to 20.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (23, 'Элементы 11–20', 4, 0, 2,
  -- questions
   'Na|Mg|Al|Si|' ||
   'P|S|Cl|Ar|K|Ca',
  -- answers
   'Натрий|Магний|Алюминий|Кремний|' ||
   'Фосфор|Сера|Хлор|Аргон|Калий|Кальций');

-- Элементы 21–30: atomic numbers 21 to 30.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (24, 'Элементы 21–30', 4, 0, 3,
  -- questions
   'Sc|Ti|V|Cr|Mn|' ||
   'Fe|Co|Ni|Cu|Zn',
  -- answers
   'Скандий|Титан|Ванадий|Хром|Марганец|' ||
   'Железо|Кобальт|Никель|Медь|Цинк');

-- Металлы вокруг нас: metals met in everyday life.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (25, 'Металлы вокруг нас', 4, 0, 4,
  -- questions
   'Fe|Cu|Ag|Au|Al|Zn|Sn|Pb|' ||
   'Hg|Pt|Ni|Cr|Ti|W|Mg|Co',
  -- answers
   'Железо|Медь|Серебро|Золото|Алюминий|Цинк|Олово|Свинец|' ||
   'Ртуть|Платина|Никель|Хром|Титан|Вольфрам|Магний|Кобальт');

-- Неметаллы: non-metals, noble gases included.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (26, 'Неметаллы', 4, 0, 5,
  -- questions
   'H|C|N|O|F|P|S|Cl|Br|' ||
   'I|Se|Si|B|He|Ne|Ar|Kr|Xe',
  -- answers
   'Водород|Углерод|Азот|Кислород|Фтор|Фосфор|Сера|Хлор|Бром|' ||
   'Йод|Селен|Кремний|Бор|Гелий|Неон|Аргон|Криптон|Ксенон');

-- Знак элемента по названию: element name -> symbol, the other way round.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (27, 'Знак элемента по названию', 4, 0, 6,
  -- questions
   'Водород|Кислород|Углерод|Азот|Натрий|Калий|Кальций|Железо|Медь|' ||
   'Серебро|Золото|Ртуть|Свинец|Олово|Сера|Хлор|Цинк|Алюминий',
  -- answers
   'H|O|C|N|Na|K|Ca|Fe|Cu|' ||
   'Ag|Au|Hg|Pb|Sn|S|Cl|Zn|Al');

-- ==== 5. География (Geography) ====

-- Столицы Европы: country -> capital.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (28, 'Столицы Европы', 5, 0, 1,
  -- questions
   'Россия|Франция|Германия|Италия|Испания|Португалия|' ||
   'Великобритания|Ирландия|Нидерланды|Бельгия|Австрия|' ||
   'Швейцария|Польша|Чехия|Словакия|Венгрия|Румыния|Болгария|' ||
   'Греция|Сербия|Хорватия|Норвегия|Швеция|Финляндия|Дания|' ||
   'Исландия|Эстония|Латвия|Литва|Беларусь|Молдавия',
  -- answers
   'Москва|Париж|Берлин|Рим|Мадрид|Лиссабон|' ||
   'Лондон|Дублин|Амстердам|Брюссель|Вена|' ||
   'Берн|Варшава|Прага|Братислава|Будапешт|Бухарест|София|' ||
   'Афины|Белград|Загреб|Осло|Стокгольм|Хельсинки|Копенгаген|' ||
   'Рейкьявик|Таллин|Рига|Вильнюс|Минск|Кишинёв');

-- Столицы мира: country -> capital, outside Europe.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (29, 'Столицы мира', 5, 0, 2,
  -- questions
   'Китай|Япония|Индия|Монголия|Вьетнам|Таиланд|Южная Корея|' ||
   'Филиппины|Мьянма|Турция|Иран|Ирак|Саудовская Аравия|Афганистан|' ||
   'Пакистан|Казахстан|Узбекистан|Египет|Кения|Нигерия|Марокко|' ||
   'Эфиопия|США|Канада|Мексика|Куба|Бразилия|' ||
   'Аргентина|Чили|Перу|Колумбия|Венесуэла|Австралия|Новая Зеландия',
  -- answers
   'Пекин|Токио|Нью-Дели|Улан-Батор|Ханой|Бангкок|Сеул|' ||
   'Манила|Нейпьидо|Анкара|Тегеран|Багдад|Эр-Рияд|Кабул|' ||
   'Исламабад|Астана|Ташкент|Каир|Найроби|Абуджа|Рабат|' ||
   'Аддис-Абеба|Вашингтон|Оттава|Мехико|Гавана|Бразилиа|' ||
   'Буэнос-Айрес|Сантьяго|Лима|Богота|Каракас|Канберра|Веллингтон');

-- Где находится страна: country -> Europe, Asia, Africa, North or South America or
--    Australia; countries spanning two of them are left out.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (30, 'Где находится страна', 5, 0, 3,
  -- questions
   'Франция|Германия|Италия|Испания|Польша|Норвегия|' ||
   'Греция|Китай|Япония|Индия|Монголия|Вьетнам|Иран|' ||
   'Кения|Нигерия|Марокко|Эфиопия|Ангола|США|' ||
   'Канада|Мексика|Куба|' ||
   'Бразилия|Аргентина|Чили|' ||
   'Перу|Колумбия|Венесуэла|Австралия',
  -- answers
   'Европа|Европа|Европа|Европа|Европа|Европа|' ||
   'Европа|Азия|Азия|Азия|Азия|Азия|Азия|' ||
   'Африка|Африка|Африка|Африка|Африка|Северная Америка|' ||
   'Северная Америка|Северная Америка|Северная Америка|' ||
   'Южная Америка|Южная Америка|Южная Америка|' ||
   'Южная Америка|Южная Америка|Южная Америка|Австралия');

-- Страны по столицам: capital -> country, the other way round.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (31, 'Страны по столицам', 5, 0, 4,
  -- questions
   'Москва|Париж|Берлин|Рим|Мадрид|Лондон|' ||
   'Варшава|Прага|Афины|Осло|Хельсинки|Минск|' ||
   'Токио|Пекин|Нью-Дели|Сеул|Анкара|Астана|' ||
   'Каир|Вашингтон|Оттава|Бразилиа|Буэнос-Айрес|Канберра',
  -- answers
   'Россия|Франция|Германия|Италия|Испания|Великобритания|' ||
   'Польша|Чехия|Греция|Норвегия|Финляндия|Беларусь|' ||
   'Япония|Китай|Индия|Южная Корея|Турция|Казахстан|' ||
   'Египет|США|Канада|Бразилия|Аргентина|Австралия');

-- Столицы соседей России: countries bordering Russia on land, plus Japan and the USA
--    across the sea.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (32, 'Столицы соседей России', 5, 0, 5,
  -- questions
   'Норвегия|Финляндия|Эстония|Латвия|Литва|Польша|' ||
   'Беларусь|Украина|Грузия|Азербайджан|Казахстан|' ||
   'Китай|Монголия|Северная Корея|Япония|США',
  -- answers
   'Осло|Хельсинки|Таллин|Рига|Вильнюс|Варшава|' ||
   'Минск|Киев|Тбилиси|Баку|Астана|' ||
   'Пекин|Улан-Батор|Пхеньян|Токио|Вашингтон');

-- ==== 6. Шестнадцатеричные числа (Hexadecimal numbers -> binary) ====

-- Цифры 0–7 в двоичной: hex digit -> binary, no leading zeros.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (33, 'Цифры 0–7 в двоичной', 6, 0, 1,
  -- questions
   '0|1|2|3|4|5|6|7',
  -- answers
   '0|1|10|11|100|101|110|111');

-- Цифры 8–F в двоичной
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (34, 'Цифры 8–F в двоичной', 6, 0, 2,
  -- questions
   '8|9|A|B|C|D|E|F',
  -- answers
   '1000|1001|1010|1011|1100|1101|1110|1111');

-- Все цифры 0–F в двоичной
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (35, 'Все цифры 0–F в двоичной', 6, 0, 3,
  -- questions
   '0|1|2|3|4|5|6|7|8|' ||
   '9|A|B|C|D|E|F',
  -- answers
   '0|1|10|11|100|101|110|111|1000|' ||
   '1001|1010|1011|1100|1101|1110|1111');

-- Числа 10–1F в двоичной
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (36, 'Числа 10–1F в двоичной', 6, 0, 4,
  -- questions
   '10|11|12|13|14|15|16|17|' ||
   '18|19|1A|1B|1C|1D|1E|1F',
  -- answers
   '10000|10001|10010|10011|10100|10101|10110|10111|' ||
   '11000|11001|11010|11011|11100|11101|11110|11111');

-- Двузначные числа в двоичной: two-digit hex numbers -> binary.
INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers)
VALUES (37, 'Двузначные числа в двоичной', 6, 0, 5,
  -- questions
   '20|2A|33|3C|45|4F|58|' ||
   '61|6E|77|7F|80|8B|94|' ||
   '9D|A0|A7|B2|BE|C3|' ||
   'CC|D9|E1|EA|F0|FF',
  -- answers
   '100000|101010|110011|111100|1000101|1001111|1011000|' ||
   '1100001|1101110|1110111|1111111|10000000|10001011|10010100|' ||
   '10011101|10100000|10100111|10110010|10111110|11000011|' ||
   '11001100|11011001|11100001|11101010|11110000|11111111');
