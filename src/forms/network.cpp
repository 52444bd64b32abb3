// own
#include "network.h"
#include "formkit.h"
#include "modules/dboptions.h"
#include "platform/appdir.h"
// Qt
#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
// std
#include <cmath>

TfrmNetwork *frmNetwork = nullptr;

namespace {

QLabel *TextLabel(const QString &text, QWidget *parent, const QRect &designRect, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(D(designRect.x()), D(designRect.y()), D(designRect.width()), D(designRect.height()));
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

QLabel *StepLabel(const QString &text, QWidget *parent, int designY)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(D(20));
    label->setFont(font);
    label->move(D(16), D(designY));
    label->adjustSize();
    return label;
}

} // namespace

TfrmNetwork::TfrmNetwork(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Сетевые настройки"));
    MakeFixedDialog(*this, 864, 518);

    Label1 = TextLabel(QStringLiteral("Сетевой доступ к базе данных игроков позволяет хранить в одном месте "
                                      "статистику ответов и список игроков"),
                       this, QRect(16, 8, 832, 44), true);

    rgpPlayers = new QGroupBox(QStringLiteral("Тип подключения к базе данных игроков"), this);
    rgpPlayers->setGeometry(D(16), D(56), D(832), D(88));
    auto *columns = new QGridLayout(rgpPlayers);
    FPlayersGroup = new QButtonGroup(this);
    const QString items[] = {QStringLiteral("Локальная база данных игроков"),
                             QStringLiteral("Сетевая (общая) база данных игроков")};
    for (int i = 0; i < 2; ++i) {
        rgpPlayersItems[static_cast<size_t>(i)] = new QRadioButton(items[i], rgpPlayers);
        FPlayersGroup->addButton(rgpPlayersItems[static_cast<size_t>(i)], i);
        columns->addWidget(rgpPlayersItems[static_cast<size_t>(i)], 0, i);
    }
    rgpPlayersItems[0]->setChecked(true);

    lblNetwork = TextLabel(QStringLiteral("Внимание! Открывая общий доступ к папке, вы должны быть уверены в "
                                          "безопасности ваших устройств в сети"),
                           this, QRect(16, 168, 832, 44), true);

    pnlNetwork = new QFrame(this);
    pnlNetwork->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlNetwork->setGeometry(D(16), D(216), D(832), D(224));
    Label2 = StepLabel(QStringLiteral("Шаг 1."), pnlNetwork, 24);
    Label3 = TextLabel(QStringLiteral("На серверном компьютере откройте общий сетевой доступ к папке с программой.\n"
                                      "Это папка, в которой лежат программа quillomar и файлы players.db, tasks.db "
                                      "и options.db. Разрешите доступ всем пользователям на чтение и запись."),
                       pnlNetwork, QRect(16, 56, 800, 72));
    Label4 = StepLabel(QStringLiteral("Шаг 2."), pnlNetwork, 136);
    Label5 = TextLabel(QStringLiteral("Запускайте программу из сетевой папки: подключите её на каждом компьютере "
                                      "и запускайте quillomar оттуда."),
                       pnlNetwork, QRect(16, 168, 800, 48));

    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setGeometry(D(752), D(464), D(94), D(31));

    connect(FPlayersGroup, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // Each switch unchecks one item and checks the other; the checked one tells.
        if (checked)
            rgpPlayersSelectionChanged();
    });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    rgpPlayersSelectionChanged();
}

void TfrmNetwork::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        Init();
}

void TfrmNetwork::Init()
{
    // An installed copy shares its players through the PlayersFolder setting, not its own folder.
    const bool installed = platform::CurrentRunMode() == platform::RunMode::Installed;
    if (installed) {
        Label3->setText(
            QStringLiteral("На серверном компьютере откройте общий сетевой доступ к папке для списка игроков "
                           "и скопируйте в неё пустой файл «%1players.db». Разрешите доступ всем "
                           "пользователям на чтение и запись.")
                .arg(QString::fromStdString(platform::InstalledDataDir())));
        Label5->setText(QStringLiteral("На каждом компьютере подключите эту папку и впишите её в строку "
                                       "PlayersFolder=/путь/к/папке файла /etc/xdg/quillomar/quillomar.conf (для всех "
                                       "пользователей) или ~/.config/quillomar/quillomar.conf."));
    }
    const int stored =
        installed ? (platform::SharedPlayersDir().empty() ? 0 : 1) : dtmOptions->GetIntSetting("NetworkPlayersDb");
    const int index = stored == 1 ? 1 : 0;
    rgpPlayersItems[static_cast<size_t>(index)]->setChecked(true);
    rgpPlayersSelectionChanged();
}

int TfrmNetwork::rgpPlayersItemIndex() const
{
    return FPlayersGroup->checkedId();
}

void TfrmNetwork::rgpPlayersSelectionChanged()
{
    const bool shared = rgpPlayersItemIndex() == 1;
    pnlNetwork->setVisible(shared);
    lblNetwork->setVisible(shared);
}

void TfrmNetwork::btnCloseClick()
{
    reject();
}
