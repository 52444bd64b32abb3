// own
#include "mainwindow.h"
#include "sprites/basesprite.h"
// Qt
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
// std
#include <algorithm>

namespace testdata {

QString Overflow(const QLabel &label)
{
    const QRect room = label.contentsRect();
    QSize needed = label.sizeHint();
    if (label.wordWrap()) {
        needed = {0, label.heightForWidth(label.width())};
        const QFontMetrics metrics(label.font());
        for (const QString &word : label.text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            needed.setWidth(std::max(needed.width(), metrics.horizontalAdvance(word)));
        needed.rwidth() += label.width() - room.width();
    }
    if (needed.width() <= label.width() && needed.height() <= label.height())
        return {};
    return QStringLiteral("«%1» needs %2 × %3 in %4 × %5")
        .arg(label.text())
        .arg(needed.width())
        .arg(needed.height())
        .arg(label.width())
        .arg(label.height());
}

int EntryWidth(const QComboBox &box)
{
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = box.isEditable();
    option.frame = box.hasFrame();
    // The style draws the entry a pixel in from either side of its field.
    return box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box).width() - 2;
}

QString Overflow(const QComboBox &box)
{
    const int field = EntryWidth(box);
    QStringList wider;
    for (int i = 0; i < box.count(); ++i) {
        if (box.fontMetrics().horizontalAdvance(box.itemText(i)) > field)
            wider << box.itemText(i);
    }
    if (wider.isEmpty())
        return {};
    return QStringLiteral("%1 wider than %2").arg(wider.join(QStringLiteral(", "))).arg(field);
}

MainWindowFixture::MainWindowFixture(Folder::Catalogue catalogue)
    : folder(catalogue)
{
}

void MainWindowFixture::chooseShortGames()
{
    execSql(folder.playersDb(),
            "UPDATE tPlayers SET timeId=1, soundId=1 WHERE id=1;"
            "INSERT INTO tTaskStates (playerId, taskId, timeToSearchId, expositionId, "
            "questionCountId) VALUES (1, 1, 3, 1, 5);");
}

void MainWindowFixture::installModules()
{
    modules = std::make_unique<Modules>(folder.path());
}

void MainWindowFixture::open()
{
    form = std::make_unique<TMainForm>();
    form->OpenUrl = [this](const QString &url) { openedUrls << url; };
    form->AskYesNo = [this](const QString &) { return answerYes; };
    form->AskName = [this](const QString &label, const QString &text) -> std::optional<QString> {
        askedNames << label + " [" + text + "]";
        if (typedNames.isEmpty())
            return std::nullopt;
        return typedNames.takeFirst();
    };
    form->Inform = [this](const QString &text) { notices << text; };
    form->resize(NormalWidth, NormalHeight);
    form->show();
}

TModernFrame &MainWindowFixture::frame() const
{
    return *static_cast<TModernFrame *>(form->GameFrame());
}

void MainWindowFixture::clickBoard()
{
    QTest::mouseClick(frame().ImgBackgroundDay, Qt::LeftButton, {}, QPoint(5, 5));
}

} // namespace testdata
