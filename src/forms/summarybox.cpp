// own
#include "summarybox.h"
// Qt
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmGameSummary::TfrmGameSummary(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGameSummary"));
    setWindowTitle(QStringLiteral("Итоги игры"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    layout->addStretch(1);
    layout->addWidget(btnClose, 0, Qt::AlignRight);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

void TfrmGameSummary::ShowSeats(const std::vector<TGameSummary::Seat> &ASeats)
{
    for (QLabel *label : lblSeats)
        delete label;
    lblSeats.clear();
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    int at = 0;
    for (const TGameSummary::Seat &seat : ASeats) {
        auto *label = new QLabel(QString::fromStdString(seat.Text()), this);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        QFont font = label->font();
        font.setPixelSize(18);
        label->setFont(font);
        layout->insertWidget(at++, label);
        lblSeats.push_back(label);
    }
    adjustSize();
}

TfrmGameSummary *ShowGameSummary(QWidget *AParent, const std::vector<TGameSummary::Seat> &ASeats)
{
    auto *window = AParent->findChild<TfrmGameSummary *>(QStringLiteral("frmGameSummary"));
    if (!window)
        window = new TfrmGameSummary(AParent);
    window->ShowSeats(ASeats);
    window->show();
    return window;
}
